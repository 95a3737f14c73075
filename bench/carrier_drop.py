#!/usr/bin/env python3
"""How soon the door finds a serial caller gone, and what it keeps: the door on a pseudo-terminal
as its serial line (DOOR.SYS port COM2, CORVREEL_COM2 naming the terminal), John Smith a
returning player with $400. With SHIM (libbench_modem_lines_shim.so, LD_PRELOAD) the terminal
has a modem's lines, the carrier up until the bench drops it; without, it has none.

  carrier_drop.py BINARY ASSETS SHIM [FIGURE ...]

  bank            the carrier drops at the bank's withdrawal prompt
  waiting         ... at the machine's key wait, after a spin played
  spinning        ... as a second spin's frames begin to come
  long            ... 1 s after H, after a spin played: the instructions (4 KB) lie whole in the
                  terminal's buffers by then, so the door waits at their Enter
  stopped_modem   the caller pulls the handle and reads nothing more, pressing C every 0.2 s,
                  the carrier up: seconds from the pull to the door's end
  stopped_bare    the same on a terminal with no modem lines
  f2_dead         the sysop presses F2 (the door's standard input a terminal) 1 s after the
                  carrier dropped at the machine's key wait, after a spin played; seconds from
                  the drop
  f2_dead_soon    the same 0.2 s after the drop, before the door's next look at the carrier
  f2_at_drop      the same as the carrier drops
  f2_live         F2 at the machine's key wait, the carrier up

Every visit withdraws $500 and bets $10 a spin. After a drop the caller's end is read and thrown
away, as a modem drains its port into a line that is gone. For each: the seconds, the door's
exit status, whether the record was saved and how (cash, spins, today's spins, day), the spins
played and those the record holds, the last report's error number and cause, and whether the
sysop's screen shows a fatal error. Prints one JSON object.
"""

import datetime
import json
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import hostile_caller
from gone_caller import report

STEP_TIMEOUT = 30.0
# The before-builds of the door took up to 75 s; a stopped reader with a carrier is kept to the
# idle limit (300 s).
GONE_BOUND = 400.0
SCREENS = ("FIRST.IMG", "NEWS.IMG", "CORVREEL.IMG", "CORVREEL.INS")
MACHINE = b"\x1b[12;15H            \x1b[12;32H            "  # the bet and cash fields blanked
F2 = b"\x1bOQ"


def day(days=0):
    return (datetime.date.today() + datetime.timedelta(days=days)).strftime("%m-%d-%Y")


def door_sys(port, speed, name, minutes):
    """A DOOR.SYS of 52 lines as today's packages write it."""
    lines = ["0"] * 52
    lines[0:6] = [port, speed, "8", "1", speed, "Y"]
    lines[9], lines[10], lines[18], lines[19] = name, "Springfield", minutes, "GR"
    return "".join(line + "\n" for line in lines)


class TerminalEnd:
    """The caller's end (a pseudo-terminal's master) as hostile_caller.Visit reads a socket."""

    def __init__(self, fd):
        self.fd = fd

    def fileno(self):
        return self.fd

    def recv(self, size):
        try:
            return os.read(self.fd, size)
        except OSError:  # EIO: the door's end is closed
            return b""

    def sendall(self, data):
        view = memoryview(data)
        while view:
            view = view[os.write(self.fd, view):]

    def close(self):
        os.close(self.fd)


