#!/usr/bin/env python3
"""Draws the face bitmaps of the built-in bar buttons (tools 256-384).

Each face is a 60 x 18 bitmap of 4 bits per pixel holding three 20 x 18
frames: the AND mask (black where the picture is), the picture on black,
and the mask the disabled look is embossed from (black on the picture's
darker pixels). Run it from anywhere; it writes NNN.bmp beside itself.
"""
import os
import struct

W, H = 20, 18

# The 16 colours of the bitmaps.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
    (0, 255, 255), (255, 255, 255),
]
K, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(16)
# Light pixels are left out of the disabled look, so that it keeps the
# picture's outline.
LIGHT = {SILVER, WHITE, YELLOW, CYAN, LIME}

GLYPHS = {
    'A': ["010", "101", "111", "101", "101"], 'B': ["110", "101", "110", "101", "110"],
    'C': ["011", "100", "100", "100", "011"], 'D': ["110", "101", "101", "101", "110"],
    'E': ["111", "100", "110", "100", "111"], 'F': ["111", "100", "110", "100", "100"],
    'H': ["101", "101", "111", "101", "101"], 'I': ["111", "010", "010", "010", "111"],
    'M': ["101", "111", "111", "101", "101"], 'O': ["010", "101", "101", "101", "010"],
    'S': ["011", "100", "010", "001", "110"], 'T': ["111", "010", "010", "010", "010"],
    'X': ["101", "101", "010", "101", "101"], 'Y': ["101", "101", "010", "010", "010"],
    'a': ["000", "011", "101", "101", "011"], 'b': ["100", "110", "101", "101", "110"],
    'x': ["000", "101", "010", "010", "101"], '0': ["010", "101", "101", "101", "010"],
    '?': ["110", "001", "010", "000", "010"], '!': ["010", "010", "010", "000", "010"],
    '#': ["101", "111", "101", "111", "101"], '.': ["000", "000", "000", "000", "010"],
}


