"""Large letters drawn with half blocks: each text row shows two pixel rows."""

from canvas import BLACK

# Seven pixel rows a letter; "#" is lit.
GLYPHS = {
    "C": [".####.", "##..##", "##....", "##....", "##....", "##..##", ".####."],
    "O": [".####.", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."],
    "R": ["#####.", "##..##", "##..##", "#####.", "##.##.", "##..##", "##..##"],
    "V": ["##..##", "##..##", "##..##", "##..##", "##..##", ".####.", "..##.."],
    "A": [".####.", "##..##", "##..##", "######", "##..##", "##..##", "##..##"],
    "N": ["##..##", "###.##", "######", "##.###", "##..##", "##..##", "##..##"],
    "T": ["######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."],
    "E": ["######", "##....", "##....", "#####.", "##....", "##....", "######"],
    "L": ["##....", "##....", "##....", "##....", "##....", "##....", "######"],
    "S": [".####.", "##..##", "##....", ".####.", "....##", "##..##", ".####."],
    " ": ["...", "...", "...", "...", "...", "...", "..."],
}


def width(text, gap=1):
    return sum(len(GLYPHS[ch][0]) + gap for ch in text) - gap


class Pixels:
    """A picture of coloured pixels, two to a character cell; colour is (index, bright)."""

    def __init__(self):
        self.points = {}

    def set(self, x, y, colour):
        self.points[(x, y)] = colour

    def letters(self, x, y, text, colour_of_row, gap=1, shadow=None):
        """Draws text with its top-left pixel at (x, y); colour_of_row(pixel_row) colours it."""
        if shadow is not None:
            self._glyphs(x + 1, y + 1, text, lambda _: shadow, gap)
        self._glyphs(x, y, text, colour_of_row, gap)

    def _glyphs(self, x, y, text, colour_of_row, gap):
        for ch in text:
            rows = GLYPHS[ch]
            for dy, line in enumerate(rows):
                for dx, bit in enumerate(line):
                    if bit == "#":
                        self.set(x + dx, y + dy, colour_of_row(dy))
            x += len(rows[0]) + gap

    def draw(self, canvas, col, row):
        """Puts the picture on the canvas; pixel (0, 0) is the top half of (col, row)."""
        cells = {(x, y // 2) for (x, y) in self.points}
        for (x, cy) in cells:
            target = canvas.cell(col + x, row + cy)
            ground = (target.bg, False)
            top = self.points.get((x, 2 * cy), ground)
            bottom = self.points.get((x, 2 * cy + 1), ground)
            c, r = col + x, row + cy
            if top == bottom:
                if top[1]:
                    canvas.put(c, r, "█", top[0], BLACK, bold=True)
                else:
                    canvas.put(c, r, " ", bg=top[0])
            elif not bottom[1]:
                canvas.put(c, r, "▀", top[0], bottom[0], bold=top[1])
            elif not top[1]:
                canvas.put(c, r, "▄", bottom[0], top[0], bold=True)
            else:
                canvas.put(c, r, "▀", top[0], bottom[0], bold=True)
