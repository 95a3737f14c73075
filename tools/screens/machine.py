"""CORVREEL.IMG: a slot machine on the casino floor, with the house's key card beside it.

The game draws into this picture itself, so the cells it uses are painted here exactly as the
game leaves them between spins (lamps dark, handle up, message row framed) or blank on black
(reels, bet and cash, coin tray, machine panels and number, spins left).
"""

from canvas import BLACK, RED, GREEN, BROWN, BLUE, MAGENTA, CYAN, WHITE, Canvas

CABINET = RED
LEFT, RIGHT = 8, 48  # the cabinet's outer columns; it is centred on column 28


def message_row(c):
    """The framed message row as the game redraws it, the machine number's window left black."""
    c.put(12, 4, "═" * 14, BLACK, WHITE, bold=True)
    c.put(26, 4, "▐", BLACK, WHITE, bold=True)
    c.put(27, 4, "   ", BLACK, BLACK, bold=True)
    c.put(30, 4, "▌", WHITE, WHITE, bold=True)
    c.put(31, 4, "═" * 14, BLACK, WHITE, bold=True)


def cabinet(c):
    c.put(LEFT + 3, 1, "▄" * (RIGHT - LEFT - 5), CABINET)
    c.put(LEFT + 1, 1, "▄▄", CABINET)
    c.put(RIGHT - 2, 1, "▄▄", CABINET)
    c.fill(LEFT, 2, RIGHT, 17, " ", bg=CABINET)
    for row in range(2, 18):
        c.put(LEFT, row, "▐", WHITE, CABINET)
        c.put(RIGHT, row, "▌", WHITE, CABINET)
    c.put(LEFT, 18, "▀" * (RIGHT - LEFT + 1), CABINET, BLACK)

    # Marquee: the bulbs either side of the game's lamp strip, and the name below it.
    for col in range(11, 24, 2):
        c.put(col, 2, "■", BROWN, CABINET, bold=True)
        c.put(55 - col, 2, "■", BROWN, CABINET, bold=True)
    c.put(25, 2, "╔╗╔╗╔╗", BLACK, CYAN)
    c.put(11, 3, "═" * 9, BROWN, CABINET)
    c.put(38, 3, "═" * 9, BROWN, CABINET)
    c.put(21, 3, "CORVANTA", BROWN, CABINET, bold=True)
    c.put(30, 3, "REELS", WHITE, CABINET, bold=True)
    message_row(c)
    c.put(11, 4, "▐", BLACK, CABINET)
    c.put(45, 4, "▌", BLACK, CABINET)

    # Reel glass: three windows on the pay line, chrome between them.
    c.put(13, 5, "▄" * 31, WHITE, CABINET)
    c.put(13, 9, "▀" * 31, WHITE, CABINET)
    for row in (6, 7, 8):
        c.put(13, row, " " * 31, bg=WHITE)
    for left in (15, 26, 37):
        c.put(left, 6, "▄▄▄▄▄", BLACK, WHITE, bold=True)
        c.put(left, 7, "     ", bg=BLACK)
        c.put(left, 8, "▀▀▀▀▀", BLACK, WHITE, bold=True)
    c.put(14, 7, "»", RED, WHITE)
    c.put(42, 7, "«", RED, WHITE)

    # The jackpot sign.
    c.put(15, 10, "THREE ", BROWN, CABINET, bold=True)
    c.put(21, 10, "$$$", GREEN, BLACK, bold=True)
    c.put(24, 10, " PAY 100 x THE BET", BROWN, CABINET, bold=True)

    # Bet and cash display: one dark pane; the game prints both amounts on row 12.
    c.put(14, 11, " " * 31, bg=BLACK)
    c.centre(11, "YOUR BET", CYAN, BLACK, left=15, right=26)
    c.centre(11, "CASH ON HAND", CYAN, BLACK, left=32, right=43)
    c.put(14, 12, " " * 31, bg=BLACK)
    c.put(14, 13, "▀" * 31, BLACK, CABINET)

    # Buttons under the display, named for the keys that press them.
    c.put(13, 14, " B BET ", WHITE, BLUE, bold=True)
    c.put(22, 14, " M MAX ", BLACK, BROWN)
    c.put(31, 14, " ENTER SPIN ", WHITE, GREEN, bold=True)

    # Coin tray with a chrome lip.
    c.put(11, 15, "▄" * 35, WHITE, CABINET)
    c.put(11, 16, "█", WHITE, BLACK)
    c.put(12, 16, " " * 33, bg=BLACK)
    c.put(45, 16, "█", WHITE, BLACK)
    c.put(11, 17, "▀" * 35, WHITE, CABINET)


