#!/usr/bin/env python3
"""A crowd at the door: many callers start the built door at once in one game directory, as a
busy board's nodes would, and the player file's lock is watched while they do.

  crowd.py DOOR ASSETS PROBE FOLDER [CALLERS [RETURNING]] [--busy]

FOLDER is where the game directory is made (its file system is the one measured: an ext4 disk or
a tmpfs). The player file holds 100 players this month, a full table; of the CALLERS (400),
RETURNING (100) are players of the file and the rest new ones, who find the casino full. All are
started together, each on a pseudo-terminal of its own (DOOR.SYS on COM1, CORVREEL_COM1=stdio),
in a shuffled order. A returning player takes $100 from the bank, bets $10, spins once, answers
any event, and quits; a new one is turned away. With --busy, two other programs write to the same
file system with a flush after every block (dd oflag=dsync) from 2 s before the crowd until its
end, as a backup or a mail tosser would.

PROBE is bench/lock_hold_probe.c built as a shared library: loaded into every door, it notes
each hold of the player file's lock as the kernel sees it (from the lock taken to its
descriptor closed). Prints one JSON object: the holds (count, median, 99th percentile, longest),
the share of each second the lock was held while the callers started, starts per second (a
start: spawn to the bank's question, or to the casino-full notice), every door's end (exit
status, the error codes in Dorerror.dat), and whether every returning player's record holds what
the visit played (money: what the bank kept plus the cash the machine last showed; one spin more).
"""

import json
import os
import random
import re
import selectors
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import visit  # noqa: E402  (DOOR.SYS as BBS packages write it)

CALLERS = 400
RETURNING = 100
TABLE = 100  # the player file's seats, all taken
MONEY = 5000
SPINS = 10
WITHDRAW = 100
BET = 10
DEADLINE = 600.0  # seconds for the whole crowd
NUDGE = 1.5  # an event's box waits for a key: one every so often until the machine is back
BUSY_WARM_UP = 2.0

SOUND = b"Online Sound at this time"
NEWS = b"< Enter to Proceed >"
BANK = b"How much do you wish to withdraw?"
FULL = b"The casino is full this month"
MENU = b"\x1b[12;15H            \x1b[12;32H            "
BET_FIELD = b"\x1b[12;15H\x1b[1;36;40m            "
LAST_MONTH = b"Last Month's ScoreBoard? <Y/n>"
GOODBYE = b"ng you to the BBS-"
# The bet and the cash the machine shows after its fields are blanked.
AMOUNTS = re.compile(rb"\x1b\[12;\d+H\x1b\[1;36;40m[ 0-9,]+\x1b\[12;\d+H([ 0-9,]+)\x1b\[0m")


def today():
    return time.strftime("%m-%d-%Y")


def player_name(number):
    return "CROWD PLAYER %d" % number


def newcomer_name(number):
    return "CROWD NEWCOMER %d" % number


def lay_out(folder, assets, callers, returning):
    """The game directory: screens, a full player file, one drop file and configuration a node."""
    game = tempfile.mkdtemp(prefix="corvreel-crowd-", dir=folder)
    for name in os.listdir(assets):
        shutil.copy(os.path.join(assets, name), game)
    lines = [today()]
    for number in range(1, TABLE + 1):
        lines.append("%s,ALIAS %d, %d, %d, 0,%s,N"
                     % (player_name(number), number, MONEY, SPINS, today()))
    with open(os.path.join(game, "Player.$$$"), "w", newline="") as players:
        players.write("".join(line + "\r\n" for line in lines))
    open(os.path.join(game, "Player.LCK"), "w").close()
    os.mkdir(os.path.join(game, "nodes"))
    names = [player_name(n) for n in range(1, returning + 1)]
    names += [newcomer_name(n) for n in range(1, callers - returning + 1)]
    random.Random(1994).shuffle(names)
    nodes = []
    for node, name in enumerate(names, 1):
        # A folder a node, as BBS packages keep them (a name ending in 32.SYS would be DOOR32.SYS).
        os.mkdir(os.path.join(game, "nodes", str(node)))
        drop = os.path.join(game, "nodes", str(node), "DOOR.SYS")
        with open(drop, "w") as door_sys:
            door_sys.write(visit.door_sys("COM1", "38400", name.encode()))
        config = os.path.join("nodes", "NODE%d.CFG" % node)
        with open(os.path.join(game, config), "w", newline="") as cfg:
            cfg.write("".join(line + "\r\n" for line in (drop, "60", "50", "1", "", "")))
        nodes.append((name, config))
    return game, nodes


