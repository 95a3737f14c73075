"""FIRST.IMG: the title screen. Start-up writes the caller's name on the red banner of rows 2
and 3, centred, and covers row 24 with the sound prompt."""

import bigtext
from canvas import BLACK, RED, GREEN, BROWN, BLUE, MAGENTA, CYAN, WHITE, Canvas

BANNER_LEFT, BANNER_RIGHT = 4, 75

# The eight machines of the floor in their panel colours, each showing a symbol on its reels.
MACHINES = [
    (BLACK, "$", GREEN), (RED, "7", RED), (GREEN, "$", GREEN), (BROWN, "7", RED),
    (BLUE, "8", WHITE), (MAGENTA, "7", CYAN), (CYAN, "$", GREEN), (WHITE, "5", BROWN),
]


def banner(c):
    c.put(BANNER_LEFT, 1, "▄" * (BANNER_RIGHT - BANNER_LEFT + 1), RED, BLACK)
    c.fill(BANNER_LEFT, 2, BANNER_RIGHT, 3, " ", bg=RED)
    c.put(BANNER_LEFT, 4, "▀" * (BANNER_RIGHT - BANNER_LEFT + 1), RED, BLACK)
    for row in (2, 3):
        c.put(BANNER_LEFT, row, "▐", BROWN, RED, bold=True)
        c.put(BANNER_RIGHT, row, "▌", BROWN, RED, bold=True)
    c.put(BANNER_LEFT - 2, 2, "■", BROWN, BLACK, bold=True)
    c.put(BANNER_RIGHT + 2, 2, "■", BROWN, BLACK, bold=True)
    c.put(BANNER_LEFT - 2, 3, "■", BROWN, BLACK, bold=True)
    c.put(BANNER_RIGHT + 2, 3, "■", BROWN, BLACK, bold=True)
    c.centre(5, "~ you are cordially invited to ~", WHITE, BLACK)


def title(c):
    gold = lambda _: (BROWN, True)
    cyan = lambda _: (CYAN, True)
    art = bigtext.Pixels()
    word = "CORVANTA"
    art.letters(0, 0, word, gold, shadow=(RED, False))
    left = (79 - bigtext.width(word)) // 2 + 1
    art.draw(c, left, 6)
    art = bigtext.Pixels()
    word = "REELS"
    art.letters(0, 0, word, cyan, shadow=(BLUE, False))
    left = (79 - bigtext.width(word)) // 2 + 1
    art.draw(c, left, 10)
    c.centre(14, "═══════════  a  Norvalith  casino  ═══════════", CYAN, BLACK)


def machine(c, col, row, number, body, symbol, symbol_colour):
    """A little slot machine seven columns wide and five rows high."""
    bright = body != WHITE
    c.put(col, row, "▄▄▄▄▄", body, BLACK, bold=True)
    c.put(col + 6, row, "°", RED, BLACK, bold=True)
    c.put(col, row + 1, "█", body, BLACK, bold=True)
    c.put(col + 1, row + 1, symbol * 3, symbol_colour, BLACK, bold=True)
    c.put(col + 4, row + 1, "█", body, BLACK, bold=True)
    c.put(col + 6, row + 1, "│", WHITE, BLACK)
    c.put(col, row + 2, "█████", body, BLACK, bold=True)
    c.put(col + 5, row + 2, "─┘", WHITE, BLACK)
    c.put(col, row + 3, "█", body, BLACK, bold=True)
    c.put(col + 1, row + 3, f" {number} ", WHITE if bright else BLACK, body, bold=bright)
    c.put(col + 4, row + 3, "█", body, BLACK, bold=True)
    c.put(col, row + 4, "▀▀▀▀▀", body, BLACK, bold=True)


def casino_floor(c):
    for i, (body, symbol, colour) in enumerate(MACHINES):
        machine(c, 5 + 9 * i, 16, i + 1, body, symbol, colour)
    for col in range(1, 80):
        c.put(col, 21, "▒" if col % 4 == 0 else "░", RED, BLACK)
    c.centre(22, "Eight slot machines, a bank for your fortune and a top-ten board every month",
             WHITE, BLACK)


def build():
    c = Canvas()
    banner(c)
    title(c)
    casino_floor(c)
    return c
