"""Reading of X11 bitmap fonts (PCF, optionally gzip-compressed, and BDF) into plain glyph bitmaps.

Only what the font converter needs: per code point the glyph's bitmap on the font's cell
(rows from the font ascent down to the font descent, columns from the glyph origin), plus
the font's properties (so that a converted font can name its source and licence).
"""

import gzip
import struct

PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8

PCF_BYTE_MASK = 1 << 2
PCF_BIT_MASK = 1 << 3
PCF_COMPRESSED_METRICS = 0x100


class Glyph:
    """One glyph: `rows` is a list of ints, bit (width - 1 - x) of a row is column x, on a box of
    `width` columns placed at `left` columns right of the origin and with its top row `top`
    rows above the baseline; `advance` is the font's advance width."""

    def __init__(self, width, rows, left, top, advance):
        self.width = width
        self.rows = rows
        self.left = left
        self.top = top
        self.advance = advance

    def pixel(self, x, y):
        """Whether column x, row y (relative to the glyph box) is set."""
        if 0 <= y < len(self.rows) and 0 <= x < self.width:
            return (self.rows[y] >> (self.width - 1 - x)) & 1 == 1
        return False


class BitmapFont:
    def __init__(self):
        self.ascent = 0
        self.descent = 0
        self.glyphs = {}  # code point -> Glyph
        self.properties = {}

    def cell(self, cp):
        """The glyph of `cp` drawn on its advance cell: a list of (ascent + descent) rows, each a
        list of booleans, one per column 0 .. advance - 1 (ink outside the cell is kept by
        widening it)."""
        g = self.glyphs[cp]
        lo = min(0, g.left)
        hi = max(g.advance, g.left + g.width)
        height = self.ascent + self.descent
        out = []
        for row in range(height):
            y = row - (self.ascent - g.top)
            out.append([g.pixel(x - g.left, y) for x in range(lo, hi)])
        return out


def _read_pcf(data):
    if data[:4] != b"\x01fcp":
        raise ValueError("not a PCF font")
    (count,) = struct.unpack_from("<i", data, 4)
    tables = {}
    for i in range(count):
        ttype, fmt, size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        tables[ttype] = (fmt, size, offset)

    def table(ttype):
        if ttype not in tables:
            return None
        _, _, offset = tables[ttype]
        (fmt,) = struct.unpack_from("<i", data, offset)
        endian = ">" if fmt & PCF_BYTE_MASK else "<"
        return fmt, endian, offset + 4

    font = BitmapFont()

    # Properties: names and values, kept for the notes beside the converted font.
    t = table(PCF_PROPERTIES)
    if t:
        fmt, e, pos = t
        (nprops,) = struct.unpack_from(e + "i", data, pos)
        pos += 4
        props = []
        for i in range(nprops):
            name, is_str, value = struct.unpack_from(e + "ibi", data, pos)
            props.append((name, is_str, value))
            pos += 9
        pos += (4 - (nprops & 3)) & 3
        (strsize,) = struct.unpack_from(e + "i", data, pos)
        pos += 4
        strings = data[pos:pos + strsize]

        def string_at(off):
            end = strings.index(b"\0", off)
            return strings[off:end].decode("latin-1")

        for name, is_str, value in props:
            font.properties[string_at(name)] = string_at(value) if is_str else value

    t = table(PCF_BDF_ACCELERATORS) or table(PCF_ACCELERATORS)
    fmt, e, pos = t
    font.ascent, font.descent = struct.unpack_from(e + "ii", data, pos + 8)

    fmt, e, pos = table(PCF_METRICS)
    metrics = []
    if fmt & PCF_COMPRESSED_METRICS:
        (n,) = struct.unpack_from(e + "h", data, pos)
        pos += 2
        for i in range(n):
            vals = struct.unpack_from("5B", data, pos + 5 * i)
            metrics.append(tuple(v - 0x80 for v in vals))
    else:
        (n,) = struct.unpack_from(e + "i", data, pos)
        pos += 4
        for i in range(n):
            metrics.append(struct.unpack_from(e + "5h", data, pos + 12 * i))

    fmt, e, pos = table(PCF_BITMAPS)
    (n,) = struct.unpack_from(e + "i", data, pos)
    pos += 4
    offsets = struct.unpack_from(e + "%di" % n, data, pos)
    pos += 4 * n + 16
    bitmaps = pos
    pad = 1 << (fmt & 3)
    msbit = bool(fmt & PCF_BIT_MASK)
    if (fmt >> 4) & 3:
        raise ValueError("PCF scan units other than bytes are not supported")

    glyph_of_index = []
    for i, (lsb, rsb, advance, ascent, descent) in enumerate(metrics):
        width = rsb - lsb
        height = ascent + descent
        stride = ((width + 7) // 8 + pad - 1) // pad * pad
        rows = []
        for r in range(height):
            start = bitmaps + offsets[i] + r * stride
            val = 0
            for x in range(width):
                byte = data[start + x // 8]
                bit = (byte >> (7 - x % 8)) & 1 if msbit else (byte >> (x % 8)) & 1
                val = (val << 1) | bit
            rows.append(val)
        glyph_of_index.append(Glyph(width, rows, lsb, ascent, advance))

    fmt, e, pos = table(PCF_BDF_ENCODINGS)
    min2, max2, min1, max1, default = struct.unpack_from(e + "5h", data, pos)
    pos += 10
    cols = max2 - min2 + 1
    for b1 in range(min1, max1 + 1):
        for b2 in range(min2, max2 + 1):
            (idx,) = struct.unpack_from(e + "H", data, pos + 2 * ((b1 - min1) * cols + (b2 - min2)))
            if idx != 0xFFFF:
                font.glyphs[(b1 << 8) | b2] = glyph_of_index[idx]
    return font


def _read_bdf(text):
    font = BitmapFont()
    lines = iter(text.splitlines())
    cp = None
    for line in lines:
        words = line.split()
        if not words:
            continue
        key = words[0]
        if key == "FONT_ASCENT":
            font.ascent = int(words[1])
        elif key == "FONT_DESCENT":
            font.descent = int(words[1])
        elif key in ("COPYRIGHT", "FOUNDRY", "FAMILY_NAME", "NOTICE", "CHARSET_REGISTRY"):
            font.properties[key] = line.split(None, 1)[1].strip().strip('"')
        elif key == "STARTCHAR":
            cp, advance, bbx = None, 0, (0, 0, 0, 0)
        elif key == "ENCODING":
            cp = int(words[1])
        elif key == "DWIDTH":
            advance = int(words[1])
        elif key == "BBX":
            bbx = tuple(int(w) for w in words[1:5])
        elif key == "BITMAP":
            w, h, xoff, yoff = bbx
            rows = []
            for _ in range(h):
                hexrow = next(lines).strip()
                val = int(hexrow, 16) if hexrow else 0
                val >>= len(hexrow) * 4 - w
                rows.append(val)
            if cp is not None and cp >= 0:
                font.glyphs[cp] = Glyph(w, rows, xoff, yoff + h, advance)
    return font


def load(path):
    """Reads a PCF (optionally .gz) or BDF font."""
    with open(path, "rb") as fh:
        data = fh.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:4] == b"\x01fcp":
        return _read_pcf(data)
    return _read_bdf(data.decode("latin-1"))
