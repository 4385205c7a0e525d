#!/usr/bin/env python3
"""Converts an X11 bitmap font (PCF, PCF.gz or BDF) into the transmitter's ".fon" format.

The ".fon" format, all numbers little-endian:
  byte 0              glyph height in pixels (1-255)
  then                range table: (first, last) pairs of 16-bit code points, inclusive,
                      ended by the pair (0, 0); ranges in the order their glyphs are stored
  then                one 24-bit absolute file offset per code point of all ranges, plus one
                      that marks the end of the last glyph
  then                glyph data: column by column, (height - 1) // 8 + 1 bytes per column,
                      bit 0 of a column's first byte is its top row

The reader draws one pixel of space after every glyph and holds at most 20 ranges and 80
bytes per glyph; the converter checks both. A code point that lies in no range is drawn with
the first glyph, so the first range is a fallback glyph (U+FFFD, else '?').

Glyphs can be kept on their cell ("--fixed"), which with the reader's extra pixel of space
suits only fonts whose cells have no blank column; by default they are cut to their ink
("proportional"), with digits kept equally wide so that numbers do not jump.

  fontconv.py SRC OUT.fon [--ranges 20-7e,a0-17f] [--fixed] [--crop-top N] [--crop-bottom N]
              [--embolden] [--space N] [--preview TEXT]
"""

import argparse
import struct
import sys

import bitmapfont

MAX_RANGES = 20
MAX_GLYPH_BYTES = 80
DEFAULT_RANGES = "20-7e,a0-ff"


def parse_ranges(text):
    out = []
    for part in text.split(","):
        part = part.strip()
        if not part:
            continue
        a, _, b = part.partition("-")
        first = int(a, 16)
        last = int(b, 16) if b else first
        if last < first:
            raise SystemExit("fontconv: bad range %s" % part)
        out.append((first, last))
    return out


def ink_columns(cell):
    """Indices of the columns that hold ink."""
    return [x for x in range(len(cell[0]) if cell else 0) if any(row[x] for row in cell)]


