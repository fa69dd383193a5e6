#!/bin/bash
# The window destroyed while the main thread is inside a GL call that does
# not return: the window's destruction, like a termination signal, must
# start the stop's deadline at once, which ends the process (status 0)
# without waiting for the call. A preloaded library (gl_stuck.cpp) stands
# for the driver's single long calls at the largest drawables: the first
# glXMakeCurrent or glXSwapBuffers on a window never returns, and says which
# top-level window the call was about; the test destroys that window and
# waits for the process to end. Since the call never returns, a process that
# ends ended while it was still inside it. Cases:
#   the saver in a host's window, and in a window of its own, stuck in its
#   first glXMakeCurrent and in its first glXSwapBuffers;
#   the program stuck in its first glXSwapBuffers (its first glXMakeCurrent
#   comes before its loop, where no stop is bounded yet, signals included).
# Without the deadline started by the destruction, the process waits in the
# call until it is killed.
#
#   destroyed_in_gl.sh [WHO:CALL...]   (default: all five, as host:glXMakeCurrent)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/saver_lib.sh"

mark=$E2E_WORK/stuck
stuck_window() { grep -qs '^0x' "$mark" && STUCK_WIN=$(head -n 1 "$mark"); }

start_x +extension GLX
outcomes=()
cases=("$@")
[ "${#cases[@]}" -gt 0 ] || cases=(host:glXMakeCurrent host:glXSwapBuffers own:glXMakeCurrent
  own:glXSwapBuffers program:glXSwapBuffers)
for case in "${cases[@]}"; do
  IFS=: read -r who call <<<"$case"
  rm -f "$mark"
  export E2E_GL_STUCK=$call E2E_GL_STUCK_MARK=$mark
  case $who in
    host)
      start_host 1148x820+0+0
      LD_PRELOAD=$GL_STUCK_LIB start_reaped_saver --window-id "$HOST_WIN"
      ;;
    own) LD_PRELOAD=$GL_STUCK_LIB start_reaped_saver ;;
    program)
      : >"$E2E_WORK/ended"
      LD_PRELOAD=$GL_STUCK_LIB "$SUBREAPER" --log "$E2E_WORK/ended" "$PROGRAM" 2>"$E2E_WORK/app.err" &
      REAPER_PID=$!
      E2E_PIDS+=("$REAPER_PID")
      ;;
  esac
  unset E2E_GL_STUCK E2E_GL_STUCK_MARK
  wait_until stuck_window || fail "$case: never called $call"
  if [ "$who" = host ]; then
    [ "$STUCK_WIN" = "$HOST_WIN" ] || fail "$case: $call on $STUCK_WIN, in no child of the host's $HOST_WIN"
  fi
  "$X_PROBE" destroy "$STUCK_WIN" || fail "$case: the probe could not destroy $STUCK_WIN"
  note "$case: $STUCK_WIN destroyed while $call does not return"
  wait_reaped_saver "$E2E_PATIENCE"
  ended=$(awk '$1 == "vellumrig-saver" || $1 == "vellumrig" { print $3, $4 }' "$E2E_WORK/ended")
  [ "$ended" = "exit 0" ] || fail "$case: the window destroyed, ended by \"$ended\", expected \"exit 0\""
  [ ! -s "$E2E_WORK/app.err" ] || fail "$case: stderr: $(cat "$E2E_WORK/app.err")"
  outcomes+=("$who, stuck in $call: $ended")
  [ -z "$HOST_PID" ] || stop_host
done
stop_x
printf '%s\n' "the window destroyed during a GL call that never returns:" "${outcomes[@]/#/  }"
echo "PASS destroyed_in_gl.sh"
