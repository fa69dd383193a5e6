#!/bin/bash
# Measures whether the event loop stays fair under a flood of input: the
# animation timer's and the status timer's ticks a second, frames a second and
# pointer moves that reached the form, while the program's loop runs for
# SECONDS (default 10) with no input, and again while the right button drags
# the pointer in circles at RATE motion events a second (default 1000). On a
# private Xvfb display; it builds nothing.
# Usage: tools/fairness.sh [BUILD_DIR] (default: build); RUN_SECONDS, RATE, SIZE
# (the window, default 800x600) change the run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
render=$build/vellumrig-render
probe=$build/tests/x_probe
for f in "$render" "$probe"; do
  if [ ! -x "$f" ]; then
    echo "fairness: $f not found; build first" >&2
    exit 1
  fi
done
seconds=${RUN_SECONDS:-10}
rate=${RATE:-1000}
size=${SIZE:-800x600}
w=${size%x*}
h=${size#*x}

if [ -z "${VELLUMRIG_FAIRNESS_DISPLAY:-}" ]; then
  exec "$root/tests/with-xvfb.sh" -s 1280x1024x24 \
    env VELLUMRIG_FAIRNESS_DISPLAY=1 RUN_SECONDS="$seconds" RATE="$rate" SIZE="$size" \
    bash "$0" "$build"
fi

echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "window ${w}x${h}, ${seconds} s a run"
printf '%-28s %s\n' "no input:" "$("$render" --width "$w" --height "$h" --run "$seconds")"
"$render" --width "$w" --height "$h" --run "$seconds" >"/tmp/vellumrig-fairness-$$" &
runner=$!
# The drag starts once the measured loop runs: its status timer titles the
# window, which the tool leaves untitled until then.
until xdotool search --onlyvisible --name '^depthOn = ' >/dev/null 2>&1; do
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.05
done
drag=$("$probe" drag $((w / 2)) $((h / 2)) "$seconds" "$rate")
wait "$runner"
printf '%-28s %s (%s)\n' "right-drag at ${rate}/s:" "$(cat "/tmp/vellumrig-fairness-$$")" "$drag"
rm -f "/tmp/vellumrig-fairness-$$"