def shape_glyphs(font, codes, args):
    """code point -> list of columns, each a list of booleans from the top row down."""
    height = font.ascent + font.descent
    top, bottom = args.crop_top, height - args.crop_bottom
    cells = {}
    for cp in codes:
        cell = [row[:] for row in font.cell(cp)[top:bottom]]
        if args.embolden:
            for row in cell:
                row.append(False)
                for x in range(len(row) - 1, 0, -1):
                    row[x] = row[x] or row[x - 1]
        cells[cp] = cell

    def columns(cell, lo, hi):
        return [[row[x] if 0 <= x < len(row) else False for row in cell] for x in range(lo, hi)]

    out = {}
    if args.fixed:
        for cp, cell in cells.items():
            out[cp] = columns(cell, 0, len(cell[0]))
        return out

    digits = [cp for cp in range(0x30, 0x3A) if cp in cells]
    def ink_width(cell):
        ink = ink_columns(cell)
        return ink[-1] - ink[0] + 1 if ink else 0

    digit_width = max((ink_width(cells[cp]) for cp in digits), default=0)
    space = args.space if args.space else max(2, (font.glyphs[0x20].advance + 1) // 2 if 0x20 in font.glyphs else 2)
    for cp, cell in cells.items():
        ink = ink_columns(cell)
        rows = len(cell)
        if not ink:
            # Blank glyphs (spaces) keep a width of their own.
            out[cp] = [[False] * rows for _ in range(space)]
            continue
        lo, hi = ink[0], ink[-1] + 1
        if cp in digits and hi - lo < digit_width:
            extra = digit_width - (hi - lo)
            lo -= extra // 2
            hi = lo + digit_width
        out[cp] = columns(cell, lo, hi)
    return out


def encode(height, ranges, glyphs):
    per_col = (height - 1) // 8 + 1
    data = bytearray()
    starts = []
    order = [cp for first, last in ranges for cp in range(first, last + 1)]
    table_len = 1 + 4 * (len(ranges) + 1) + 3 * (len(order) + 1)
    for cp in order:
        starts.append(table_len + len(data))
        for col in glyphs.get(cp, []):
            for b in range(per_col):
                byte = 0
                for bit in range(8):
                    row = b * 8 + bit
                    if row < height and col[row]:
                        byte |= 1 << bit
                data.append(byte)
        glyph_len = table_len + len(data) - starts[-1]
        if glyph_len > MAX_GLYPH_BYTES:
            raise SystemExit("fontconv: glyph U+%04X takes %d bytes, more than %d" % (cp, glyph_len,
                                                                                    MAX_GLYPH_BYTES))
    starts.append(table_len + len(data))
    if starts[-1] >= 1 << 24:
        raise SystemExit("fontconv: font too large for 24-bit offsets")
    out = bytearray([height])
    for first, last in ranges:
        out += struct.pack("<HH", first, last)
    out += struct.pack("<HH", 0, 0)
    for s in starts:
        out += struct.pack("<I", s)[:3]
    out += data
    assert len(out) == starts[-1]
    return bytes(out)


def build_ranges(font, wanted):
    """The wanted code points that the font has, as contiguous ranges, the fallback first.
    Small gaps inside a range are kept as empty glyphs to save ranges."""
    have = sorted({cp for first, last in wanted for cp in range(first, last + 1)
                   if cp in font.glyphs and cp <= 0xFFFF and cp != 0})
    ranges = []
    for cp in have:
        if ranges and cp - ranges[-1][1] <= 3:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp])
    fallback = 0xFFFD if 0xFFFD in font.glyphs else 0x3F
    ranges = [(fallback, fallback)] + [tuple(r) for r in ranges if tuple(r) != (fallback, fallback)]
    if len(ranges) > MAX_RANGES:
        raise SystemExit("fontconv: %d ranges, the reader holds %d" % (len(ranges), MAX_RANGES))
    return ranges, set(have) | {fallback}


def preview(height, glyphs, text):
    lines = []
    for line in text.split("\\n"):
        rows = [""] * height
        for ch in line:
            cols = glyphs.get(ord(ch)) or glyphs.get(0xFFFD) or glyphs.get(0x3F)
            for col in cols:
                for r in range(height):
                    rows[r] += "#" if col[r] else "."
            for r in range(height):
                rows[r] += "."
        lines += rows + ["." * len(rows[0])]
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("source")
    ap.add_argument("output", nargs="?")
    ap.add_argument("--ranges", default=DEFAULT_RANGES, help="hexadecimal code point ranges, e.g. 20-7e,a0-ff")
    ap.add_argument("--fixed", action="store_true", help="keep every glyph on its cell")
    ap.add_argument("--crop-top", type=int, default=0, help="drop this many rows at the top")
    ap.add_argument("--crop-bottom", type=int, default=0, help="drop this many rows at the bottom")
    ap.add_argument("--embolden", action="store_true", help="thicken every stroke by one column")
    ap.add_argument("--space", type=int, default=0, help="width of blank glyphs (proportional)")
    ap.add_argument("--preview", help="print TEXT as the converted font draws it ('\\n' for a new line)")
    args = ap.parse_args()

    font = bitmapfont.load(args.source)
    height = font.ascent + font.descent - args.crop_top - args.crop_bottom
    if not 1 <= height <= 255:
        raise SystemExit("fontconv: glyph height %d out of range" % height)
    ranges, codes = build_ranges(font, parse_ranges(args.ranges))
    glyphs = shape_glyphs(font, codes, args)
    if args.preview is not None:
        print(preview(height, glyphs, args.preview))
    if args.output:
        with open(args.output, "wb") as fh:
            fh.write(encode(height, ranges, glyphs))
        print("%s: height %d, %d ranges, %d glyphs" % (args.output, height, len(ranges),
                                                       sum(l - f + 1 for f, l in ranges)), file=sys.stderr)


if __name__ == "__main__":
    main()
