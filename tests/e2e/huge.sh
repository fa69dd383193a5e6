#!/bin/bash
# Windows larger than OpenGL draws (llvmpipe's largest viewport is 16384 x
# 16384; a 32767 x 32767 window used to crash its rasteriser): the saver in
# a host's 32767 x 32767 window draws a centred child window of GL's largest
# size and paints the rest black, leaving the host's window, its input and
# cursor as they were; the saver refuses a root window wider than GL draws;
# the program survives its window being made 32767 x 32767 by another client
# and draws a screen wider than GL draws in a centred child.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/saver_lib.sh"

HUGE=32767  # the largest width and height X gives a window
# A frame of 16384 x 16384 takes tens of seconds on a loaded machine.
export VELLUMRIG_PROBE_TIMEOUT=300

# child_of WINDOW: the geometry "WxH+X+Y" of WINDOW's mapped child, relative
# to WINDOW, leaving out the program's status bar (19 pixels high).
child_of() {
  local id
  for id in $(xwininfo -children -id "$1" | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    window_viewable "$id" || continue
    xwininfo -id "$id" | awk '/Relative upper-left X/ { x = $4 } /Relative upper-left Y/ { y = $4 }
      /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
      END { if (h != 19) printf "%dx%d+%d+%d\n", w, h, x, y }'
  done | head -n 1
}
has_child() { [ -n "$(child_of "$1")" ]; }

# centred_child WINDOW WIDTH HEIGHT: WINDOW (WIDTH x HEIGHT) has a mapped
# child smaller than it and centred in it; sets CHILD_W CHILD_H CHILD_X CHILD_Y.
centred_child() {
  local g
  g=$(child_of "$1")
  [ -n "$g" ] || fail "no child window in $1"
  IFS='x+' read -r CHILD_W CHILD_H CHILD_X CHILD_Y <<<"$g"
  [ "$CHILD_W" -le "$2" ] && [ "$CHILD_H" -le "$3" ] && [ $((CHILD_W * CHILD_H)) -lt $(($2 * $3)) ] &&
    [ "$CHILD_X" = $((($2 - CHILD_W) / 2)) ] && [ "$CHILD_Y" = $((($3 - CHILD_H) / 2)) ] ||
    fail "the child $g is not smaller than $2x$3 and centred in it"
}

# black GEOMETRY: no pixel of that rectangle of the screen is lit.
black() { [[ "$("$X_PROBE" lit "$1")" == "0 of "* ]]; }
# lit_some GEOMETRY: at least 1 % of that rectangle's pixels are lit (the
# screenshots of shows_lattice cannot be that wide).
lit_some() { "$X_PROBE" lit "$1" | awk '{ exit !($1 * 100 >= $3) }'; }

start_x +extension GLX

# --- the saver in a host's 32767 x 32767 window ---------------------------------
# Placed so that the window's centre is on the screen.
start_host "${HUGE}x${HUGE}+-15600+-15700"
before=$(xwininfo -id "$HOST_WIN" | grep -E 'Width|Height|upper-left|Map State')
start_saver --window-id "$HOST_WIN"
wait_until has_child "$HOST_WIN" || fail "no child window of GL's size in the host's window"
centred_child "$HOST_WIN" "$HUGE" "$HUGE"
wait_until shows_lattice "${SCREEN_W}x${SCREEN_H}+0+0" ||
  fail "no lattice around the centre of the ${HUGE}x${HUGE} window"
after=$(xwininfo -id "$HOST_WIN" | grep -E 'Width|Height|upper-left|Map State')
[ "$before" = "$after" ] || fail "the saver changed the host's window: $before -> $after"
[[ "$("$X_PROBE" cursor)" == visible* ]] || fail "the cursor over the window changed: $("$X_PROBE" cursor)"
# Presses over the child still reach the host's window.
xdotool mousemove 640 512 click 1 key a
wait_until grep -q '^button' "$E2E_WORK/host.out" || fail "the host's window lost a button press"
wait_until grep -q '^key' "$E2E_WORK/host.out" || fail "the host's window lost a key press"
note "${HUGE}x${HUGE} host window: lattice in a centred ${CHILD_W}x${CHILD_H} child;" \
  "window, cursor and presses the host's"
# Moved by its owner so that its top left corner shows: the margin is black,
# not the host's grey.
xdotool windowmove "$HOST_WIN" -7600 -7700
wait_until black "$((CHILD_X - 7600))x$((CHILD_Y - 7700))+0+0" ||
  fail "the margin around the child is not black: $("$X_PROBE" lit "$((CHILD_X - 7600))x$((CHILD_Y - 7700))+0+0")"
kill -TERM "$APP_PID"
wait_app
stopped_by 15 || fail "${HUGE}x${HUGE}: SIGTERM gave status $APP_STATUS"
[ ! -s "$E2E_WORK/app.err" ] || fail "${HUGE}x${HUGE}: stderr: $(cat "$E2E_WORK/app.err")"
note "margin black; SIGTERM: status $APP_STATUS after $APP_EXIT_MS ms"
stop_host

# --- the program, its window made 32767 x 32767 by another client ----------------
start_app "$PROGRAM"
xdotool windowsize "$APP_WIN" "$HUGE" "$HUGE"
barrier
centred_child "$APP_WIN" "$HUGE" "$HUGE"
# The window's top left corner is margin: black, not the window's grey.
black "${SCREEN_W}x${SCREEN_H}+0+0" || fail "the program's margin is not black"
xdotool windowmove "$APP_WIN" -15600 -15700
wait_until shows_lattice "${SCREEN_W}x${SCREEN_H}+0+0" || fail "no lattice in the program's child"
xdotool key Escape
ends_cleanly "program at ${HUGE}x${HUGE}: Esc"
note "program resized to ${HUGE}x${HUGE} by another client: a centred ${CHILD_W}x${CHILD_H} child; Esc: status 0"
stop_x

# --- a screen wider than GL draws -----------------------------------------------
SCREEN_W=20000
SCREEN_H=600
start_x +extension GLX
start_app "$PROGRAM"
barrier
centred_child "$APP_WIN" "$SCREEN_W" "$SCREEN_H"
black "${CHILD_X}x${SCREEN_H}+0+0" || fail "the left margin is not black"
black "$((SCREEN_W - CHILD_X - CHILD_W))x${SCREEN_H}+$((CHILD_X + CHILD_W))+0" ||
  fail "the right margin is not black"
wait_until lit_some "1280x560+$((SCREEN_W / 2 - 640))+0" || fail "no lattice in the middle"
# The status bar is above the child.
xdotool key h
barrier
# (xwininfo lists the children from the top down.)
order=$(xwininfo -children -id "$APP_WIN" | sed -n 's/^ *0x[0-9a-f]* .*  \([0-9]*x[0-9]*\)+.*/\1/p' | tr '\n' ' ')
[ "$order" = "${SCREEN_W}x19 ${CHILD_W}x${CHILD_H} " ] ||
  fail "the child is not below the status bar: children from the top: $order"
kill -TERM "$APP_PID"
wait_app
[ "$APP_STATUS" = 0 ] || fail "${SCREEN_W}x${SCREEN_H} screen: SIGTERM gave status $APP_STATUS"
note "program on a ${SCREEN_W}x${SCREEN_H} screen: the lattice in a centred ${CHILD_W}x${CHILD_H} child, margins black"

# The saver refuses that screen's root window: a child there would be a new
# window on the desktop.
start_saver --root
wait_app
[ "$APP_STATUS" = 1 ] || fail "--root on a ${SCREEN_W}x${SCREEN_H} screen: status $APP_STATUS"
[ "$(wc -l <"$E2E_WORK/app.err")" = 1 ] && grep -q "^vellumrig-saver: the root window is ${SCREEN_W} x ${SCREEN_H} pixels, larger than OpenGL draws here" "$E2E_WORK/app.err" ||
  fail "--root on a ${SCREEN_W}x${SCREEN_H} screen: stderr: $(cat "$E2E_WORK/app.err")"
note "--root on it: status 1: $(cat "$E2E_WORK/app.err")"
echo "PASS huge.sh"
