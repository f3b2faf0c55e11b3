#!/usr/bin/env python3
"""Refuses include cycles between the modules of a folder.

A module is a .h/.cpp pair (same path without the extension). Module A needs module B when
one of A's files includes B's header by its path from the source root. The modules that
need each other in a ring form one strongly connected group; each folder named on the
command line is given the largest group it may hold:

    module_cycles.py SOURCE_ROOT viewer/app=41 suite=1 ...

A limit of 1 means no cycle at all. The script prints each folder's largest group and fails
(exit 1) when one is larger than its limit, naming its modules, so that a change that ties
a feature back to the one that uses it is seen where it is made.
"""
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def modules_of(root, folder):
    mods = {}
    base = os.path.join(root, folder)
    for dirpath, _, files in os.walk(base):
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(dirpath, name)
            mod = os.path.splitext(os.path.relpath(path, root))[0]
            needs = mods.setdefault(mod, set())
            with open(path, encoding='utf-8', errors='replace') as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m:
                        target = os.path.splitext(m.group(1))[0]
                        if target.startswith(folder + '/') and target != mod:
                            needs.add(target)
    return mods


def groups(mods):
    """Tarjan's strongly connected components, without recursion."""
    index, low, stack, on_stack, out = {}, {}, [], set(), []
    counter = 0
    for start in sorted(mods):
        if start in index:
            continue
        work = [(start, iter(sorted(mods[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            v, it = work[-1]
            advanced = False
            for w in it:
                if w not in mods:
                    continue
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(mods[w]))))
                    advanced = True
                    break
                if w in on_stack:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                out.append(sorted(comp))
    out.sort(key=len, reverse=True)
    return out


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    root = argv[1]
    failed = False
    for arg in argv[2:]:
        folder, _, limit = arg.partition('=')
        limit = int(limit or '1')
        mods = modules_of(root, folder)
        found = groups(mods)
        largest = found[0] if found else []
        print(f'{folder}: {len(mods)} modules, largest group of modules that need each other: '
              f'{len(largest)} (at most {limit})')
        if len(largest) > limit:
            failed = True
            print('  ' + '\n  '.join(largest))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