class Face:
    def __init__(self):
        self.p = [[None] * W for _ in range(H)]

    def px(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.p[y][x] = c

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.px(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.px(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.px(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def box(self, x0, y0, x1, y1, edge, fill=None):
        if fill is not None:
            for y in range(y0 + 1, y1):
                self.hline(x0 + 1, x1 - 1, y, fill)
        self.hline(x0, x1, y0, edge)
        self.hline(x0, x1, y1, edge)
        self.vline(x0, y0, y1, edge)
        self.vline(x1, y0, y1, edge)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            self.hline(x0, x1, y, c)

    def dotted(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1, 2):
            self.px(x, y0, c)
            self.px(x, y1, c)
        for y in range(y0, y1 + 1, 2):
            self.px(x0, y, c)
            self.px(x1, y, c)

    def text(self, x, y, s, c):
        for ch in s:
            for r, row in enumerate(GLYPHS[ch]):
                for k, bit in enumerate(row):
                    if bit == '1':
                        self.px(x + k, y + r, c)
            x += 4

    # ---- pieces of several faces
    def page(self, x, y, w=10, h=13, lines=True):
        self.box(x, y, x + w, y + h, K, WHITE)
        # the folded corner
        for i in range(3):
            self.hline(x + w - 2 + i, x + w, y + i, None)
        self.line(x + w - 3, y, x + w - 3, y + 3, K)
        self.line(x + w - 3, y + 3, x + w, y + 3, K)
        self.line(x + w - 3, y, x + w, y + 3, K)
        self.px(x + w - 2, y + 1, WHITE)
        if lines:
            for ly in range(y + 5, y + h - 1, 2):
                self.hline(x + 2, x + w - 2, ly, GREY)

    def screen(self, x=2, y=1, w=15, h=11, face=NAVY):
        self.box(x, y, x + w, y + h, K, face)
        self.fill(x + w // 2 - 2, y + h + 1, x + w // 2 + 2, y + h + 1, GREY)
        self.hline(x + w // 2 - 4, x + w // 2 + 4, y + h + 2, K)

    def window(self, x, y, w, h):
        self.box(x, y, x + w, y + h, K, WHITE)
        self.fill(x + 1, y + 1, x + w - 1, y + 2, NAVY)

    def arrow_right(self, x, y, c, length=7):
        self.hline(x, x + length - 1, y, c)
        self.hline(x, x + length - 1, y + 1, c)
        for i in range(4):
            self.vline(x + length - 3 + i, y - 3 + i, y + 4 - i, c)

    def arrow_left(self, x, y, c, length=7):
        self.hline(x, x + length - 1, y, c)
        self.hline(x, x + length - 1, y + 1, c)
        for i in range(4):
            self.vline(x + 2 - i, y - 3 + i, y + 4 - i, c)

    def arrow_up(self, x, y, c, length=7):
        self.vline(x, y, y + length - 1, c)
        self.vline(x + 1, y, y + length - 1, c)
        for i in range(4):
            self.hline(x - 3 + i, x + 4 - i, y + 2 - i, c)

    def arrow_down(self, x, y, c, length=7):
        self.vline(x, y, y + length - 1, c)
        self.vline(x + 1, y, y + length - 1, c)
        for i in range(4):
            self.hline(x - 3 + i, x + 4 - i, y + length - 3 + i, c)

    def magnifier(self, x, y):
        self.box(x + 1, y, x + 6, y + 5, K, CYAN)
        for c in ((x + 1, y), (x + 6, y), (x + 1, y + 5), (x + 6, y + 5)):
            self.px(c[0], c[1], None)
        for i in range(5):
            self.px(x + 6 + i, y + 5 + i, MAROON)
            self.px(x + 7 + i, y + 5 + i, MAROON)

    def clock(self, x, y, r=4):
        for dy in range(-r, r + 1):
            for dx in range(-r, r + 1):
                d = dx * dx + dy * dy
                if d <= r * r + 1:
                    self.px(x + dx, y + dy, K if d >= (r - 1) * (r - 1) + 1 else WHITE)
        self.vline(x, y - r + 2, y, K)
        self.hline(x, x + r - 2, y, RED)

    def floppy(self, x, y):
        self.box(x, y, x + 11, y + 11, K, NAVY)
        self.fill(x + 2, y + 1, x + 9, y + 5, WHITE)
        self.fill(x + 3, y + 8, x + 8, y + 11, SILVER)
        self.px(x + 4, y + 9, K)

    def tick(self, x, y, c=GREEN):
        self.line(x, y + 2, x + 2, y + 4, c)
        self.line(x + 2, y + 4, x + 6, y, c)
        self.line(x, y + 3, x + 2, y + 5, c)
        self.line(x + 2, y + 5, x + 6, y + 1, c)

    def cross(self, x, y, n, c):
        for i in range(n):
            self.px(x + i, y + i, c)
            self.px(x + i + 1, y + i, c)
            self.px(x + n - 1 - i, y + i, c)
            self.px(x + n - i, y + i, c)

    def plug(self, x, y, c):
        self.fill(x, y, x + 4, y + 5, c)
        self.hline(x + 5, x + 7, y + 1, K)
        self.hline(x + 5, x + 7, y + 4, K)
        self.hline(x - 3, x - 1, y + 2, K)
        self.hline(x - 3, x - 1, y + 3, K)

    def socket(self, x, y, c):
        self.fill(x, y, x + 4, y + 5, c)
        self.px(x, y + 1, K)
        self.px(x, y + 4, K)
        self.hline(x + 5, x + 7, y + 2, K)
        self.hline(x + 5, x + 7, y + 3, K)


def faces():
    f = {}

    def face(tool):
        def put(fn):
            g = Face()
            fn(g)
            f[tool] = g
            return fn
        return put

    @face(256)
    def _(g):  # Open channel
        g.screen()
        g.line(4, 3, 6, 5, LIME); g.line(6, 5, 4, 7, LIME); g.hline(8, 11, 8, LIME)

    @face(258)
    def _(g):  # Close channel
        g.screen()
        g.cross(6, 3, 7, RED)

    @face(260)
    def _(g):  # Channel properties
        g.screen(1, 1, 13, 10)
        g.hline(3, 8, 4, WHITE); g.hline(3, 10, 6, WHITE)
        g.box(11, 8, 18, 16, K, WHITE)
        g.hline(13, 16, 11, K); g.hline(13, 16, 13, K)

    @face(262)
    def _(g):  # Channel mode
        g.box(1, 3, 18, 13, K, WHITE)
        g.text(4, 6, 'TTY', NAVY)

    @face(264)
    def _(g):  # Associate with
        g.box(1, 5, 9, 11, K)
        g.box(2, 6, 8, 10, GREY)
        g.box(10, 5, 18, 11, K)
        g.box(11, 6, 17, 10, GREY)
        g.hline(6, 13, 8, NAVY)

    @face(266)
    def _(g):  # Queue
        for i, y in enumerate((3, 7, 11)):
            g.box(2, y, 13, y + 2, K, (TEAL, TEAL, LIME)[i])
        g.arrow_down(16, 2, NAVY, 12)

    @face(268)
    def _(g):  # Lock channels
        g.box(6, 1, 13, 9, K)
        g.box(7, 2, 12, 9, GREY)
        g.box(4, 8, 15, 16, K, YELLOW)
        g.vline(9, 11, 13, K); g.vline(10, 11, 13, K)

    @face(270)
    def _(g):  # New file
        g.page(5, 2)
        g.line(1, 1, 5, 5, YELLOW); g.line(5, 1, 1, 5, YELLOW); g.hline(0, 6, 3, YELLOW); g.vline(3, 0, 6, YELLOW)

    @face(272)
    def _(g):  # Open file
        g.box(1, 4, 8, 6, K, OLIVE)
        g.box(1, 6, 15, 15, K, YELLOW)
        g.line(4, 9, 18, 9, K)
        g.line(18, 9, 15, 15, K)
        g.fill(5, 10, 16, 10, OLIVE)

    @face(274)
    def _(g):  # Save file
        g.floppy(4, 3)

    @face(276)
    def _(g):  # Save all
        g.floppy(1, 1)
        g.floppy(7, 6)

    @face(278)
    def _(g):  # Print
        g.page(5, 1, 9, 7, lines=False)
        g.box(1, 7, 18, 14, K, SILVER)
        g.hline(3, 16, 12, GREY)
        g.px(15, 9, LIME)
        g.box(5, 13, 14, 16, K, WHITE)

    @face(280)
    def _(g):  # Log output
        g.page(1, 2)
        g.arrow_right(10, 8, RED, 9)

    @face(282)
    def _(g):  # Log input
        g.page(8, 2)
        g.arrow_right(0, 8, GREEN, 9)

    @face(284)
    def _(g):  # Undo
        g.hline(6, 13, 5, NAVY); g.hline(6, 13, 6, NAVY)
        g.vline(14, 6, 12, NAVY); g.vline(15, 7, 12, NAVY)
        g.hline(8, 15, 12, NAVY); g.hline(8, 14, 13, NAVY)
        for i in range(4):
            g.vline(6 - i, 2 + i, 9 - i, NAVY)

    @face(286)
    def _(g):  # Redo
        g.hline(6, 13, 5, NAVY); g.hline(6, 13, 6, NAVY)
        g.vline(4, 7, 12, NAVY); g.vline(5, 6, 12, NAVY)
        g.hline(4, 11, 12, NAVY); g.hline(5, 11, 13, NAVY)
        for i in range(4):
            g.vline(13 + i, 2 + i, 9 - i, NAVY)

    @face(288)
    def _(g):  # Cut
        g.line(6, 1, 11, 10, K); g.line(13, 1, 8, 10, K)
        g.box(4, 10, 8, 15, NAVY); g.box(11, 10, 15, 15, NAVY)

    @face(290)
    def _(g):  # Copy
        g.page(1, 1, 9, 11)
        g.page(8, 5, 9, 11)

    @face(292)
    def _(g):  # Paste
        g.box(2, 2, 12, 16, K, OLIVE)
        g.box(5, 1, 9, 3, K, SILVER)
        g.page(8, 6, 9, 10)

    @face(294)
    def _(g):  # Delete
        g.cross(4, 3, 11, RED)

    @face(296)
    def _(g):  # Complete word
        g.text(2, 6, 'ab', NAVY)
        g.text(10, 6, '..', GREY)
        g.vline(17, 4, 13, K)

    @face(298)
    def _(g):  # Square blocks
        g.fill(4, 4, 15, 13, TEAL)
        g.dotted(2, 2, 17, 15, K)

    @face(300)
    def _(g):  # Clear selection
        g.dotted(2, 2, 17, 15, K)
        g.line(4, 13, 15, 4, RED); g.line(5, 13, 16, 4, RED)

    @face(302)
    def _(g):  # Select all
        g.box(2, 1, 17, 16, K, WHITE)
        for y in range(3, 15, 3):
            g.fill(4, y, 15, y + 1, NAVY)

    @face(304)
    def _(g):  # Select from here
        g.box(2, 1, 17, 16, K, WHITE)
        g.hline(4, 15, 4, GREY)
        g.fill(8, 7, 15, 8, NAVY)
        g.fill(4, 10, 15, 11, NAVY)
        g.fill(4, 13, 15, 14, NAVY)
        g.vline(7, 6, 9, RED)

    @face(306)
    def _(g):  # Import block
        g.page(1, 4)
        g.arrow_left(10, 9, BLUE, 9)

    @face(308)
    def _(g):  # Write block
        g.page(8, 4)
        g.arrow_left(0, 9, BLUE, 9)

    @face(310)
    def _(g):  # Find text
        g.magnifier(3, 2)

    @face(312)
    def _(g):  # Replace
        g.text(1, 2, 'A', NAVY)
        g.arrow_right(5, 8, GREEN, 8)
        g.text(15, 10, 'B', RED)

    @face(314)
    def _(g):  # Search again
        g.magnifier(1, 1)
        g.arrow_down(15, 3, GREEN, 9)

    @face(316)
    def _(g):  # Next error
        g.text(2, 3, '!', RED); g.text(2, 9, '!', RED)
        g.arrow_down(12, 3, NAVY, 12)

    @face(318)
    def _(g):  # Previous error
        g.text(2, 3, '!', RED); g.text(2, 9, '!', RED)
        g.arrow_up(12, 3, NAVY, 12)

    @face(320)
    def _(g):  # Go to line
        g.text(1, 6, '#', NAVY)
        g.arrow_right(7, 8, GREEN, 10)

    @face(322)
    def _(g):  # Bookmarks
        g.page(1, 2)
        g.fill(12, 1, 16, 12, BLUE)
        g.px(14, 11, None); g.px(13, 12, None); g.px(14, 12, None); g.px(15, 12, None)

    @face(324)
    def _(g):  # Connect
        g.plug(4, 6, GREEN)
        g.socket(9, 6, GREEN)
        g.hline(0, 0, 8, K)

    @face(326)
    def _(g):  # Release
        g.plug(3, 6, MAROON)
        g.socket(12, 6, MAROON)
        g.line(9, 3, 10, 14, RED)

    @face(328)
    def _(g):  # Break
        g.box(3, 2, 16, 15, K, RED)
        g.fill(6, 8, 13, 9, WHITE)

    @face(330)
    def _(g):  # Send line(s)
        g.box(1, 11, 18, 15, K, WHITE)
        g.hline(3, 12, 13, NAVY)
        g.arrow_up(9, 1, GREEN, 9)

    @face(332)
    def _(g):  # Transmit file
        g.page(1, 2)
        g.arrow_right(9, 8, GREEN, 10)

    @face(334)
    def _(g):  # Schedule file
        g.page(1, 1)
        g.clock(13, 11, 5)

    @face(336)
    def _(g):  # X-modem
        g.text(2, 2, 'X', NAVY)
        g.arrow_right(7, 4, GREEN, 11)
        g.arrow_left(2, 12, RED, 11)

    @face(338)
    def _(g):  # Traffic setup
        for x, k in ((4, 5), (10, 10), (16, 7)):
            g.vline(x, 2, 15, GREY)
            g.fill(x - 2, k - 1, x + 1, k + 1, NAVY)

    @face(340)
    def _(g):  # Phone book
        g.box(3, 1, 15, 16, K, MAROON)
        g.vline(5, 2, 15, K)
        g.fill(8, 6, 13, 7, WHITE)
        g.fill(8, 6, 9, 10, WHITE); g.fill(12, 6, 13, 10, WHITE)

    @face(342)
    def _(g):  # Undress
        g.page(1, 2)
        g.hline(10, 17, 9, RED); g.hline(10, 17, 10, RED)

    @face(344)
    def _(g):  # Capitals
        g.text(3, 5, 'A', NAVY); g.text(7, 5, 'A', NAVY)
        g.arrow_up(14, 4, GREEN, 9)

    @face(346)
    def _(g):  # Hex convert
        g.text(3, 6, '0x', NAVY)
        g.text(11, 6, 'F', RED)

    @face(348)
    def _(g):  # Run macro
        for i in range(7):
            g.vline(6 + i, 2 + i, 15 - i, GREEN)
        g.line(5, 1, 13, 8, K); g.line(13, 9, 5, 16, K); g.vline(5, 1, 16, K)

    @face(350)
    def _(g):  # Stop macro
        g.box(4, 3, 15, 14, K, MAROON)

    @face(352)
    def _(g):  # Compile macro
        g.box(5, 4, 14, 13, K, GREY)
        g.box(8, 7, 11, 10, K, WHITE)
        for x, y in ((9, 1), (9, 14), (2, 8), (15, 8)):
            g.fill(x, y, x + 2 if y in (8,) else x + 1, y + 2 if y in (1, 14) else y + 1, K)

    @face(354)
    def _(g):  # Preferences
        g.box(2, 3, 11, 12, K, WHITE)
        g.tick(3, 5)
        g.hline(13, 18, 5, GREY); g.hline(13, 18, 9, GREY)

    @face(356)
    def _(g):  # Message options
        g.box(1, 2, 16, 11, K, YELLOW)
        g.line(4, 12, 4, 15, K); g.line(4, 15, 7, 12, K)
        g.tick(5, 4, NAVY)

    @face(358)
    def _(g):  # Scheduler options
        g.clock(8, 8, 7)
        g.tick(12, 11, GREEN)

    @face(360)
    def _(g):  # Cascade
        g.window(1, 1, 10, 8)
        g.window(4, 4, 10, 8)
        g.window(7, 7, 10, 9)

    @face(362)
    def _(g):  # Tile horizontal
        g.window(2, 1, 15, 7)
        g.window(2, 9, 15, 7)

    @face(364)
    def _(g):  # Tile vertical
        g.window(1, 2, 8, 13)
        g.window(10, 2, 8, 13)

    @face(366)
    def _(g):  # Arrange icons
        g.box(1, 1, 18, 16, K, WHITE)
        for x in (3, 8, 13):
            g.box(x, 12, x + 3, 14, NAVY, TEAL)

    @face(368)
    def _(g):  # Input window
        g.window(1, 1, 17, 15)
        g.fill(2, 11, 17, 15, TEAL)
        g.hline(4, 7, 14, WHITE)

    @face(370)
    def _(g):  # Output window
        g.window(1, 1, 17, 15)
        for y in (5, 7, 9, 11):
            g.hline(3, 14 - (y % 3) * 2, y, NAVY)

    @face(372)
    def _(g):  # Command file window
        g.window(1, 1, 17, 15)
        g.page(5, 4, 8, 10)

    @face(374)
    def _(g):  # Message window
        g.window(1, 1, 17, 15)
        g.box(4, 5, 15, 11, K, YELLOW)
        g.line(6, 12, 6, 14, K)
        g.line(6, 14, 8, 12, K)
        g.text(9, 6, '!', RED)

    @face(376)
    def _(g):  # Scheduler window
        g.window(1, 1, 17, 15)
        g.clock(10, 10, 4)

    @face(378)
    def _(g):  # Command Form
        g.box(2, 1, 17, 16, K, SILVER)
        for y in (4, 8, 12):
            g.box(8, y - 1, 15, y + 1, K, WHITE)
            g.hline(4, 6, y, NAVY)

    @face(380)
    def _(g):  # Documentation
        g.box(1, 3, 9, 15, NAVY, WHITE)
        g.box(9, 3, 17, 15, NAVY, WHITE)
        for y in (6, 9, 12):
            g.hline(3, 7, y, GREY); g.hline(11, 15, y, GREY)

    @face(382)
    def _(g):  # Help topics
        g.box(3, 1, 15, 16, K, BLUE)
        g.vline(5, 2, 15, K)
        g.text(8, 6, '?', YELLOW)

    @face(384)
    def _(g):  # What's This?
        # the pointer: an outlined triangle with a tail
        for i in range(8):
            g.px(2, 2 + i, K)
            g.px(2 + i, 2 + i, K)
            g.hline(3, 1 + i, 2 + i, WHITE)
        g.hline(2, 9, 9, K)
        g.line(5, 10, 7, 14, K)
        g.line(6, 10, 8, 14, K)
        g.text(12, 6, '?', BLUE)

    return f


def write(path, face):
    width = 3 * W
    row_bytes = ((width * 4 + 31) // 32) * 4
    frames = []
    for y in range(H):
        row = []
        for frame in range(3):
            for x in range(W):
                c = face.p[y][x]
                if frame == 0:
                    row.append(WHITE if c is None else K)
                elif frame == 1:
                    row.append(K if c is None else c)
                else:
                    row.append(K if c is not None and c not in LIGHT else WHITE)
        frames.append(row)
    pixels = bytearray()
    for row in reversed(frames):
        packed = bytearray()
        for i in range(0, len(row), 2):
            packed.append((row[i] << 4) | row[i + 1])
        packed += b'\0' * (row_bytes - len(packed))
        pixels += packed
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, H, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    with open(path, 'wb') as out:
        out.write(header + info + palette + bytes(pixels))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    all_faces = faces()
    missing = [t for t in range(256, 386, 2) if t not in all_faces]
    if missing:
        raise SystemExit('no face for %s' % missing)
    rc = ['// The faces of the built-in bar buttons (drawfaces.py draws them).']
    for tool in sorted(all_faces):
        write(os.path.join(here, '%d.bmp' % tool), all_faces[tool])
        rc.append('%d BITMAP "faces/%d.bmp"' % (tool, tool))
    with open(os.path.join(here, '..', 'faces.rc'), 'w') as out:
        out.write('\n'.join(rc) + '\n')


if __name__ == '__main__':
    main()
