#!/usr/bin/env python3
"""The door against a hostile caller on a socket the BBS handed over (DOOR32.SYS type 2, telnet
on), beside a quiet caller's visit as the baseline.

  hostile_caller.py BINARY ASSETS

  quiet     to the bank, $100, quit: the baseline visit
  floods    1 MiB of keys the bank's field refuses, then $100; 10 MiB pasted at the machine, then
            quit: the visit goes on after both
  big       30, 100 and 300 MiB of refused keys at the bank, telnet on and off, three runs each:
            the worst peak memory of each size, and the visit goes on
  stalled   1 MiB of refused keys at the bank from a caller who never reads again, on a local
            socket (no acknowledgements to judge by: the 7-second stall wait)
  slow      a caller who reads 30 bytes a second through a 16 KiB send buffer: seconds the door
            kept it (up to SLOW_BOUND)
  vanished  a caller whose packets stop at the bank, in a network namespace of its own: seconds
            to the door's end (needs unshare and iptables; skipped with the reason otherwise)

For each: the door's peak resident memory, the bytes it sent back, the seconds from the start of
the attack to the end of the door, and its exit status. Prints one JSON object.
"""

import json
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

STEP_TIMEOUT = 30.0
MIB = 1 << 20
SLOW_BOUND = 60.0
BIG_SIZES = (30, 100, 300)
RUNS = 3


class Visit:
    """corvreel with a connected socket handed over; `window` bounds the bytes in flight towards
    the caller (the door's send buffer and the caller's receive buffer), 0 for the system's;
    `ends` hands over a connection made elsewhere (the caller's client, the door's end)."""

    def __init__(self, binary, assets, window=0, telnet=True, local_socket=False, ends=None):
        self.dir = tempfile.mkdtemp(prefix="corvreel-hostile-")
        for name in os.listdir(assets):
            shutil.copy(os.path.join(assets, name), self.dir)
        if ends:
            # A connection made elsewhere: the caller's client and the door's end, as they are.
            self.client, door_end = ends
        elif local_socket:
            # A line that tells nothing of the caller's side: the modem's stall wait holds.
            self.client, door_end = socket.socketpair()
            for end in (self.client, door_end):
                end.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, window or 4096)
                end.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, window or 4096)
        else:
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            self.client = socket.socket()
            if window:
                self.client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, window)
            self.client.connect(listener.getsockname())
            door_end, _ = listener.accept()
            listener.close()
            if window:
                door_end.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, window)
        handle = door_end.fileno()
        with open(os.path.join(self.dir, "door32.sys"), "w") as drop:
            drop.write("2\n%d\n38400\nBench BBS\n1\nBench Caller\nBench\n100\n60\n1\n1\n" % handle)
        env = dict(os.environ, CORVREEL_CONSOLE_CHARSET="cp437",
                   CORVREEL_TELNET="on" if telnet else "off")
        env.pop("CORVREEL_CONSOLE", None)
        # GNU time measures the door's own peak, not the forked interpreter's.
        self.memory = os.path.join(self.dir, "peak.txt")
        self.process = subprocess.Popen(
            ["/usr/bin/time", "-f", "%M", "-o", self.memory, os.path.abspath(binary),
             "--dropfile", "door32.sys"], cwd=self.dir, env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=[handle])
        door_end.close()
        self.output = bytearray()
        self.received = 0

    def read(self, timeout, keep=True):
        ready, _, _ = select.select([self.client], [], [], timeout)
        if not ready:
            return b""
        try:
            data = self.client.recv(65536)
        except ConnectionError:
            data = b""
        if not data:
            raise EOFError
        self.received += len(data)
        if keep:
            self.output += data
        return data

    def expect(self, text):
        deadline = time.perf_counter() + STEP_TIMEOUT
        while text not in self.output:
            if time.perf_counter() > deadline:
                raise RuntimeError("never saw %r" % text)
            self.read(0.5)
        self.output.clear()

    def to_the_bank(self, telnet=True):
        if telnet:
            self.client.sendall(b"\xff\xfd\x01\xff\xfd\x03")
        for prompt, keys in ((b"Online Sound at this time", b"\r\n"),
                             (b"< Enter to Proceed >", b"\r\n"),
                             (b"(i.e. ALT-M) <Y/N>", b"N"),
                             (b"Did you hear anything? <Y/N>", b"N"),
                             (b"Did you hear anything? <Y/N>", b"N"),
                             (b"known at the Casino?", b"\r\n")):
            self.expect(prompt)
            self.client.sendall(keys)
        self.expect(b"How much do you wish to withdraw?")

    def flood(self, data, read=True, timeout=STEP_TIMEOUT):
        """Sends `data` at full speed, reading what comes back unless told not to."""
        view = memoryview(data)
        self.client.setblocking(False)
        deadline = time.perf_counter() + timeout
        while view and time.perf_counter() < deadline and self.process.poll() is None:
            readers = [self.client] if read else []
            readable, writable, _ = select.select(readers, [self.client], [], 0.1)
            if readable:
                self.read(0, keep=False)
            if writable:
                try:
                    view = view[self.client.send(view):]
                except (BlockingIOError, ConnectionError):
                    pass
        self.client.setblocking(True)

    def drain(self, quiet=1.0):
        """Reads until the door has sent nothing for `quiet` seconds."""
        while self.read(quiet, keep=False):
            pass
        self.output.clear()

    def quit(self):
        """Q at the machine, no to last month's scoreboard, and what the door sends until it ends."""
        self.client.sendall(b"Q")
        self.expect(b"ScoreBoard? <Y/n>")
        self.client.sendall(b"N")
        try:
            self.drain()
        except EOFError:
            pass

    def finish(self, started):
        """Waits for the door's end: its status, peak memory and the seconds since `started`."""
        self.process.wait(STEP_TIMEOUT)
        with open(self.memory) as peak:
            kib = int(peak.read().split()[-1])
        status = self.process.returncode
        return {"exit": status, "peak_mib": kib / 1024,
                "seconds": time.perf_counter() - started, "sent_back_bytes": self.received}

    def close(self):
        if self.process.returncode is None:
            self.process.kill()
            self.process.wait()
        self.client.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def quiet(binary, assets):
    visit = Visit(binary, assets)
    try:
        visit.to_the_bank()
        started = time.perf_counter()
        visit.client.sendall(b"100\r\n")
        visit.expect(b"\x1b[12;15H")
        visit.drain()
        visit.quit()
        return visit.finish(started)
    finally:
        visit.close()


