#!/usr/bin/env python3
"""How soon the door finds a TCP caller gone, and how long it keeps a slow one, on a socket the
BBS handed over (DOOR32.SYS type 2, telnet on). Needs root: each run builds network namespaces
of its own.

  gone_caller.py BINARY ASSETS [FIGURE ...]

Two lines: "loopback" (the caller and the door on one namespace's loopback) and "2400" (a veth
pair between two namespaces, each end shaped by `tc qdisc ... tbf rate 2400bit` through a queue
of QUEUE bytes, 9000 unless the environment says otherwise: a full packet takes 5 s each way,
and the queue holds 30 s). The visit goes to the bank at full speed; the line is then shaped,
and the caller takes $100 to the machines over the slow line.

  waiting   the caller vanishes (every packet of its side dropped) at the machine's key wait,
            once the screen has come: seconds to the door's end
  writing   the caller vanishes as a spin's frames begin to come, through a 4 KiB send buffer:
            the door is in a write the line cannot take
  spinning  the caller vanishes as a spin's frames begin to come, with the system's buffers:
            the door has handed the spin to the system and paces its animation
  long      the caller presses H and vanishes 1 s into the instructions (4 KB: 14 s at 2400
            bit/s, more behind a deep queue): the door has a long screen in flight
  stopped   (loopback) the caller sends 1 MiB of keys the bank's field refuses and reads nothing,
            through 4 KiB windows, while its side still acknowledges: seconds it is kept
  slow      (loopback) the caller reads 30 bytes a second through a 1 KiB receive buffer:
            seconds it is kept, up to SLOW_BOUND

For each: the seconds, the door's exit status, and the cause its report gives. Prints one JSON
object.
"""

import ctypes
import json
import os
import select
import socket
import subprocess
import sys
import time

import hostile_caller
from hostile_caller import Visit

# At 2400 bit/s a screen takes tens of seconds.
hostile_caller.STEP_TIMEOUT = 120.0
# Behind a deep queue (QUEUE=200000: 11 minutes of it) a door may hold the node for minutes.
GONE_BOUND = 300.0
STOPPED_BOUND = 400.0
SLOW_BOUND = 120.0
MIB = 1 << 20
CLONE_NEWNET = 0x40000000
LIBC = ctypes.CDLL(None, use_errno=True)


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def enter(path):
    """Moves this (single-threaded) process into the network namespace at `path`."""
    fd = os.open(path, os.O_RDONLY)
    try:
        if LIBC.setns(fd, CLONE_NEWNET) != 0:
            raise OSError(ctypes.get_errno(), "setns " + path)
    finally:
        os.close(fd)


class Line:
    """A connection whose door end the BBS hands over, and the caller's end; `slow` puts the two
    in namespaces of their own joined by a veth pair, to be shaped to 2400 bit/s."""

    def __init__(self, slow):
        self.slow = slow
        tag = "%d-%d" % (os.getpid(), int(time.monotonic() * 1000) % 100000)
        self.names = ["corvreel-door-" + tag] + (["corvreel-caller-" + tag] if slow else [])
        self.home = "/proc/self/ns/net"
        home_fd = os.open(self.home, os.O_RDONLY)
        try:
            for name in self.names:
                run("ip", "netns", "add", name)
            door_ns = ["ip", "-n", self.names[0]]
            run(*door_ns, "link", "set", "lo", "up")
            if slow:
                caller_ns = ["ip", "-n", self.names[1]]
                run(*door_ns, "link", "add", "door", "type", "veth", "peer", "name", "caller",
                    "netns", self.names[1])
                run(*door_ns, "addr", "add", "10.203.0.1/30", "dev", "door")
                run(*caller_ns, "addr", "add", "10.203.0.2/30", "dev", "caller")
                for ns, dev in ((door_ns, "door"), (caller_ns, "caller")):
                    run(*ns, "link", "set", dev, "up")
                address = "10.203.0.1"
            else:
                address = "127.0.0.1"
            enter("/run/netns/" + self.names[0])
            listener = socket.socket()
            listener.bind((address, 0))
            listener.listen(1)
            if slow:
                enter("/run/netns/" + self.names[1])
            self.client = socket.socket()
            self.client.connect(listener.getsockname())
            if slow:
                enter("/run/netns/" + self.names[0])
            self.door, _ = listener.accept()
            listener.close()
        finally:
            LIBC.setns(home_fd, CLONE_NEWNET)
            os.close(home_fd)

    def shape(self):
        """2400 bit/s each way, through a queue of QUEUE bytes (9000 unless told: 30 s)."""
        for name, dev in zip(self.names, ("door", "caller")):
            run("tc", "-n", name, "qdisc", "add", "dev", dev, "root", "tbf", "rate", "2400bit",
                "burst", "1600", "limit", os.environ.get("QUEUE", "9000"))

    def vanish(self):
        """Every packet of the caller's side dropped, as a cable pulled far away."""
        if self.slow:
            run("ip", "netns", "exec", self.names[1], "iptables", "-A", "OUTPUT", "-j", "DROP")
            run("ip", "netns", "exec", self.names[1], "iptables", "-A", "INPUT", "-j", "DROP")
        else:
            port = str(self.client.getsockname()[1])
            run("ip", "netns", "exec", self.names[0], "iptables", "-A", "INPUT", "-p", "tcp",
                "--sport", port, "-j", "DROP")

    def close(self):
        for end in (self.client, self.door):
            if end is not None:
                end.close()
        for name in self.names:
            subprocess.run(["ip", "netns", "del", name], stderr=subprocess.DEVNULL)