class Caller:
    """One door and what its caller does next."""

    def __init__(self, name, config, door, environment):
        self.name = name
        self.returning = name.startswith("CROWD PLAYER")
        master, slave = os.openpty()
        self.spawned = time.monotonic()
        self.pid = os.posix_spawn(door, [door, config], environment, setsid=True, file_actions=[
            (os.POSIX_SPAWN_DUP2, slave, 0), (os.POSIX_SPAWN_DUP2, slave, 1),
            (os.POSIX_SPAWN_DUP2, slave, 2), (os.POSIX_SPAWN_CLOSE, master),
            (os.POSIX_SPAWN_CLOSE, slave)])
        os.close(slave)
        os.set_blocking(master, False)
        self.fd = master
        self.output = bytearray()
        self.looked = 0  # output before this offset has been answered
        self.step = "sound"
        self.started = None  # when the start was over
        self.cash = None  # the cash the machine last showed
        self.next_nudge = None
        self.status = None

    def send(self, keys):
        try:
            os.write(self.fd, keys)
        except OSError:
            pass

    def find(self, text):
        at = self.output.find(text, self.looked)
        if at < 0:
            return False
        self.looked = at + len(text)
        return True

    def react(self, now):
        """Answers what the door asks, as far as it has shown."""
        while True:
            step = self.step
            if step == "sound" and self.find(SOUND):
                self.send(b"\r")
                self.step = "news"
            elif step == "news" and self.find(NEWS):
                self.send(b"\r")
                self.step = "bank" if self.returning else "full"
            elif step == "full" and self.find(FULL):
                self.started = now
                self.step = "end"
            elif step == "bank" and self.find(BANK):
                self.started = now
                self.send(b"%d\r" % WITHDRAW)
                self.step = "menu"
            elif step == "menu" and self.find(MENU):
                self.send(b"B")
                self.step = "bet"
            elif step == "bet" and self.find(BET_FIELD):
                self.send(b"%d\r" % BET)
                self.step = "spin"
            elif step == "spin" and self.find(MENU):
                self.send(b"\r")
                self.step = "played"
                self.next_nudge = now + NUDGE
            elif step == "last month" and self.find(LAST_MONTH):
                self.send(b"N")
                self.step = "end"
            elif step in ("played", "last month") and self.find(MENU):
                # The machine again: its cash, then Q. Again at the machine after Q, the Q came as
                # a nudge made the machine wait for its key anew, which drops keys typed ahead.
                amounts = AMOUNTS.match(bytes(self.output[self.looked:self.looked + 80]))
                if amounts is None:  # the rest of the line is still on its way
                    self.looked -= len(MENU)
                    return
                self.cash = int(amounts.group(1).replace(b",", b""))
                self.send(b"Q")
                self.step = "last month"
            else:
                break
        if self.step == "played" and now >= self.next_nudge:
            self.send(b"X")  # any key ends an event's box
            self.next_nudge = now + NUDGE

    def read(self, now):
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return True
        except OSError:
            data = b""
        if not data:
            return False
        self.output += data
        self.react(now)
        return True


def holds_of(path, since):
    """The holds noted by the probe, as (taken, let go, flushes) in seconds from `since`."""
    holds = []
    if os.path.exists(path):
        with open(path) as lines:
            for line in lines:
                _, taken, let_go, flushes = line.split()
                holds.append((int(taken) / 1e9 - since, int(let_go) / 1e9 - since, int(flushes)))
    return sorted(holds)


