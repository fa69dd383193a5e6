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

# --- the window destroyed by another client ---------------------------------------
# Nothing is left to show: the program ends with status 0, whenever it
# happens: as soon as the window is mapped, once it has drawn, and later on.
for moment in mapped drawn 2; do
  "$PROGRAM" 2>"$E2E_WORK/app.err" &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  wait_until app_window || fail "destroyed ($moment): no window"
  case $moment in
    mapped) ;;
    drawn) barrier ;;
    *) barrier && sleep "$moment" ;;  # when the destroy comes, not a synchronisation
  esac
  "$X_PROBE" destroy "$APP_WIN" || fail "destroyed ($moment): the probe could not destroy $APP_WIN"
  wait_app
  [ "$APP_STATUS" = 0 ] || fail "window destroyed ($moment): exit status $APP_STATUS"
  [ ! -s "$E2E_WORK/app.err" ] || fail "window destroyed ($moment): stderr: $(cat "$E2E_WORK/app.err")"
  note "window destroyed by another client ($moment): status 0 after $APP_EXIT_MS ms"
done

# --- started with the standard descriptors closed ----------------------------------
# Every program opens /dev/null onto those of descriptors 0-2 it was started
# without, before its X connection or its signal pipe could be given them.
# start_closed 2|all COMMAND...: runs it with stderr, or all three, closed.
start_closed() {
  local which=$1
  shift
  : >"$E2E_WORK/app.err"  # nothing can be read from the program's stderr now
  case $which in
    2) "$@" 2>&- & ;;
    all) "$@" <&- >&- 2>&- & ;;
  esac
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
}
standard_fds() {
  local fd
  for fd in 0 1 2; do echo "$fd:$(readlink "/proc/$APP_PID/fd/$fd" || echo closed)"; done | tr '\n' ' '
}
gone() { ! kill -0 "$APP_PID" 2>/dev/null; }
window_or_gone() { app_window || gone; }
# The saver follows the root window's structure once it has attached to it.
root_followed() {
  xwininfo -root -events 2>/dev/null | sed -n '/Someone wants/,/Do not propagate/p' | grep -q StructureNotify
}
saver_or_gone() { root_followed || gone; }
while read -r name ready stop want command; do
  read -r -a argv <<<"$command"
  start_closed all "${!name}" "${argv[@]}"
  wait_until "$ready" || fail "$name with 0-2 closed: not running"
  ! gone || fail "$name with 0-2 closed: it ended by itself"
  fds=$(standard_fds)
  [ "$fds" = "0:/dev/null 1:/dev/null 2:/dev/null " ] || fail "$name with 0-2 closed: $fds"
  case $stop in
    Escape) xdotool key Escape ;;
    *) kill -s "$stop" "$APP_PID" ;;
  esac
  wait_app
  [ "$APP_STATUS" = "$want" ] || fail "$name with 0-2 closed, $stop: status $APP_STATUS, expected $want"
  note "$name with 0-2 closed: $fds; $stop: status $APP_STATUS"
done <<'PROGRAMS'
PROGRAM window_or_gone Escape 0
SANITIZED_PROGRAM window_or_gone Escape 0
RENDER window_or_gone TERM 0 --run 600
SAVER saver_or_gone TERM 143 --root
PROGRAMS

# --- a window manager that never maps the window --------------------------------
# The timers wait for the main window's first paint, but not for ever: with
# the window never mapped, the status timer still comes to set the title.
"$X_PROBE" nomap >"$E2E_WORK/nomap.out" 2>&1 &
nomap=$!
E2E_PIDS+=("$nomap")
wait_until grep -qx ready "$E2E_WORK/nomap.out" || fail "the probe did not take the window manager's part"
started=$(date +%s%N)
"$PROGRAM" 2>"$E2E_WORK/app.err" &
APP_PID=$!
E2E_PIDS+=("$APP_PID")
titled() {
  local w
  for w in $(xdotool search --pid "$APP_PID" 2>/dev/null); do
    APP_WIN=$w
    title_has depthOn && return 0
  done
  return 1
}
wait_until titled || fail "never mapped: the status timer never set the title"
titled_ms=$((($(date +%s%N) - started) / 1000000))
! window_viewable "$APP_WIN" || fail "never mapped: the window is viewable"
kill -TERM "$APP_PID"
wait_app
[ "$APP_STATUS" = 0 ] || fail "never mapped, SIGTERM: status $APP_STATUS"
# Destroyed before it was ever mapped, the window ends the program too.
"$PROGRAM" 2>"$E2E_WORK/app.err" &
APP_PID=$!
E2E_PIDS+=("$APP_PID")
wait_until titled || fail "never mapped: no window to destroy"
"$X_PROBE" destroy "$APP_WIN" || fail "never mapped: the probe could not destroy $APP_WIN"
wait_app
[ "$APP_STATUS" = 0 ] && [ ! -s "$E2E_WORK/app.err" ] ||
  fail "never mapped, destroyed: status $APP_STATUS, stderr: $(cat "$E2E_WORK/app.err")"
kill "$nomap"
wait "$nomap" 2>/dev/null || true
forget_pid "$nomap"
note "never mapped, destroyed by another client: status 0"
note "a window manager that never maps the window: the title was set $titled_ms ms after the start (the timers wait 10 s for the first paint); SIGTERM: status 0"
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

# --- without GLX, started with stderr or all three standard descriptors closed ---------
# The "no picture" line then goes to /dev/null: neither into the X connection,
# where the program would wait for ever for a reply, nor into the signal
# pipe, whose reading end would take it for a close request.
while read -r closed stop; do
  start_closed "$closed" "$PROGRAM"
  wait_until window_or_gone || fail "without GLX, $closed closed: no window (hung?)"
  ! gone || fail "without GLX, $closed closed: it ended by itself"
  expect_title "depthOn = false | size = 0.03125 | vNear = 2.75"
  xdotool key 1
  expect_title "depthOn = true | size = 0.03125 | vNear = 2.75"
  ! gone || fail "without GLX, $closed closed: it ended by itself"
  fds=$(standard_fds)
  [[ "$fds" == *"2:/dev/null "* ]] || fail "without GLX, $closed closed: $fds"
  case $stop in
    Escape) xdotool key Escape ;;
    *) kill -s "$stop" "$APP_PID" ;;
  esac
  wait_app
  [ "$APP_STATUS" = 0 ] || fail "without GLX, $closed closed, $stop: status $APP_STATUS"
  note "without GLX, $closed closed: $fds; keys work; $stop: status 0"
done <<'CASES'
2 Escape
2 TERM
all Escape
all TERM
CASES
echo "PASS faults.sh"