class SerialVisit(hostile_caller.Visit):
    """The door on a pseudo-terminal as its serial line COM2; `modem_lines` loads the shim;
    `sysop` gives the door a terminal as its standard I/O (its keyboard and the sysop's screen),
    read and thrown away, whose master is `self.sysop`."""

    def __init__(self, binary, assets, shim=None, sysop=False):
        self.dir = tempfile.mkdtemp(prefix="corvreel-carrier-")
        for name in SCREENS:
            shutil.copy(os.path.join(assets, name), self.dir)
        self.record = "JOHN SMITH,SMITTY, 400, 35, 12,%s,N" % day(-1)
        self.write("CORVREEL.CFG", "DOOR.SYS\r\n60\r\n50\r\n1\r\n\r\n\r\n")
        self.write("DOOR.SYS", door_sys("COM2", "38400", "John Smith", "60"))
        self.write("Player.$$$", "%s\r\n%s\r\n" % (day(), self.record))
        self.control = os.path.join(self.dir, "carrier-down")
        master, line = pty.openpty()
        device = os.ttyname(line)
        env = {name: value for name, value in os.environ.items()
               if not name.startswith("CORVREEL_")}
        env.update(CORVREEL_COM2=device, CORVREEL_CONSOLE_CHARSET="cp437")
        if shim:
            env.update(LD_PRELOAD=os.path.abspath(shim), MODEM_LINES_DEVICE=device,
                       MODEM_LINES_CONTROL=self.control)
        errors = open(os.path.join(self.dir, "stderr.txt"), "wb")
        self.sysop = None
        if sysop:
            self.sysop, keyboard = pty.openpty()
            standard = {"stdin": keyboard, "stdout": keyboard}
            threading.Thread(target=self.throw_away, args=(self.sysop,), daemon=True).start()
        else:
            keyboard = None
            standard = {"stdin": subprocess.DEVNULL,
                        "stdout": open(os.path.join(self.dir, "console.txt"), "wb")}
        self.process = subprocess.Popen([os.path.abspath(binary)], cwd=self.dir, env=env,
                                        stderr=errors, start_new_session=True, **standard)
        # The door's end stays open here too: closed before the door opens it, the caller's end
        # would read as a line hung up.
        self.line = line
        if keyboard is not None:
            os.close(keyboard)
        if not sysop:
            standard["stdout"].close()
        errors.close()
        self.client = TerminalEnd(master)
        self.output = bytearray()
        self.received = 0
        self.spins = 0  # handles pulled

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w", newline="") as out:
            out.write(text)

    @staticmethod
    def throw_away(fd):
        try:
            while os.read(fd, 65536):
                pass
        except OSError:
            pass

    def to_the_machine(self):
        for prompt, keys in ((b"Online Sound at this time", b"\r"), (b"< Enter to Proceed >", b"\r"),
                             (b"How much do you wish to withdraw? $", b"500\r")):
            self.expect(prompt)
            self.client.sendall(keys)
        self.expect(MACHINE)
        self.bet()

    def bet(self):
        """A bet of $10, kept for every spin after: a lost spin leaves cash for the next."""
        self.client.sendall(b"B")
        self.drain(1.0)
        self.client.sendall(b"10\r")
        self.expect(MACHINE)
        self.drain(1.0)

    def spin(self, quiet=2.0):
        """Pulls the handle and waits for the machine's key wait after the spin; a key wait that
        does not come within `quiet` seconds of nothing sent is an event's box, answered N until
        the machine is back (a key typed in the box's pause is dropped)."""
        self.client.sendall(b"\r")
        self.spins += 1
        deadline = time.perf_counter() + STEP_TIMEOUT
        while MACHINE not in self.output:
            if time.perf_counter() > deadline:
                raise RuntimeError("the machine never came back after a spin")
            if not self.read(quiet):
                self.client.sendall(b"N")
        self.output.clear()
        self.drain(1.0)

    def drop_carrier(self):
        """The carrier down from now on; returns the moment."""
        open(self.control, "w").close()
        return time.perf_counter()

    def wait_for_end(self, started, read=True, key=None):
        """Waits for the door's end, reading the caller's end and throwing it away when `read`,
        pressing `key` every 0.2 s when given. Seconds since `started` and the exit status, or
        the bound it outlasted."""
        deadline = started + GONE_BOUND
        while self.process.poll() is None and time.perf_counter() < deadline:
            if read:
                try:
                    self.read(0.2, keep=False)
                except EOFError:
                    read = False
            else:
                time.sleep(0.2)
            if key:
                try:
                    self.client.sendall(key)
                except OSError:
                    key = None
        if self.process.poll() is None:
            return {"seconds": None, "still_there_after": GONE_BOUND}
        return {"seconds": round(time.perf_counter() - started, 1),
                "exit": self.process.returncode}

    def outcome(self, result):
        """`result` with what the door kept and reported."""
        with open(os.path.join(self.dir, "Player.$$$"), "rb") as players:
            records = players.read().decode("cp437").splitlines()
        mine = [line for line in records if line.startswith("JOHN SMITH,")]
        record = mine[0] if mine else ""
        result["saved"] = record != self.record
        result["record"] = record
        fields = [field.strip() for field in record.split(",")]
        result["spins_played"] = self.spins
        result["spins_saved"] = int(fields[3]) - 35 if len(fields) > 3 else None
        result.update(report(self.dir))
        try:
            with open(os.path.join(self.dir, "console.txt"), "rb") as console:
                result["fatal"] = b"** FATAL ERROR **" in console.read()
        except OSError:
            pass
        return result

    def close(self):
        super().close()
        os.close(self.line)
        if self.sysop is not None:
            os.close(self.sysop)


