#!/bin/bash
# The embedded saver on a private Xvfb: its command line, a preview window
# made by the test (drawn inside only, followed through a resize, never
# mapped or changed by the saver), the root window and its own window, and
# how it stops: a termination signal (it ends by that signal, as hosts
# expect), the window destroyed (status 0), SIGSTOP/SIGCONT, the X server
# lost.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/saver_lib.sh"

# --- the command line, read before any display is opened ----------------------
while IFS='|' read -r env args want; do
  status=0
  env -u DISPLAY ${env:+"$env"} "$SAVER" $args >"$E2E_WORK/out" 2>"$E2E_WORK/err" || status=$?
  [ "$status" = "$want" ] || fail "[$env] $args: status $status, expected $want: $(cat "$E2E_WORK/err")"
  if [ "$want" = 2 ]; then
    grep -q '^usage: vellumrig-saver' "$E2E_WORK/err" || fail "$args: no usage on stderr"
    [ ! -s "$E2E_WORK/out" ] || fail "$args: wrote to stdout"
  elif [ "$want" = 0 ]; then
    grep -q '^usage: vellumrig-saver' "$E2E_WORK/out" || fail "$args: no usage on stdout"
  else
    # Accepted: it went on to open the display, which is not there.
    [ "$(wc -l <"$E2E_WORK/err")" = 1 ] && grep -q 'DISPLAY is not set' "$E2E_WORK/err" ||
      fail "$args: stderr: $(cat "$E2E_WORK/err")"
  fi
done <<'ARGS'
|--fullscreen|2
|-r|2
|--root extra|2
|--window-id|2
|-window-id 0|2
|--window-id 0x|2
|--window-id 12abc|2
|--window-id -5|2
XSCREENSAVER_WINDOW=garbage|--root|2
XSCREENSAVER_WINDOW=0x600008|--bogus|2
|--speed|2
|-speed fast|2
|--cubes 5.5|2
|--delay 1e3|2
|--depth on|2
|--help|0
||1
|--root|1
|-root|1
|--window-id 0x600008|1
|-window-id 6291464|1
|--root -delay 0 --speed 5 --cubes 41 --size 1 --near 8.5 --depth --no-light --fps|1
|-speed 0.01 -cubes 1 -size 0.00390625 -near 0.25 -no-depth -light -no-fps|1
XSCREENSAVER_WINDOW=0x600008||1
ARGS
note "command line: unknown arguments and bad window ids give the usage and status 2"

# --- an X server without GLX: one line, status 1, whatever the window -----------
start_x -extension GLX
for args in "--root" "" "--window-id 0x1ffffff0"; do
  # shellcheck disable=SC2086 # no arguments at all for the saver's own window
  start_saver $args
  wait_app 20
  [ "$APP_STATUS" = 1 ] &&
    [ "$(cat "$E2E_WORK/app.err")" = "vellumrig-saver: the X server does not offer OpenGL (no GLX extension)" ] ||
    fail "without GLX, [$args]: status $APP_STATUS, stderr: $(cat "$E2E_WORK/app.err")"
done
note "without GLX: status 1: $(cat "$E2E_WORK/app.err")"
stop_x

start_x +extension GLX

# --- ids that name no window: one line saying what they name, status 1 ----------
# 0x1ffffff0 lies in the id range of a client the server never has.
while read -r kind said; do
  case $kind in
    nothing) id=0x1ffffff0 ;;
    destroyed)
      start_host 320x240+0+0
      id=$HOST_WIN
      kill -USR1 "$HOST_PID"
      wait_until grep -q '^destroyed$' "$E2E_WORK/host.out" || fail "the host kept its window"
      ;;
    *)
      start_host "--$kind" 320x240+0+0
      id=$HOST_WIN
      ;;
  esac
  start_saver --window-id "$id"
  wait_app 20
  want="vellumrig-saver: ${said/ID/$id}"
  [ "$APP_STATUS" = 1 ] && [ "$(cat "$E2E_WORK/app.err")" = "$want" ] ||
    fail "$kind $id: status $APP_STATUS, stderr: $(cat "$E2E_WORK/app.err"), expected 1 and \"$want\""
  note "$kind $id: status 1: $(cat "$E2E_WORK/app.err")"
  [ -z "$HOST_PID" ] || stop_host
done <<'IDS'
pixmap ID is not a window
cursor there is no window ID
nothing there is no window ID
destroyed there is no window ID
IDS

# --- the window destroyed as the saver starts ---------------------------------------
# Gone before the saver attached to it, the window is reported as missing
# (status 1), like an id that never named one; destroyed while the saver
# draws into it, it ends the saver with status 0. Any moment must give one of
# the two, never a crash or a hang. The pauses only place the destruction at
# different moments of the start.
outcomes=""
for round in 1 2 3; do
  for moment in 0 0.001 0.002 0.003 0.004 0.005 0.02 0.05 0.1; do
    start_host 320x240+0+0
    start_saver --window-id "$HOST_WIN"
    sleep "$moment"
    kill -USR1 "$HOST_PID"
    wait_app 20
    case $APP_STATUS in
      0) [ ! -s "$E2E_WORK/app.err" ] || fail "destroyed at +$moment s: status 0, stderr: $(cat "$E2E_WORK/app.err")" ;;
      1) [ "$(cat "$E2E_WORK/app.err")" = "vellumrig-saver: there is no window $HOST_WIN" ] ||
        fail "destroyed at +$moment s: status 1, stderr: $(cat "$E2E_WORK/app.err")" ;;
      *) fail "destroyed at +$moment s: status $APP_STATUS, stderr: $(cat "$E2E_WORK/app.err")" ;;
    esac
    outcomes+="$moment:$APP_STATUS "
    stop_host
  done
