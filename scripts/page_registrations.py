#!/usr/bin/env python3
"""Keeps each settings page one registration.

    page_registrations.py SOURCE_ROOT

The settings program knows a page through its registration with the page dispatcher
(settings/window/page_dispatcher.h) alone, so:
- the dispatcher and the open-page entries (settings/window/page_dispatcher.*,
  settings/engine/open_pages.*) name no page class: no branch, kind or field of one page
  (the window TFormReglage and the skin editor's pointer, the window's own box, aside);
- no page keeps its own open-page entry: outside the dispatcher and the entries, a source of
  settings/ names PagesOuvertes only to read an entry (Ouverte, Page) or for the window's own
  boxes (FormSkinGen, FormAProposDe).
Prints what breaks a rule and fails (exit 1).
"""
import os
import re
import sys

GENERIC = ('settings/window/page_dispatcher.h', 'settings/window/page_dispatcher.cpp',
           'settings/engine/open_pages.h', 'settings/engine/open_pages.cpp')
PAGE_CLASS = re.compile(r'\bTForm(?!Reglage\b|SkinGen\b)\w+')
USE = re.compile(r'\bPagesOuvertes\b(\s*\.\s*(\w+))?')
READS = {'Ouverte', 'Page', 'FormSkinGen', 'FormSkinGenOuverte', 'FormAProposDeOuverte'}


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    root = argv[1]
    faults = []
    for dirpath, _, files in os.walk(os.path.join(root, 'settings')):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root).replace(os.sep, '/')
            with open(path, encoding='utf-8', errors='replace') as f:
                lines = f.read().splitlines()
            for n, line in enumerate(lines, 1):
                code = line.split('//')[0]
                if rel in GENERIC:
                    for m in PAGE_CLASS.finditer(code):
                        faults.append(f'{rel}:{n}: names the page class {m.group(0)}')
                    continue
                for m in USE.finditer(code):
                    if m.group(2) not in READS:
                        faults.append(f'{rel}:{n}: keeps an open-page entry ({m.group(0).strip()})')
    for fault in faults:
        print(fault)
    print(f'{len(faults)} faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
