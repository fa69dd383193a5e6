#!/bin/bash
# What the embedded saver costs beside XScreenSaver's own OpenGL hacks, on a
# private 1920x1080 Xvfb display: each one on the root window, on two cores
# (taskset, and llvmpipe told to use two threads), for SECONDS seconds (60
# by default) after a warm-up of WARMUP seconds (5); printed per program:
# CPU-seconds it used a second of wall time (its threads and llvmpipe's,
# all in the one process) and frames it showed a second (counted by a
# preloaded library at every glXSwapBuffers).
#
# Programs: vellumrig-saver at its defaults, then with each --delay in
# DELAYS (a space-separated list, default "0 20000 30000 40000 60000"),
# then HACKS (default "gears glmatrix cubestack") from
# /usr/libexec/xscreensaver at their own defaults; a hack not installed is
# skipped. Then the "hidden" rows: vellumrig and vellumrig-saver (in its own
# window) each covered, after the warm-up, by a window over the whole
# screen (the tests' x_probe cover), where they draw nothing: what they use
# then is what their timers cost. One at a time, so that they never share
# the two cores.
# It builds nothing. Usage: tools/saver_benchmark.sh [BUILD_DIR] (default: build).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
saver=$build/vellumrig-saver
program=$build/vellumrig
counter=$build/vellumrig-swap-counter.so
probe=$build/tests/x_probe
for f in "$saver" "$program" "$counter" "$probe"; do
  if [ ! -e "$f" ]; then
    echo "saver_benchmark: $f not found; build first" >&2
    exit 1
  fi
done

if [ -z "${VELLUMRIG_BENCHMARK_DISPLAY:-}" ]; then
  exec "$root/tests/with-xvfb.sh" -s 1920x1080x24 \
    env VELLUMRIG_BENCHMARK_DISPLAY=1 bash "$0" "$build"
fi

seconds=${SECONDS_PER_RUN:-60}
warmup=${WARMUP:-5}
delays=${DELAYS:-0 20000 30000 40000 60000}
hacks=${HACKS:-gears glmatrix cubestack}
# The two cores the programs run on: the last two of those this script may use.
cores=$(taskset -pc $$ | sed 's/.*: //')
cores=$(python3 -c "
import sys
s = set()
for part in sys.argv[1].split(','):
    a, _, b = part.partition('-')
    s.update(range(int(a), int(b or a) + 1))
print(','.join(map(str, sorted(s)[-2:])))" "$cores")
ticks=$(getconf CLK_TCK)
work=$(mktemp -d)
pid=""
cover=""
cleanup() {
  for p in $pid $cover; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# CPU ticks (user + system) of a process so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
swaps() { tr -d ' \n' 2>/dev/null <"$work/swaps" || echo 0; }

# Covers the screen with a window of another client (measure with hide=1).
cover_screen() {
  "$probe" cover >"$work/cover" &
  cover=$!
  while [ ! -s "$work/cover" ] && kill -0 "$cover" 2>/dev/null; do sleep 0.05; done
}
uncover_screen() {
  [ -n "$cover" ] || return 0
  kill "$cover" 2>/dev/null || true
  wait "$cover" 2>/dev/null || true
  cover=""
  rm -f "$work/cover"
}

# measure LABEL COMMAND...: prints LABEL, CPU-seconds a second, frames a
# second; with hide=1 set, measured while the screen is covered.
measure() {
  local label=$1
  shift
  rm -f "$work/swaps"
  LP_NUM_THREADS=2 SWAP_COUNTER_FILE="$work/swaps" LD_PRELOAD="$counter" \
    taskset -c "$cores" "$@" >/dev/null 2>"$work/err" &
  pid=$!
  sleep "$warmup"
  if ! kill -0 "$pid" 2>/dev/null; then
    printf '  %-34s ended early: %s\n' "$label" "$(head -n 1 "$work/err")"
    pid=""
    return
  fi
  [ "${hide:-0}" = 1 ] && cover_screen
  local c0 f0 t0 c1 f1 t1
  c0=$(cpu_ticks "$pid") f0=$(swaps) t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(cpu_ticks "$pid") f1=$(swaps) t1=$(date +%s.%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  uncover_screen
  awk -v l="$label" -v c=$((c1 - c0)) -v f=$((f1 - f0)) -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
    'BEGIN { w = t1 - t0; printf "  %-34s %6.3f CPU-s/s  %6.1f frames/s\n", l, c / hz / w, f / w }'
}

if command -v glxinfo >/dev/null; then
  echo "OpenGL: $(glxinfo -B 2>/dev/null | sed -n 's/^OpenGL renderer string: //p')"
fi
echo "cores used: $cores, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== 1920x1080 root window, ${seconds} s each after ${warmup} s"
measure "vellumrig-saver (defaults)" "$saver" --root
for delay in $delays; do
  measure "vellumrig-saver --delay $delay" "$saver" --root --delay "$delay"
done
for hack in $hacks; do
  if [ -x "/usr/libexec/xscreensaver/$hack" ]; then
    measure "$hack (defaults)" "/usr/libexec/xscreensaver/$hack" -root
  else
    echo "  $hack: not installed"
  fi
done
echo "== hidden: covered by another window over the whole screen, ${seconds} s each after ${warmup} s"
hide=1 measure "vellumrig hidden" "$program"
hide=1 measure "vellumrig-saver hidden" "$saver"
