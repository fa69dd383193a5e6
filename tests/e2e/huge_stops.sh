#!/bin/bash
# Stops during frames too large to be cut short: the saver in 16384 x 16384
# and 7680 x 4320 windows, SIGTERM sent at several moments after it has
# attached (during the first allocation of its buffers, during frames); the
# saver in a 32767 x 32767 host's window, the window destroyed or SIGTERM
# sent as it starts; and the program on a 7680 x 4320 screen closed by Esc,
# the window manager's close and SIGTERM. Each should end within a second;
# the times are printed, and held to a bound ten times that: on a two-core
# machine under a load of 25 they came to at most 1.5 s (the stop's
# clean-up gets 400 ms, then the process is ended, and the kernel takes its
# time to free a process of 2 GB), while the saver without that deadline
# took 13 to 59 s at 16384 x 16384.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/saver_lib.sh"

bound_ms=10000
figures=()

# check_stop WHAT SIGNAL: the stopped program ended within the bound with
# nothing on stderr, the program with status 0 (SIGNAL 0), the saver as one
# stopped by SIGNAL does.
check_stop() {
  local what=$1 signal=$2
  if [ "$signal" = 0 ]; then
    [ "$APP_STATUS" = 0 ] || fail "$what: status $APP_STATUS"
  else
    stopped_by "$signal" || fail "$what: status $APP_STATUS"
  fi
  [ ! -s "$E2E_WORK/app.err" ] || fail "$what: stderr: $(cat "$E2E_WORK/app.err")"
  [ "$APP_EXIT_MS" -le "$bound_ms" ] || fail "$what: ended $APP_EXIT_MS ms after the stop"
  figures+=("$what: $APP_EXIT_MS ms")
  note "$what: status $APP_STATUS after $APP_EXIT_MS ms (goal: 1000 ms)"
}

start_x +extension GLX
for size in 16384x16384 7680x4320; do
  for moment in 0.5 2 5; do
    start_host "$size+0+0"
    start_saver --window-id "$HOST_WIN"
    wait_until followed "$HOST_WIN" || fail "$size: the saver never attached"
    sleep "$moment"  # when the stop comes, not a synchronisation
    kill -TERM "$APP_PID"
    wait_app 60
    check_stop "saver $size, SIGTERM ${moment} s after attaching" 15
    stop_host
  done
done
# The host's window destroyed, or SIGTERM, as the saver starts in a host's
# 32767 x 32767 window (GL drawing into a 16384 x 16384 child of it): during
# the first allocation and clearing of the buffers, a single call into the
# driver of about a second here. The time is counted from the destruction
# or the signal. Before the destruction was watched from a thread of its
# own (destroy_watch.h), it was noticed only once that call was over: 0.8
# to 1.1 s against 0.53 to 0.63 s for SIGTERM; with the watch, both come
# to 0.5 to 0.67 s.
for moment in 0.1 0.3 0.6; do
  for stop in destroy TERM; do
    start_host 32767x32767+0+0
    start_saver --window-id "$HOST_WIN"
    wait_until followed "$HOST_WIN" || fail "32767x32767, $stop: the saver never attached"
    sleep "$moment"  # when the stop comes, not a synchronisation
    if [ "$stop" = destroy ]; then
      "$X_PROBE" destroy "$HOST_WIN" || fail "32767x32767: the probe could not destroy $HOST_WIN"
      wait_app 60
      check_stop "saver in a 32767x32767 host, its window destroyed ${moment} s after attaching" 0
    else
      kill -TERM "$APP_PID"
      wait_app 60
      check_stop "saver in a 32767x32767 host, SIGTERM ${moment} s after attaching" 15
    fi
    stop_host
  done
done
stop_x

SCREEN_W=7680
SCREEN_H=4320
start_x +extension GLX
for request in Escape close TERM; do
  start_app "$PROGRAM"
  # Past the first frames, whose single calls into the driver (allocating
  # the buffers, the X server's first copies of them) take seconds here and
  # hold up Esc and the close, which the program reads between such calls;
  # a signal is taken at once. Each barrier is a round of the loop with a
  # frame.
  barrier
  barrier
  barrier
  sleep 0.5  # into the frames that follow, not a synchronisation
  case $request in
    Escape) xdotool key Escape ;;
    close) "$X_PROBE" close "$APP_WIN" ;;
    TERM) kill -TERM "$APP_PID" ;;
  esac
  wait_app 60
  check_stop "program on a ${SCREEN_W}x${SCREEN_H} screen, $request" 0
done
printf '%s\n' "stop latencies:" "${figures[@]/#/  }"
echo "PASS huge_stops.sh"
