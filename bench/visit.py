#!/usr/bin/env python3
"""Whole-program measurements of corvreel: a visit driven in a pseudo-terminal, local (/L) or
with the caller on standard I/O (DOOR.SYS on COM1, CORVREEL_COM1=stdio). Start-up is timed
against its baselines by ratios.py.

  visit.py idle     BINARY ASSETS   CPU time over 10 s at the main menu's key wait (median of 3)
  visit.py memory   BINARY ASSETS   peak resident memory of a whole visit (/usr/bin/time -v)
  visit.py stdio_spin BINARY ASSETS writes, bytes and pauses of a losing spin over standard I/O
                                    at 19200 and 2400 bits per second, counted by strace
  visit.py host_reads BINARY ASSETS characters cut by a host that reads the door's terminal 4,095
                                    bytes at a time and decodes each read alone, for a door that
                                    sends UTF-8 and one that sends code page 437

Each prints one JSON object. The sysop's screen is kept in code page 437
(CORVREEL_CONSOLE_CHARSET=cp437) so that screen files arrive byte for byte.
"""

import json
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

NAME = b"BENCH CALLER"
IDLE_SECONDS = 10.0
IDLE_WINDOWS = 3
QUIET_SECONDS = 2.0  # no output for this long: the program is waiting for a key
STEP_TIMEOUT = 20.0
# What the watchdog sends to the sysop's screen every second while the program waits for a key.
# The caller gets the same without the text, which is for the sysop only.
WATCHDOG_REDRAW = re.compile(rb"\x1b\[s\x1b\[0;31;47m\x1b\[25;48H(TIME:[ 0-9-]*)?\x1b\[u\x1b\[1;40m")
KEY_GAP = 0.1  # seconds between seeing a prompt and typing the answer, as a person would

# A new player's visit, as (text the program shows, keys typed in answer).
TO_THE_MENU = [
    (b"Your First and Last Name is ", NAME + b"\r"),
    (b"Online Sound at this time", b"\r"),
    (b"< Enter to Proceed >", b"\r"),
    (b"(i.e. ALT-M) <Y/N>", b"N"),
    (b"Enhanced BBS Sound effects.. Did you hear anything? <Y/N>", b"N"),
    (b"Bell Sound Effects..     Did you hear anything? <Y/N>", b"N"),
    (b"How do you wish to be known at the Casino?", b"\r"),
    (b"How much do you wish to withdraw?", b"500\r"),
]


def new_game_dir(assets):
    """A game directory of its own with the screen files and configuration of `assets`."""
    folder = tempfile.mkdtemp(prefix="corvreel-visit-")
    for name in os.listdir(assets):
        shutil.copy(os.path.join(assets, name), folder)
    return folder


