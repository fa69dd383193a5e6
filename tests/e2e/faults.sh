#!/bin/bash
# Faults from outside: termination signals, the X server going away at any
# moment, and an X server without OpenGL.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

one_line_saying() {  # one_line_saying TEXT: stderr is exactly one line containing TEXT
  [ "$(wc -l <"$E2E_WORK/app.err")" = 1 ] && grep -qF "$1" "$E2E_WORK/app.err"
}

# --- SIGTERM and SIGINT close the window through the normal path -------------------
start_x +extension GLX
for signal in TERM INT HUP; do
  start_app "$PROGRAM"
  xdotool key 4 4 4 4  # frames follow one another as fast as they can
  barrier
  kill -s "$signal" "$APP_PID"
  wait_app
  # Status 0 means main returned after the form's destruction released the
  # context; death by the signal itself would read 128 + its number.
  [ "$APP_STATUS" = 0 ] || fail "SIG$signal: exit status $APP_STATUS"
  [ ! -s "$E2E_WORK/app.err" ] || fail "SIG$signal: stderr: $(cat "$E2E_WORK/app.err")"
  note "SIG$signal: status 0 after $APP_EXIT_MS ms"
done
stop_x

# --- the X server going away -----------------------------------------------------
# "launch" kills the server right after starting the program, before its window
# exists; the others after the window is up, with the animation drawing
# continuously, so the loss usually lands in the middle of a frame. The pauses
# only place the fault at different moments: every outcome must be the same.
while read -r name moment; do
  start_x +extension GLX
  if [ "$name" = launch ]; then
    "$PROGRAM" 2>"$E2E_WORK/app.err" &
    APP_PID=$!
    E2E_PIDS+=("$APP_PID")
    sleep "$moment"
  else
    start_app "$PROGRAM"
    xdotool key 1 4 4 4 4 4 4 4 4
    [ "$name" = help-box ] && { xdotool key F1; wait_until box_open || fail "no box"; }
    [ "$name" = status-bar ] && xdotool key h
    barrier
    sleep "$moment"
  fi
  kill -KILL "$XVFB_PID"
  stop_x
  wait_app
  # A status above 128 would be a signal, with a core where they are enabled.
  [ "$APP_STATUS" -ne 0 ] && [ "$APP_STATUS" -lt 128 ] ||
    fail "server lost ($name): exit status $APP_STATUS"
  if [ "$name" = launch ]; then
    # Before the connection, it is "cannot open"; after, "lost": either way one line.
    [ "$(wc -l <"$E2E_WORK/app.err")" = 1 ] ||
      fail "server lost at launch: stderr: $(cat "$E2E_WORK/app.err")"
  else
    one_line_saying "lost the connection to X display" ||
      fail "server lost ($name): stderr: $(cat "$E2E_WORK/app.err")"
  fi
  note "server killed ($name, +$moment s): status $APP_STATUS after $APP_EXIT_MS ms: $(cat "$E2E_WORK/app.err")"
done <<'MOMENTS'
launch 0.02
launch 0.05
launch 0.3
drawing 0
drawing 0.13
drawing 0.7
status-bar 0.4
help-box 0.3
MOMENTS

# --- an X server without GLX: no picture, but everything else works ------------------
start_x -extension GLX
start_app "$PROGRAM"
one_line_saying "no picture" || fail "without GLX: stderr: $(cat "$E2E_WORK/app.err")"
note "without GLX: $(cat "$E2E_WORK/app.err")"
expect_title "depthOn = false | size = 0.03125 | vNear = 2.75"
xdotool key 1 Up
expect_title "depthOn = true | size = 0.03125 | vNear = 3"
xdotool key h
barrier
bar_shown() {
  screenshot "$E2E_WORK/shown.png"
  [ "$(pixel 128 $((SCREEN_H - 10)) "$E2E_WORK/shown.png")" = f0f0f0 ] &&
    [ "$(pixel 130 $((SCREEN_H - 10)) "$E2E_WORK/shown.png")" = a0a0a0 ]
}
wait_until bar_shown || fail "without GLX: H did not show the bar"
xdotool key F1
wait_until box_open || fail "without GLX: F1 opened no box"
xdotool key Return
wait_until box_closed || fail "without GLX: the box stayed"
xdotool key 2 1
expect_title "depthOn = false | size = 0.015625 | vNear = 3"
one_line_saying "no picture" || fail "without GLX: said more: $(cat "$E2E_WORK/app.err")"
xdotool key Escape
wait_app
[ "$APP_STATUS" = 0 ] || fail "without GLX: Esc gave status $APP_STATUS"
note "without GLX: title, status bar and help box work; Esc: status 0"
echo "PASS faults.sh"
