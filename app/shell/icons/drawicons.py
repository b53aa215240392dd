#!/usr/bin/env python3
"""Draws the program's icons (32x32 and 16x16, 32 bits with a mask) into
NNN.ico and its cursors (32x32, black and white with a mask) into name.cur
beside this script, and writes ../icons.rc. Plain shapes of our own: run it
again after a change."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

BLUE, WHITE, DARK, GREEN, GREY = (40, 90, 200), (255, 255, 255), (30, 30, 40), (40, 200, 80), (150, 150, 160)
YELLOW, RED, PAPER, BROWN = (240, 200, 60), (210, 50, 40), (250, 250, 240), (200, 150, 60)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [[None] * size for _ in range(size)]

    def rect(self, x0, y0, x1, y1, colour):
        # Coordinates in a 32-unit square, scaled to the icon's size.
        s = self.size / 32.0
        for y in range(int(y0 * s), max(int(y0 * s) + 1, int(y1 * s))):
            for x in range(int(x0 * s), max(int(x0 * s) + 1, int(x1 * s))):
                if 0 <= x < self.size and 0 <= y < self.size:
                    self.pixels[y][x] = colour

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0 + 1.5, colour)
        self.rect(x0, y1 - 1.5, x1, y1, colour)
        self.rect(x0, y0, x0 + 1.5, y1, colour)
        self.rect(x1 - 1.5, y0, x1, y1, colour)


def program(c, mark=None, turn=0):
    # A blue panel with a white T, the program's letter.
    c.rect(2, 2, 30, 30, BLUE)
    c.frame(2, 2, 30, 30, DARK)
    c.rect(8, 7, 24, 11, WHITE)
    c.rect(14, 7, 18, 26, WHITE)
    if mark == 'busy':
        # A dot that goes round the corners.
        at = [(22, 18), (22, 24), (6, 24), (6, 18)][turn]
        c.rect(at[0], at[1], at[0] + 5, at[1] + 5, YELLOW)
    elif mark == 'paused':
        c.rect(21, 18, 23, 27, YELLOW)
        c.rect(25, 18, 27, 27, YELLOW)
    elif mark == 'idle':
        c.rect(21, 21, 27, 27, GREEN)


def terminal(c):
    c.rect(2, 4, 30, 26, GREY)
    c.rect(4, 6, 28, 23, DARK)
    c.rect(6, 9, 8, 11, GREEN)
    c.rect(8, 11, 10, 13, GREEN)
    c.rect(6, 13, 8, 15, GREEN)
    c.rect(12, 13, 20, 15, GREEN)
    c.rect(10, 26, 22, 29, GREY)


def page(c, lines=GREY):
    c.rect(6, 2, 26, 30, PAPER)
    c.frame(6, 2, 26, 30, DARK)
    for y in (8, 13, 18, 23):
        c.rect(10, y, 22, y + 2, lines)


def folder(c, opened):
    c.rect(2, 7, 14, 11, BROWN)
    c.rect(2, 10, 30, 28, YELLOW if not opened else BROWN)
    if opened:
        c.rect(6, 14, 30, 28, YELLOW)
    c.frame(2, 10, 30, 28, DARK)


def store(c, selected):
    c.rect(3, 6, 29, 26, BLUE if not selected else GREEN)
    c.frame(3, 6, 29, 26, DARK)
    for y in (10, 15, 20):
        c.rect(7, y, 25, y + 2, WHITE)


def channel(c, in_use):
    c.rect(4, 8, 28, 24, GREEN if not in_use else RED)
    c.frame(4, 8, 28, 24, DARK)
    c.rect(8, 14, 24, 18, WHITE)


ICONS = [
    (1, 'the program', lambda c: program(c)),
    (16, 'a channel window', terminal),
    (17, 'a command-file window', lambda c: page(c, BLUE)),
    (33, 'busy 1', lambda c: program(c, 'busy', 0)),
    (34, 'busy 2', lambda c: program(c, 'busy', 1)),
    (35, 'busy 3', lambda c: program(c, 'busy', 2)),
    (36, 'busy 4', lambda c: program(c, 'busy', 3)),
    (37, 'paused', lambda c: program(c, 'paused')),
    (38, 'idle', lambda c: program(c, 'idle')),
    (45, 'the splash window\'s second', terminal),
    (20500, 'folder with entries', lambda c: folder(c, True)),
    (20501, 'folder', lambda c: folder(c, False)),
    (20502, 'a root of the file view', lambda c: store(c, False)),
    (20503, 'a selected root', lambda c: store(c, True)),
    (20504, 'a channel', lambda c: channel(c, False)),
    (20505, 'a channel in use', lambda c: channel(c, True)),
    (20506, 'a command file', lambda c: page(c, BLUE)),
    (20507, 'a file', page),
]


def image(draw, size):
    c = Canvas(size)
    draw(c)
    rows = []
    mask_rows = []
    for y in reversed(range(size)):
        row = b''
        bits = 0
        mask = bytearray()
        for x in range(size):
            p = c.pixels[y][x]
            row += struct.pack('BBBB', p[2], p[1], p[0], 255) if p else b'\0\0\0\0'
            bits = (bits << 1) | (0 if p else 1)
            if x % 8 == 7:
                mask.append(bits)
                bits = 0
        while len(mask) % 4:
            mask.append(0xFF)
        rows.append(row)
        mask_rows.append(bytes(mask))
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b''.join(rows) + b''.join(mask_rows)


def write_ico(path, draw):
    images = [image(draw, s) for s in (32, 16)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


# Cursors: a pointer with its tip at (0, 0) and a mark below it. Pixels are
# 'B' black, 'W' white or None (the screen shows through).
ARROW = [
    'B',
    'BB',
    'BWB',
    'BWWB',
    'BWWWB',
    'BWWWWB',
    'BWWWWWB',
    'BWWWWWWB',
    'BWWWWWWWB',
    'BWWWWWWWWB',
    'BWWWWWBBBBB',
    'BWWBWWB',
    'BWB BWWB',
    'BB  BWWB',
    'B    BWWB',
    '     BWWB',
    '      BB',
]


def paste(pixels, picture):
    for y, row in enumerate(picture):
        for x, p in enumerate(row):
            if p != ' ':
                pixels[y][x] = p


def pointer(pixels):
    paste(pixels, ARROW)


def box(pixels, x0, y0, x1, y1, fill):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pixels[y][x] = 'B' if y in (y0, y1) or x in (x0, x1) else fill


def button_mark(pixels, sign):
    # A small tool button right of the pointer's tail, with the drop's sign.
    box(pixels, 12, 17, 27, 29, 'W')
    box(pixels, 14, 19, 25, 27, 'W')
    if sign == 'plus':
        box(pixels, 19, 20, 20, 26, 'B')
        box(pixels, 16, 22, 23, 23, 'B')
    elif sign == 'cross':
        for i in range(7):
            pixels[20 + i][16 + i] = pixels[20 + i][17 + i] = 'B'
            pixels[20 + i][23 - i] = pixels[20 + i][22 - i] = 'B'


def send_mark(pixels):
    # An arrow pointing right: the line goes out.
    box(pixels, 12, 21, 22, 24, 'B')
    for i in range(5):
        for y in range(22 - i - 1, 24 + i + 1):
            pixels[y][27 - i] = 'B'


# A hand with its finger up, over documentation links; the hot spot is the
# fingertip.
HAND = [
    '      BB',
    '     BWWB',
    '     BWWB',
    '     BWWB',
    '     BWWB',
    '     BWWBBB',
    '     BWWBWWBBB',
    '     BWWBWWBWWBB',
    '  BB BWWBWWBWWBWB',
    ' BWWBBWWWWWWWWBWB',
    ' BWWWBWWWWWWWWWWB',
    '  BWWBWWWWWWWWWWB',
    '   BWWWWWWWWWWWWB',
    '   BWWWWWWWWWWWB',
    '    BWWWWWWWWWWB',
    '    BWWWWWWWWWB',
    '     BWWWWWWWWB',
    '     BWWWWWWWWB',
    '     BBBBBBBBBB',
]


def hand(pixels):
    paste(pixels, HAND)


# name, file, what, the drawing, and (for a cursor without the pointer) its
# hot spot.
CURSORS = [
    ('BUTMOVECUR', 'butmove', 'a bar button moved', lambda p: button_mark(p, None)),
    ('BUTCOPYCUR', 'butcopy', 'a bar button copied', lambda p: button_mark(p, 'plus')),
    ('BUTDELCUR', 'butdel', 'a bar button deleted', lambda p: button_mark(p, 'cross')),
    ('SENDCUR', 'send', 'a line sent', send_mark),
    ('HANDCUR', 'hand', 'a documentation link', hand, (6, 0)),
]


def write_cur(path, mark, hot=None):
    size = 32
    pixels = [[None] * size for _ in range(size)]
    mark(pixels)
    if hot is None:
        pointer(pixels)
    hot_x, hot_y = hot or (0, 0)
    colour, mask = b'', b''
    for y in reversed(range(size)):
        c = m = 0
        for x in range(size):
            p = pixels[y][x]
            c = (c << 1) | (1 if p == 'W' else 0)
            m = (m << 1) | (1 if p is None else 0)
        colour += struct.pack('>I', c)
        mask += struct.pack('>I', m)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = b'\0\0\0\0' + b'\xff\xff\xff\0'
    data = header + palette + colour + mask
    # The directory entry of a cursor holds the hot spot where an icon's
    # has planes and bits.
    out = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', size, size, 0, 0, hot_x, hot_y, len(data), 6 + 16)
    with open(path, 'wb') as f:
        f.write(out + data)


def main():
    lines = ['// The program\'s icons and cursors (drawicons.py draws them).']
    for number, what, draw in ICONS:
        write_ico(os.path.join(HERE, '%d.ico' % number), draw)
        lines.append('%d ICON "icons/%d.ico"  // %s' % (number, number, what))
    for name, file, what, mark, *hot in CURSORS:
        write_cur(os.path.join(HERE, '%s.cur' % file), mark, *hot)
        lines.append('%s CURSOR "icons/%s.cur"  // %s' % (name, file, what))
    with open(os.path.join(HERE, '..', 'icons.rc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
