#!/bin/bash
# An input storm against the program built with AddressSanitizer and
# UndefinedBehaviorSanitizer: thousands of random keys (hot keys, others, the
# keypad, with and without Shift), drags with each button, wheel turns and
# close requests to the help box, after driving the view to its extremes. The
# program must keep answering, end cleanly on Esc, and the sanitizers must
# report nothing.
# Usage: storm.sh [SECONDS per round (default 30)]; two rounds are run.
set -euo pipefail
seconds=${1:-30}
source "$(dirname "$0")/lib.sh"

hot_keys=(1 2 3 4 5 t l h Up Down)
other_keys=(a q z x 9 0 minus equal Tab BackSpace space Return Left Right Home End Prior Next
  Delete Insert F2 F5 F12 comma period slash)
keypad=(KP_0 KP_1 KP_2 KP_5 KP_8 KP_Add KP_Subtract KP_Multiply KP_Divide KP_Enter KP_Up
  KP_Down KP_Home KP_Decimal)
events=0

pick() { local -n list=$1; echo "${list[RANDOM % ${#list[@]}]}"; }
random_key() {
  local key
  case $((RANDOM % 3)) in
    0) key=$(pick hot_keys) ;;
    1) key=$(pick other_keys) ;;
    *) key=$(pick keypad) ;;
  esac
  # The help box is opened rarely, so that the window gets most of the storm.
  [ $((RANDOM % 60)) = 0 ] && key=F1
  [ $((RANDOM % 4)) = 0 ] && key="shift+$key"
  echo "$key"
}
# BATCH: the arguments of one xdotool command line of about 200 random events.
random_batch() {
  local n=0 button
  BATCH=()
  while [ "$n" -lt 200 ]; do
    case $((RANDOM % 6)) in
      0 | 1 | 2)
        BATCH+=(key --delay 1 "$(random_key)" "$(random_key)" "$(random_key)" "$(random_key)")
        n=$((n + 4))
        ;;
      3)
        button=$(( (RANDOM % 3) + 1 ))
        BATCH+=(mousemove $((RANDOM % SCREEN_W)) $((RANDOM % SCREEN_H)) mousedown "$button"
          mousemove $((RANDOM % SCREEN_W)) $((RANDOM % SCREEN_H))
          mousemove $((RANDOM % SCREEN_W)) $((RANDOM % SCREEN_H)) mouseup "$button")
        n=$((n + 5))
        ;;
      4)
        local turns=$(( (RANDOM % 5) + 1 ))
        BATCH+=(click --repeat "$turns" --delay 1 $(( (RANDOM % 2) + 4 )))
        n=$((n + turns))
        ;;
      *)
        BATCH+=(mousemove $((RANDOM % SCREEN_W)) $((RANDOM % SCREEN_H)))
        n=$((n + 1))
        ;;
    esac
  done
  events=$((events + n))
}

# Closes the help box if it is open: half the time with the window manager's
# close request, which the box takes as a dismissal and the program survives.
# The barrier first: an F1 still in the queue would open a box after the look.
close_box() {
  local box
  barrier
  for box in $(transients); do
    if [ $((RANDOM % 2)) = 0 ]; then "$X_PROBE" close "$box"; else xdotool key Return; fi
    events=$((events + 1))
  done
  barrier
  box_closed || fail "the help box stayed open"
}

# The program still answers: key 1 flips the depth mode in the title, and
# changes nothing else in it.
responsive() {
  close_box
  local before
  settle
  before=$(net_name)
  xdotool key 1
  expect_title "$(flip_depth "$before")"
}

# press COUNT KEY: all at once, so that the program takes them in one go
# rather than drawing the huge cubes on the way to an extreme size, which
# takes llvmpipe seconds a frame.
press() {
  local keys=()
  for _ in $(seq "$1"); do keys+=("$2"); done
  xdotool key --delay 0 "${keys[@]}"
  events=$((events + $1))
}

# A small screen keeps software-rendered frames short under the sanitizers.
SCREEN_W=640
SCREEN_H=480
start_x +extension GLX
started=$SECONDS
for round in infinite zero; do
  start_app "$SANITIZED_PROGRAM"
  xdotool mousemove 320 240
  if [ "$round" = infinite ]; then
    press 133 3
    expect_title "depthOn = false | size = INF | vNear = 2.75"
  else
    press 145 2
    expect_title "depthOn = false | size = 0 | vNear = 2.75"
  fi
  press 12 Down
  settle
  title_has "vNear = 0.25" || fail "12 presses of Down: $(net_name)"
  press 45 Up
  settle
  title_has "vNear = 11.5" || fail "45 presses of Up: $(net_name)"
  press 10 4   # the animation interval at its floor, 1 ms
  barrier
  press 40 5   # ... and at its top, past 2^31 ms
  barrier
  responsive
  press 1 t    # paused for the storm's first half
  note "round $round: extremes reached: $(net_name)"
  round_end=$((SECONDS + seconds))
  paused=1
  while [ "$SECONDS" -lt "$round_end" ]; do
    random_batch
    xdotool "${BATCH[@]}"
    if [ "$paused" = 1 ] && [ $((round_end - SECONDS)) -lt $((seconds / 2)) ]; then
      close_box
      press 1 t
      paused=0
    fi
    kill -0 "$APP_PID" || fail "the program ended during the storm"
    [ $((RANDOM % 4)) = 0 ] && responsive
  done
  responsive
  close_box
  xdotool key Escape
  wait_app
  sanitizer_clean || fail "sanitizer reports in round $round: $(cat "$E2E_WORK/app.err")"
  [ "$APP_STATUS" = 0 ] || fail "round $round: exit status $APP_STATUS"
  [ ! -s "$E2E_WORK/app.err" ] || note "round $round stderr: $(head -c 2000 "$E2E_WORK/app.err")"
  note "round $round: status 0 after $APP_EXIT_MS ms, no sanitizer reports"
done
note "storm: $events events in $((SECONDS - started)) s, no crash, no sanitizer reports"
echo "PASS storm.sh"