class Visit:
    """corvreel /L in a game directory of its own, on a pseudo-terminal."""

    def __init__(self, binary, assets, wrapper=(), game_dir=None, args=("/L",), env=None):
        self.own_dir = game_dir is None
        self.dir = game_dir or new_game_dir(assets)
        argv = list(wrapper) + [os.path.abspath(binary)] + list(args)
        env = dict(os.environ, CORVREEL_CONSOLE_CHARSET="cp437", TERM="ansi", **(env or {}))
        # The clock starts in the child just before it runs the command line, so that the cost
        # of copying this Python process is not counted.
        clock_read, clock_write = os.pipe()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.close(clock_read)
            os.chdir(self.dir)
            os.write(clock_write, repr(time.perf_counter()).encode())
            os.close(clock_write)
            os.execve(argv[0], argv, env)
        os.close(clock_write)
        with os.fdopen(clock_read, "rb") as started:
            self.started = float(started.read())
        self.output = bytearray()
        self.arrivals = []  # (offset in output, time the bytes arrived)
        self.status = None
        self.last_key = 0  # how much had been shown when the last key was typed
        self.read_size = 65536  # the most one read takes
        self.read_pause = 0.0  # seconds before each read, as a busy reader is late
        self.chunks = []  # each read's bytes, when kept
        self.keep_chunks = False

    def read(self, timeout):
        """Takes what the program wrote within `timeout` seconds; False once it has ended."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        if self.read_pause:
            time.sleep(self.read_pause)
        try:
            data = os.read(self.fd, self.read_size)
        except OSError:
            data = b""
        if self.keep_chunks and data:
            self.chunks.append(data)
        if not data:
            self.reap()
            return False
        self.arrivals.append((len(self.output), time.perf_counter()))
        self.output += data
        return True

    def expect(self, text, start=0, timeout=STEP_TIMEOUT):
        """Reads until `text` appears after offset `start`; returns its offset."""
        deadline = time.perf_counter() + timeout
        while True:
            at = self.output.find(text, start)
            if at >= 0:
                return at
            left = deadline - time.perf_counter()
            if left <= 0 or not self.read(min(left, 0.5)):
                if self.output.find(text, start) >= 0:
                    continue
                raise RuntimeError("never saw %r; the screen ended with %r"
                                   % (text, bytes(self.output[-120:])))

    def arrival(self, offset):
        """When the byte at `offset` arrived."""
        when = None
        for start, at in self.arrivals:
            if start > offset:
                break
            when = at
        return when

    def send(self, keys):
        os.write(self.fd, keys)
        return time.perf_counter()

    def type(self, keys):
        """Types the keys one at a time: every key wait drops the keys typed ahead of it."""
        for key in keys:
            time.sleep(KEY_GAP)
            self.read(0)
            self.last_key = len(self.output)
            self.send(bytes([key]))

    def quiet(self, seconds=QUIET_SECONDS, timeout=STEP_TIMEOUT):
        """Reads until the program has shown nothing new for `seconds`; the watchdog's
        once-a-second redraw of the minutes left does not count."""
        deadline = time.perf_counter() + timeout
        last_news = time.perf_counter()
        while time.perf_counter() < deadline:
            before = len(self.output)
            if not self.read(0.2):
                return
            if WATCHDOG_REDRAW.sub(b"", bytes(self.output[before:])):
                last_news = time.perf_counter()
            elif time.perf_counter() - last_news >= seconds:
                return
        raise RuntimeError("the program never fell quiet")

    def answer_until_end(self, answers=6):
        """Answers what the program asks until it ends or waits at the main menu: "N" to a
        yes-or-no question, Enter to anything else."""
        for _ in range(answers):
            self.quiet(timeout=60)
            if self.status is not None:
                return
            news = WATCHDOG_REDRAW.sub(b"", bytes(self.output[self.last_key:]))
            if b"<Y/n>" in news or b"<Y/N>" in news or b"<y/N>" in news:
                self.type(b"N")
            elif b"to Proceed" in news:
                self.type(b"\r")
            else:
                return

    def play(self, script, start=0):
        at = start
        for text, keys in script:
            at = self.expect(text, at) + len(text)
            self.type(keys)
        return at

    def reap(self):
        if self.status is None:
            _, self.status = os.waitpid(self.pid, 0)

    def finish(self, timeout=STEP_TIMEOUT):
        """Reads to the program's end, then stops it if it has not ended by itself."""
        deadline = time.perf_counter() + timeout
        while self.status is None and time.perf_counter() < deadline:
            if not self.read(0.5):
                break
        if self.status is None:
            os.kill(self.pid, signal.SIGTERM)
            self.reap()
        os.close(self.fd)
        if self.own_dir:
            shutil.rmtree(self.dir, ignore_errors=True)


def cpu_seconds(pid):
    """CPU time of every thread of the process so far, from /proc/PID/task/*/schedstat."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, task)) as stat:
            total += int(stat.read().split()[0])
    return total / 1e9


def first_screen_marker(assets):
    """The first bytes of FIRST.IMG as the sysop's screen receives them."""
    with open(os.path.join(assets, "FIRST.IMG"), "rb") as image:
        first_line = image.read().split(b"\r")[0]
    return first_line[:32]


