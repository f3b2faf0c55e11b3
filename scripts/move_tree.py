#!/usr/bin/env python3
"""Moves the tree's files so that the folders show the libraries, and rewrites every path.

    python3 scripts/move_tree.py [--dry-run]

Run from anywhere inside a clean git work tree (it refuses a tree with changes). What it does:
1. viewer/app: one folder per library (VIEWER_APP_FOLDERS), each with its own CMakeLists.txt
   made from that library's commands and comments in viewer/app/CMakeLists.txt (the source
   lists are read from it, so they move as they are); viewer/app/CMakeLists.txt keeps the
   program and add_subdirectory()s the libraries in their order.
2. The suite's shared layer settings/common (records, folders, look, controls, logs, ...)
   becomes the top-level folder suite/, with the version information the other programs
   read (from settings/window) in suite/version/; its tests go to tests/suite/. The libraries
   are renamed after their folder (TARGET_RENAMES).
3. The files that break the naming rule of docs/ARCHITECTURE.md are renamed (RENAMES).
4. Every path to a moved file or folder is rewritten in every tracked text file: includes,
   CMake lists, scripts, documents, comments.
It refuses (exit 1, listing them) a file of a moved folder its tables do not place, a source
that no library of viewer/app lists, a library that has no folder, a rename whose file is
missing or whose new name is taken, and a path pattern it cannot rewrite. The moves are made
with git mv; nothing is committed.
"""
import fnmatch
import os
import re
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
SELF = 'scripts/move_tree.py'

# The libraries of viewer/app and the folder each one gets (viewer/app/<folder>/).
VIEWER_APP_FOLDERS = {
    'viewer_etat': 'etat',
    'viewer_vues': 'vues',
    'viewer_session': 'session',
    'viewer_parler': 'parler',
    'viewer_tuiles': 'tuiles',
    'viewer_fenetre': 'fenetre',
    'viewer_alarmes': 'alarmes',
    'viewer_commandes': 'commandes',
    'viewer_outils': 'outils',
    'viewer_directx': 'directx',
    'viewer_magneto_fenetre': 'magneto_fenetre',
    'viewer_app': 'demarrage',
}
# Files of viewer/app that stay where they are: the program's entry and the folder's list.
VIEWER_APP_STAY = {'CMakeLists.txt', 'main.cpp'}

# Whole folders that move, their files keeping their place below them.
FOLDER_MOVES = [
    ('settings/common', 'suite'),
    ('tests/settings/common', 'tests/suite'),
]

# Single files: the version information every program links moves to the shared layer, and
# the files named against the rule (lower_snake_case, one word per part of the class's name,
# the class's T dropped, a thread class's TH_/Th_ kept as th_).
RENAMES = [
    ('settings/window/version_information.h', 'suite/version/version_information.h'),
    ('settings/window/version_information.cpp', 'suite/version/version_information.cpp'),
    ('viewer/live/th_decodeclient.h', 'viewer/live/th_decode_client.h'),
    ('viewer/live/th_decodeclient.cpp', 'viewer/live/th_decode_client.cpp'),
    ('viewer/live/th_decodeclient_dx.h', 'viewer/live/th_decode_client_dx.h'),
    ('viewer/live/th_decodeclient_dx.cpp', 'viewer/live/th_decode_client_dx.cpp'),
    ('viewer/live/th_transportclient.h', 'viewer/live/th_transport_client.h'),
    ('viewer/live/th_transportclient.cpp', 'viewer/live/th_transport_client.cpp'),
    ('viewer/live/th_transpclientson.h', 'viewer/live/th_transp_client_son.h'),
    ('viewer/live/th_transpclientson.cpp', 'viewer/live/th_transp_client_son.cpp'),
    ('settings/engine/th_recupvideo.h', 'settings/engine/th_recup_video.h'),
    ('settings/engine/th_recupvideo.cpp', 'settings/engine/th_recup_video.cpp'),
    ('settings/engine/th_recupaudio.h', 'settings/engine/th_recup_audio.h'),
    ('settings/engine/th_recupaudio.cpp', 'settings/engine/th_recup_audio.cpp'),
    ('pushfilter/UPushSource.h', 'pushfilter/push_source.h'),
    ('pushfilter/UPushSource.cpp', 'pushfilter/push_source.cpp'),
]

