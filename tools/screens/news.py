"""NEWS.IMG: the casino's news sheet, read before the caller walks onto the floor. Start-up
writes "< Enter to Proceed >" on row 24 from column 31, in bright white on black."""

import textwrap

from canvas import BLACK, RED, GREEN, BROWN, BLUE, MAGENTA, CYAN, WHITE, Canvas

STORIES = [
    ("EIGHT MACHINES, ONE TABLE",
     "Every machine pays by the same house table, whatever tipsters whisper. Press C "
     "to move on."),
    ("YOUR FORTUNE IS SAFE WITH US",
     "The casino bank holds your fortune. Take to the machines only what you mean to "
     "play; the rest waits for you."),
    ("A FRESH STAKE EVERY DAY",
     "Down on your luck? Each new day of play the house tops any fortune under $1,000 "
     "back up to $1,000."),
    ("SECURITY BULLETIN",
     "A sleazy character has been grabbing buckets of coins. Guests who stop him may "
     "earn $500, or wake up in pain."),
    ("PREFERRED CUSTOMER SWEEPSTAKES",
     "Management hands $1,000 prizes to lucky players right at the machines. Smile "
     "for the pictures!"),
    ("THE RACE FOR THE TOP TEN",
     "The scoreboard lists the month's ten richest players who have spun. It starts "
     "afresh every month."),
]


def masthead(c):
    c.fill(1, 1, 79, 4, " ", bg=BLUE)
    c.put(1, 1, "▀" * 79, BROWN, BLUE, bold=True)
    c.centre(2, "T H E   C O R V A N T A   C O U R I E R", WHITE, BLUE, bold=True)
    c.centre(3, "floor news from Norvalith's CORVANTA REELS casino", CYAN, BLUE, bold=True)
    c.put(1, 4, "▄" * 79, BROWN, BLUE, bold=True)
    c.put(3, 5, "Vol. VIII", WHITE, BLACK)
    c.centre(5, "~ all the news that fits on one screen ~", WHITE, BLACK)
    c.put(64, 5, "price: 1 coin", WHITE, BLACK)
    c.put(1, 6, "─" * 79, BROWN, BLACK)


LAST_ROW = 21


def column(c, left, width, top, stories):
    row = top
    for headline, body in stories:
        c.put(left, row, headline, BROWN, BLACK, bold=True)
        row += 1
        for line in textwrap.wrap(body, width):
            c.put(left, row, line, WHITE, BLACK)
            row += 1
        row += 1
    if row - 2 > LAST_ROW:
        raise ValueError(f"the stories from column {left} run past row {LAST_ROW}")


def build():
    c = Canvas()
    masthead(c)
    column(c, 3, 36, 7, STORIES[:3])
    for row in range(7, 22):
        c.put(40, row, "│", BROWN, BLACK)
    column(c, 43, 36, 7, STORIES[3:])
    c.put(1, 22, "─" * 79, BROWN, BLACK)
    c.centre(23, "Daily spins and visit minutes are set by your sysop.  Table limit $10,000.",
             CYAN, BLACK)
    return c
