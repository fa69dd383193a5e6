#!/bin/bash
# The full-screen screen saver under Wine, on Wine's virtual desktop (the
# private Xvfb display of wine.sh): "vellumrig.scr /s" covers the desktop
# and draws the turning lattice; pointer jitter of up to 3 px does not end
# it; a second "/s" ends at once while it runs; Windows' SC_SCREENSAVE is
# swallowed; a key, a click, the wheel, a 20 px move, WM_CLOSE,
# WM_ENDSESSION and another window taking the foreground each end it with
# status 0.
#
#   scr_fullscreen.sh BUILD_DIR SAVER.scr MESSAGE_PROBE.exe
#
# The saver writes a line for every pointer move it sees when
# VELLUMRIG_TRACE_POINTER is set: that line is the barrier after a move
# that must not end it. Every other step waits for the state it expects
# (bounded), never for a set time.
set -euo pipefail
source "$(dirname "$0")/scr_lib.sh"
BUILD=$1
SAVER=$2
MESSAGE_PROBE=$3
wine_prefix "$BUILD"
IFS=x read -r SCREEN_W SCREEN_H <<<"$(screen_size)"

# Where the pointer rests as the saver starts.
HOME_X=100 HOME_Y=100

drawn() {
  screenshot "$E2E_WORK/$1.png"
  [ "$(colours "$E2E_WORK/$1.png")" -gt 1000 ]
}
turning() {
  drawn later && [ "$(changed_pixels "$E2E_WORK/first.png" "$E2E_WORK/later.png")" -gt 10000 ]
}

# start_saver: the saver with the pointer at home, waited for until it covers
# the desktop and draws.
# The saver takes the pointer's place as it starts for where it rests, so
# it starts only once Windows has the pointer there.
start_saver() {
  xdotool mousemove "$HOME_X" "$HOME_Y"
  wait_until pointer_at "$HOME_X" "$HOME_Y" || fail "Windows never had the pointer at $HOME_X,$HOME_Y"
  run_app env VELLUMRIG_TRACE_POINTER=1 "$WINE_SH" run "$SAVER" /s
  wait_until saver_window "${SCREEN_W}x${SCREEN_H}+0+0" || fail "no window covering the desktop"
  wait_until drawn first || fail "no lattice on the screen"
  # Keys reach it once Windows has made it the foreground window.
  wait_until saver_in_front || fail "the saver never came to the front"
}
# The saver's standard error, its lines as Windows ends them (CR LF) read.
err() { tr -d '\r' <"$E2E_WORK/app.err"; }
# Whatever the saver said but the pointer trace.
said() { err | grep -v '^pointer -\?[0-9]* -\?[0-9]* \(still\|moved\)$' || true; }
# moves: the number of pointer moves the saver has seen.
moves() { err | grep -c '^pointer ' || true; }
saw_move() { [ "$(moves)" -gt "$1" ]; }
running() { kill -0 "$APP_PID" 2>/dev/null; }

start_saver
note "saver window $APP_WIN: $(geometry "$APP_WIN") on a ${SCREEN_W}x${SCREEN_H} desktop"
note "the first picture has $(colours "$E2E_WORK/first.png") colours"
wait_until turning || fail "the picture does not change"
note "a later picture differs in $(changed_pixels "$E2E_WORK/first.png" "$E2E_WORK/later.png") pixels"

# Jitter: moves within 3 px of home (and of each other), each seen by the
# saver, which goes on.
for at in "101 100" "103 102" "100 103" "102 101" "100 100" "103 103"; do
  seen=$(moves)
  # shellcheck disable=SC2086
  xdotool mousemove $at
  wait_until saw_move "$seen" || fail "the saver did not see the move to $at"
  running || fail "a move to $at (jitter) ended the saver"
done
note "jitter: $(err | grep -c ' still$') moves seen, none ended it"
if err | grep -q ' moved$'; then fail "jitter was taken for a move: $(err)"; fi

# A second saver ends at once, leaving the first running.
start=$(date +%s%N)
second=0
"$WINE_SH" run "$SAVER" /s >"$E2E_WORK/second.out" 2>&1 || second=$?
note "a second /s: status $second after $((($(date +%s%N) - start) / 1000000)) ms (Wine's start included)"
[ "$second" -eq 0 ] || fail "the second saver's status: $second"
[ ! -s "$E2E_WORK/second.out" ] || fail "the second saver said: $(cat "$E2E_WORK/second.out")"
running || fail "the second saver ended the first"

# SC_SCREENSAVE, sent (handled when the probe ends), does not end it.
message_probe screensave || fail "the message probe failed"
running || fail "SC_SCREENSAVE ended the saver"
note "SC_SCREENSAVE: swallowed, the saver runs on"

# Each of these ends it, status 0, nothing said.
end_by() {
  local what=$1
  shift
  "$@"
  wait_app
  [ "$APP_STATUS" -eq 0 ] || fail "$what: status $APP_STATUS"
  [ -z "$(said)" ] || fail "$what: the saver said: $(said)"
  note "$what: status 0 after $APP_EXIT_MS ms"
}
end_by "a key" xdotool key a
start_saver
end_by "a click" xdotool click 1
start_saver
end_by "the wheel" xdotool click 5
start_saver
end_by "a 20 px move" xdotool mousemove $((HOME_X + 20)) "$HOME_Y"
err | grep -q "^pointer $((HOME_X + 20)) $HOME_Y moved$" || fail "the move was not the one seen: $(err)"
start_saver
end_by "WM_CLOSE" message_probe close
start_saver
end_by "WM_ENDSESSION" message_probe endsession
# Another program's window made the foreground window; the probe waits
# until the saver's window is gone.
activate() {
  "$WINE_SH" run "$MESSAGE_PROBE" activate &
  PROBE_PID=$!
  E2E_PIDS+=("$PROBE_PID")
}
start_saver
end_by "losing the foreground" activate
wait "$PROBE_PID" || fail "the probe that took the foreground failed"
forget_pid "$PROBE_PID"
echo "PASS"