def measure_idle(binary, assets):
    """CPU time of the door over IDLE_WINDOWS windows of IDLE_SECONDS each at the main menu's
    key wait; the median window is the figure."""
    visit = Visit(binary, assets)
    try:
        at = visit.play(TO_THE_MENU)
        visit.expect(b"Have a Nice Day", at)
        visit.quiet()
        windows = []
        for _ in range(IDLE_WINDOWS):
            before = cpu_seconds(visit.pid)
            started = time.perf_counter()
            while time.perf_counter() - started < IDLE_SECONDS:
                visit.read(min(0.5, max(0.0, IDLE_SECONDS - (time.perf_counter() - started))))
            windows.append((cpu_seconds(visit.pid) - before, time.perf_counter() - started))
        cpu, waited = sorted(windows)[len(windows) // 2]
        return {
            "figure": "idle",
            "seconds": waited,
            "cpu_seconds": cpu,
            "share_of_core": cpu / waited,
            "windows_cpu_seconds": [window[0] for window in windows],
        }
    finally:
        visit.finish(timeout=0)


def measure_memory(binary, assets):
    report = tempfile.NamedTemporaryFile(prefix="corvreel-time-", delete=False)
    report.close()
    visit = Visit(binary, assets, wrapper=("/usr/bin/time", "-v", "-o", report.name))
    try:
        at = visit.play(TO_THE_MENU)
        at = visit.expect(b"Have a Nice Day", at)
        visit.quiet()
        # A bet of 50, three spins, the scoreboard, then leave: questions get "N", other
        # waits Enter.
        for keys in (b"B", b"50\r", b"\r", b"\r", b"\r", b"V"):
            visit.type(keys)
            visit.quiet(timeout=60)
        visit.answer_until_end()
        visit.type(b"Q")
        visit.answer_until_end()
        visit.finish()
        with open(report.name) as text:
            lines = text.read().splitlines()
    finally:
        os.unlink(report.name)
    kib = next(int(line.split(":")[1]) for line in lines
               if "Maximum resident set size" in line)
    return {"figure": "memory", "peak_rss_kib": kib, "exit": visit.status}


def door_sys(port, speed, name):
    """A DOOR.SYS of 52 lines as today's BBS packages write it, lines ended by LF."""
    lines = ["0"] * 52
    lines[0], lines[1], lines[2], lines[3], lines[4], lines[5] = port, speed, "8", "1", speed, "Y"
    lines[9], lines[10], lines[18], lines[19] = name.decode(), "Springfield", "60", "GR"
    return "".join(line + "\n" for line in lines)


def traced_calls(path):
    """From an strace log of the door over standard I/O: the writes to the caller, their bytes,
    and the pauses, counted from the key that starts a play (read from standard input) to the
    next wait for a key. A pause waits on the signal pipe alone until its time-out; a key wait
    also watches standard input."""
    writes = written = pauses = 0
    playing = False
    wait = re.compile(r"^p?poll\(\[(.*)\], \d+, (\d+)\)\s+= 0")
    with open(path) as log:
        for line in log:
            if not playing:
                playing = line.startswith("read(0,")
                continue
            if line.startswith("write(1,"):
                writes += 1
                written += int(line.rsplit("=", 1)[1].split()[0])
                continue
            timed_out = wait.match(line)
            if timed_out and int(timed_out.group(2)) > 0:
                if "fd=0," in timed_out.group(1):
                    break
                pauses += 1
    return writes, written, pauses


def wait_for_tracer(pid, timeout=10.0):
    """Waits until strace has attached to the process."""
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        with open("/proc/%d/status" % pid) as status:
            if any(line.startswith("TracerPid:") and line.split()[1] != "0" for line in status):
                return
        time.sleep(0.01)
    raise RuntimeError("strace did not attach")


def traced_spin(binary, assets, speed):
    """A spin over the standard-I/O link at `speed` bits per second, traced from the key that
    starts it to the next wait at the main menu. The first losing spin of a few is the one
    reported."""
    game_dir = new_game_dir(assets)
    with open(os.path.join(game_dir, "DOOR.SYS"), "w") as drop:
        drop.write(door_sys("COM1", speed, NAME))
    visit = Visit(binary, assets, game_dir=game_dir, args=(), env={"CORVREEL_COM1": "stdio"})
    log = os.path.join(game_dir, "spin.strace")
    try:
        at = visit.play(TO_THE_MENU[1:])
        visit.expect(b"Have a Nice Day", at)
        visit.quiet()
        for keys in (b"B", b"10\r"):
            visit.type(keys)
            visit.quiet()
        for spin in range(1, 7):
            tracer = subprocess.Popen(["strace", "-qq", "-e", "trace=read,write,poll,ppoll",
                                       "-o", log, "-p", str(visit.pid)])
            wait_for_tracer(visit.pid)
            start = len(visit.output)
            visit.type(b"\r")
            visit.quiet(timeout=60)
            tracer.send_signal(signal.SIGINT)
            tracer.wait()
            shown = bytes(visit.output[start:])
            lost = b"YOU JUST WON" not in shown
            # A casino event after the spin draws a box (its corner is byte DA) and may wait
            # for a key of its own: X, which the main menu ignores, takes it.
            if b"\xda" in shown:
                visit.type(b"X")
                visit.quiet()
                continue
            if lost:
                break
        writes, written, pauses = traced_calls(log)
        return {"spins": spin, "lost": lost, "writes": writes, "bytes": written, "pauses": pauses}
    finally:
        visit.finish(timeout=0)
        shutil.rmtree(game_dir, ignore_errors=True)


def measure_stdio_spin(binary, assets):
    """Writes, bytes and pauses of a losing spin over standard I/O at 19200 bits per second
    (SpeedFactor 4) and at 2400 (SpeedFactor 0, no frame pauses)."""
    return {"figure": "stdio_spin",
            "speeds": {speed: traced_spin(binary, assets, speed) for speed in ("19200", "2400")}}


def host_read(binary, assets, charset, pause, rounds=10):
    """A caller on standard I/O read as a host that translates does: reads of up to 4,095 bytes,
    `pause` seconds apart, each decoded alone (UTF-8; code page 437 when the door sends it and
    the host translates). Over the first screens and `rounds` times the instructions (H) and the
    machine drawn again: the characters that came out cut (U+FFFD), and in how many reads."""
    game_dir = new_game_dir(assets)
    with open(os.path.join(game_dir, "DOOR.SYS"), "w") as drop:
        drop.write(door_sys("COM1", "38400", NAME))
    visit = Visit(binary, assets, game_dir=game_dir, args=(),
                  env={"CORVREEL_COM1": "stdio", "CORVREEL_CALLER_CHARSET": charset,
                       "CORVREEL_MUSIC": "off"})
    visit.read_size, visit.read_pause, visit.keep_chunks = 4095, pause, True
    try:
        at = visit.play(TO_THE_MENU[1:])
        visit.expect(b"Have a Nice Day", at)
        visit.quiet()
        for _ in range(rounds):
            visit.type(b"H")
            visit.quiet()
            visit.type(b"\r")
            visit.quiet()
    finally:
        visit.finish(timeout=0)
        shutil.rmtree(game_dir, ignore_errors=True)
    encoding = "utf-8" if charset == "utf8" else "cp437"
    cuts = [chunk.decode(encoding, "replace").count("\ufffd") for chunk in visit.chunks]
    return {"reads": len(cuts), "bytes": sum(len(chunk) for chunk in visit.chunks),
            "full_reads": sum(len(chunk) == 4095 for chunk in visit.chunks),
            "cut_cells": sum(cuts), "reads_with_cuts": sum(cut > 0 for cut in cuts)}


def measure_host_reads(binary, assets):
    """Characters cut by a host reading 4,095 bytes at a time, for the guide's two entries: the
    door sending UTF-8, and the door sending code page 437 that the host translates; the host
    reading at once, and 20 ms late each time."""
    return {"figure": "host_reads",
            "entries": {"%s, %d ms" % (charset, pause * 1000): host_read(binary, assets, charset,
                                                                        pause)
                        for charset in ("utf8", "cp437") for pause in (0.0, 0.02)}}


def main():
    what, binary, assets = sys.argv[1:4]
    measure = {"idle": measure_idle, "memory": measure_memory,
               "stdio_spin": measure_stdio_spin, "host_reads": measure_host_reads}[what]
    print(json.dumps(measure(binary, assets)))


if __name__ == "__main__":
    main()
