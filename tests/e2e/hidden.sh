#!/bin/bash
# Nothing is drawn while nobody can see it, and everything else goes on: the
# program and the saver (in its own window) on a private Xvfb under openbox,
# covered by a window over the whole screen (override-redirect, as a
# locker's, so the focus stays theirs) and, the program, iconified. Frames
# are counted by the preloaded swap counter; the count is read after a
# barrier, several status ticks and timer ticks pass (settle), and after a
# second barrier the count is the same. Keys and closes still act while
# hidden, and drawing resumes once the window is seen again.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
: "${SWAP_COUNTER:?the swap counter library (SWAP_COUNTER) is not set}"

start_x +extension GLX
start_openbox

export SWAP_COUNTER_FILE="$E2E_WORK/swaps"
swaps() { tr -d ' \n' 2>/dev/null <"$SWAP_COUNTER_FILE" || echo 0; }
swapped_since() { [ "$(swaps)" -gt "$1" ]; }

COVER_PID=""
COVER_WIN=""
cover() {
  rm -f "$E2E_WORK/cover.id"
  "$X_PROBE" cover >"$E2E_WORK/cover.id" &
  COVER_PID=$!
  E2E_PIDS+=("$COVER_PID")
  wait_until test -s "$E2E_WORK/cover.id" || fail "the covering window did not map"
  COVER_WIN=$(head -n 1 "$E2E_WORK/cover.id")
}
uncover() {
  stop_process "$COVER_PID"
  COVER_PID=""
}

# no_frames_while WHAT: between a barrier and another one several ticks
# later, not one frame is shown.
no_frames_while() {
  barrier
  local before
  before=$(swaps)
  settle
  settle
  barrier
  [ "$(swaps)" = "$before" ] || fail "$1: $(($(swaps) - before)) frames shown while nobody can see them"
  note "$1: no frame shown (count $before before and after)"
}

# frames_resume WHAT: frames are shown again.
frames_resume() {
  local before
  before=$(swaps)
  wait_until swapped_since "$before" || fail "$1: no frame shown once the window can be seen again"
  note "$1: frames shown again"
}

# --- the program -------------------------------------------------------------------------
start_app env LD_PRELOAD="$SWAP_COUNTER" "$PROGRAM"
note "program: window $APP_WIN, pid $APP_PID"
wait_until swapped_since 0 || fail "the program shows no frame"
frames_resume "program, shown"

cover
no_frames_while "program, covered"
# The keys still reach it, and the status ticks still show their effect.
focused || fail "the covering window took the focus"
xdotool key 1
expect_title "depthOn = true | size = 0.03125 | vNear = 2.75"
no_frames_while "program, covered, after a key"
uncover
frames_resume "program, uncovered"

xdotool windowminimize "$APP_WIN"
not_viewable() { ! window_viewable "$APP_WIN"; }
wait_until not_viewable || fail "the window was not iconified"
no_frames_while "program, iconified"
xdotool windowactivate "$APP_WIN"
wait_until window_viewable "$APP_WIN" || fail "the window was not mapped again"
frames_resume "program, mapped again"

cover
no_frames_while "program, covered again"
xdotool key Escape
ends_cleanly "Esc while covered"
note "program: Esc while covered: status 0 after $APP_EXIT_MS ms"
uncover

# --- the saver in its own window ---------------------------------------------------------
rm -f "$SWAP_COUNTER_FILE"
LD_PRELOAD="$SWAP_COUNTER" "$SAVER" 2>"$E2E_WORK/app.err" &
APP_PID=$!
E2E_PIDS+=("$APP_PID")
own_window() { APP_WIN=$(xdotool search --name '^vellumrig-saver$' 2>/dev/null | head -n 1) && window_viewable "$APP_WIN"; }
wait_until own_window || fail "the saver shows no window of its own"
note "saver: window $APP_WIN, pid $APP_PID"
wait_until swapped_since 0 || fail "the saver shows no frame"

cover
no_frames_while "saver, covered"
uncover
frames_resume "saver, uncovered"

cover
no_frames_while "saver, covered again"
"$X_PROBE" close "$APP_WIN"
ends_cleanly "saver closed while covered"
note "saver: closed while covered: status 0 after $APP_EXIT_MS ms"
uncover
echo "PASS hidden.sh"