# CMake libraries named after their new folder (whole words, in the build's files and the
# documents; no source names them).
TARGET_RENAMES = {
    'settings_common': 'suite_common',
    'settings_controls': 'suite_controls',
    'settings_version': 'suite_version',
    'test_settings_common': 'test_suite_common',
}

SUITE_COMMENT = (
    '# The suite\'s shared layer, linked by every program: the record files and their types, the\n'
    '# folders and INI values, the look and skins, the logs and the history, the password\n'
    '# scrambling, the message forms; its own visual controls and the version information.\n')

# What the documents say of the moved folders beyond their paths, applied after the paths
# are rewritten: (document, regular expression, replacement). One that no longer matches is
# reported, not refused: the document was reworded meanwhile, and the lead rereads it.
TEXT_EDITS = [
    ('docs/ARCHITECTURE.md', r'libraries   viewer/app, in rows:',
     'libraries   viewer/app/<library>/, in rows:'),
    ('docs/ARCHITECTURE.md', r'suite_version \(settings/window\)', 'suite_version (suite/version)'),
    ('docs/ARCHITECTURE.md', r'checks viewer/app and settings/window against\n  their CMakeLists.txt',
     'checks viewer/app, settings/window and suite\n  against the CMakeLists.txt of their folders'),
    ('docs/architecture/settings.md', r'`kp_version_block\(\)` in settings/window/CMakeLists.txt',
     '`kp_version_block()` in suite/version/CMakeLists.txt'),
    ('docs/architecture/viewer.md', r'\(for\s+viewer/app and settings/window\), reads the folder\'s CMakeLists.txt',
     "(for viewer/app,\n  settings/window and suite), reads the CMakeLists.txt of the folder and its sub-folders"),
    ('docs/architecture/toolchain-and-tree.md', r'(?m)^suite/ +configuration store and shared '
     r'services of the settings program \(suite_common\):',
     'suite/             the suite\'s shared layer, linked by every program (suite_common):'),
    ('docs/architecture/toolchain-and-tree.md', r'(  controls/ .*\n.*used by every program\)\n)',
     '\\1  version/         the version information of the program files (suite_version) and\n'
     '                   the generator of the version block every program links\n'),
    ('docs/architecture/toolchain-and-tree.md', r'\(tree_menus\.\*\); version information \(suite_version\)',
     '(tree_menus.*)'),
    ('docs/architecture/toolchain-and-tree.md',
     r'downwards \(viewer_fenetre \.\.\. viewer_app, see architecture/viewer\.md\)',
     'downwards, one sub-folder each named after it (etat/ ... demarrage/,\n'
     '                   see architecture/viewer.md)'),
]

TEXT_SUFFIXES = ('.h', '.cpp', '.c', '.txt', '.cmake', '.py', '.sh', '.md', '.in', '.ini',
                 '.INI', '.json', '.yml', '.yaml')
TEXT_NAMES = {'run', 'run.sh', 'test.sh', '.gitignore', '.clang-format'}


class Refused(Exception):
    pass


def git(*args, capture=True):
    out = subprocess.run(['git', *args], cwd=ROOT, check=True, capture_output=capture,
                         text=True)
    return out.stdout if capture else ''


def tracked():
    return [p for p in git('ls-files', '-z').split('\0') if p]


def read(path):
    with open(os.path.join(ROOT, path), encoding='utf-8') as f:
        return f.read()


def write(path, text):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w', encoding='utf-8') as f:
        f.write(text)


# --- CMake parsing -------------------------------------------------------------------------

def cmake_commands(text):
    """The file as a list of (comment_lines, command_text, name, first_argument): each
    top-level command with the comment lines right above it; blank lines and the comments
    not followed by a command come as commands of their own (name None)."""
    out, pending, i, n = [], [], 0, len(text)
    while i < n:
        # One line at a time until a command starts.
        end = text.find('\n', i)
        end = n if end < 0 else end + 1
        line = text[i:end]
        stripped = line.strip()
        if stripped.startswith('#'):
            pending.append(line)
            i = end
            continue
        if not stripped:
            for c in pending:
                out.append(([], c, None, None))
            pending = []
            out.append(([], line, None, None))
            i = end
            continue
        m = re.match(r'\s*([A-Za-z_][A-Za-z0-9_]*)\s*\(', text[i:])
        if not m:
            raise Refused(f'cannot read the CMake line: {line.rstrip()}')
        depth, j, quoted = 0, i + m.end() - 1, False
        while j < n:
            ch = text[j]
            if ch == '"' and text[j - 1] != '\\':
                quoted = not quoted
            elif not quoted and ch == '#':
                j = text.find('\n', j)
                continue
            elif not quoted and ch == '(':
                depth += 1
            elif not quoted and ch == ')':
                depth -= 1
                if depth == 0:
                    break
            j += 1
        end = text.find('\n', j)
        end = n if end < 0 else end + 1
        body = text[i + m.end():j]
        words = without_comments(body).split()
        out.append((pending, text[i:end], m.group(1).lower(), words[0] if words else None))
        pending = []
        i = end
    for c in pending:
        out.append(([], c, None, None))
    return out