def hold_figures(holds):
    """How many holds, and their median, 99th percentile and longest in milliseconds."""
    lengths = [(let_go - taken) * 1e3 for taken, let_go, _ in holds]
    return {"count": len(lengths), "p50_ms": percentile(lengths, 0.5),
            "p99_ms": percentile(lengths, 0.99), "max_ms": max(lengths) if lengths else None}


def held_shares(holds, end):
    """The share of each whole second, from 0 to `end`, in which the lock was held."""
    seconds = [0.0] * max(1, int(end) + 1)
    for taken, let_go, _ in holds:
        at = max(taken, 0.0)
        while at < let_go and int(at) < len(seconds):
            upto = min(let_go, int(at) + 1.0)
            seconds[int(at)] += upto - at
            at = upto
    # One hold's end and the next one's start are noted a few microseconds apart.
    return [min(share, 1.0) for share in seconds]


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))] if ordered else None


def records_right(game, callers):
    """Every player of the file has one record; a returning player whose visit ended normally
    holds what the bank kept plus the cash the machine last showed, and one spin more; every
    other player is as before, and no new one was seated."""
    with open(os.path.join(game, "Player.$$$"), "rb") as players:
        rows = players.read().decode("cp437").split("\r\n")[1:]
    records = {}
    for row in rows:
        if row:
            fields = row.split(",")
            records.setdefault(fields[0], []).append(fields)
    by_name = {caller.name: caller for caller in callers}
    wrong = ["%s has a record" % name for name in records if name.startswith("CROWD NEWCOMER")]
    played = 0
    for number in range(1, TABLE + 1):
        name = player_name(number)
        rows = records.get(name, [])
        if len(rows) != 1:
            wrong.append("%s: %d records" % (name, len(rows)))
            continue
        caller = by_name.get(name)
        if caller is not None and caller.status == 0 and caller.cash is not None:
            played += 1
            money, spins = MONEY - WITHDRAW + caller.cash, SPINS + 1
        else:
            money, spins = MONEY, SPINS
        fields = rows[0]
        if int(fields[2]) != money or float(fields[3]) != spins:
            wrong.append("%s: %s, %s spins (expected %d, %d)"
                         % (name, fields[2].strip(), fields[3].strip(), money, spins))
    return played, wrong


def error_codes(game):
    """The failure codes of the reports in Dorerror.dat, counted."""
    codes = {}
    path = os.path.join(game, "Dorerror.dat")
    if os.path.exists(path):
        with open(path, "rb") as log:
            for line in log.read().decode("cp437").splitlines():
                if line.startswith("ERROR:"):
                    code = line.split()[1]
                    codes[code] = codes.get(code, 0) + 1
    return codes


def busy_writers(folder):
    """Two programs writing to the file system of `folder`, each block flushed."""
    writers = []
    for number in (1, 2):
        target = os.path.join(folder, "busy-%d" % number)
        writers.append(subprocess.Popen(
            ["sh", "-c", "while :; do dd if=/dev/zero of='%s' bs=64k count=1000 oflag=dsync "
             "2>/dev/null; done" % target], start_new_session=True))
    return writers


