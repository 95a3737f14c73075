"""Shows a screen file the way a caller's ANSI terminal would, as a PNG picture or as text.

    python3 preview.py FILE [--png OUT.png] [--machine] [--name NAME] [--proceed COLUMN]

The file is replayed with the bytes the caller receives (each line followed by LF CR CR) on an
80-by-25 terminal. --machine adds what the game itself draws on the machine screen (machine 5's
panels and number, three idle reels, a bet and cash, the spins left); --name writes a caller's
name on the first screen the way start-up does; --proceed adds the game's prompt. The PNG needs a console font with a Unicode
table, such as FullGreek-VGA16 from Debian's console-setup-linux.
"""

import argparse
import gzip
import struct
import sys
import zlib

FONT = "/usr/share/consolefonts/FullGreek-VGA16.psf.gz"
COLS, ROWS = 80, 25

PALETTE = [
    (0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0),
    (0, 0, 170), (170, 0, 170), (0, 170, 170), (170, 170, 170),
    (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85),
    (85, 85, 255), (255, 85, 255), (85, 255, 255), (255, 255, 255),
]

# The PC shows these control bytes as pictures; the reel symbols use the heart and the note.
LOW_GLYPHS = {0x03: "♥", 0x0E: "♫"}


class Terminal:
    """Just enough of an ANSI terminal: cursor moves, colours, erasing; wraps like a VT100."""

    def __init__(self):
        self.grid = [[(" ", 7, 0) for _ in range(COLS)] for _ in range(ROWS)]
        self.row = self.col = 0
        self.fg, self.bg, self.bold = 7, 0, False
        self.saved = (0, 0)
        self.pending_wrap = False
        self.scrolled = 0

    def feed(self, data):
        i = 0
        while i < len(data):
            b = data[i]
            if b == 0x1B and i + 1 < len(data) and data[i + 1] == ord("["):
                j = i + 2
                while j < len(data) and not (0x40 <= data[j] <= 0x7E):
                    j += 1
                self.csi(data[i + 2:j].decode("latin-1"), chr(data[j]) if j < len(data) else "")
                i = j + 1
                continue
            if b == 0x0A:
                self.linefeed()
            elif b == 0x0D:
                self.col, self.pending_wrap = 0, False
            elif b >= 0x20 or b in LOW_GLYPHS:
                self.printable(LOW_GLYPHS.get(b) or bytes([b]).decode("cp437"))
            i += 1

    def linefeed(self):
        self.pending_wrap = False
        if self.row == ROWS - 1:
            self.grid.pop(0)
            self.grid.append([(" ", 7, 0) for _ in range(COLS)])
            self.scrolled += 1
        else:
            self.row += 1

    def printable(self, ch):
        if self.pending_wrap:
            self.col = 0
            self.linefeed()
        fg = self.fg + (8 if self.bold else 0)
        self.grid[self.row][self.col] = (ch, fg, self.bg)
        if self.col == COLS - 1:
            self.pending_wrap = True
        else:
            self.col += 1

    def csi(self, params, final):
        nums = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else []
        first = nums[0] if nums else 0
        self.pending_wrap = False
        if final in "Hf":
            row = nums[0] if len(nums) > 0 and nums[0] else 1
            col = nums[1] if len(nums) > 1 and nums[1] else 1
            self.row, self.col = min(row, ROWS) - 1, min(col, COLS) - 1
        elif final == "A":
            self.row = max(0, self.row - max(first, 1))
        elif final == "B":
            self.row = min(ROWS - 1, self.row + max(first, 1))
        elif final == "C":
            self.col = min(COLS - 1, self.col + max(first, 1))
        elif final == "D":
            self.col = max(0, self.col - max(first, 1))
        elif final == "s":
            self.saved = (self.row, self.col)
        elif final == "u":
            self.row, self.col = self.saved
        elif final == "J" and first == 2:
            self.grid = [[(" ", 7, self.bg) for _ in range(COLS)] for _ in range(ROWS)]
        elif final == "K":
            start, end = {0: (self.col, COLS), 1: (0, self.col + 1), 2: (0, COLS)}[first]
            for c in range(start, end):
                self.grid[self.row][c] = (" ", 7, self.bg)
        elif final == "m":
            for n in nums or [0]:
                if n == 0:
                    self.fg, self.bg, self.bold = 7, 0, False
                elif n == 1:
                    self.bold = True
                elif 30 <= n <= 37:
                    self.fg = n - 30
                elif 40 <= n <= 47:
                    self.bg = n - 40

    def text(self):
        return "\n".join("".join(c[0] for c in row).rstrip() for row in self.grid)


