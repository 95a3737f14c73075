#!/usr/bin/env python3
"""Whole-program measurements of corvreel: a local visit (/L) driven in a pseudo-terminal.

  visit.py startup  BINARY ASSETS   start-up: command line to the first byte of FIRST.IMG
  visit.py idle     BINARY ASSETS   CPU time over 10 s at the main menu's key wait
  visit.py memory   BINARY ASSETS   peak resident memory of a whole visit (/usr/bin/time -v)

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
import statistics
import sys
import tempfile
import time

NAME = b"BENCH CALLER"
STARTUP_RUNS = 15
IDLE_SECONDS = 10.0
QUIET_SECONDS = 2.0  # no output for this long: the program is waiting for a key
STEP_TIMEOUT = 20.0
# What the watchdog sends to the sysop's screen every second while the program waits for a key.
WATCHDOG_REDRAW = re.compile(rb"\x1b\[s\x1b\[0;31;47m\x1b\[25;48HTIME:[ 0-9-]*\x1b\[u\x1b\[1;40m")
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

    def __init__(self, binary, assets, wrapper=(), game_dir=None):
        self.own_dir = game_dir is None
        self.dir = game_dir or new_game_dir(assets)
        argv = list(wrapper) + [os.path.abspath(binary), "/L"]
        env = dict(os.environ, CORVREEL_CONSOLE_CHARSET="cp437", TERM="ansi")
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

    def read(self, timeout):
        """Takes what the program wrote within `timeout` seconds; False once it has ended."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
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


def measure_startup(binary, assets):
    """Command line to the first byte of FIRST.IMG. The time the program waits for the sysop to
    type the local caller's name is left out: the clock stops at the name prompt and starts again
    when the name is sent. Every run but the first finds the player file there, as every start
    but a new game's does; the first run is not counted."""
    marker = first_screen_marker(assets)
    game_dir = new_game_dir(assets)
    runs = []
    for _ in range(STARTUP_RUNS + 1):
        visit = Visit(binary, assets, game_dir=game_dir)
        try:
            prompt = visit.expect(TO_THE_MENU[0][0])
            prompted = visit.arrival(prompt)
            # The program polls the sysop's keyboard for hot keys right after showing the
            # prompt: a name typed before that poll would go to the hot keys.
            time.sleep(KEY_GAP)
            sent = visit.send(TO_THE_MENU[0][1])
            shown = visit.arrival(visit.expect(marker, prompt))
            runs.append((prompted - visit.started) + (shown - sent))
        finally:
            visit.finish(timeout=0)
    shutil.rmtree(game_dir, ignore_errors=True)
    runs = runs[1:]
    return {
        "figure": "startup",
        "runs": len(runs),
        "median_seconds": statistics.median(runs),
        "min_seconds": min(runs),
        "max_seconds": max(runs),
    }


def measure_idle(binary, assets):
    visit = Visit(binary, assets)
    try:
        at = visit.play(TO_THE_MENU)
        visit.expect(b"Have a Nice Day", at)
        visit.quiet()
        before = cpu_seconds(visit.pid)
        started = time.perf_counter()
        time.sleep(IDLE_SECONDS)
        after = cpu_seconds(visit.pid)
        waited = time.perf_counter() - started
        visit.read(0)
        return {
            "figure": "idle",
            "seconds": waited,
            "cpu_seconds": after - before,
            "share_of_core": (after - before) / waited,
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


def main():
    what, binary, assets = sys.argv[1:4]
    measure = {"startup": measure_startup, "idle": measure_idle, "memory": measure_memory}[what]
    print(json.dumps(measure(binary, assets)))


if __name__ == "__main__":
    main()