def dropped(binary, assets, shim, when):
    visit = SerialVisit(binary, assets, shim)
    try:
        if when == "bank":
            for prompt in (b"Online Sound at this time", b"< Enter to Proceed >"):
                visit.expect(prompt)
                visit.client.sendall(b"\r")
            visit.expect(b"How much do you wish to withdraw? $")
            visit.drain(1.0)
        else:
            visit.to_the_machine()
            visit.spin()
        if when == "spinning":
            visit.client.sendall(b"\r")  # the handle is pulled
            visit.spins += 1
            visit.expect(b"\x1b[")
        elif when == "long":
            visit.client.sendall(b"H")
            visit.expect(b"\x1b[1;37;44m")  # the screen file's colours: its first line comes
            until = time.perf_counter() + 1.0
            while time.perf_counter() < until:
                visit.read(until - time.perf_counter(), keep=False)
        started = visit.drop_carrier()
        return visit.outcome(visit.wait_for_end(started))
    finally:
        visit.close()


def stopped(binary, assets, shim):
    """From the pull of the handle nothing is read; C (the next machine) pressed every 0.2 s."""
    visit = SerialVisit(binary, assets, shim)
    try:
        visit.to_the_machine()
        visit.client.sendall(b"\r")
        visit.spins += 1
        started = time.perf_counter()
        return visit.outcome(visit.wait_for_end(started, read=False, key=b"C"))
    finally:
        visit.close()


def f2(binary, assets, shim, after):
    """F2 at the machine's key wait, `after` seconds after the carrier dropped (None: it stays
    up). Seconds from the drop, or from F2 when the carrier stays up."""
    visit = SerialVisit(binary, assets, shim, sysop=True)
    try:
        visit.to_the_machine()
        visit.spin()
        started = visit.drop_carrier() if after is not None else time.perf_counter()
        if after:
            time.sleep(after)
        ended_first = visit.process.poll() is not None
        if not ended_first:
            os.write(visit.sysop, F2)
        result = visit.wait_for_end(started)
        result["ended_before_f2"] = ended_first
        return visit.outcome(result)
    finally:
        visit.close()


def main():
    binary, assets, shim = sys.argv[1:4]
    only = sys.argv[4:]
    figures = {when: (lambda when=when: dropped(binary, assets, shim, when))
               for when in ("bank", "waiting", "spinning", "long")}
    figures["stopped_modem"] = lambda: stopped(binary, assets, shim)
    figures["stopped_bare"] = lambda: stopped(binary, assets, None)
    figures["f2_dead"] = lambda: f2(binary, assets, shim, 1.0)
    figures["f2_dead_soon"] = lambda: f2(binary, assets, shim, 0.2)
    figures["f2_at_drop"] = lambda: f2(binary, assets, shim, 0.0)
    figures["f2_live"] = lambda: f2(binary, assets, shim, None)
    chosen = [name for name in figures if not only or name in only]
    print(json.dumps({name: figures[name]() for name in chosen}))


if __name__ == "__main__":
    main()
