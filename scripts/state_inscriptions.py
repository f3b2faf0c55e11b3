#!/usr/bin/env python3
"""Refuses an owner object of a program's state that a fresh process state would miss.

Every mutable object that a header of the named folders declares `extern` (one instance per
process: an owner object, a window's pointer, the stop flag) must be inscribed beside its
definition (suite/etat_processus.h), so that RenouvelleEtatProcessus makes the whole state
fresh as each in-process test case starts:

    state_inscriptions.py SOURCE_ROOT viewer

The script prints each object found and fails (exit 1) naming the ones without an
inscription, or whose definition it cannot find.
"""
import os
import re
import sys

EXTERN = re.compile(r'^\s*extern\s+(?!const\b|"C"|constexpr\b)[^;(]*?[\s*&]([A-Za-z_]\w*)\s*(\[[^;]*\])?\s*;')


def sources(root, folder, ext):
    for dirpath, _, files in os.walk(os.path.join(root, folder)):
        for name in sorted(files):
            if name.endswith(ext):
                yield os.path.join(dirpath, name)


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    root, folders = argv[1], argv[2:]
    names = {}
    for folder in folders:
        for header in sources(root, folder, '.h'):
            for line in read(header).splitlines():
                m = EXTERN.match(line)
                if m and 'constexpr' not in line:
                    names[m.group(1)] = os.path.relpath(header, root)
    texts = {p: read(p) for folder in folders for p in sources(root, folder, '.cpp')}
    faults = []
    for name, header in sorted(names.items()):
        definition = re.compile(r'^[A-Za-z_][\w:<>*, ]*[\s*]' + name + r'\s*(\[[^\]]*\])*\s*(=[^;]*|\{[^}]*\})?;',
                                re.M)
        inscription = re.compile(r'TInscriptionEtat\s+\w+\{\s*' + name + r'\b')
        where = [p for p, t in texts.items() if definition.search(t)]
        if not where:
            faults.append(f'{name} ({header}): no definition found')
        elif not any(inscription.search(texts[p]) for p in where):
            faults.append(f'{name} ({header}): defined in {os.path.relpath(where[0], root)} '
                          'without an inscription beside it')
        else:
            print(f'{name}: inscribed')
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
