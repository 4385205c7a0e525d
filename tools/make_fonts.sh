#!/usr/bin/env bash
# Regenerates the fonts in filesystem/varo10/media from the public-domain "misc-fixed" fonts
# of Debian's xfonts-base (see filesystem/varo10/media/FONTS.txt for what comes from where).
set -euo pipefail
cd "$(dirname "$0")/.."
src=/usr/share/fonts/X11/misc
out=filesystem/varo10/media
if [ ! -f "$src/6x9.pcf.gz" ]; then
  echo "make_fonts: $src/6x9.pcf.gz is missing: apt-get install xfonts-base" >&2
  exit 1
fi
# Latin-1 and Latin Extended-A, Greek and Cyrillic where the font has them, dashes, quotes,
# the ellipsis, the euro sign and arrows.
ranges=20-7e,a0-17f,391-3c9,401-45f,2013-2026,20ac,2190-2195
conv() {
  python3 tools/fontconv.py "$src/$1.pcf.gz" "$out/$2.fon" --ranges "$ranges" "${@:3}"
}
mkdir -p "$out"
conv 4x6 micro
conv 5x7 tiny
conv 5x8 small
conv 6x9 normal
conv 6x9 bold --embolden
conv 7x13B big
