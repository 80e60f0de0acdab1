#!/bin/sh
# Runs a test program on a fresh X server of its own with a tray host (trayer) on it, for the tests that
# need a real system tray. The program waits for the tray itself.
set -eu
if [ "${1:-}" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" --inside "$@"
fi
shift
trayer --edge top --align right --widthtype pixel --width 200 --height 32 --SetDockType true >/dev/null 2>&1 &
tray=$!
status=0
"$@" || status=$?
kill "$tray" 2>/dev/null || true
wait "$tray" 2>/dev/null || true
exit "$status"