def floods(binary, assets):
    visit = Visit(binary, assets)
    try:
        visit.to_the_bank()
        started = time.perf_counter()
        before = visit.received
        visit.flood(b"!" * MIB)
        visit.drain()
        refused = visit.received - before
        visit.client.sendall(b"100\r\n")
        visit.expect(b"\x1b[12;15H")
        visit.drain()
        before = visit.received
        visit.flood(b"x" * (10 * MIB))
        visit.drain()
        pasted = visit.received - before
        visit.quit()
        result = visit.finish(started)
        result.update({"refused_keys_sent_back_bytes": refused, "paste_sent_back_bytes": pasted})
        return result
    finally:
        visit.close()


def stalled(binary, assets):
    visit = Visit(binary, assets, window=4096, local_socket=True)
    try:
        visit.to_the_bank()
        started = time.perf_counter()
        visit.flood(b"!" * MIB, read=False)
        return visit.finish(started)
    finally:
        visit.close()


def big(binary, assets):
    """The worst of three runs of each flood size, telnet on and off."""
    worst = {}
    for size in BIG_SIZES:
        for telnet in (True, False):
            for _ in range(RUNS):
                visit = Visit(binary, assets, telnet=telnet)
                try:
                    visit.to_the_bank(telnet)
                    started = time.perf_counter()
                    visit.flood(b"!" * (size * MIB), timeout=600)
                    visit.drain()
                    visit.client.sendall(b"100\r\n")
                    visit.expect(b"\x1b[12;15H")
                    visit.drain()
                    visit.quit()
                    result = visit.finish(started)
                finally:
                    visit.close()
                key = "%d_mib%s" % (size, "" if telnet else "_raw")
                if key not in worst or result["peak_mib"] > worst[key]["peak_mib"]:
                    worst[key] = result
    return worst


def read_slowly(visit, bound=SLOW_BOUND):
    """From the bank's answer on, reads 30 bytes a second for up to `bound` seconds: the seconds
    the door kept the caller."""
    visit.client.sendall(b"100\r\n")
    started = time.perf_counter()
    visit.client.setblocking(False)
    while time.perf_counter() - started < bound and visit.process.poll() is None:
        try:
            visit.client.recv(30)
        except BlockingIOError:
            pass
        except ConnectionError:
            break
        time.sleep(1.0)
    kept = time.perf_counter() - started
    still_there = visit.process.poll() is None
    return {"kept_seconds": kept, "still_there": still_there, "bound_seconds": bound}


def slow(binary, assets):
    """A caller who reads 30 bytes a second through a 16 KiB window: seconds the door kept it."""
    visit = Visit(binary, assets, window=16384)
    try:
        visit.to_the_bank()
        return read_slowly(visit)
    finally:
        visit.close()


def vanished(binary, assets):
    """In a network namespace of its own (unshare -rn), the caller's packets dropped at the bank."""
    if os.environ.get("CORVREEL_BENCH_NAMESPACE") != "1":
        env = dict(os.environ, CORVREEL_BENCH_NAMESPACE="1")
        run = subprocess.run(["unshare", "-rn", sys.executable, os.path.abspath(__file__),
                              binary, assets, "vanished"], env=env, capture_output=True, text=True)
        if run.returncode != 0:
            return {"skipped": (run.stderr.strip() or "unshare failed")[-200:]}
        return json.loads(run.stdout)["vanished"]
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    visit = Visit(binary, assets)
    try:
        visit.to_the_bank()
        port = visit.client.getsockname()[1]
        subprocess.run(["iptables", "-A", "INPUT", "-p", "tcp", "--sport", str(port), "-j",
                        "DROP"], check=True)
        started = time.perf_counter()
        visit.process.wait(120)
        with open(os.path.join(visit.dir, "Dorerror.dat"), "rb") as log:
            report = log.read().decode("cp437")
        return {"seconds": time.perf_counter() - started, "exit": visit.process.returncode,
                "cause": [line for line in report.splitlines() if line.startswith("ERROR:")][-1]}
    finally:
        visit.close()


def main():
    binary, assets = sys.argv[1:3]
    only = sys.argv[3:]
    runs = {"quiet": quiet, "floods": floods, "big": big, "stalled": stalled, "slow": slow,
            "vanished": vanished}
    print(json.dumps({name: run(binary, assets) for name, run in runs.items()
                      if not only or name in only}))


if __name__ == "__main__":
    main()