def without_comments(text):
    return '\n'.join(line.split('#', 1)[0] for line in text.splitlines())


def split_viewer_app(files):
    """The new CMakeLists of viewer/app and of its library folders, and where each file of
    viewer/app goes: ({path: text}, {old: new})."""
    base = 'viewer/app'
    commands = cmake_commands(read(f'{base}/CMakeLists.txt'))
    per_folder, top, added = {}, [], False
    refused = []
    placed = {}
    for comments, command, name, first in commands:
        if name is None:
            top.append(command)
            continue
        if name == 'add_library' and first not in VIEWER_APP_FOLDERS:
            refused.append(f'{base}/CMakeLists.txt: library {first} has no folder in '
                           f'VIEWER_APP_FOLDERS')
            continue
        if first in VIEWER_APP_FOLDERS:
            folder = VIEWER_APP_FOLDERS[first]
            chunk = per_folder.setdefault(folder, [])
            if not added:
                top.append('@SUBDIRS@')
                added = True
            if name == 'add_library':
                words = without_comments(command).split('(', 1)[1].rsplit(')', 1)[0].split()
                for w in words[1:]:
                    if w.endswith(('.h', '.cpp')):
                        if '/' in w or '$' in w:
                            refused.append(f'{base}/CMakeLists.txt: {first} lists {w}, '
                                           'not a file of the folder itself')
                        placed[f'{base}/{w}'] = f'{base}/{folder}/{w}'
                        if w.endswith('.cpp'):
                            placed[f'{base}/{w[:-4]}.h'] = f'{base}/{folder}/{w[:-4]}.h'
            chunk.append(''.join(comments) + command)
            continue
        top.append(''.join(comments) + command)
    mine = [f for f in files if f.startswith(base + '/')]
    moves = {}
    for f in sorted(mine):
        rel = f[len(base) + 1:]
        if rel in VIEWER_APP_STAY:
            continue
        if '/' in rel:
            refused.append(f'{f}: already in a sub-folder of {base}')
        elif f not in placed:
            refused.append(f'{f}: no library of {base}/CMakeLists.txt lists it '
                           '(add it to a source list, or to VIEWER_APP_STAY)')
        else:
            moves[f] = placed[f]
    for folder in VIEWER_APP_FOLDERS.values():
        if folder not in per_folder:
            refused.append(f'{base}/CMakeLists.txt: no library for the folder {folder}')
    if refused:
        raise Refused('\n'.join(refused))
    order = []
    for comments, command, name, first in commands:
        if name == 'add_library' and first in VIEWER_APP_FOLDERS:
            order.append(VIEWER_APP_FOLDERS[first])
    subdirs = ''.join(f'add_subdirectory({folder})\n' for folder in order)
    text = ''.join(top).replace('@SUBDIRS@', subdirs, 1)
    # The blank lines left between the libraries' places collapse to one.
    text = re.sub(r'(add_subdirectory\([a-z_]+\)\n)\n+(?=add_subdirectory)', r'\1', text)
    text = re.sub(r'\n{3,}', '\n\n', text)
    out = {f'{base}/CMakeLists.txt': text}
    for folder, chunks in per_folder.items():
        out[f'{base}/{folder}/CMakeLists.txt'] = ''.join(c.rstrip('\n') + '\n' for c in chunks)
    return out, moves


