#!/usr/bin/env python3
"""Turns a picture drawn as text (or a PNG) into the 16-bit BMP files the transmitter reads, or
into the run-length data of a picture built into the firmware.

Text pictures: one line per pixel row, '#' ink, '.' paper (background) and '-' transparent.
Lines starting with ';' are comments. Blocks separated by blank lines are pictures of the
same height placed side by side, left to right (an icon sheet is one block per icon).
PNG pictures (8 bits per channel, not interlaced): dark pixels are ink, light ones paper,
pixels less than half opaque transparent.

Output formats (--format):
  opaque       compression 3, 5-6-5 masks; paper is white, ink black (the default)
  opaque555    compression 0, 5-5-5; paper is written as 0xFFFF, since the reader takes a
               pixel as paper only when its bits 0x8410 are all set
  transparent  compression 3, 1-5-5-5 masks with alpha; the reader draws an opaque black
               pixel as paper and any other opaque colour as ink, so ink is written white
               and paper black; transparent pixels leave the display as it was
  rle          C++ source of a byte array: a 6-byte header (width, height, data length, each
               big-endian 16-bit) and one byte per run (bit 7 ink, bits 0-6 length);
               --rle-name names the array, --rle-len pads the data to exactly that many
               bytes by splitting long runs
  text         the picture as text again (to review a PNG or a BMP written by this tool)

  pictconv.py IN.txt|IN.png|IN.bmp OUT [--format FMT] [--rle-name NAME] [--rle-len N]
"""

import argparse
import struct
import sys
import zlib

INK, PAPER, CLEAR = "#", ".", "-"


def read_text(path):
    blocks, cur = [], []
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            line = line.rstrip("\r\n")
            if line.startswith(";"):
                continue
            if not line.strip():
                if cur:
                    blocks.append(cur)
                    cur = []
                continue
            bad = set(line) - {INK, PAPER, CLEAR}
            if bad:
                raise SystemExit("pictconv: %s: unexpected characters %s" % (path, "".join(sorted(bad))))
            cur.append(line)
    if cur:
        blocks.append(cur)
    if not blocks:
        raise SystemExit("pictconv: %s: no picture" % path)
    height = len(blocks[0])
    for i, b in enumerate(blocks):
        if len(b) != height:
            raise SystemExit("pictconv: %s: block %d has %d rows, the first %d" % (path, i + 1, len(b), height))
        if len({len(r) for r in b}) != 1:
            raise SystemExit("pictconv: %s: block %d has rows of different widths" % (path, i + 1))
    return ["".join(b[y] for b in blocks) for y in range(height)]


def read_png(data):
    pos = 8
    chunks = {}
    idat = b""
    while pos < len(data):
        (length,) = struct.unpack_from(">I", data, pos)
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IDAT":
            idat += body
        else:
            chunks.setdefault(kind, body)
    w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if depth != 8 or interlace:
        raise SystemExit("pictconv: only 8-bit, non-interlaced PNG pictures are read")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = w * channels
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    palette = chunks.get(b"PLTE", b"")
    alphas = chunks.get(b"tRNS", b"")
    out = []
    for row in rows:
        text = ""
        for x in range(w):
            px = row[x * channels:(x + 1) * channels]
            if ctype == 3:
                r, g, b = palette[3 * px[0]:3 * px[0] + 3]
                a = alphas[px[0]] if px[0] < len(alphas) else 255
            elif ctype in (0, 4):
                r = g = b = px[0]
                a = px[1] if ctype == 4 else 255
            else:
                r, g, b = px[0], px[1], px[2]
                a = px[3] if ctype == 6 else 255
            if a < 128:
                text += CLEAR
            else:
                text += INK if (299 * r + 587 * g + 114 * b) // 1000 < 128 else PAPER
        out.append(text)
    return out


def read_bmp(data):
    """Reads back a BMP as the transmitter's reader sees it."""
    off, = struct.unpack_from("<I", data, 10)
    w, h = struct.unpack_from("<ii", data, 18)
    comp, = struct.unpack_from("<I", data, 30)
    transparent = comp == 3 and struct.unpack_from("<IIII", data, 54) == (0x7C00, 0x3E0, 0x1F, 0x8000)
    row_len = (w * 2 + 3) & ~3
    rows = []
    for y in range(h):
        base = off + (h - 1 - y) * row_len
        text = ""
        for x in range(w):
            (p,) = struct.unpack_from("<H", data, base + 2 * x)
            if transparent:
                text += CLEAR if not p & 0x8000 else (INK if (p & 0x1F) | ((p & 0x7FE0) << 1) else PAPER)
            else:
                text += PAPER if p & 0x8410 == 0x8410 else INK
        rows.append(text)
    return rows


