#!/bin/bash
# A host that flails with its window's size as the saver starts: a 1 x 1
# window handed to the saver, then made 32767 x 32767 and 1148 x 820 in
# turn, one size every 3 ms, for about two seconds (saver_host's SIGUSR2).
# Whatever order the saver reads those sizes in, OpenGL must never be given
# a drawable larger than it draws (llvmpipe's rasteriser writes far beyond
# its buffers at 32705 pixels and more): the saver never dies by a signal,
# once the host destroys its window it ends with status 0, and a preloaded
# library (gl_oversize.cpp), asking the server for the drawable's size each
# time GL is bound to it or swaps it, never finds one larger than GL draws.
#
#   huge_host.sh [ROUNDS]   (default 6)
#
# Before GL always drew into a child of the host's window, the library found
# the host's 32767 x 32767 window bound in most rounds; whether that then
# crashed the rasteriser varies with the machine. No verdict is a time.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/saver_lib.sh"

rounds=${1:-6}
saver_ended() { grep -qs '^vellumrig-saver ' "$E2E_WORK/ended"; }
attached_or_ended() { followed "$HOST_WIN" || saver_ended; }

start_x +extension GLX
ends=()
for round in $(seq "$rounds"); do
  start_host 1x1+0+0
  kill -USR2 "$HOST_PID"
  rm -f "$E2E_WORK/oversize"
  E2E_GL_OVERSIZE=$E2E_WORK/oversize LD_PRELOAD=$GL_OVERSIZE_LIB start_reaped_saver --window-id "$HOST_WIN"
  wait_until grep -q '^toggled$' "$E2E_WORK/host.out" || fail "round $round: the host never finished resizing"
  # Destroyed only once the saver follows the window: destroyed before that,
  # it would be one the saver was never given (status 1).
  wait_until attached_or_ended || fail "round $round: the saver never attached"
  kill -USR1 "$HOST_PID"
  wait_reaped_saver "$E2E_PATIENCE"
  ends+=("$SAVER_ENDED")
  [ "$SAVER_ENDED" = "exit 0" ] ||
    fail "round $round: the saver ended by \"$SAVER_ENDED\", expected \"exit 0\" (rounds so far: ${ends[*]})"
  [ ! -s "$E2E_WORK/app.err" ] || fail "round $round: stderr: $(cat "$E2E_WORK/app.err")"
  [ ! -s "$E2E_WORK/oversize" ] ||
    fail "round $round: GL was given drawables larger than it draws: $(sort "$E2E_WORK/oversize" | uniq -c | tr '\n' ' ')"
  stop_host
done
note "$rounds rounds of a host toggling 32767x32767 / 1148x820: each ended by exit 0, GL never given a drawable larger than it draws"
echo "PASS huge_host.sh"
