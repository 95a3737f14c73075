"""Writes the game's four screen files into assets/ from the pictures drawn in this folder.

    python3 tools/screens/make_screens.py [ASSETS_DIR]
"""

import pathlib
import sys

import canvas
import first
import instructions
import machine
import news

HERE = pathlib.Path(__file__).resolve().parent


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE.parent.parent / "assets"
    screens = {
        "FIRST.IMG": canvas.encode(first.build()),
        "NEWS.IMG": canvas.encode(news.build()),
        "CORVREEL.IMG": canvas.encode(machine.build()),
        "CORVREEL.INS": canvas.encode(instructions.build(), instructions.FINAL_COLOUR),
    }
    for name, data in screens.items():
        (out / name).write_bytes(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
