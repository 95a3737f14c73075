"""CORVREEL.INS: how to play, the keys and the pay table. The game writes "< Enter to Proceed >"
on row 24 from column 32 in the colours this file leaves behind."""

from canvas import BLACK, RED, GREEN, BROWN, BLUE, MAGENTA, CYAN, WHITE, Canvas

FINAL_COLOUR = "\x1b[0;1;33;40m"  # bright yellow on black, for the game's prompt on row 24

KEYS = [
    ("B", "Bet: type a stake to $10,000"),
    ("M", "Maximum bet, or all your cash"),
    ("ENTER", "Spin: pull the handle, play"),
    ("SPACE", "Spin with a slow pull"),
    ("C", "Change to the next machine"),
    ("S", "Sound cycle: music/off/bell"),
    ("T", "Turn the sound on (music)"),
    ("H", "Help: this page"),
    ("V", "View the scoreboard"),
    ("Q", "Quit, back to the BBS"),
]

# Symbol names, values and colours as they show on the reels.
SYMBOLS = [
    ("Horseshoe", 1, BROWN), ("Cherries", 2, RED), ("Bar", 3, WHITE), ("Plums", 4, MAGENTA),
    ("Eight", 5, WHITE), ("Seven", 6, RED), ("Hearts", 7, RED), ("Five", 8, BROWN),
    ("Notes", 9, BLUE), ("Dollars", 10, GREEN),
]

# Reel 1, reel 2, reel 3 and the pay, in the order the machine checks them.
PAY_TABLE = [
    ("n", "n", "n", "10 x bet x n"),
    ("n", "n", "BAR", "7 x bet x n"),
    ("BAR", "n", "n", "7 x bet x n"),
    ("n", "BAR", "n", "7 x bet x n"),
    ("BAR", "BAR", "any", "5 x bet"),
    ("any", "BAR", "BAR", "5 x bet"),
    ("HEARTS", "HEARTS", "any", "8 x bet"),
    ("any", "HEARTS", "HEARTS", "8 x bet"),
    ("CHERRY", "CHERRY", "any", "3 x bet"),
    ("any", "CHERRY", "CHERRY", "3 x bet"),
    ("CHERRY", "any", "CHERRY", "3 x bet"),
    ("CHERRY", "any", "any", "1 x bet"),
    ("any", "any", "CHERRY", "1 x bet"),
]

SYMBOL_COLOURS = {"BAR": (WHITE, True), "HEARTS": (RED, True), "CHERRY": (RED, True),
                  "n": (CYAN, True), "any": (WHITE, False)}


def header(c):
    c.fill(1, 1, 79, 3, " ", bg=RED)
    c.put(1, 1, "▀" * 79, BROWN, RED, bold=True)
    c.centre(2, "HOW TO PLAY  CORVANTA REELS", WHITE, RED, bold=True)
    c.put(3, 2, "■ ■ ■", BROWN, RED, bold=True)
    c.put(73, 2, "■ ■ ■", BROWN, RED, bold=True)
    c.put(1, 3, "▄" * 79, BROWN, RED, bold=True)


def keys(c):
    c.box(1, 5, 39, 16, "single", CYAN, BLACK)
    c.centre(5, " THE KEYS ", CYAN, BLACK, bold=True, left=2, right=38)
    for row, (key, what) in enumerate(KEYS, start=6):
        c.put(8 - len(key), row, key, BROWN, BLACK, bold=True)
        c.put(9, row, what, WHITE, BLACK)


def symbols(c):
    c.box(1, 17, 39, 23, "single", CYAN, BLACK)
    c.centre(17, " SYMBOL VALUES: n ", CYAN, BLACK, bold=True, left=2, right=38)
    for i, (name, value, colour) in enumerate(SYMBOLS):
        col, row = (3 if i % 2 == 0 else 21), 18 + i // 2
        c.put(col, row, f"{value:2}", WHITE, BLACK)
        c.put(col + 3, row, name, colour, BLACK, bold=True)


def pay_table(c):
    c.box(41, 5, 79, 23, "double", BROWN, BLACK, bold=True)
    c.centre(5, " PAY TABLE ", BROWN, BLACK, bold=True, left=42, right=78)
    c.put(43, 6, "REEL 1  REEL 2  REEL 3 PAYS", CYAN, BLACK)
    for row, (*reels, pays) in enumerate(PAY_TABLE, start=7):
        for i, name in enumerate(reels):
            colour, bright = SYMBOL_COLOURS[name]
            c.put(43 + 8 * i, row, name, colour, BLACK, bold=bright)
        c.put(66, row, pays, GREEN, BLACK, bold=True)
    c.put(43, 20, "anything else", WHITE, BLACK)
    c.put(66, 20, "bet lost", RED, BLACK)
    c.put(43, 21, "The first line that matches pays.", WHITE, BLACK)
    c.put(43, 22, "Wins keep the bet; losses take it.", WHITE, BLACK)


def build():
    c = Canvas()
    header(c)
    keys(c)
    symbols(c)
    pay_table(c)
    return c
