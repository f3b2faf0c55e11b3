#!/usr/bin/env python3
"""Checks that the paths a document names exist in the tree.

    doc_paths.py SOURCE_ROOT DOC.md... [--names]

A path is a word that starts with one of the tree's top-level folders ("viewer/app/mosaic.cpp",
"tests/player/", "platform/<service>", or a module without its extension), the target of a
Markdown link (read relative to the document's folder), or a source file named alone between
backticks ("mosaic.cpp", looked for anywhere in the tree). "<...>" and "*" stand for any name,
".*" for a module's .h/.cpp pair. With --names, every identifier written between backticks
must also occur in a source of the tree, so that a renamed function or class shows in the
document that still names the old one.
Prints what is missing and fails (exit 1) when something is.
"""
import glob
import os
import re
import sys

SOURCES = ('.h', '.cpp', '.txt', '.py', '.sh', '.cmake')


def words(text):
    # Words that look like paths: letters, digits and . _ - / * < > (code blocks included).
    return re.findall(r'[A-Za-z0-9_.<>*-]+(?:/[A-Za-z0-9_.<>*-]*)+', text)


def exists(root, path):
    pattern = re.sub(r'<[^>]*>', '*', path).rstrip('.,;:')
    # A module may be named without its extension ("bench/decode_bench").
    found = glob.glob(os.path.join(root, pattern)) or glob.glob(os.path.join(root, pattern + '.*'))
    return bool(found)


def source_text(root):
    chunks = []
    for dirpath, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith('.') and d != 'build']
        for name in files:
            if name.endswith(SOURCES):
                with open(os.path.join(dirpath, name), encoding='utf-8', errors='replace') as f:
                    chunks.append(f.read())
    return '\n'.join(chunks)


def main(argv):
    names = '--names' in argv
    args = [a for a in argv if a != '--names']
    root, docs = args[0], args[1:]
    tops = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))
            and not d.startswith('.') and d != 'build'}
    missing = []
    # Every word of the sources, once: a name is found when it is one of them.
    identifiers = set(re.findall(r'\w+', source_text(root))) if names else set()
    for doc in docs:
        text = open(doc, encoding='utf-8').read()
        for target in re.findall(r'\]\(([^)#]+)', text):
            if not os.path.exists(os.path.join(os.path.dirname(doc), target)):
                missing.append((doc, 'link', target))
        for w in set(words(text)):
            if w.split('/')[0] in tops and not exists(root, w):
                missing.append((doc, 'path', w))
        # A file named alone must be somewhere in the tree.
        for w in set(re.findall(r'`([A-Za-z0-9_.-]+\.(?:h|cpp|py|sh))`', text)):
            if not glob.glob(os.path.join(root, '**', w), recursive=True):
                missing.append((doc, 'file', w))
        if names:
            for w in set(re.findall(r'`([A-Za-z_][A-Za-z0-9_]*)(?:\[\])?`', text)):
                if w not in identifiers:
                    missing.append((doc, 'name', w))
    for doc, kind, w in sorted(missing):
        print(f'{doc}: {kind} not found: {w}')
    print(f'{len(missing)} missing')
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
