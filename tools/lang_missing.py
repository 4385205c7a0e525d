#!/usr/bin/env python3
"""Checks a language file against the texts the firmware shows.

Lists every text passed to _tr() or _tr_noop() in src/ that the language file neither translates
nor marks as unchanged ("=" lines), translations whose "%" conversions differ from the English
text (the firmware would ignore them), entries whose 16-bit hashes collide (the later one can
never be found), and the use of the file's fixed space (429 entries, 8192 bytes of text).

Usage: tools/lang_missing.py [LANGFILE] [SRCDIR]
Exit status 1 when anything is missing or wrong.
"""
import pathlib
import re
import sys

MAX_ENTRIES = 429
MAX_BYTES = 8192


def fix_crlf(s):
    s = re.split(r"[\r\n]", s, maxsplit=1)[0]
    return s.replace("\\n", "\n").replace("\\t", "\t")


def fnv16(text):
    h = 0x811C9DC5
    for b in text.encode("utf-8"):
        h = (h * 16777619) & 0xFFFFFFFF
        h ^= b
    return (h >> 16) ^ (h & 0xFFFF)


def conversions(fmt):
    out, i = [], 0
    while True:
        i = fmt.find("%", i)
        if i < 0:
            return out
        i += 1
        m = re.match(r"0?[0-9]*l?(.?)", fmt[i:])
        c = m.group(1)
        i += m.end()
        if not c:
            return out
        if c in "ducs":
            out.append(c)
        elif c in "xX":
            out.append("x")


def read_lang(path):
    pairs, same = [], []
    lines = path.read_text(encoding="utf-8").splitlines(keepends=True)
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith(":"):
            if i + 1 >= len(lines):
                break
            pairs.append((fix_crlf(line[1:]), fix_crlf(lines[i + 1])))
            i += 2
            continue
        if line.startswith("="):
            same.append(fix_crlf(line[1:]))
        i += 1
    return pairs, same


def c_unescape(s):
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), s)


def source_texts(srcdir):
    pattern = re.compile(r'_tr(?:_noop)?\(\s*"((?:[^"\\]|\\.)*)"\s*\)')
    found = {}
    for f in sorted(srcdir.rglob("*.cpp")) + sorted(srcdir.rglob("*.h")):
        for m in pattern.finditer(f.read_text(encoding="utf-8", errors="replace")):
            text = c_unescape(m.group(1))
            found.setdefault(text, f"{f}:{f.read_text(errors='replace')[:m.start()].count(chr(10)) + 1}")
    return found


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    lang = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "filesystem/varo10/language/lang.de"
    src = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else root / "src"
    pairs, same = read_lang(lang)
    known = {k for k, _ in pairs} | set(same)
    problems = 0

    for text, where in sorted(source_texts(src).items(), key=lambda kv: kv[1]):
        if text and text not in known:
            print(f"untranslated: {text!r} ({where})")
            problems += 1

    for k, v in pairs:
        if conversions(k) != conversions(v):
            print(f"conversions differ: {k!r} -> {v!r}")
            problems += 1
        if k == v:
            print(f"translation equals the English text, mark it with '=': {k!r}")
            problems += 1

    # A key is found by its hash; a collision with an earlier key, or with a text that stays
    # English, hands the wrong translation to one of them.
    seen = {}
    for k in [k for k, _ in pairs] + same:
        h = fnv16(k)
        if h in seen:
            print(f"hash collision: {seen[h]!r} and {k!r}" if seen[h] != k else f"listed twice: {k!r}")
            problems += 1
        seen.setdefault(h, k)

    size = sum(len(v.encode("utf-8")) + 1 for _, v in pairs)
    print(f"{len(pairs)} of {MAX_ENTRIES} entries, {size} of {MAX_BYTES} bytes, {len(same)} texts unchanged")
    if len(pairs) > MAX_ENTRIES or size > MAX_BYTES:
        print("the file does not fit the translation table")
        problems += 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