def split_version_block():
    """settings/window/CMakeLists.txt without the version library and its generator, and the
    CMakeLists of suite/version that holds them."""
    path = 'settings/window/CMakeLists.txt'
    commands = cmake_commands(read(path))
    cut = None
    for k, (comments, command, name, first) in enumerate(commands):
        if name == 'add_library' and first == 'settings_window':
            cut = k
            break
    if cut is None:
        raise Refused(f'{path}: no add_library(settings_window)')
    # The comment of settings_window may come as lines of its own just above it.
    while cut > 0 and commands[cut - 1][2] is None and commands[cut - 1][1].lstrip().startswith('#'):
        cut -= 1
    version = ''.join(''.join(c) + cmd for c, cmd, _, _ in commands[:cut]).strip('\n') + '\n'
    rest = ''.join(''.join(c) + cmd for c, cmd, _, _ in commands[cut:])
    if 'add_library(settings_version' not in version or 'function(kp_version_block' not in version:
        raise Refused(f'{path}: the version library and kp_version_block are not both above '
                      'settings_window')
    return {path: rest, 'suite/version/CMakeLists.txt': version}


# --- Paths ---------------------------------------------------------------------------------

def module(path):
    root, ext = os.path.splitext(path)
    return root if ext in ('.h', '.cpp') else path


def path_rules(moves):
    """(old, new) path prefixes to rewrite, longest first: each moved module (a .h/.cpp pair
    without its extension, or a whole file), each moved folder, and the bare file names that
    change."""
    rules = {}
    for old, new in moves.items():
        if old.endswith('/CMakeLists.txt'):
            continue
        rules[module(old)] = module(new)
    for old, new in FOLDER_MOVES:
        rules[old] = new
    bare = {}
    for old, new in RENAMES:
        ob, nb = os.path.basename(module(old)), os.path.basename(module(new))
        if ob != nb:
            bare[ob] = nb
    return rules, bare


def rewrite_text(text, rules, bare, globs):
    """The text with its paths rewritten; a path pattern ("viewer/app/vue_*.h") whose files
    went to different folders is refused."""
    keys = sorted(rules, key=len, reverse=True)
    # A path starts where no path character is before it; a test folder's path may also sit
    # under a build folder ("build/<dir>/tests/suite/..."), a source path may not
    # ("tests/viewer/app/..." is no path of viewer/app).
    alts = []
    for k in keys:
        before = r'(?<![A-Za-z0-9_.-])' if k.startswith('tests/') else r'(?<![A-Za-z0-9_./-])'
        alts.append(before + re.escape(k) + r'(?![A-Za-z0-9_])')
    pattern = re.compile('|'.join(alts))
    problems = []

    def glob_sub(m):
        token = m.group(0)
        folder, name = token.rsplit('/', 1)
        hits = {new for old, new in globs.items()
                if os.path.dirname(old) == folder
                and fnmatch.fnmatch(os.path.basename(old), re.sub(r'<[^>]*>', '*', name))}
        dirs = {os.path.dirname(h) for h in hits}
        if len(dirs) == 1:
            return dirs.pop() + '/' + name
        if hits and '.' in name:
            problems.append(token)
        return token  # a pattern of folders ("viewer/app/<library>/") stays as it is

    # One pass, so that no path is rewritten twice: a pattern whose name holds a wild card
    # ("viewer/app/vue_*.h"; not a module's pair "viewer/app/session.*"), else a path.
    wild = r'(?P<wild>(?<![A-Za-z0-9_./-])viewer/app/[A-Za-z0-9_]*[*<][A-Za-z0-9_.*<>]*)'
    both = re.compile(wild + '|' + pattern.pattern)
    text = both.sub(lambda m: glob_sub(m) if m.group('wild') else rules[m.group(0)], text)
    if bare:
        bare_pattern = re.compile(r'(?<![A-Za-z0-9_./-])(' + '|'.join(
            re.escape(b) for b in sorted(bare, key=len, reverse=True)) + r')(?=\.(?:h\b|cpp\b|\*))')
        text = bare_pattern.sub(lambda m: bare[m.group(1)], text)
    return text, problems


WIDTH = 100


def refill(words, first, rest):
    """Words laid out greedily within WIDTH, the first line after `first`, the others after
    `rest`."""
    lines, line = [], first
    for w in words:
        if line not in (first,) and len(line) + 1 + len(w) > WIDTH:
            lines.append(line)
            line = rest + w
        else:
            line = line + w if line == first else line + ' ' + w
    lines.append(line)
    return lines


