#!/usr/bin/env python3
"""Refuses a source file that names an owner object of the viewer's state it was not handed.

The channel set, the tile set, the site model, the playback cursor and session and the wait
tables are made once per process and handed down by the start-ups; every class or routine uses
the owner it was handed. So the global's name may appear only in the file that defines and
inscribes it, in the file that bundles the process's owners, and in the start-ups:

    owner_globals.py SOURCE_ROOT FOLDER... --allow FILE... -- OWNER...

Every .cpp file under the folders that names an owner as a word (comments count: they send the
reader to the global too) must be one of the allowed files or the owner's defining file. In a
header only the code counts, the owner's `extern` declaration aside: an inline method or a
parameter's default that names the global is refused too. The script prints each owner with
the files that name it and fails (exit 1) naming the others.
"""
import os
import re
import sys


def sources(root, folder, suffix='.cpp'):
    for dirpath, _, files in os.walk(os.path.join(root, folder)):
        for name in sorted(files):
            if name.endswith(suffix):
                yield os.path.relpath(os.path.join(dirpath, name), root)


def header_code(text):
    """The header's code lines, without its comments and its extern declarations."""
    text = re.sub(r'/\*.*?\*/', ' ', text, flags=re.S)
    lines = (re.sub(r'//.*', '', line) for line in text.splitlines())
    return '\n'.join(l for l in lines if not l.lstrip().startswith('extern '))


def read(root, path):
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
        return f.read()


def main(argv):
    if len(argv) < 2 or '--allow' not in argv or '--' not in argv:
        sys.stderr.write(__doc__)
        return 2
    root = argv[1]
    folders = argv[2:argv.index('--allow')]
    allowed = set(argv[argv.index('--allow') + 1:argv.index('--')])
    owners = argv[argv.index('--') + 1:]
    texts = {p: read(root, p) for folder in folders for p in sources(root, folder)}
    headers = {p: header_code(read(root, p))
               for folder in folders for p in sources(root, folder, '.h')}
    faults = []
    for owner in owners:
        word = re.compile(r'\b' + owner + r'\b')
        definition = re.compile(r'^T\w+\s+' + owner + r'\s*(\{[^}]*\})?;', re.M)
        naming = sorted(p for p, t in texts.items() if word.search(t))
        defining = {p for p, t in texts.items() if definition.search(t)}
        if not defining:
            faults.append(f'{owner}: no definition found')
        stray = [p for p in naming if p not in allowed and p not in defining]
        print(f'{owner}: {", ".join(naming)}')
        faults.extend(f'{owner} named in {p}' for p in stray)
        faults.extend(f'{owner} named in the code of {p}'
                      for p, t in sorted(headers.items()) if word.search(t))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
