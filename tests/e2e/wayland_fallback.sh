#!/bin/bash
# The choice of window system falls back to X11 wherever Wayland cannot be
# used: WAYLAND_DISPLAY naming a socket that does not exist, and a real
# compositor that offers no xdg-shell (weston with its full-screen shell,
# headless). Each time the program shows its window on the test's Xvfb, the
# keys act there and Esc ends it with status 0 and nothing on stderr.
#
# A socket that is no compositor that answers (wl_mute_compositor.py): one
# that accepts and says nothing, one that sends noise, one that listens and
# never accepts. The program gives up on it, says so in one line and falls
# back to X11 as above; a SIGTERM while it still waits for an answer ends it
# with status 0, as one does while Xlib waits on an X server that says
# nothing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

command -v weston >/dev/null || fail "weston is not installed"
command -v wayland-info >/dev/null || fail "wayland-info is not installed"

start_x +extension GLX

# on_x11 WHAT [LINE]: the program, started with the environment as it is,
# runs on the X display; its stderr is empty, or the one line LINE (an
# extended regular expression) where given.
on_x11() {
  start_app "$PROGRAM"
  local expected
  expected=$(flip_depth "$(net_name)")
  xdotool key 1
  wait_until title_is "$expected" || fail "$1: key 1 left the title \"$(net_name)\""
  xdotool key Escape
  if [ -z "${2:-}" ]; then
    ends_cleanly "$1: Esc"
    note "$1: the window on $DISPLAY, key 1 acts, Esc ends it with status 0"
    return
  fi
  wait_app
  [ "$APP_STATUS" = 0 ] || fail "$1: Esc: exit status $APP_STATUS"
  [ "$(wc -l <"$E2E_WORK/app.err")" = 1 ] && grep -Eq "$2" "$E2E_WORK/app.err" ||
    fail "$1: stderr is not one line matching \"$2\": $(cat "$E2E_WORK/app.err")"
  note "$1: \"$(cat "$E2E_WORK/app.err")\", the window on $DISPLAY, key 1 acts, Esc ends it with status 0"
}

export WAYLAND_DISPLAY=$E2E_WORK/no-such-compositor
on_x11 "WAYLAND_DISPLAY naming no socket"

# start_mute MODE: a socket of wl_mute_compositor.py's MODE, named by
# WAYLAND_DISPLAY; MUTE_NOTES is its folder of notes.
MUTE_PID=""
start_mute() {
  MUTE_NOTES=$E2E_WORK/mute-$1
  mkdir "$MUTE_NOTES"
  /usr/bin/python3 "$(dirname "$0")/wl_mute_compositor.py" "$1" "$E2E_WORK/wayland-$1" "$MUTE_NOTES" \
    2>"$E2E_WORK/mute-$1.log" &
  MUTE_PID=$!
  E2E_PIDS+=("$MUTE_PID")
  wait_until test -e "$MUTE_NOTES/ready" || { cat "$E2E_WORK/mute-$1.log" >&2; fail "no $1 socket"; }
  export WAYLAND_DISPLAY=$E2E_WORK/wayland-$1
}
stop_mute() {
  rm -rf "$MUTE_NOTES" "$WAYLAND_DISPLAY"
  stop_process "$MUTE_PID"
}

# What the program says: the socket's name, the problem and the fallback.
gave_up="Wayland compositor .*wayland-(silent|noise|deaf).*(did not answer|[Pp]rotocol|connection).*X11"
for mode in silent noise deaf; do
  start_mute "$mode"
  on_x11 "a socket that is no compositor ($mode)" "$gave_up"
  stop_mute
done

# SIGTERM while the program waits for the socket's answer: its first bytes
# have come, so it is connected, or it has given up and runs on X11; either
# way the signal ends it with status 0.
# term_while_connecting HEARD WHAT [VARIABLE=VALUE...]: the program started
# (with those variables), sent SIGTERM once the file HEARD says its first
# bytes reached the mute peer; it must end with status 0.
term_while_connecting() {
  local heard=$1 what=$2
  shift 2
  env "$@" "$PROGRAM" 2>"$E2E_WORK/app.err" &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  wait_until test -e "$heard" || fail "$what: the program never wrote to it"
  kill -TERM "$APP_PID"
  wait_app
  [ "$APP_STATUS" = 0 ] || fail "$what: SIGTERM while connecting: exit status $APP_STATUS"
}
for mode in silent noise; do
  start_mute "$mode"
  term_while_connecting "$MUTE_NOTES/heard" "$mode (the socket)"
  note "a socket that is no compositor ($mode): SIGTERM while connecting ends the program with status 0"
  stop_mute
done

# The same while Xlib waits on an X server that says nothing (the program
# catches the signals before it asks either window system): a socket where
# Xlib looks for display :N first, N one that is free.
unset WAYLAND_DISPLAY
mkdir "$E2E_WORK/mute-x"
for ((n = 200; n < 300; n++)); do
  /usr/bin/python3 "$(dirname "$0")/wl_mute_compositor.py" silent "@/tmp/.X11-unix/X$n" \
    "$E2E_WORK/mute-x" 2>>"$E2E_WORK/mute-x.log" &
  MUTE_PID=$!
  E2E_PIDS+=("$MUTE_PID")
  wait_until bash -c "test -e '$E2E_WORK/mute-x/ready' || ! kill -0 $MUTE_PID 2>/dev/null" || true
  [ -e "$E2E_WORK/mute-x/ready" ] && [ ! -e "/tmp/.X11-unix/X$n" ] && break
  stop_process "$MUTE_PID"
  rm -f "$E2E_WORK/mute-x/ready"
done
[ "$n" -lt 300 ] || { cat "$E2E_WORK/mute-x.log" >&2; fail "no free display number for a mute X server"; }
term_while_connecting "$E2E_WORK/mute-x/heard" "the mute X server :$n" "DISPLAY=:$n"
note "an X server that says nothing (:$n): SIGTERM while connecting ends the program with status 0"
stop_process "$MUTE_PID"

# Weston as a compositor without xdg_wm_base: its full-screen shell.
runtime=$E2E_WORK/run
mkdir -m 700 "$runtime"
"$SUBREAPER" env -i PATH=/usr/bin:/bin "HOME=$E2E_WORK" "XDG_RUNTIME_DIR=$runtime" \
  weston --backend=headless-backend.so --shell=fullscreen-shell.so --use-pixman \
  --socket=wayland-fallback --idle-time=0 >"$E2E_WORK/weston.log" 2>&1 &
WESTON_PID=$!
E2E_PIDS+=("$WESTON_PID")
export WAYLAND_DISPLAY=$runtime/wayland-fallback
answers() { wayland-info >"$E2E_WORK/globals" 2>/dev/null; }
wait_until answers || { tail -n 20 "$E2E_WORK/weston.log" >&2; fail "weston did not start"; }
! grep -q "'xdg_wm_base'" "$E2E_WORK/globals" || fail "weston's full-screen shell offers xdg_wm_base"
note "weston with its full-screen shell on $WAYLAND_DISPLAY: no xdg_wm_base"
on_x11 "a compositor without xdg-shell"

kill -TERM "$WESTON_PID" 2>/dev/null || true
wait_until bash -c "! kill -0 $WESTON_PID 2>/dev/null" || end_below "$WESTON_PID" || true
wait "$WESTON_PID" 2>/dev/null || true
forget_pid "$WESTON_PID"
echo "PASS wayland_fallback.sh"
