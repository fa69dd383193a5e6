#!/bin/bash
# Measures the fast lattice renderer against the immediate-mode reference on
# the machine's OpenGL (llvmpipe without a GPU), on a private 1920x1080 Xvfb
# display:
#   - frame time of both renderers, run alternately in several rounds at
#     1920x1080 and at 400x420 from the default view, at 1920x1080 with the
#     near plane at 6 (zoomed in, most cubes out of view), and at 1920x1080
#     turning one degree a frame from the default view as the program does
#     (nothing a frame computes is reused), with medians and the
#     fast/reference ratio; beside them the floor: the fast renderer's
#     triangles in one draw with fixed colours and lighting off;
#   - peak resident memory of the render tool at 1920x1080 drawing the
#     lattice fast, against the same tool not drawing the lattice at all;
#   - time to the first frame: the render tool's, from main() to its first
#     requested frame finished, per renderer; and the real program's, from
#     launch until its full-screen window is mapped and carries the title
#     its first status tick sets;
#   - close latency: the real program full screen with its cubes doubled
#     to size 4 (a frame takes tens of seconds) and to size 1, from Esc
#     pressed during such a frame until the process has ended.
#   - the fast renderer against a bare clear and swap at 400x420, 1920x1080
#     and 3840x2160 (on a display of its own that large), depth off and on,
#     near 2.75 and 6, still and turning: medians of both, run alternately,
#     and how many times as long the fast frame takes.
# It builds nothing. Usage: tools/benchmark.sh [BUILD_DIR] (default: build).
# ROUNDS (default 5) and FRAMES (default 20 a run) change the sampling;
# ONLY=ratios runs the last part alone. BASELINE=DIR (another build, say
# of the commit before a change) adds to that part its fast renderer, run
# in the same rounds, so that before and after meet the same load. Pin it
# for steady figures, e.g. LP_NUM_THREADS=2 taskset -c 5,6 tools/benchmark.sh.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
render=$build/vellumrig-render
program=$build/vellumrig
baseline=""
[ -n "${BASELINE:-}" ] && baseline=$(cd "$BASELINE" && pwd)/vellumrig-render
for f in "$render" "$program" $baseline; do
  if [ ! -x "$f" ]; then
    echo "benchmark: $f not found; build first" >&2
    exit 1
  fi
done

rounds=${ROUNDS:-5}
frames=${FRAMES:-20}

# The number after "name": in a JSON line from the render tool.
field() { sed -n "s/.*\"$1\": \([0-9.]*\).*/\1/p"; }
median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2];
                                      else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The fast renderer's frame against the clear and swap alone, per size,
