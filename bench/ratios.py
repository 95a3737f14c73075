#!/usr/bin/env python3
"""The door's times and memory as ratios to baselines run beside it, in the same rounds, so that
a busy machine slows both alike and a change in the door shows as a change in the ratio.

  ratios.py startup  BENCH_BIN ASSETS DOOR [DOOR ...]  fork and exec to the first byte on the
      caller's line, timed by a C launcher on a pseudo-terminal (bench_first_byte, so that
      nothing of Python's own is in the figure), against /bin/echo and the least C++ program
      linked like the door timed the same way; also the flushes to disk and the files replaced
      before the door's first byte (one run under strace)
  ratios.py memory   BENCH_BIN ASSETS DOOR [DOOR ...]  peak resident memory of a whole visit,
      against the least C++ program
  ratios.py latency  BENCH_BIN ASSETS DOOR [DOOR ...]  a caller's key to the first byte of the
      answer, on a loopback socket against a C echo server on the same kind of socket, and on a
      pseudo-terminal against the same echo there
  ratios.py syscalls BENCH_BIN ASSETS DOOR [DOOR ...]  system calls per key at an entry field on
      the socket, counted by strace, against the echo server

BENCH_BIN holds bench_minimal, bench_echo and bench_first_byte (bench/minimal.cpp, bench/echo.c,
bench/first_byte.c). Several doors,
builds to compare, are measured in the same rounds. Prints one JSON object: the baselines and,
under "doors", one entry per door in the order given.
"""

import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import socket_link  # noqa: E402  (the door on a handed-over socket)
import visit  # noqa: E402  (the door on a pseudo-terminal)

STARTUP_ROUNDS = 31
MEMORY_ROUNDS = 5
LATENCY_ROUNDS = 8
KEYS_PER_ROUND = 50
SYSCALL_KEYS = 200
RETURNING_PLAYER = b"12-01-2026\r\nBENCH CALLER,LUCKY, 5000, 40, 0,12-01-2026,N\r\n"
# A digit, then DEL, which empties the entry field again: each is answered at once.
KEYS = (b"1", b"\x7f")
QUIET = 0.005  # seconds without a byte: the answer to the last key is all there


def median_ratio(pairs):
    return statistics.median(subject / base for subject, base in pairs)


def caller_on_stdio_dir(assets, player_file=True):
    """A game directory whose DOOR.SYS puts the caller on COM1, which the door takes as its
    standard I/O (CORVREEL_COM1=stdio), with a returning player's file and its lock in place."""
    folder = visit.new_game_dir(assets)
    with open(os.path.join(folder, "DOOR.SYS"), "w") as drop:
        drop.write(visit.door_sys("COM1", "38400", visit.NAME))
    if player_file:
        with open(os.path.join(folder, "Player.$$$"), "wb") as players:
            players.write(RETURNING_PLAYER)
        # Its lock file, which the first visit of a board makes.
        open(os.path.join(folder, "Player.LCK"), "wb").close()
    return folder


STDIO = {"CORVREEL_COM1": "stdio"}


def first_byte(bench_bin, program, args, game_dir, env=None, from_exec=False):
    """Seconds from the fork of `program` on a new pseudo-terminal to its first byte there, as
    bench_first_byte times it; `from_exec`, from its execve to the end of its first line."""
    environment = dict(os.environ, **(env or {}))
    mode = ["--from-exec"] if from_exec else []
    timed = subprocess.run([os.path.join(bench_bin, "bench_first_byte")] + mode + ["1", program] +
                           list(args), cwd=game_dir, env=environment, capture_output=True,
                           check=True)
    return float(timed.stdout) / 1e6


def disk_work_before_first_screen(door, assets, folder, marker):
    """fsync, fdatasync and sync calls, and files renamed into place, before the door's first
    write of the first screen."""
    log = os.path.join(folder, "startup.strace")
    run = visit.Visit("/usr/bin/strace", assets, game_dir=folder, env=STDIO, args=(
        "-f", "-qq", "-o", log, "-e", "trace=fsync,fdatasync,sync,syncfs,rename,renameat,write",
        os.path.abspath(door)))
    try:
        run.expect(marker)
    finally:
        # strace waits for the door it started: the door is stopped first.
        with open("/proc/%d/task/%d/children" % (run.pid, run.pid)) as children:
            for child in children.read().split():
                os.kill(int(child), signal.SIGKILL)
        run.finish(timeout=0)
    flushes = renames = 0
    with open(log) as trace:
        for line in trace:
            call = line.split(None, 1)[1] if line[0].isdigit() else line
            if call.startswith("write(1,"):
                break
            flushes += call.startswith(("fsync(", "fdatasync(", "sync(", "syncfs("))
            renames += call.startswith(("rename(", "renameat("))
    return flushes, renames


