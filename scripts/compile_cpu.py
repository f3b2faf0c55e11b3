#!/usr/bin/env python3
"""CPU time of compiling targets from scratch, without the compiler cache.

    scripts/compile_cpu.py <build folder> [target ...] [-j N]

Runs the compile commands of each named target (all targets when none is named) from the
build folder's compile_commands.json, the cache left out, and prints the CPU seconds (user +
system of the compilers) per target and in all. The figure does not depend on how busy the
machine is, unlike the wall times in .ninja_log. The build folder must have been built once
(the generated moc files must exist); the object files it writes go to a scratch folder.
"""
import argparse
import collections
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


def target_of(output):
    m = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
    return m.group(1) if m else "?"


def cpu_of(cmd, cwd):
    # Each compile in its own shell: wait4 gives the rusage of that process tree alone.
    pid = os.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            os.execvp(cmd[0], cmd)
        finally:
            os._exit(127)
    _, status, ru = os.wait4(pid, 0)
    return ru.ru_utime + ru.ru_stime, os.waitstatus_to_exitcode(status)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("targets", nargs="*")
    ap.add_argument("-j", type=int, default=os.cpu_count())
    ap.add_argument("--files", action="store_true", help="print each file's time too")
    a = ap.parse_args()
    with open(os.path.join(a.build, "compile_commands.json")) as f:
        entries = json.load(f)
    scratch = tempfile.mkdtemp(prefix="compile_cpu.")
    jobs = []
    for i, e in enumerate(entries):
        cmd = list(e["arguments"] if "arguments" in e else shlex.split(e["command"]))
        k = cmd.index("-o")
        t = target_of(cmd[k + 1])
        if a.targets and t not in a.targets:
            continue
        # Objects go to the scratch folder, so the build folder is left as it was.
        cmd[k + 1] = os.path.join(scratch, "%d.o" % i)
        cmd = [c for c in cmd if not c.startswith("-MD")]
        if "-MF" in cmd:
            m = cmd.index("-MF")
            del cmd[m:m + 2]
        jobs.append((t, e["file"], cmd, e["directory"]))
    per = collections.defaultdict(float)
    files = []
    failed = 0
    with ThreadPoolExecutor(a.j) as pool:
        for (t, src, _, _), (cpu, rc) in zip(jobs, pool.map(lambda j: cpu_of(j[2], j[3]), jobs)):
            per[t] += cpu
            files.append((cpu, src))
            if rc != 0:
                failed += 1
                print("failed: %s" % src, file=sys.stderr)
    subprocess.run(["rm", "-rf", scratch])
    if a.files:
        for cpu, src in sorted(files, reverse=True):
            print("%8.2f  %s" % (cpu, src))
    for t, cpu in sorted(per.items(), key=lambda kv: -kv[1]):
        print("%8.1f  %s" % (cpu, t))
    print("%8.1f  total CPU-s (%d files%s)" % (sum(per.values()), len(jobs),
                                               ", %d failed" % failed if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