done
note "the window destroyed as the saver starts (moment in s: status): $outcomes"

# --- a preview window: never mapped or changed by the saver -------------------
start_host --unmapped 565x317+100+80
before=$(xwininfo -id "$HOST_WIN" | grep -E 'Width|Height|upper-left|Map State')
start_saver --window-id "$HOST_WIN"
wait_until followed "$HOST_WIN" || fail "the saver never attached to the preview window"
# By a second of processor time it has drawn and shown many frames there.
busy_a_second() { [ "$(awk '{ print $14 + $15 }' "/proc/$APP_PID/stat")" -ge "$(getconf CLK_TCK)" ]; }
wait_until busy_a_second || fail "the saver is not drawing"
after=$(xwininfo -id "$HOST_WIN" | grep -E 'Width|Height|upper-left|Map State')
[ "$before" = "$after" ] || fail "the saver changed the window: $before -> $after"
grep -q IsUnMapped <<<"$after" || fail "the saver mapped the window"

# --- mapped by its owner, it shows the lattice inside only ---------------------
screenshot "$E2E_WORK/empty.png"
xdotool windowmap "$HOST_WIN"
geometry=$(geometry "$HOST_WIN")
wait_until shows_lattice "$geometry" || fail "no lattice over the whole preview $geometry"
unchanged_outside "$E2E_WORK/empty.png" "$E2E_WORK/now.png" "$geometry" ||
  fail "the saver drew outside the preview window"
wait_until animating "$geometry" || fail "the lattice does not turn"
xdotool mousemove 300 200
[[ "$("$X_PROBE" cursor)" == visible* ]] || fail "the cursor over the preview changed: $("$X_PROBE" cursor)"
note "preview $geometry: lattice inside only, turning; window and cursor untouched"

# --- the owner resizes it: the lattice fills it again --------------------------
xdotool windowsize "$HOST_WIN" 900 700
width_is() { [ "$(xwininfo -id "$HOST_WIN" | awk '/Width:/ { print $2 }')" = "$1" ]; }
wait_until width_is 900 || fail "the window did not grow"
geometry=$(geometry "$HOST_WIN")
wait_until shows_lattice "$geometry" || fail "the lattice does not fill the grown window $geometry"
xdotool windowsize "$HOST_WIN" 300 200
geometry=$(geometry "$HOST_WIN")
wait_until shows_lattice "$geometry" || fail "the lattice does not fill the shrunk window $geometry"
note "resized to 900x700 and 300x200: the lattice fills it each time"
kill -TERM "$APP_PID"
wait_app 20
[ "$APP_STATUS" = 143 ] || fail "SIGTERM on the preview: status $APP_STATUS"
stop_host

# --- XSCREENSAVER_WINDOW wins over --root -------------------------------------
start_host 400x300+700+500
screenshot "$E2E_WORK/empty.png"
XSCREENSAVER_WINDOW=$HOST_WIN start_saver --root
geometry=$(geometry "$HOST_WIN")
wait_until shows_lattice "$geometry" || fail "XSCREENSAVER_WINDOW: nothing in $geometry"
unchanged_outside "$E2E_WORK/empty.png" "$E2E_WORK/now.png" "$geometry" ||
  fail "XSCREENSAVER_WINDOW with --root: drawn outside the host's window"
kill -TERM "$APP_PID"
wait_app 20
stop_host
note "XSCREENSAVER_WINDOW is preferred to --root"

# --- the root window, and a window of its own ------------------------------------
start_saver --root
wait_until shows_lattice "${SCREEN_W}x${SCREEN_H}+0+0" || fail "--root: no lattice over the screen"
kill -INT "$APP_PID"
wait_app 20
[ "$APP_STATUS" = 130 ] || fail "--root, SIGINT: status $APP_STATUS"
note "--root: the lattice covers the screen"

start_saver
own_window() { OWN_WIN=$(xdotool search --name '^vellumrig-saver$' 2>/dev/null | head -n 1) && window_viewable "$OWN_WIN"; }
wait_until own_window || fail "no window of its own"
geometry=$(geometry "$OWN_WIN")
[[ "$geometry" == 800x600+* ]] || fail "own window is $geometry, expected 800x600"
wait_until shows_lattice "$geometry" || fail "own window: no lattice"
"$X_PROBE" close "$OWN_WIN"
wait_app 20
[ "$APP_STATUS" = 0 ] || fail "own window closed: status $APP_STATUS"
[ ! -s "$E2E_WORK/app.err" ] || fail "own window: stderr: $(cat "$E2E_WORK/app.err")"
note "own window: 800x600 with the lattice; a close request ends it with status 0"

