#!/bin/bash
# What vellumrig-saver costs on Wayland while nobody sees it, beside what it
# costs shown, on two outputs of each compositor as the tests start it
# (tests/e2e/wl_driver_*.sh): printed per compositor and case, CPU-seconds
# it used a second of wall time (its threads and llvmpipe's, on two cores)
# and the attaches and commits its protocol log (WAYLAND_DEBUG=client) has
# in that time, for SECONDS seconds (10 by default) after a settling time of
# WARMUP seconds (2). Nothing is asserted.
#   tools/wayland_saver_hidden.sh [BUILD_DIR] [COMPOSITOR...]
# (default: build, and sway kwin weston mutter). The cases:
#   shown      the saver alone, drawing;
#   dpms off   sway: every output off (swaymsg output * dpms off), where
#              sway can do it (not on its headless outputs: it says so);
#   swaylock   sway: a locker started over it (the saver ends: costs 0);
#   covered    weston, mutter: the program, full screen on every output,
#              started after the saver's toplevels, above them.
# kwin's overlay layer is above every window and workspace, and it has no
# output power switch a client can reach: there only "shown".
# The measurement is tests/e2e/wayland_saver_cost.sh's. It builds nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
shift || true
compositors=("$@")
[ "${#compositors[@]}" -gt 0 ] || compositors=(sway kwin weston mutter)
for f in vellumrig vellumrig-saver tests/subreaper tests/wl_keys tests/x_probe; do
  if [ ! -e "$build/$f" ]; then
    echo "wayland_saver_hidden: $build/$f not found; build first" >&2
    exit 1
  fi
done
export PROGRAM=$build/vellumrig SAVER=$build/vellumrig-saver SUBREAPER=$build/tests/subreaper \
  WL_KEYS=$build/tests/wl_keys X_PROBE=$build/tests/x_probe
seconds=${SECONDS_PER_RUN:-10}
warmup=${WARMUP:-2}

# The cores the saver runs on: the last two of those this script may use.
cores=$(python3 -c "
import os
print(','.join(map(str, sorted(os.sched_getaffinity(0))[-2:])))")
echo "cores used: $cores, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== two outputs each, ${seconds} s a case after ${warmup} s"
printf '  %-8s %-10s %10s  %s\n' compositor case CPU-s/s "attaches+commits"
for c in "${compositors[@]}"; do
  HIDDEN_CORES=$cores SECONDS_PER_RUN=$seconds WARMUP=$warmup \
    bash "$root/tests/e2e/wayland_saver_cost.sh" "$c" | grep -v '^-- ' ||
    echo "  $c: could not be measured"
done

