"""A 79-by-24 character canvas in the PC's colours, written out as a screen file.

Every row of the picture is sent as one line that starts with a cursor-position sequence, so the
picture lands where it should whatever the caller's terminal does at the end of a line. Column 80
is never written (a terminal that wraps at once would then move down twice), and the line of
row 24 ends by moving the cursor up again, so the line end after it cannot scroll a 24-row screen.
Row 25 belongs to the sysop's status line and is never touched.
"""

BLACK, RED, GREEN, BROWN, BLUE, MAGENTA, CYAN, WHITE = range(8)

WIDTH = 79
HEIGHT = 24


class Cell:
    __slots__ = ("ch", "fg", "bg", "bold", "blink")

    def __init__(self, ch=" ", fg=WHITE, bg=BLACK, bold=False, blink=False):
        self.ch, self.fg, self.bg, self.bold, self.blink = ch, fg, bg, bold, blink

    def attrs(self):
        return (self.fg, self.bg, self.bold, self.blink)


class Canvas:
    """Rows and columns are 1-based, as on the caller's screen."""

    def __init__(self, bg=BLACK):
        self.cells = [[Cell(bg=bg) for _ in range(WIDTH)] for _ in range(HEIGHT)]

    def cell(self, col, row):
        return self.cells[row - 1][col - 1]

    def put(self, col, row, text, fg=WHITE, bg=BLACK, bold=False, blink=False):
        """Writes text from (col, row) rightwards; the picture must fit the canvas."""
        if not (1 <= row <= HEIGHT and 1 <= col and col + len(text) - 1 <= WIDTH):
            raise ValueError(f"{text!r} at column {col}, row {row} leaves the screen")
        for i, ch in enumerate(text):
            self.cells[row - 1][col - 1 + i] = Cell(ch, fg, bg, bold, blink)

    def centre(self, row, text, fg=WHITE, bg=BLACK, bold=False, blink=False, left=1, right=WIDTH):
        """Writes text centred between columns left and right; returns its first column."""
        col = left + (right - left + 1 - len(text)) // 2
        self.put(col, row, text, fg, bg, bold, blink)
        return col

    def fill(self, col1, row1, col2, row2, ch=" ", fg=WHITE, bg=BLACK, bold=False, blink=False):
        for row in range(row1, row2 + 1):
            self.put(col1, row, ch * (col2 - col1 + 1), fg, bg, bold, blink)

    def box(self, col1, row1, col2, row2, style="single", fg=WHITE, bg=BLACK, bold=False,
            fill=True):
        """A frame of box-drawing lines; with fill the inside is blanked in the same colours."""
        tl, tr, bl, br, h, v = {
            "single": "┌┐└┘─│",
            "double": "╔╗╚╝═║",
            "mixed": "╒╕╘╛═│",
        }[style]
        width = col2 - col1 - 1
        self.put(col1, row1, tl + h * width + tr, fg, bg, bold)
        for row in range(row1 + 1, row2):
            self.put(col1, row, v, fg, bg, bold)
            if fill:
                self.put(col1 + 1, row, " " * width, fg, bg, bold)
            self.put(col2, row, v, fg, bg, bold)
        self.put(col1, row2, bl + h * width + br, fg, bg, bold)


def sgr(cell):
    """The colour sequence that sets a cell's colours from scratch."""
    parts = ["0"]
    if cell.bold:
        parts.append("1")
    if cell.blink:
        parts.append("5")
    parts += [str(30 + cell.fg), str(40 + cell.bg)]
    return "\x1b[" + ";".join(parts) + "m"


def encode(canvas, final_colour="\x1b[0m"):
    """The screen file: one CR LF line per row, code page 437, ending in final_colour."""
    lines = []
    for row in range(1, HEIGHT + 1):
        out = f"\x1b[{row};1H"
        current = None
        for cell in canvas.cells[row - 1]:
            attrs = cell.attrs()
            # A blank shows only its background, so its foreground need not change the colours.
            if current is not None and cell.ch == " " and attrs[1] == current[1]:
                out += " "
                continue
            if attrs != current:
                out += sgr(cell)
                current = attrs
            out += cell.ch
        if row == HEIGHT:
            out += final_colour + "\x1b[1;1H"
        lines.append(out.encode("cp437"))
    data = b"\r\n".join(lines) + b"\r\n"
    if b"\x1a" in data or any(b < 0x20 and b not in (0x1B, 0x0D, 0x0A) for b in data):
        raise ValueError("control byte in the picture")
    return data
