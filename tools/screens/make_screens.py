"""Writes the game's four screen files into assets/ from the pictures drawn in this folder.

    python3 tools/screens/make_screens.py [--check] [ASSETS_DIR]

With --check nothing is written; the exit status says whether the files in ASSETS_DIR are the
ones these pictures make.
"""

import argparse
import pathlib
import sys

import canvas
import first
import instructions
import machine
import news

HERE = pathlib.Path(__file__).resolve().parent


def screens():
    return {
        "FIRST.IMG": canvas.encode(first.build()),
        "NEWS.IMG": canvas.encode(news.build()),
        "CORVREEL.IMG": canvas.encode(machine.build()),
        "CORVREEL.INS": canvas.encode(instructions.build(), instructions.FINAL_COLOUR),
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    parser.add_argument("assets", nargs="?", default=HERE.parent.parent / "assets")
    args = parser.parse_args()
    out = pathlib.Path(args.assets)
    stale = []
    for name, data in screens().items():
        path = out / name
        if args.check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(name)
            continue
        path.write_bytes(data)
        print(f"{name}: {len(data)} bytes")
    if stale:
        print("out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
