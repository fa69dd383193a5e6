#!/bin/bash
# Runs the program for a while with the animation at its fastest and reports
# its resident memory at 30 s, every minute and at the end, then closes it
# with Esc and reports the exit status.
# Usage: tools/soak.sh [MINUTES (default 10)] [PROGRAM (default build/vellumrig)]
# Starts its own Xvfb display unless SOAK_USE_DISPLAY=1 is set.
set -euo pipefail
minutes=${1:-10}
program=${2:-build/vellumrig}
[ -x "$program" ] || { echo "soak: no program at $program" >&2; exit 2; }

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ "${SOAK_USE_DISPLAY:-0}" != 1 ]; then
  mkfifo "$work/fd"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX \
    3>"$work/fd" 2>"$work/xvfb.log" &
  xvfb=$!
  read -r -t 30 number <"$work/fd"
  export DISPLAY=":$number"
fi

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

"$program" 2>"$work/stderr" &
app=$!
for _ in $(seq 100); do
  xdotool search --pid "$app" >/dev/null 2>&1 && break
  sleep 0.1
done
# Eight halvings take the 12 ms interval to its floor of 1 ms.
xdotool key --delay 20 4 4 4 4 4 4 4 4
start=$(date +%s)
end=$((start + minutes * 60))
sleep 30
echo "soak: RSS at 30 s: $(rss_kib "$app") KiB"
next=$((start + 60))
while [ "$(date +%s)" -lt "$end" ]; do
  if ! kill -0 "$app" 2>/dev/null || [ "$(awk '/^State:/ {print $2}' "/proc/$app/status")" = Z ]; then
    status=0
    wait "$app" || status=$?
    echo "soak: the program ended by itself, status $status" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  if [ "$(date +%s)" -ge "$next" ]; then
    echo "soak: RSS at $(( ($(date +%s) - start) / 60 )) min: $(rss_kib "$app") KiB"
    next=$((next + 60))
  fi
  sleep 5
done
echo "soak: RSS at the end ($minutes min): $(rss_kib "$app") KiB"
echo "soak: title: $(xprop -id "$(xdotool search --pid "$app" | head -n 1)" WM_NAME | cut -d= -f2-)"
xdotool key Escape
status=0
wait "$app" || status=$?
app=""
echo "soak: exit status $status"
if [ -s "$work/stderr" ]; then echo "soak: stderr:"; cat "$work/stderr"; fi
exit "$status"