def load_font(path):
    """Glyph bitmaps and a map from character to glyph, from a PSF1 or PSF2 console font."""
    data = gzip.open(path).read()
    by_char = {}
    if data[:4] == b"\x72\xb5\x4a\x86":
        header, flags, count, size, height, width = struct.unpack("<6I", data[8:32])
        glyphs = [data[header + k * size:header + (k + 1) * size] for k in range(count)]
        if flags & 1:
            table = data[header + count * size:]
            for k, entry in enumerate(table.split(b"\xff")[:count]):
                for ch in entry.split(b"\xfe")[0].decode("utf-8", errors="ignore"):
                    by_char.setdefault(ch, k)
    else:
        mode, height = data[2], data[3]
        count, width, size = (512 if mode & 1 else 256), 8, height
        glyphs = [data[4 + k * size:4 + (k + 1) * size] for k in range(count)]
        table = data[4 + count * size:]
        codes = struct.unpack(f"<{len(table) // 2}H", table[:len(table) // 2 * 2])
        k, in_sequence = 0, False
        for code in codes:
            if code == 0xFFFF:
                k, in_sequence = k + 1, False
            elif code == 0xFFFE:
                in_sequence = True
            elif not in_sequence:
                by_char.setdefault(chr(code), k)
    return glyphs, by_char, width, height


def write_png(path, term, font_path):
    glyphs, by_char, width, height = load_font(font_path)
    row_bytes = (width + 7) // 8
    lines = []
    for r in range(ROWS):
        for y in range(height):
            line = bytearray(b"\x00")
            for c in range(COLS):
                ch, fg, bg = term.grid[r][c]
                glyph = glyphs[by_char.get(ch, by_char.get("?", 0))]
                bits = glyph[y * row_bytes:(y + 1) * row_bytes]
                for x in range(width):
                    on = bits[x // 8] & (0x80 >> (x % 8))
                    line += bytes(PALETTE[fg] if on else PALETTE[bg])
            lines.append(bytes(line))
    w, h = COLS * width, ROWS * height

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + \
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(lines), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def caller_bytes(path):
    content = open(path, "rb").read().split(b"\x1a")[0]
    out = b"\x1b[2J\r\x1b[1;37;44m"
    at = 0
    while at < len(content):
        end = content.find(b"\r", at)
        end = len(content) if end < 0 else end
        out += content[at:end] + b"\n\r\r"
        at = end + 1
        if content[at:at + 1] == b"\n":
            at += 1
    return out


def machine_writes():
    """What the game draws on its machine screen: machine 5, three reels, bet, cash, spins."""
    e = "\x1b["
    panel = (e + "0;1;34;44m " + e + "33m" + "═" * 12 + " " + e + "40m" +
             e + "1B" + e + "14D" + e + "44m " + "▐" * 12 + " " + e + "40m" +
             e + "1B" + e + "14D" + e + "44m " + "▐" * 12 + " " + e + "0m")
    reels = [e + "1;36m■" + e + "31m7" + e + "36m■",
             e + "0;32m└" + e + "1;31m8o",
             e + "1;32m$$$"]
    out = e + "19;7H" + panel + e + "19;36H" + panel
    out += e + "4;27H" + e + "1;36m 5" + e + "20;27H 5" + e + "0m"
    for col, reel in zip((16, 27, 38), reels):
        out += f"{e}7;{col}H" + reel
    out += e + "22;73H" + e + "1;37;40m25 " + e + "0m"
    out += e + "12;15H" + e + "1;36;40m" + " " * 12 + e + "12;32H" + " " * 12
    out += e + "12;21H" + e + "1;36;40m 100" + e + "12;38H 2,000" + e + "0m"
    return out.encode("cp437")


def name_writes(name):
    e = "\x1b["
    col = int((78 - len(name)) / 2 + 0.5)
    half = round(len(name) / 2 - 2)
    return (f"{e}2;{col}H{e}1;37;41m{name}{e}3;{col - 4}H{e}0;30;41m{name[:max(half, 0)]}"
            ).encode("cp437")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--png")
    parser.add_argument("--machine", action="store_true")
    parser.add_argument("--name")
    parser.add_argument("--proceed", type=int, metavar="COLUMN",
                        help='write "< Enter to Proceed >" on row 24 from COLUMN')
    parser.add_argument("--colour", default="", help="colour parameters for --proceed")
    parser.add_argument("--font", default=FONT)
    args = parser.parse_args()
    term = Terminal()
    term.feed(caller_bytes(args.file))
    if args.machine:
        term.feed(machine_writes())
    if args.name:
        term.feed(name_writes(args.name))
    if args.proceed:
        colour = f"\x1b[{args.colour}m" if args.colour else ""
        term.feed(f"\x1b[24;{args.proceed}H{colour}< Enter to Proceed >".encode("cp437"))
    if args.png:
        write_png(args.png, term, args.font)
    print(term.text())
    if term.scrolled:
        print(f"SCROLLED {term.scrolled} lines", file=sys.stderr)


if __name__ == "__main__":
    main()