def startup(bench_bin, assets, doors):
    marker = visit.first_screen_marker(assets)
    echo_dir = tempfile.mkdtemp(prefix="corvreel-baseline-")
    door_dirs = [caller_on_stdio_dir(assets) for _ in doors]
    subjects = [("echo", "/bin/echo", ("Corvanta Reels",), echo_dir, None),
                ("minimal", os.path.join(bench_bin, "bench_minimal"), (), echo_dir, None)]
    subjects += [(i, os.path.abspath(door), (), folder, STDIO)
                 for i, (door, folder) in enumerate(zip(doors, door_dirs))]
    times = {subject[0]: [] for subject in subjects}
    from_exec = {subject[0]: [] for subject in subjects}
    try:
        for round_no in range(STARTUP_ROUNDS + 1):
            # Each round in another order, so that no subject always follows the same one.
            turn = round_no % len(subjects)
            for name, program, args, folder, env in subjects[turn:] + subjects[:turn]:
                seconds = first_byte(bench_bin, program, args, folder, env)
                line = first_byte(bench_bin, program, args, folder, env, from_exec=True)
                if round_no > 0:  # the first round only fills the caches
                    times[name].append(seconds)
                    from_exec[name].append(line)
        results = []
        for i, (door, folder) in enumerate(zip(doors, door_dirs)):
            flushes, renames = disk_work_before_first_screen(door, assets, folder, marker)
            results.append({
                "door": door,
                "median_seconds": statistics.median(times[i]),
                "echo_ratio": median_ratio(zip(times[i], times["echo"])),
                "minimal_ratio": median_ratio(zip(times[i], times["minimal"])),
                "exec_median_seconds": statistics.median(from_exec[i]),
                "exec_echo_ratio": median_ratio(zip(from_exec[i], from_exec["echo"])),
                "flushes_before_first_screen": flushes,
                "renames_before_first_screen": renames,
            })
        return {"figure": "startup", "rounds": STARTUP_ROUNDS,
                "echo_median_seconds": statistics.median(times["echo"]),
                "echo_exec_median_seconds": statistics.median(from_exec["echo"]),
                "minimal_median_seconds": statistics.median(times["minimal"]),
                "doors": results}
    finally:
        for folder in [echo_dir] + door_dirs:
            shutil.rmtree(folder, ignore_errors=True)


def peak_kib(report):
    with open(report) as text:
        return next(int(line.split(":")[1]) for line in text
                    if "Maximum resident set size" in line)


def minimal_peak_kib(bench_bin):
    report = tempfile.NamedTemporaryFile(prefix="corvreel-time-", delete=False)
    report.close()
    try:
        subprocess.run(["/usr/bin/time", "-v", "-o", report.name,
                        os.path.join(bench_bin, "bench_minimal")],
                       stdout=subprocess.DEVNULL, check=True)
        return peak_kib(report.name)
    finally:
        os.unlink(report.name)


def memory(bench_bin, assets, doors):
    minimal = []
    peaks = [[] for _ in doors]
    for _ in range(MEMORY_ROUNDS):
        minimal.append(minimal_peak_kib(bench_bin))
        for i, door in enumerate(doors):
            peaks[i].append(visit.measure_memory(door, assets)["peak_rss_kib"])
    return {"figure": "memory", "rounds": MEMORY_ROUNDS,
            "minimal_kib": statistics.median(minimal),
            "doors": [{"door": door, "peak_rss_kib": statistics.median(kib),
                       "runs_kib": kib, "minimal_ratio": median_ratio(zip(kib, minimal))}
                      for door, kib in zip(doors, peaks)]}


class SettledSocket:
    """The door on its socket, quiet before each key is timed."""

    def __init__(self, line):
        self.line = line
        self.process = line.process

    def settle(self):
        while self.line.read(QUIET):
            pass

    def key_to_answer(self, key):
        return self.line.key_to_answer(key)

    def close(self):
        self.line.close()


class SocketEcho:
    """bench_echo on a loopback socket handed over as the door's is, and the client's end."""

    def __init__(self, bench_bin):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        self.client = socket.create_connection(listener.getsockname())
        server_end, _ = listener.accept()
        listener.close()
        self.process = subprocess.Popen(
            [os.path.join(bench_bin, "bench_echo"), str(server_end.fileno())],
            pass_fds=[server_end.fileno()])
        server_end.close()

    def settle(self):
        # Its answer is the key, taken whole; it waits as long as the door's lines do, so that
        # both are timed from the same rest.
        time.sleep(QUIET)

    def key_to_answer(self, key):
        sent = time.perf_counter()
        self.client.sendall(key)
        self.client.recv(65536)
        return time.perf_counter() - sent

    def close(self):
        self.process.kill()
        self.process.wait()
        self.client.close()