# depth setting, near plane and motion; ratios only within this run.
ratios() {
  echo "== Fast renderer against clear and swap, ms (${rounds} rounds x ${frames} frames, alternating)"
  local head=""
  [ -n "$baseline" ] && head=$(printf ' %9s %7s' baseline ratio)
  printf '  %-10s %-5s %-5s %-8s %9s %11s %7s%s\n' size depth near motion fast "clear+swap" ratio \
    "$head"
  local wh w h depth near motion r fast blank base extra tail
  for wh in 400x420 1920x1080 3840x2160; do
    w=${wh%x*}
    h=${wh#*x}
    for depth in off on; do
      for near in 2.75 6; do
        for motion in still turning; do
          extra=()
          [ "$motion" = turning ] && extra=(--turn on)
          : >"/tmp/vellumrig-bench-$$-fast"
          : >"/tmp/vellumrig-bench-$$-none"
          : >"/tmp/vellumrig-bench-$$-base"
          for ((r = 1; r <= rounds; r++)); do
            "$render" --width "$w" --height "$h" --frames $((frames + 1)) --depth "$depth" \
              --near "$near" "${extra[@]}" --path fast | field ms_per_frame \
              >>"/tmp/vellumrig-bench-$$-fast"
            "$render" --width "$w" --height "$h" --frames $((frames + 1)) --depth "$depth" \
              --path none | field ms_per_frame >>"/tmp/vellumrig-bench-$$-none"
            [ -z "$baseline" ] && continue
            "$baseline" --width "$w" --height "$h" --frames $((frames + 1)) --depth "$depth" \
              --near "$near" "${extra[@]}" --path fast | field ms_per_frame \
              >>"/tmp/vellumrig-bench-$$-base"
          done
          fast=$(median <"/tmp/vellumrig-bench-$$-fast")
          blank=$(median <"/tmp/vellumrig-bench-$$-none")
          tail=""
          if [ -n "$baseline" ]; then
            base=$(median <"/tmp/vellumrig-bench-$$-base")
            tail=$(printf ' %9s %7s' "$base" "$(ratio "$base" "$blank")")
          fi
          printf '  %-10s %-5s %-5s %-8s %9s %11s %7s%s\n' "$wh" "$depth" "$near" "$motion" \
            "$fast" "$blank" "$(ratio "$fast" "$blank")" "$tail"
        done
      done
    done
  done
  rm -f "/tmp/vellumrig-bench-$$-fast" "/tmp/vellumrig-bench-$$-none" "/tmp/vellumrig-bench-$$-base"
}

if [ "${VELLUMRIG_BENCHMARK_DISPLAY:-}" = ratios ]; then
  ratios
  exit 0
fi
if [ -z "${VELLUMRIG_BENCHMARK_DISPLAY:-}" ]; then
  if [ "${ONLY:-}" != ratios ]; then
    "$root/tests/with-xvfb.sh" -s 1920x1080x24 \
      env VELLUMRIG_BENCHMARK_DISPLAY=1 bash "$0" "$build"
  fi
  exec "$root/tests/with-xvfb.sh" -s 3840x2160x24 \
    env VELLUMRIG_BENCHMARK_DISPLAY=ratios bash "$0" "$build"
fi

if command -v glxinfo >/dev/null; then
  echo "OpenGL: $(glxinfo -B 2>/dev/null | sed -n 's/^OpenGL renderer string: //p')"
fi
echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

echo "== Frame time, ms (${rounds} rounds x ${frames} frames, alternating)"
for setting in 1920x1080 400x420 1920x1080,near6 1920x1080,turning; do
  wh=${setting%,*}
  w=${wh%x*}
  h=${wh#*x}
  view=()
  case $setting in
    *,near6) view=(--near 6) ;;
    *,turning) view=(--turn on) ;;
  esac
  for kind in reference fast floor; do : >"/tmp/vellumrig-bench-$$-$kind"; done
  for ((r = 1; r <= rounds; r++)); do
    line="  ${setting} round ${r}:"
    for kind in reference fast floor; do
      case $kind in
        floor) args=(--path fast --per-draw 0 --light off) ;;
        *) args=(--path "$kind") ;;
      esac
      # The tool leaves its first frame out of the average: frames + 1.
      # (A render tool without an option the setting needs prints nothing.)
      ms=$("$render" --width "$w" --height "$h" --frames $((frames + 1)) "${view[@]}" "${args[@]}" \
        2>/dev/null | field ms_per_frame || true)
      ms=${ms:-n/a}
      echo "$ms" >>"/tmp/vellumrig-bench-$$-$kind"
      line="$line $kind $ms"
    done
    echo "$line"
  done
  ref=$(median <"/tmp/vellumrig-bench-$$-reference")
  fast=$(median <"/tmp/vellumrig-bench-$$-fast")
  floor=$(median <"/tmp/vellumrig-bench-$$-floor")
  for kind in reference fast floor; do rm -f "/tmp/vellumrig-bench-$$-$kind"; done
  echo "  ${setting} median: reference ${ref}, fast ${fast}, floor ${floor}"
  [[ "$ref $fast $floor" == *n/a* ]] && continue
  echo "  ${setting} fast/reference $(ratio "$fast" "$ref") (reference takes $(ratio "$ref" "$fast") x as long)," \
    "floor/reference $(ratio "$floor" "$ref"), fast/floor $(ratio "$fast" "$floor")"