def visit_on(binary, assets, line, send_buffer=0, receive_buffer=0):
    """The door on the door's end of `line` (hostile_caller.py's visit); `send_buffer` and
    `receive_buffer` bound the bytes in flight towards the caller (0 for the system's)."""
    if send_buffer:
        line.door.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, send_buffer)
    if receive_buffer:
        line.client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    visit = Visit(binary, assets, ends=(line.client, line.door))
    line.door = None  # the door holds it now
    return visit


def to_the_machine(visit):
    """$100 to the machines; returns once the machine's screen has come whole."""
    visit.client.sendall(b"100\r\n")
    visit.expect(b"\x1b[12;15H")
    visit.drain(3.0)


def report(folder):
    """The error number and cause of the last report in `folder`'s Dorerror.dat, if any."""
    result = {}
    try:
        with open(os.path.join(folder, "Dorerror.dat"), "rb") as log:
            lines = log.read().decode("cp437").splitlines()
    except OSError:
        return result
    errors = [line for line in lines if line.startswith("ERROR:") and "DEV: " in line]
    words = [line for line in lines if line.startswith("WHAT: ")]
    if errors:
        result["error"] = int(errors[-1].split()[1])
        result["cause"] = errors[-1].split("DEV: ")[1].split(" MSR:")[0]
    if words:
        result["cause"] = result.get("cause", "") + " / " + words[-1][len("WHAT: "):].split(
            "  AT:")[0]
    return result


def ended(visit, started, bound):
    """Seconds from `started` to the door's end, its status, and its report's error number and
    cause."""
    try:
        visit.process.wait(bound)
    except subprocess.TimeoutExpired:
        return {"seconds": None, "still_there_after": bound}
    result = {"seconds": round(time.perf_counter() - started, 1),
              "exit": visit.process.returncode, "cause": ""}
    result.update(report(visit.dir))
    return result


def gone(binary, assets, slow, when):
    line = Line(slow)
    visit = visit_on(binary, assets, line, send_buffer=4096 if when == "writing" else 0)
    try:
        visit.to_the_bank()
        if slow:
            line.shape()
        to_the_machine(visit)
        if when == "long":
            visit.client.sendall(b"H")
            visit.expect(b"\x1b[1;37;44m")  # the screen file's colours: its first line comes
            until = time.perf_counter() + 1.0
            while time.perf_counter() < until:
                visit.read(until - time.perf_counter(), keep=False)
        elif when != "waiting":
            visit.client.sendall(b"\r")  # the handle is pulled
            visit.expect(b"\x1b[")
        line.vanish()
        return ended(visit, time.perf_counter(), GONE_BOUND)
    finally:
        visit.close()
        line.close()


def stopped(binary, assets):
    """1 MiB of refused keys at the bank, reading nothing, through 4 KiB windows."""
    line = Line(False)
    visit = visit_on(binary, assets, line, send_buffer=4096, receive_buffer=4096)
    try:
        visit.to_the_bank()
        flood = memoryview(b"!" * MIB)
        visit.client.setblocking(False)
        started = time.perf_counter()
        while flood and visit.process.poll() is None and time.perf_counter() - started < 20:
            _, writable, _ = select.select([], [visit.client], [], 0.1)
            if writable:
                try:
                    flood = flood[visit.client.send(flood):]
                except (BlockingIOError, ConnectionError):
                    pass
        last_key = time.perf_counter()
        result = ended(visit, started, STOPPED_BOUND)
        if result.get("seconds") is not None:
            result["after_last_key"] = round(time.perf_counter() - last_key, 1)
        return result
    finally:
        visit.close()
        line.close()


def slow_reader(binary, assets):
    """Reads 30 bytes a second through a 1 KiB receive buffer, from the bank's answer on."""
    line = Line(False)
    visit = visit_on(binary, assets, line, receive_buffer=1024)
    try:
        visit.to_the_bank()
        started = time.perf_counter()
        result = hostile_caller.read_slowly(visit, SLOW_BOUND)
        if not result["still_there"]:
            result.update(ended(visit, started, 1))
        return result
    finally:
        visit.close()
        line.close()


def main():
    binary, assets = sys.argv[1:3]
    only = sys.argv[3:]
    if os.geteuid() != 0:
        print(json.dumps({"skipped": "network namespaces and tc need root"}))
        return
    figures = {}
    for slow in (False, True):
        for when in ("waiting", "writing", "spinning", "long"):
            figures["%s_%s" % (when, "2400" if slow else "loopback")] = (
                lambda slow=slow, when=when: gone(binary, assets, slow, when))
    figures["stopped"] = lambda: stopped(binary, assets)
    figures["slow"] = lambda: slow_reader(binary, assets)
    chosen = [name for name in figures if not only or name in only]
    print(json.dumps({name: figures[name]() for name in chosen}))


if __name__ == "__main__":
    main()
