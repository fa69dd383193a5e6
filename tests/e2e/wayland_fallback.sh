#!/bin/bash
# The choice of window system falls back to X11 wherever Wayland cannot be
# used: WAYLAND_DISPLAY naming a socket that does not exist, and a real
# compositor that offers no xdg-shell (weston with its full-screen shell,
# headless). Each time the program shows its window on the test's Xvfb, the
# keys act there and Esc ends it with status 0 and nothing on stderr.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

command -v weston >/dev/null || fail "weston is not installed"
command -v wayland-info >/dev/null || fail "wayland-info is not installed"

start_x +extension GLX

# on_x11 WHAT: the program, started with the environment as it is, runs on
# the X display.
on_x11() {
  start_app "$PROGRAM"
  local expected
  expected=$(flip_depth "$(net_name)")
  xdotool key 1
  wait_until title_is "$expected" || fail "$1: key 1 left the title \"$(net_name)\""
  xdotool key Escape
  ends_cleanly "$1: Esc"
  note "$1: the window on $DISPLAY, key 1 acts, Esc ends it with status 0"
}

export WAYLAND_DISPLAY=$E2E_WORK/no-such-compositor
on_x11 "WAYLAND_DISPLAY naming no socket"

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
