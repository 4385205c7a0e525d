#!/usr/bin/env bash
# Regenerates the shipped pictures and the built-in USB picture from their text drawings in
# media-src/.
set -euo pipefail
cd "$(dirname "$0")/.."
conv() { python3 tools/pictconv.py "$@"; }
fs=filesystem/varo10
mkdir -p "$fs/media" "$fs/modelico"
conv media-src/splash.txt "$fs/media/splash.bmp"
conv media-src/noicon.txt "$fs/media/noicon.bmp"
for i in 0 1 2 3; do
  conv "media-src/toggle$i.txt" "$fs/media/toggle$i.bmp"
done
for m in heli plane multi; do
  conv "media-src/modelico/$m.txt" "$fs/modelico/$m.bmp"
done
out=src/screen/128x64x1/usb_logo.cpp
conv media-src/usb_logo.txt "$out" --format rle --rle-name usb_logo --rle-len 179 \
  --source-name media-src/usb_logo.txt
if command -v clang-format >/dev/null; then clang-format -i "$out"; fi