done
blank=$("$render" --width 1920 --height 1080 --frames $((frames + 1)) --path none | field ms_per_frame)
echo "  1920x1080 clear and swap only (lattice not drawn): ${blank}"
echo

echo "== Peak resident memory of the render tool at 1920x1080, MB (median of 3 runs of 10 frames)"
rss() {
  for ((r = 1; r <= 3; r++)); do
    "$render" --width 1920 --height 1080 --frames 10 --path "$1" | field max_rss_kb
  done | median
}
none_kb=$(rss none)
fast_kb=$(rss fast)
ref_kb=$(rss reference)
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
echo "  lattice not drawn $(mb "$none_kb"), fast $(mb "$fast_kb") (+$(mb $((fast_kb - none_kb)))), " \
  "reference $(mb "$ref_kb") (+$(mb $((ref_kb - none_kb))))"
echo

echo "== Time to first frame, ms"
for path in reference fast; do
  : >"/tmp/vellumrig-bench-$$-first"
  for ((r = 1; r <= 3; r++)); do
    "$render" --width 1920 --height 1080 --path "$path" | field first_frame_ms \
      >>"/tmp/vellumrig-bench-$$-first"
  done
  echo "  render tool at 1920x1080, main() to first frame finished, ${path}:" \
    "$(median <"/tmp/vellumrig-bench-$$-first") (median of 3)"
done
rm -f "/tmp/vellumrig-bench-$$-first"

# The real program: launch to its window mapped and titled by the first
# status tick (which sets "... | size = ..."), polled every 10 ms.
: >"/tmp/vellumrig-bench-$$-start"
for ((r = 1; r <= 3; r++)); do
  start=$(date +%s%N)
  "$program" &
  pid=$!
  shown=""
  for ((i = 0; i < 1000; i++)); do
    id=$(xdotool search --name 'size = ' 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      shown=$(date +%s%N)
      break
    fi
    sleep 0.01
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -z "$shown" ]; then
    echo "  vellumrig: the window did not appear within 10 s" >&2
    exit 1
  fi
  echo $(((shown - start) / 1000000)) >>"/tmp/vellumrig-bench-$$-start"
done
echo "  vellumrig (fast renderer), launch to window mapped and titled:" \
  "$(median <"/tmp/vellumrig-bench-$$-start") (median of 3)"
rm -f "/tmp/vellumrig-bench-$$-start"
echo

# The real program, full screen: its cubes doubled to the given size with
# key 3, then H. The loop handles the queued keys before it paints, so once
# the status bar is mapped the program is drawing a frame at that size;
# Esc is pressed then, and the time until the process has ended is what a
# user waits. A program that has not ended after 60 s is killed.
bar_shown() {
  local child
  for child in $(xwininfo -children -id "$1" 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    xwininfo -id "$child" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}
close_latency() {  # close_latency DOUBLINGS: ms from Esc to exit
  local doublings=$1 pid id="" keys=() i start end
  for ((i = 0; i < doublings; i++)); do keys+=(3); done
  "$program" &
  pid=$!
  for ((i = 0; i < 1000 && ${#id} == 0; i++)); do
    id=$(xdotool search --name 'size = ' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] || sleep 0.01
  done
  xdotool key --delay 0 "${keys[@]}" h
  for ((i = 0; i < 6000; i++)); do
    bar_shown "$id" && break
    sleep 0.01
  done
  start=$(date +%s%N)
  xdotool key Escape
  for ((i = 0; i < 12000; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  end=$(date +%s%N)
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo $(((end - start) / 1000000))
}
echo "== Close latency of the real program at 1920x1080, ms from Esc to exit (median of 3)"
for size in 4:7 1:5; do
  runs=$(for ((r = 1; r <= 3; r++)); do close_latency "${size#*:}"; done)
  echo "  Esc during a size-${size%:*} frame: $(median <<<"$runs") (runs: $(echo $runs))"
done