def handle(c):
    """The handle at rest, as the game leaves it after a pull: white shaft, magenta knob."""
    c.put(54, 5, "▄▄", MAGENTA, BLACK, bold=True)
    c.put(53, 6, "▐██▌", MAGENTA, BLACK, bold=True)
    for row in range(7, 15):
        c.put(54, row, "║", BLACK, WHITE)
        if row > 7:
            c.put(55, row, " ", bg=BLACK)
    c.put(55, 7, " ", bg=MAGENTA)
    c.put(RIGHT + 1, 13, "▄▄▄▄▄", WHITE, BLACK)
    c.put(RIGHT + 1, 14, "█████", WHITE, BLACK)
    c.put(RIGHT + 1, 15, "▀▀▀▀▀▀▀▀", WHITE, BLACK)


def stand(c):
    """The base the two machine panels are set into, with the machine number between them."""
    c.put(6, 18, "▄", WHITE, BLACK)
    c.put(50, 18, "▄", WHITE, BLACK)
    for row in (19, 20, 21):
        c.put(6, row, "█", WHITE, BLACK)
        c.put(50, row, "█", WHITE, BLACK)
    c.put(6, 22, "▀" * 45, WHITE, BLACK)
    c.put(21, 19, "▄" * 15, WHITE, BLACK)
    c.put(24, 19, " MACHINE ", CYAN, BLACK)
    c.put(21, 21, "▀" * 15, WHITE, BLACK)
    c.put(21, 20, "  ═══╡", BLACK, BLACK, bold=True)
    c.put(30, 20, "╞═══  ", BLACK, BLACK, bold=True)


def key_card(c):
    c.box(58, 1, 78, 5, "double", BROWN, BLUE, bold=True)
    c.centre(2, "C O R V A N T A", BROWN, BLUE, bold=True, left=59, right=77)
    c.centre(3, "R E E L S", WHITE, BLUE, bold=True, left=59, right=77)
    c.centre(4, "a Norvalith casino", CYAN, BLUE, left=59, right=77)

    c.box(58, 7, 78, 18, "single", CYAN, BLACK)
    c.centre(7, " AT THE MACHINE ", CYAN, BLACK, bold=True, left=59, right=77)
    keys = [
        ("ENTER", "spin reels"),
        ("SPACE", "slow pull"),
        ("B", "place a bet"),
        ("M", "maximum bet"),
        ("C", "next machine"),
        ("S", "sound cycle"),
        ("T", "music on"),
        ("H", "instructions"),
        ("V", "scoreboard"),
        ("Q", "quit to BBS"),
    ]
    for row, (key, what) in enumerate(keys, start=8):
        c.put(65 - len(key), row, key, BROWN, BLACK, bold=True)
        c.put(66, row, what, WHITE, BLACK)

    c.box(58, 19, 78, 23, "double", BROWN, BLACK)
    c.centre(20, "TABLE LIMIT $10,000", WHITE, BLACK, left=59, right=77)
    c.put(60, 22, "SPINS LEFT", CYAN, BLACK, bold=True)
    c.put(71, 22, "»", BROWN, BLACK, bold=True)


def floor(c):
    """A patterned carpet under the machine."""
    for row in (23, 24):
        for col in range(1, 57):
            ch = "▒" if (col + row) % 4 == 0 else "░"
            c.put(col, row, ch, RED, BLACK)
    c.put(2, 24, " Norvalith's CORVANTA REELS ", BROWN, BLACK, bold=True)


def build():
    c = Canvas()
    floor(c)
    cabinet(c)
    handle(c)
    stand(c)
    key_card(c)
    return c