def run(door, assets, probe, folder, callers, returning, busy):
    door, folder = os.path.abspath(door), os.path.abspath(folder)
    game, nodes = lay_out(folder, assets, callers, returning)
    lock = os.stat(os.path.join(game, "Player.LCK"))
    holds_path = os.path.join(folder, os.path.basename(game) + ".holds")
    environment = dict(os.environ, CORVREEL_COM1="stdio", LD_PRELOAD=os.path.abspath(probe),
                       CROWD_LOCK_FILE="%d:%d" % (lock.st_dev, lock.st_ino),
                       CROWD_HOLDS=holds_path)
    environment.pop("CORVREEL_CONSOLE", None)
    writers = busy_writers(folder) if busy else []
    here = os.getcwd()
    try:
        if busy:
            time.sleep(BUSY_WARM_UP)
        # The doors start in the game directory: posix_spawn gives them this process's own.
        os.chdir(game)
        began = time.monotonic()
        crowd = [Caller(name, config, door, environment)
                 for name, config in nodes]
        os.chdir(here)
        spawned = time.monotonic() - began
        chooser = selectors.DefaultSelector()
        for caller in crowd:
            chooser.register(caller.fd, selectors.EVENT_READ, caller)
        open_lines = len(crowd)
        while open_lines and time.monotonic() - began < DEADLINE:
            now = time.monotonic()
            for key, _ in chooser.select(timeout=0.2):
                caller = key.data
                if not caller.read(now):
                    chooser.unregister(caller.fd)
                    os.close(caller.fd)
                    open_lines -= 1
            for caller in crowd:
                if caller.step == "played":
                    caller.react(now)
        for caller in crowd:
            if open_lines and caller.fd >= 0:
                try:
                    os.kill(caller.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            _, status = os.waitpid(caller.pid, 0)
            caller.status = os.waitstatus_to_exitcode(status)
        ended = time.monotonic() - began
    finally:
        os.chdir(here)
        for writer in writers:
            os.killpg(writer.pid, signal.SIGKILL)
            writer.wait()
        for number in (1, 2):
            if os.path.exists(os.path.join(folder, "busy-%d" % number)):
                os.unlink(os.path.join(folder, "busy-%d" % number))

    starts = [caller.started - began for caller in crowd if caller.started is not None]
    last_start = max(starts) if starts else 0.0
    holds = holds_of(holds_path, began)
    shares = held_shares([h for h in holds if h[0] < last_start], last_start)
    played, wrong = records_right(game, crowd)
    statuses = {}
    for caller in crowd:
        statuses[str(caller.status)] = statuses.get(str(caller.status), 0) + 1
    result = {
        "figure": "crowd", "callers": callers, "returning": returning, "busy": busy,
        "file_system": subprocess.run(["df", "--output=fstype", game], capture_output=True,
                                      text=True).stdout.split()[-1],
        "spawn_seconds": spawned, "seconds": ended,
        "started": len(starts), "last_start_seconds": last_start,
        "starts_per_second": len(starts) / last_start if last_start else None,
        # Every hold, and apart those that flushed to disk (a save, a new file) and those that
        # did not (the backup's copy, the month test, a load).
        "holds": hold_figures(holds),
        "holds_flushing": hold_figures([h for h in holds if h[2] > 0]),
        "holds_not_flushing": hold_figures([h for h in holds if h[2] == 0]),
        "held_share_of_each_second": {"min": min(shares), "median": statistics.median(shares),
                                      "max": max(shares)},
        "exit_statuses": statuses, "error_codes": error_codes(game),
        "played": played, "records_wrong": wrong[:10], "records_wrong_count": len(wrong),
        # Callers whose visit did not go as scripted: where the script stood, and the screen's end.
        "astray": [{"name": caller.name, "step": caller.step, "status": caller.status,
                    "last": bytes(caller.output[-160:]).decode("cp437")}
                   for caller in crowd
                   if caller.started is None or (caller.returning and caller.cash is None)][:5],
    }
    shutil.rmtree(game, ignore_errors=True)
    os.unlink(holds_path) if os.path.exists(holds_path) else None
    return result


def main():
    arguments = [a for a in sys.argv[1:] if a != "--busy"]
    if len(arguments) < 4:
        raise SystemExit(__doc__)
    door, assets, probe, folder = arguments[:4]
    callers = int(arguments[4]) if len(arguments) > 4 else CALLERS
    returning = int(arguments[5]) if len(arguments) > 5 else RETURNING
    print(json.dumps(run(door, assets, probe, folder, callers, returning,
                         "--busy" in sys.argv[1:])))


if __name__ == "__main__":
    main()
