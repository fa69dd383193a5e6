#!/bin/bash
# tools/wayland_saver_hidden.sh's measurement on one compositor (a
# benchmark, not a test: it prints figures and asserts nothing), with the
# tests' environment (PROGRAM, SAVER, SUBREAPER, WL_KEYS) and HIDDEN_CORES,
# SECONDS_PER_RUN and WARMUP set by that script:
#   wayland_saver_cost.sh sway|kwin|weston|mutter
set -euo pipefail
seconds=$SECONDS_PER_RUN
warmup=$WARMUP
compositor=${1:?usage: wayland_saver_cost.sh sway|kwin|weston|mutter}
outputs=two
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"
cp "$SAVER" "$E2E_WORK/bin/vellumrig-saver"
start_laid_out >/dev/null
ticks=$(getconf CLK_TCK)

LOG=$E2E_WORK/saver.log
start_saver() {
  "${as_user[@]}" "${user_env[@]}" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" WAYLAND_DEBUG=client \
    LP_NUM_THREADS=2 taskset -c "$HIDDEN_CORES" "$E2E_WORK/bin/vellumrig-saver" 2>"$LOG" 7>&- 8<&- &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  local name
  for name in $(drv_outputs | cut -d' ' -f1); do
    wait_until turning_on "$name" || fail "the saver does not turn on $name"
  done
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo ""; }
drawn() { grep -c -- '-> wl_surface@[0-9]*\.\(attach\|commit\)(' "$LOG" || true; }
# measure CASE: the saver's cost from now for $seconds, after the warm-up.
measure() {
  sleep "$warmup"
  local c0 f0 t0 c1 f1 t1
  c0=$(cpu_ticks "$APP_PID") f0=$(drawn) t0=$(date +%s.%N)
  if [ -z "$c0" ]; then
    printf '  %-8s %-10s %10s  %s\n' "$compositor" "$1" 0 "0 (the saver has ended)"
    return
  fi
  sleep "$seconds"
  c1=$(cpu_ticks "$APP_PID") f1=$(drawn) t1=$(date +%s.%N)
  [ -n "$c1" ] || c1=$c0
  awk -v l="$1" -v k="$compositor" -v c=$((c1 - c0)) -v f=$((f1 - f0)) -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
    'BEGIN { printf "  %-8s %-10s %10.3f  %d\n", k, l, c / hz / (t1 - t0), f }'
}
stop_saver() {
  kill -TERM "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  forget_pid "$APP_PID"
  APP_PID=""
}

# A seat's pointer is somewhere on an output, as a user's is: sway lets the
# saver know of a locker by taking the pointer from it.
if [ "$compositor" = sway ]; then
  pointer_on_first_output
fi
start_saver
measure shown
case $compositor in
  sway)
    # sway says it switched a headless output off, but fails to commit it
    # (its log: "Failed to commit output"): then nothing is off to measure.
    sway_do output '*' dpms off || fail "dpms off failed"
    if sway_get -t get_outputs | jq -e 'all(.[]; .dpms == false)' >/dev/null; then
      measure "dpms off"
    else
      printf '  %-8s %-10s %10s  %s\n' "$compositor" "dpms off" - "(sway cannot switch its headless outputs off)"
    fi
    sway_do output '*' dpms on || fail "dpms on failed"
    if command -v swaylock >/dev/null; then
      "${as_user[@]}" "${user_env[@]}" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" \
        swaylock --color 3366cc --no-unlock-indicator 2>/dev/null 7>&- 8<&- &
      LOCK_PID=$!
      E2E_PIDS+=("$LOCK_PID")
      measure swaylock
    fi
    ;;
  weston | mutter)
    "${as_user[@]}" "${user_env[@]}" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" \
      "$E2E_WORK/bin/vellumrig" 2>/dev/null 7>&- 8<&- &
    E2E_PIDS+=("$!")
    measure covered
    ;;
esac
stop_saver
drv_cleanup
stop_compositor
