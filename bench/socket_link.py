#!/usr/bin/env python3
"""The door on a socket the BBS handed over (DOOR32.SYS type 2, telnet on), driven by a client
on the loopback interface.

  socket_link.py idle    BINARY ASSETS  CPU time over 10 s at the main menu on the socket

Each prints one JSON object.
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

IDLE_SECONDS = 10.0
STEP_TIMEOUT = 20.0


class SocketVisit:
    """corvreel with a connected socket handed over, and the client's end of it."""

    def __init__(self, binary, assets):
        self.dir = tempfile.mkdtemp(prefix="corvreel-socket-")
        for name in os.listdir(assets):
            shutil.copy(os.path.join(assets, name), self.dir)
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        self.client = socket.create_connection(listener.getsockname())
        door_end, _ = listener.accept()
        listener.close()
        handle = door_end.fileno()
        with open(os.path.join(self.dir, "door32.sys"), "w") as drop:
            drop.write("2\n%d\n38400\nBench BBS\n1\nBench Caller\nBench\n100\n60\n1\n1\n" % handle)
        env = dict(os.environ, CORVREEL_CONSOLE_CHARSET="cp437")
        self.process = subprocess.Popen(
            [os.path.abspath(binary), "--dropfile", "door32.sys"], cwd=self.dir, env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=[handle])
        door_end.close()
        self.output = bytearray()

    def read(self, timeout):
        ready, _, _ = select.select([self.client], [], [], timeout)
        if not ready:
            return b""
        data = self.client.recv(65536)
        if not data:
            raise RuntimeError("the door closed the connection")
        self.output += data
        return data

    def expect(self, text):
        deadline = time.perf_counter() + STEP_TIMEOUT
        while text not in self.output:
            if time.perf_counter() > deadline:
                raise RuntimeError("never saw %r" % text)
            self.read(0.5)
        self.output.clear()

    def to_the_bank(self):
        # The client agrees to the door's offers, as a telnet client does.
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

    def key_to_answer(self, key):
        """Seconds from sending `key` to the first byte the door sends back."""
        self.read(0)
        sent = time.perf_counter()
        self.client.sendall(key)
        while True:
            if self.read(STEP_TIMEOUT):
                return time.perf_counter() - sent

    def close(self):
        self.process.kill()
        self.process.wait()
        self.client.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle(binary, assets):
    visit = SocketVisit(binary, assets)
    try:
        visit.to_the_bank()
        visit.client.sendall(b"100\r\n")
        visit.expect(b"\x1b[12;15H            \x1b[12;32H            ")
        time.sleep(1.0)
        before = cpu_seconds(visit.process.pid)
        time.sleep(IDLE_SECONDS)
        after = cpu_seconds(visit.process.pid)
        return {"seconds": IDLE_SECONDS, "cpu_seconds": after - before}
    finally:
        visit.close()


def main():
    figure, binary, assets = sys.argv[1:4]
    print(json.dumps({"idle": idle}[figure](binary, assets)))


if __name__ == "__main__":
    main()
