#!/usr/bin/env bash
# Runs one test program on an X server of its own. Test programs that run side
# by side on a shared server cover each other's windows (so what a window shows
# cannot be read back) and take the keyboard focus from each other (so SDL
# drops pad input). Without Xvfb the program runs on whatever display there is.
set -uo pipefail
if ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi
work="$(mktemp -d)"
mkfifo "$work/display"
# -displayfd picks a free display number and writes it once the server is up,
# which avoids the race of guessing a number while other servers start.
# -noreset: by default the server resets when its last client leaves and
# refuses a client that connects meanwhile, as a test's next window does.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
if ! read -r -t 30 number <"$work/display"; then
  echo "with_own_display: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