def reflow(old_text, new_text, path):
    """The lines the longer paths pushed past WIDTH, laid out again with the lines that
    continue them (a comment's paragraph, a document's list item or paragraph, a CMake
    command's arguments). Lines that were long already stay as they are."""
    if path.endswith(('.h', '.cpp')):
        lead = re.compile(r'^(\s*//\s?(?:\s*- )?)(.*)$')
    elif path.endswith('.md'):
        lead = re.compile(r'^(\s*(?:- |\d+\. )?)(.*)$')
    elif path.endswith(('CMakeLists.txt', '.cmake', '.py', '.sh')):
        lead = re.compile(r'^(\s*#\s?(?:\s*- )?)(.*)$')
    else:
        return new_text
    before = set(old_text.splitlines())
    lines = new_text.split('\n')
    out, k, fence = [], 0, False
    while k < len(lines):
        line = lines[k]
        if line.lstrip().startswith('```'):
            fence = not fence
        m = lead.match(line)
        cmake_call = (path.endswith(('CMakeLists.txt', '.cmake')) and not m
                      and re.match(r'^\s*[A-Za-z_]+\(', line))
        if len(line) <= WIDTH or line in before or fence or line.lstrip().startswith('|') \
                or not (m or cmake_call):
            out.append(line)
            k += 1
            continue
        if cmake_call:
            indent = re.match(r'^\s*', line).group(0)
            words = line.split()
            out += refill(words[1:], indent + words[0] + ' ', indent + '  ')
            k += 1
            continue
        first, text = m.group(1), m.group(2)
        # The continuation lines: as the first one's lead, a list marker turned to spaces.
        rest = re.sub(r'- $|\d+\. $', lambda x: ' ' * len(x.group(0)), first)
        words = text.split()
        k += 1
        while k < len(lines):
            nxt = lines[k]
            if not nxt.startswith(rest) or not nxt[len(rest):].strip() \
                    or nxt[len(rest):].startswith((' ', '- ', '|', '```')) \
                    or re.match(r'\d+\. ', nxt[len(rest):]):
                break
            words += nxt[len(rest):].split()
            k += 1
        out += refill(words, first, rest)
    return '\n'.join(out)


def rename_targets(text):
    return re.sub(r'\b(' + '|'.join(TARGET_RENAMES) + r')\b',
                  lambda m: TARGET_RENAMES[m.group(1)], text)


def is_text(path):
    return path.endswith(TEXT_SUFFIXES) or os.path.basename(path) in TEXT_NAMES


# --- The move ------------------------------------------------------------------------------

def plan(files):
    refused = []
    fileset = set(files)
    moves = {}
    cmake, app_moves = split_viewer_app(files)
    moves.update(app_moves)
    for old, new in FOLDER_MOVES:
        if not any(f.startswith(old + '/') for f in files):
            refused.append(f'{old}: no such folder')
        if any(f.startswith(new + '/') for f in files):
            refused.append(f'{new}: already exists')
        for f in files:
            if f.startswith(old + '/'):
                moves[f] = new + f[len(old):]
    for old, new in RENAMES:
        if old not in fileset:
            refused.append(f'{old}: missing (RENAMES)')
        if new in fileset:
            refused.append(f'{new}: taken (RENAMES)')
        moves[old] = new
    # A pair split by a rename, or a file of a renamed module left behind.
    for old, new in RENAMES:
        for ext in ('.h', '.cpp'):
            other = module(old) + ext
            if other in fileset and other not in moves:
                refused.append(f'{other}: its pair {old} is renamed, it is not (RENAMES)')
    targets = {}
    for old, new in moves.items():
        if new in targets:
            refused.append(f'{old} and {targets[new]} both go to {new}')
        targets[new] = old
        if new in fileset and new not in moves:
            refused.append(f'{old} -> {new}: {new} exists')
    if refused:
        raise Refused('\n'.join(refused))
    cmake.update(split_version_block())
    return moves, cmake