class PtyLine:
    """A program on a pseudo-terminal as its standard I/O: the door with its caller there, or
    bench_echo."""

    def __init__(self, run):
        self.run = run

    def settle(self):
        """Takes what is still coming (the rest of the last answer) until the line falls quiet."""
        while True:
            before = len(self.run.output)
            if not self.run.read(QUIET):
                raise RuntimeError("the program ended")
            if len(self.run.output) == before:
                return

    def key_to_answer(self, key):
        before = len(self.run.output)
        sent = self.run.send(key)
        while len(self.run.output) == before:
            if not self.run.read(socket_link.STEP_TIMEOUT):
                raise RuntimeError("the program ended")
        return self.run.arrival(before) - sent

    def close(self):
        self.run.finish(timeout=0)


def door_on_pty_at_the_bank(door, assets):
    folder = caller_on_stdio_dir(assets, player_file=False)
    run = visit.Visit(door, assets, game_dir=folder, args=(), env=STDIO)
    run.own_dir = True
    at = run.play(visit.TO_THE_MENU[1:-1])
    run.expect(visit.TO_THE_MENU[-1][0], at)
    time.sleep(visit.KEY_GAP)
    return PtyLine(run)


def echo_on_pty(bench_bin):
    line = PtyLine(visit.Visit(os.path.join(bench_bin, "bench_echo"), "",
                               game_dir=tempfile.mkdtemp(prefix="corvreel-baseline-"), args=()))
    line.run.own_dir = True
    time.sleep(0.2)  # until it has put its line in raw mode
    return line


def interleaved(subjects):
    """Keys timed on each subject in turn, KEYS_PER_ROUND at a time: name -> seconds."""
    times = {name: [] for name in subjects}
    for _ in range(LATENCY_ROUNDS):
        for name, line in subjects.items():
            for i in range(KEYS_PER_ROUND):
                line.settle()
                times[name].append(line.key_to_answer(KEYS[i % 2]))
    return times


def summary(times, base):
    ordered = sorted(times)
    return {"median_ms": 1e3 * statistics.median(times),
            "p99_ms": 1e3 * ordered[int(0.99 * (len(ordered) - 1))],
            "ratio": statistics.median(times) / statistics.median(base)}


def latency(bench_bin, assets, doors):
    lines = {}
    try:
        lines["socket echo"] = SocketEcho(bench_bin)
        lines["pty echo"] = echo_on_pty(bench_bin)
        for i, door in enumerate(doors):
            lines[("socket", i)] = SettledSocket(socket_link.SocketVisit(door, assets))
            lines[("socket", i)].line.to_the_bank()
            lines[("pty", i)] = door_on_pty_at_the_bank(door, assets)
        times = interleaved(lines)
    finally:
        for line in lines.values():
            line.close()
    return {"figure": "latency", "keys": LATENCY_ROUNDS * KEYS_PER_ROUND,
            "socket_echo_median_ms": 1e3 * statistics.median(times["socket echo"]),
            "pty_echo_median_ms": 1e3 * statistics.median(times["pty echo"]),
            "doors": [{"door": door,
                       "socket": summary(times[("socket", i)], times["socket echo"]),
                       "pty": summary(times[("pty", i)], times["pty echo"])}
                      for i, door in enumerate(doors)]}


def counted_calls(pid, keys, line):
    """System calls of process `pid` (all its threads) while `keys` keys are answered on
    `line`, by strace -c: name -> calls per key."""
    log = tempfile.NamedTemporaryFile(prefix="corvreel-strace-", delete=False)
    log.close()
    tracer = subprocess.Popen(["strace", "-f", "-c", "-o", log.name, "-p", str(pid)],
                              stderr=subprocess.DEVNULL)
    try:
        visit.wait_for_tracer(pid)
        for i in range(keys):
            line.settle()
            line.key_to_answer(KEYS[i % 2])
    finally:
        tracer.send_signal(signal.SIGINT)
        tracer.wait()
    calls = {}
    with open(log.name) as table:
        for row in table:
            fields = row.split()
            if len(fields) >= 5 and re.match(r"^[\d.]+$", fields[0]) and fields[-1] != "total":
                calls[fields[-1]] = int(fields[3]) / keys
    os.unlink(log.name)
    return calls


def syscalls(bench_bin, assets, doors):
    echo = SocketEcho(bench_bin)
    try:
        base = counted_calls(echo.process.pid, SYSCALL_KEYS, echo)
    finally:
        echo.close()
    results = []
    for door in doors:
        line = SettledSocket(socket_link.SocketVisit(door, assets))
        try:
            line.line.to_the_bank()
            results.append({"door": door,
                            "per_key": counted_calls(line.process.pid, SYSCALL_KEYS, line)})
        finally:
            line.close()
    return {"figure": "syscalls", "keys": SYSCALL_KEYS, "echo_per_key": base, "doors": results}


def main():
    figure, bench_bin, assets = sys.argv[1:4]
    # The launchers run in the game directories: a path from bench/run's folder would not do.
    bench_bin = os.path.abspath(bench_bin)
    doors = sys.argv[4:]
    measure = {"startup": startup, "memory": memory, "latency": latency,
               "syscalls": syscalls}[figure]
    print(json.dumps(measure(bench_bin, assets, doors)))


if __name__ == "__main__":
    main()
