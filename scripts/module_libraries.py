#!/usr/bin/env python3
"""Refuses an include that goes up between the libraries of a folder.

A folder's CMakeLists.txt, with those of its sub-folders, splits its modules (a .h/.cpp pair,
as in module_cycles.py) into targets: each add_library or add_executable lists the files of its
modules from its own folder (a module with only a header lists the header), and
target_link_libraries says which targets it links. For each
folder named on the command line:

    module_libraries.py SOURCE_ROOT viewer/app ...

the script fails (exit 1), naming what it found, when
- a module of the folder belongs to no target, or to two;
- the folder's targets link each other in a ring (a target linking itself included);
- a module includes the header of a module of another target of the folder that its own
  target does not link, directly or through the targets it links;
- a module includes a header next to it by its name alone (the graph reads the paths from
  the source root).
So a library only reaches the libraries below it, and a change that ties a low module to a
high one is refused where it is made. Targets of other folders are not followed.

Given a build tree first (--build BUILD_DIR), the script also reads the built static
libraries of those targets (BUILD_DIR/<the target's folder>/libNAME.a, with nm) and refuses a symbol that a
library uses and only a library it does not link defines: a function declared low but
defined high (a member of the window defined in a feature's source) passes the include rule
and would fail a program that links the low library alone. A library not built is skipped.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from module_cycles import INCLUDE, groups, modules_of  # noqa: E402

COMMAND = re.compile(r'\b(add_library|add_executable|target_link_libraries)\s*\(([^)]*)\)',
                     re.IGNORECASE)
KEYWORDS = {'STATIC', 'SHARED', 'MODULE', 'OBJECT', 'INTERFACE', 'EXCLUDE_FROM_ALL',
            'WIN32', 'MACOSX_BUNDLE', 'PUBLIC', 'PRIVATE', 'LINK_PUBLIC', 'LINK_PRIVATE',
            'LINK_INTERFACE_LIBRARIES', 'IMPORTED', 'GLOBAL', 'ALIAS'}


def without_comments(text):
    return '\n'.join(line.split('#', 1)[0] for line in text.splitlines())


def targets_of(root, folder):
    """The folder's targets: {name: set of modules}, {name: set of linked names}, and
    {name: the folder of the CMakeLists.txt that makes it}. The CMakeLists.txt of the folder's
    sub-folders count too: a sub-folder's list names its files from its own place."""
    lists = []
    for dirpath, dirs, names in os.walk(os.path.join(root, folder)):
        dirs.sort()
        if 'CMakeLists.txt' in names:
            lists.append(os.path.relpath(dirpath, root))
    files, links, places = {}, {}, {}
    for place in lists:
        with open(os.path.join(root, place, 'CMakeLists.txt'), encoding='utf-8') as f:
            text = without_comments(f.read())
        for command, body in COMMAND.findall(text):
            words = body.split()
            if not words:
                continue
            name, rest = words[0], [w for w in words[1:] if w.upper() not in KEYWORDS]
            if command.lower() == 'target_link_libraries':
                links.setdefault(name, set()).update(rest)
            else:
                files.setdefault(name, set()).update(
                    os.path.splitext(os.path.normpath(os.path.join(place, w)))[0]
                    for w in rest if w.endswith(('.h', '.cpp')))
                links.setdefault(name, set())
                places[name] = place
    for name in links:
        links[name] &= set(files)  # only the folder's own targets
    return files, {name: links.get(name, set()) for name in files}, places


def short_includes(root, mod):
    """Includes of a header next to the module not written from the source root: the module
    graph would not see them."""
    found = []
    for ext in ('.h', '.cpp'):
        path = os.path.join(root, mod + ext)
        if not os.path.exists(path):
            continue
        with open(path, encoding='utf-8', errors='replace') as f:
            for line in f:
                m = INCLUDE.match(line)
                if m and os.path.exists(os.path.join(os.path.dirname(path), m.group(1))) \
                        and not os.path.exists(os.path.join(root, m.group(1))):
                    found.append(m.group(1))
    return found