def apply(moves, cmake, dry_run):
    files = tracked()
    rules, bare = path_rules(moves)
    globs = {old: new for old, new in moves.items() if old.startswith('viewer/app/')}
    # The rewritten contents, read from the old places.
    contents, problems = {}, []
    for f in files:
        if f == SELF or not is_text(f) or not os.path.exists(os.path.join(ROOT, f)):
            continue
        try:
            text = read(f)
        except UnicodeDecodeError:
            continue
        new, found = rewrite_text(text, rules, bare, globs)
        problems += [f'{f}: {p}' for p in found]
        if f.endswith(('CMakeLists.txt', '.cmake')) or f.startswith(('scripts/', 'docs/')) \
                or f.endswith('.md'):
            new = rename_targets(new)
        for doc, edit_from, edit_to in TEXT_EDITS:
            if doc == f:
                new, count = re.subn(edit_from, edit_to, new, count=1)
                if not count:
                    print(f'move_tree.py: {doc}: no text "{edit_from}" to reword; read it again',
                          file=sys.stderr)
        if new != text:
            contents[f] = reflow(text, new, f)
    if problems:
        raise Refused('path patterns whose files went to different folders:\n' +
                      '\n'.join(problems))
    generated = {}
    for path, text in cmake.items():
        text, _ = rewrite_text(text, rules, bare, globs)
        generated[path] = rename_targets(text)
    if dry_run:
        for old, new in sorted(moves.items()):
            print(f'{old} -> {new}')
        print(f'{len(moves)} files move, {len(contents)} files rewritten')
        return
    for old, new in sorted(moves.items()):
        os.makedirs(os.path.dirname(os.path.join(ROOT, new)), exist_ok=True)
        git('mv', old, new)
    for old, text in contents.items():
        write(moves.get(old, old), text)
    for path, text in generated.items():
        write(path, text)
    edit_lists()
    git('add', '-A')
    for old, new in sorted(moves.items()):
        print(f'{old} -> {new}')


def edit(path, old, new, count=1):
    text = read(path)
    if text.count(old) != count:
        raise Refused(f'{path}: expected {old!r} {count} time(s)')
    write(path, text.replace(old, new))


def edit_lists():
    """The folder lists that name the moved folders."""
    edit('settings/CMakeLists.txt', 'add_subdirectory(common)\n', '')
    edit('tests/settings/CMakeLists.txt', 'add_subdirectory(common)\n', '')
    edit('CMakeLists.txt', 'add_subdirectory(settings)\n',
         'add_subdirectory(suite)\nadd_subdirectory(settings)\n')
    edit('tests/CMakeLists.txt', 'add_subdirectory(settings)\n',
         'add_subdirectory(suite)\nadd_subdirectory(settings)\n')
    # The shared layer's list says what it is, and makes the version library.
    text = read('suite/CMakeLists.txt')
    lines = text.splitlines(keepends=True)
    while lines and lines[0].startswith('#'):
        lines.pop(0)
    text = SUITE_COMMENT + ''.join(lines)
    text = text.replace('add_subdirectory(controls)\n',
                        'add_subdirectory(controls)\nadd_subdirectory(version)\n', 1)
    # Its modules with a header alone are listed too, so that the library guard places them.
    listed = set(re.findall(r'[A-Za-z0-9_/]+\.(?:h|cpp)', without_comments(text)))
    alone = []
    for dirpath, dirs, names in os.walk(os.path.join(ROOT, 'suite')):
        dirs[:] = sorted(d for d in dirs
                         if not os.path.exists(os.path.join(dirpath, d, 'CMakeLists.txt')))
        for name in sorted(names):
            rel = os.path.relpath(os.path.join(dirpath, name), os.path.join(ROOT, 'suite'))
            if name.endswith('.h') and not os.path.exists(os.path.join(dirpath, name[:-2] + '.cpp')) \
                    and rel not in listed:
                alone.append(rel)
    if alone:
        m = re.search(r'add_library\(suite_common STATIC\n(?:  [^\n]*\n)*\)', text)
        if not m:
            raise Refused('suite/CMakeLists.txt: no add_library(suite_common STATIC ...) list')
        block = m.group(0)
        text = text.replace(block, block[:-1] + ''.join(f'  {h}\n' for h in alone) + ')', 1)
    write('suite/CMakeLists.txt', text)
    # The library guard reads the shared layer too.
    edit('tests/CMakeLists.txt', 'viewer/app settings/window)', 'viewer/app settings/window suite)')


def main(argv):
    dry_run = '--dry-run' in argv
    try:
        if git('status', '--porcelain').strip() and not dry_run:
            raise Refused('the work tree has changes: commit or stash them first')
        moves, cmake = plan(tracked())
        apply(moves, cmake, dry_run)
    except Refused as e:
        print('move_tree.py refused:\n' + str(e), file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
