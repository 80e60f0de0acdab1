#!/bin/sh
# Runs a test program on a fresh X server of its own with a window manager (openbox) that frames and
# places the windows, for the tests of the main window's frame and placement.
set -eu
if [ "${1:-}" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" --inside "$@"
fi
shift
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The manager owns the screen once it answers; a second is more than it needs here.
sleep 1
status=0
"$@" || status=$?
kill "$wm" 2>/dev/null || true
wait "$wm" 2>/dev/null || true
exit "$status"
