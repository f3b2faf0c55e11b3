#!/usr/bin/env python3
"""Refuses an include that goes up between the libraries of a folder.

A folder's CMakeLists.txt splits its modules (a .h/.cpp pair, as in module_cycles.py) into
targets: each add_library or add_executable lists the files of its modules (a module with only
a header lists the header), and target_link_libraries says which targets it links. For each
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
"""
import os
import re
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
    """The folder's targets: {name: set of modules}, {name: set of linked names}."""
    path = os.path.join(root, folder, 'CMakeLists.txt')
    with open(path, encoding='utf-8') as f:
        text = without_comments(f.read())
    files, links = {}, {}
    for command, body in COMMAND.findall(text):
        words = body.split()
        if not words:
            continue
        name, rest = words[0], [w for w in words[1:] if w.upper() not in KEYWORDS]
        if command.lower() == 'target_link_libraries':
            links.setdefault(name, set()).update(rest)
        else:
            files.setdefault(name, set()).update(
                os.path.splitext(os.path.normpath(os.path.join(folder, w)))[0]
                for w in rest if w.endswith(('.h', '.cpp')))
            links.setdefault(name, set())
    for name in links:
        links[name] &= set(files)  # only the folder's own targets
    return files, {name: links.get(name, set()) for name in files}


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
    files, links = targets_of(root, folder)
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
        faults.append(f'{mod} belongs to no target of {folder}/CMakeLists.txt')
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


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    root = argv[1]
    failed = False
    for folder in argv[2:]:
        count, targets, faults = check(root, folder)
        print(f'{folder}: {count} modules in {targets} targets, '
              f'{len(faults)} include(s) or link(s) refused')
        if faults:
            failed = True
            print('  ' + '\n  '.join(faults))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
