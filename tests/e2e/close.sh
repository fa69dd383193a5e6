#!/bin/bash
# A close is never kept waiting by a long frame: on a 1920x1080 screen the
# cubes are doubled seven times (size 4, where one frame takes tens of
# seconds), and while such a frame is being drawn the program is asked to
# close by Esc, by the window manager's close request and by SIGTERM, SIGHUP
# and SIGINT. Each time it must end with status 0 well within a bound that
# is still far below one frame's time.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

SCREEN_W=1920
SCREEN_H=1080
bound=15  # seconds; a size-4 frame takes about 40 s at this size on llvmpipe

# The status bar's window, a child of the main window, is mapped.
bar_shown() {
  local child
  for child in $(xwininfo -children -id "$APP_WIN" | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    window_viewable "$child" && return 0
  done
  return 1
}

start_x +extension GLX
for request in Escape close TERM HUP INT; do
  start_app "$PROGRAM"
  # Seven doublings, then H. The loop handles queued input before it paints,
  # and a paint before the next input, so once the bar is seen the program is
  # committed to drawing a size-4 frame before it reads anything more.
  xdotool key --delay 0 3 3 3 3 3 3 3 h
  wait_until bar_shown || fail "$request: H never showed the status bar"
  case $request in
    Escape) xdotool key Escape ;;
    close) "$X_PROBE" close "$APP_WIN" ;;
    *) kill -s "$request" "$APP_PID" ;;
  esac
  wait_app "$bound"
  [ "$APP_STATUS" = 0 ] || fail "$request: exit status $APP_STATUS"
  [ ! -s "$E2E_WORK/app.err" ] || fail "$request: stderr: $(cat "$E2E_WORK/app.err")"
  note "$request during a size-4 frame: status 0 after $APP_EXIT_MS ms"
done
echo "PASS close.sh"