def reached(links, start):
    seen, todo = set(), [start]
    while todo:
        for other in links.get(todo.pop(), ()):
            if other not in seen:
                seen.add(other)
                todo.append(other)
    return seen


def check(root, folder):
    """The faults found in one folder, as lines of text."""
    mods = modules_of(root, folder)
    files, links, _ = targets_of(root, folder)
    faults = []
    owner = {}
    for name in sorted(files):
        for mod in sorted(files[name]):
            if mod not in mods:
                faults.append(f'{name} lists {mod}, which is no module of {folder}')
            elif mod in owner:
                faults.append(f'{mod} is in both {owner[mod]} and {name}')
            else:
                owner[mod] = name
    for mod in sorted(set(mods) - set(owner)):
        faults.append(f'{mod} belongs to no target of the CMakeLists.txt of {folder}')
    for name in sorted(links):
        if name in links[name]:
            faults.append(f'{name} links itself')
    for ring in groups(links):
        if len(ring) > 1:
            faults.append('targets that link each other in a ring: ' + ' '.join(ring))
    for mod in sorted(mods):
        for written in short_includes(root, mod):
            faults.append(f'{mod} includes "{written}", not by its path from the source root')
    below = {name: reached(links, name) for name in links}
    for mod in sorted(owner):
        for needed in sorted(mods[mod]):
            mine, theirs = owner[mod], owner.get(needed)
            if theirs is None or theirs == mine or theirs in below[mine]:
                continue
            faults.append(f'{mod} ({mine}) includes {needed}.h of {theirs}, '
                          f'which {mine} does not link')
    return len(mods), len(files), faults


def symbols(archive):
    """The external symbols an archive defines and those it uses, demangled."""
    def nm(*options):
        out = subprocess.run(['nm', '-C', '-g', *options, archive], check=True,
                             capture_output=True, text=True).stdout
        return out.splitlines()
    defined, used = set(), set()
    for line in nm('--defined-only'):
        parts = line.split(' ', 2)
        if len(parts) == 3 and parts[1] not in 'Uw':
            defined.add(parts[2])
    for line in nm('--undefined-only'):
        parts = line.split()
        if len(parts) >= 2 and parts[0] == 'U':
            used.add(line.split('U ', 1)[1].strip())
    return defined, used


def check_built(root, build, folder):
    """Symbols used by a built library of the folder and defined only above or beside it."""
    files, links, places = targets_of(root, folder)
    built = {}
    for name in sorted(files):
        archive = os.path.join(build, places[name], f'lib{name}.a')
        if os.path.exists(archive):
            built[name] = symbols(archive)
    faults = []
    for name, (defined, used) in built.items():
        mine = reached(links, name) | {name}
        reachable = set().union(*(built[t][0] for t in mine if t in built))
        for symbol in sorted(used - reachable):
            owners = [t for t, (d, _) in built.items() if t not in mine and symbol in d]
            if owners:
                faults.append(f'{name} uses {symbol}, defined in {" ".join(owners)}, '
                              f'which {name} does not link')
    return len(built), faults


def main(argv):
    build = None
    if len(argv) > 2 and argv[1] == '--build':
        build = argv[2]
        argv = argv[:1] + argv[3:]
    if len(argv) < 3:
        print(__doc__)
        return 2
    root = argv[1]
    failed = False
    for folder in argv[2:]:
        count, targets, faults = check(root, folder)
        print(f'{folder}: {count} modules in {targets} targets, '
              f'{len(faults)} include(s) or link(s) refused')
        if build is not None:
            libraries, refused = check_built(root, build, folder)
            print(f'{folder}: {libraries} built libraries, {len(refused)} symbol(s) refused')
            faults += refused
        if faults:
            failed = True
            print('  ' + '\n  '.join(faults))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
