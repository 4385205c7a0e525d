# Sourced by the scripts that drive the emulator window: a private X display and a scratch copy
# of the shipped file system. Needs `work` (a scratch folder) to be set by the caller.

# Starts Xvfb on a free display and exports DISPLAY; sets `xvfb` to its process id.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -1 "$work/display")"
}

# Starts the emulator binary $1 in a fresh copy of filesystem/varo10 under $work/run; sets `emu`
# to its process id and `win` to its window once that is shown. Console output goes to
# $work/console.txt, standard error to $work/stderr.txt.
start_emu() {
  rm -rf "$work/run"
  mkdir -p "$work/run/filesystem"
  cp -r filesystem/varo10 "$work/run/filesystem/"
  (cd "$work/run" && exec "$1" >"$work/console.txt" 2>"$work/stderr.txt") &
  emu=$!
  win=""
  for _ in $(seq 400); do
    win=$(xdotool search --onlyvisible --class varo10-emu 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.025
  done
  [ -n "$win" ] || { echo "the emulator window did not come up" >&2; cat "$work/console.txt" >&2; return 1; }
  xdotool windowfocus --sync "$win"
}

# Presses the power key and waits for the emulator to end.
stop_emu() {
  xdotool windowfocus --sync "$win" key apostrophe
  wait "$emu"
}

cleanup_xvfb() {
  [ -n "${emu:-}" ] && kill "$emu" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