def load(path):
    with open(path, "rb") as fh:
        data = fh.read()
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return read_png(data)
    if data[:2] == b"BM":
        return read_bmp(data)
    return read_text(path)


def write_bmp(rows, fmt):
    h, w = len(rows), len(rows[0])
    if fmt == "transparent":
        comp, masks, values = 3, (0x7C00, 0x3E0, 0x1F, 0x8000), {INK: 0xFFFF, PAPER: 0x8000, CLEAR: 0x0000}
    elif fmt == "opaque555":
        comp, masks, values = 0, (0x7C00, 0x3E0, 0x1F, 0), {INK: 0x0000, PAPER: 0xFFFF}
    else:
        comp, masks, values = 3, (0xF800, 0x7E0, 0x1F, 0), {INK: 0x0000, PAPER: 0xFFFF}
    if fmt != "transparent" and any(CLEAR in r for r in rows):
        raise SystemExit("pictconv: transparent pixels need --format transparent")
    row_len = (w * 2 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # BMP rows are stored bottom-up
        line = b"".join(struct.pack("<H", values[c]) for c in row)
        pixels += line + b"\0" * (row_len - len(line))
    header_len = 14 + 108
    info = struct.pack("<IiiHHIIiiII", 108, w, h, 1, 16, comp, len(pixels), 2835, 2835, 0, 0)
    info += struct.pack("<IIII", *masks) + struct.pack("<I", 0x73524742) + b"\0" * 48
    head = b"BM" + struct.pack("<IHHI", header_len + len(pixels), 0, 0, header_len)
    return head + info + bytes(pixels)


def runs_of(rows, length):
    flat = "".join(rows)
    if CLEAR in flat:
        raise SystemExit("pictconv: a run-length picture has no transparent pixels")
    runs = []
    for c in flat:
        ink = c == INK
        if runs and runs[-1][0] == ink and runs[-1][1] < 127:
            runs[-1][1] += 1
        else:
            runs.append([ink, 1])
    if length:
        if len(runs) > length:
            raise SystemExit("pictconv: %d runs, more than the %d allowed" % (len(runs), length))
        while len(runs) < length:
            i = max(range(len(runs)), key=lambda k: runs[k][1])
            if runs[i][1] < 2:
                raise SystemExit("pictconv: cannot pad to %d runs" % length)
            ink, n = runs[i]
            runs[i:i + 1] = [[ink, n - n // 2], [ink, n // 2]]
    return bytes((0x80 if ink else 0) | n for ink, n in runs)


def write_rle(rows, name, length, source):
    data = runs_of(rows, length)
    h, w = len(rows), len(rows[0])
    head = [w >> 8, w & 255, h >> 8, h & 255, len(data) >> 8, len(data) & 255]
    body = ",\n".join("    " + ", ".join("0x%02x" % b for b in data[i:i + 12]) for i in range(0, len(data), 12))
    return ("// Generated by tools/pictconv.py from %s; edit the picture, not this file.\n"
            "#include \"screen/lcd.h\"\n\n"
            "const u8 %s[6 + %d] = {\n    %s,\n%s};\n" % (source, name, len(data), ", ".join("%d" % b for b in head),
                                                       body))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("input")
    ap.add_argument("output")
    ap.add_argument("--format", default="opaque", choices=["opaque", "opaque555", "transparent", "rle", "text"])
    ap.add_argument("--rle-name", default="picture")
    ap.add_argument("--rle-len", type=int, default=0)
    ap.add_argument("--source-name", help="picture name written into generated source (default: INPUT)")
    args = ap.parse_args()
    rows = load(args.input)
    if args.format == "rle":
        out = write_rle(rows, args.rle_name, args.rle_len, args.source_name or args.input).encode()
    elif args.format == "text":
        out = ("\n".join(rows) + "\n").encode()
    else:
        out = write_bmp(rows, args.format)
    with open(args.output, "wb") as fh:
        fh.write(out)
    print("%s: %d x %d" % (args.output, len(rows[0]), len(rows)), file=sys.stderr)


if __name__ == "__main__":
    main()
