#!/usr/bin/env python3
"""How long a sysop waits for scripts/play on a fresh clone: from the command to the local
visit's name prompt, with no compiler cache, while `load` busy loops keep the machine loaded
(4 unless told).

    bench/play_from_scratch.py [LOAD]

Clones this repository's HEAD into a temporary folder, so nothing of the tree's own builds is
reused; the Debian packages scripts/deps installs are taken as installed.
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time

PROMPT = b"Your First and Last Name is "


def main():
    load = int(sys.argv[1]) if len(sys.argv) > 1 else 4
    source = subprocess.check_output(["git", "rev-parse", "--show-toplevel"], text=True).strip()
    with tempfile.TemporaryDirectory() as scratch:
        clone = os.path.join(scratch, "clone")
        subprocess.check_call(["git", "clone", "-q", source, clone])
        busy = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(load)]
        env = dict(os.environ, CCACHE_DISABLE="1")
        start = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(clone)
            os.execve("scripts/play", ["scripts/play"], env)
        seen, loads, took = b"", [], None
        try:
            while took is None:
                ready, _, _ = select.select([fd], [], [], 5)
                loads.append(os.getloadavg()[0])
                if not ready:
                    continue
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                seen = (seen + chunk)[-4096:]
                if PROMPT in seen:
                    took = time.monotonic() - start
        finally:
            for loop in busy:
                loop.kill()
            os.kill(pid, 9)
            os.waitpid(pid, 0)
    if took is None:
        print("scripts/play ended before the name prompt:", seen[-400:].decode(errors="replace"))
        return 1
    loads.sort()
    print(f"name prompt after {took:.1f} s on {os.cpu_count()} cores, "
          f"{load} busy loops beside it (load average median {loads[len(loads) // 2]:.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