# --- its own window destroyed by another client: status 0, whenever it happens ----
# As soon as the window exists (before its first map, or as it is made
# again with GL's visual), once it is mapped, and once it shows the lattice.
own_named() { OWN_WIN=$(xdotool search --name '^vellumrig-saver$' 2>/dev/null | head -n 1) && [ -n "$OWN_WIN" ]; }
for moment in created mapped drawn; do
  start_reaped_saver
  case $moment in
    created) wait_until own_named || fail "destroyed ($moment): no window" ;;
    mapped) wait_until own_window || fail "destroyed ($moment): no window" ;;
    drawn)
      wait_until own_window || fail "destroyed ($moment): no window"
      wait_until shows_lattice "$(geometry "$OWN_WIN")" || fail "destroyed ($moment): no lattice"
      ;;
  esac
  # A window the saver has replaced by then is gone already: the one in its
  # place is destroyed instead.
  until "$X_PROBE" destroy "$OWN_WIN" 2>/dev/null; do
    wait_until own_named || fail "destroyed ($moment): no window left to destroy"
  done
  wait_reaped_saver "$E2E_PATIENCE"
  [ "$SAVER_ENDED" = "exit 0" ] || fail "own window destroyed ($moment): the saver ended by \"$SAVER_ENDED\""
  [ ! -s "$E2E_WORK/app.err" ] || fail "own window destroyed ($moment): stderr: $(cat "$E2E_WORK/app.err")"
  note "own window destroyed by another client ($moment): $SAVER_ENDED after $APP_EXIT_MS ms"
done

# --- stops: each within a generous bound; the times are printed -------------------
# A termination signal ends the saver by that same signal once it has cleaned
# up (the subreaper sees the death by the signal itself, not a status); its
# window destroyed ends it with status 0. A full-screen window makes each
# frame as long as it gets.
while read -r stop want; do
  start_host "${SCREEN_W}x${SCREEN_H}+0+0"
  start_reaped_saver --window-id "$HOST_WIN"
  wait_until shows_lattice "${SCREEN_W}x${SCREEN_H}+0+0" || fail "$stop: no lattice"
  case $stop in
    SIG*) kill -s "${stop#SIG}" "$APP_PID" ;;
    destroyed) kill -USR1 "$HOST_PID" ;;
    host-killed) xdotool windowkill "$HOST_WIN" ;;
  esac
  wait_reaped_saver 20
  [ "$SAVER_ENDED" = "$want" ] || fail "$stop: the saver ended by \"$SAVER_ENDED\", expected \"$want\""
  [ ! -s "$E2E_WORK/app.err" ] || fail "$stop: stderr: $(cat "$E2E_WORK/app.err")"
  note "stop by $stop: $SAVER_ENDED after $APP_EXIT_MS ms (goal: 1000 ms)"
  stop_host
done <<'STOPS'
SIGTERM signal 15
SIGHUP signal 1
SIGINT signal 2
destroyed exit 0
host-killed exit 0
STOPS

# --- SIGSTOP and SIGCONT: it carries on --------------------------------------------
start_host 640x480+0+0
start_saver --window-id "$HOST_WIN"
wait_until shows_lattice "640x480+0+0" || fail "no lattice before SIGSTOP"
kill -STOP "$APP_PID"
# Frames already sent may still be on their way to the screen.
still() { ! animating "$1"; }
wait_until still 640x480+0+0 || fail "the picture changes while stopped"
sleep 1  # the pause the saver must not make up for, not a synchronisation
screenshot "$E2E_WORK/stopped.png"
changed_within "$E2E_WORK/anim2.png" "$E2E_WORK/stopped.png" "640x480+0+0" &&
  fail "the picture changed while the saver was stopped"
kill -CONT "$APP_PID"
wait_until animating "640x480+0+0" || fail "the lattice did not turn again after SIGCONT"
kill -TERM "$APP_PID"
wait_app 20
[ "$APP_STATUS" = 143 ] || fail "after SIGCONT, SIGTERM: status $APP_STATUS"
note "SIGSTOP froze the picture; after SIGCONT it turns again; SIGTERM ended it after $APP_EXIT_MS ms"
stop_host

# --- the X server lost: one line, a non-zero status ------------------------------
start_saver --root
wait_until shows_lattice "${SCREEN_W}x${SCREEN_H}+0+0" || fail "no lattice before the server died"
kill -KILL "$XVFB_PID"
stop_x
wait_app 20
[ "$APP_STATUS" -ne 0 ] && [ "$APP_STATUS" -lt 128 ] || fail "server lost: status $APP_STATUS"
[ "$(wc -l <"$E2E_WORK/app.err")" = 1 ] && grep -q "lost the connection to X display" "$E2E_WORK/app.err" ||
  fail "server lost: stderr: $(cat "$E2E_WORK/app.err")"
note "server lost: status $APP_STATUS: $(cat "$E2E_WORK/app.err")"
echo "PASS saver.sh"
