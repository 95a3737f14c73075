#!/usr/bin/env python3
"""Many doors on one machine: 64 local visits of the built door, each in its own
pseudo-terminal and all in one game directory, driven to the main menu's key wait; then the
CPU time of all of them together over 10 s.

  nodes.py idle BINARY ASSETS [DOORS]

Prints one JSON object.
"""

import json
import os
import shutil
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import visit  # noqa: E402  (the single-visit driver beside this file)

DOORS = 64
IDLE_SECONDS = 10.0


def to_the_menu(name):
    """The new player's answers of visit.TO_THE_MENU, with this door's caller's name."""
    script = list(visit.TO_THE_MENU)
    script[0] = (script[0][0], name + b"\r")
    return script


def drive(door, name, errors):
    try:
        at = door.play(to_the_menu(name))
        door.expect(b"Have a Nice Day", at, timeout=120)
        door.quiet(timeout=120)
    except Exception as error:  # reported with the figure
        errors.append("%s: %s" % (name.decode(), error))


def measure_idle(binary, assets, count):
    game_dir = visit.new_game_dir(assets)
    doors = []
    try:
        for number in range(1, count + 1):
            doors.append(visit.Visit(binary, assets, game_dir=game_dir))
        errors = []
        drivers = [threading.Thread(target=drive, args=(door, b"NODE %d CALLER" % n, errors))
                   for n, door in enumerate(doors, 1)]
        for driver in drivers:
            driver.start()
        for driver in drivers:
            driver.join()
        if errors:
            raise RuntimeError("%d doors did not reach the menu; first: %s"
                               % (len(errors), errors[0]))
        # Every door waits at the menu; keep reading their screens so that none blocks.
        before = sum(visit.cpu_seconds(door.pid) for door in doors)
        started = time.perf_counter()
        while time.perf_counter() - started < IDLE_SECONDS:
            for door in doors:
                door.read(0)
            time.sleep(0.05)
        waited = time.perf_counter() - started
        cpu = sum(visit.cpu_seconds(door.pid) for door in doors) - before
        return {"figure": "nodes_idle", "doors": count, "seconds": waited, "cpu_seconds": cpu,
                "share_of_core": cpu / waited}
    finally:
        for door in doors:
            door.finish(timeout=0)
        shutil.rmtree(game_dir, ignore_errors=True)


def main():
    what, binary, assets = sys.argv[1:4]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else DOORS
    if what != "idle":
        raise SystemExit("usage: nodes.py idle BINARY ASSETS [DOORS]")
    print(json.dumps(measure_idle(binary, assets, count)))


if __name__ == "__main__":
    main()
