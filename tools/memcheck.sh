#!/bin/bash
# Runs the program under valgrind memcheck on a private Xvfb for a short while
# (default 25 s), closes it with Esc, and lists the leaks the program's own
# code allocated (app/, scene/, controls/, platform/ of this source tree);
# leaks of blocks that Mesa, LLVM, fontconfig and Xlib allocated are counted,
# not listed.
# Usage: tools/memcheck.sh [SECONDS] [PROGRAM (default build/vellumrig)]
#
# A frame is the program's own by its source file, which valgrind knows only
# from the program's debug information: a program without it (a Release
# build) is refused (status 2), as is a log with frames in the program that
# have no source line, rather than reported clean. Status 1: leaks the
# program's own code allocated; 0: none, with what was checked.
set -euo pipefail
seconds=${1:-25}
program=$(readlink -f "${2:-build/vellumrig}")
source_root=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$program" ] || { echo "memcheck: no program $program" >&2; exit 2; }
if ! readelf -S --wide "$program" 2>/dev/null | grep -q '\.debug_info'; then
  echo "memcheck: $program has no debug information (a Release build?); its leaks could not be" \
    "told from the libraries'. Build it with -DCMAKE_BUILD_TYPE=RelWithDebInfo (the default) or Debug." >&2
  exit 2
fi
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
mkfifo "$work/fd"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset +extension GLX \
  3>"$work/fd" 2>/dev/null &
xvfb=$!
read -r -t 30 number <"$work/fd"
export DISPLAY=":$number"
# --fullpath-after= (empty): each frame with the whole path of its source
# file, without which valgrind gives only the file's name.
valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect,possible \
  --num-callers=40 --fullpath-after= --log-file="$work/memcheck.log" "$program" 2>/dev/null &
app=$!
sleep "$seconds"
xdotool key 1 h 2 Up
sleep 3
xdotool key Escape
status=0
wait "$app" || status=$?
echo "memcheck: exit status $status"
grep -q "ERROR SUMMARY" "$work/memcheck.log" || {
  echo "memcheck: valgrind wrote no summary; nothing was checked:" >&2
  tail -n 20 "$work/memcheck.log" >&2
  exit 2
}
# The log without valgrind's "==PID== " prefixes, so that a loss record runs
# from its "are ... lost" line to the next blank line.
sed 's/^==[0-9]*== \{0,1\}//' "$work/memcheck.log" >"$work/plain.log"
grep -E "definitely lost:|indirectly lost:|possibly lost:|ERROR SUMMARY" "$work/plain.log" |
  sed 's/^ */memcheck: /'
records=$(awk -v RS='' '/lost in loss record/' "$work/plain.log")
count=$(grep -c 'lost in loss record' <<<"$records" || true)
# Frames in the program itself without a source line: its code, unrecognisable.
blind=$(grep -cF "(in $program)" <<<"$records" || true)
own_pattern="[(]$source_root/(app|scene|controls|platform)/[^:)]+:[0-9]+[)]"
# A leak is the program's own when its code made the allocation: the first
# frame past the allocator (valgrind's malloc, calloc, operator new ...) is in
# its sources. Every stack passes through main; a block a library allocated
# for itself, called from the program, is the library's.
own=$(awk -v RS='' -v ORS='\n\n' -v pattern="$own_pattern" '
  /lost in loss record/ {
    n = split($0, lines, "\n")
    for (i = 1; i <= n; i++) {
      if (lines[i] !~ /^ *(at|by) 0x/ || lines[i] ~ /vgpreload_memcheck/) continue
      if (lines[i] ~ pattern) print
      break
    }
  }' "$work/plain.log")
own_count=$(grep -c 'lost in loss record' <<<"$own" || true)
echo "memcheck: checked $count loss records of $program (with its debug information)" \
  "for allocations in $source_root/{app,scene,controls,platform}: $own_count made there"
if [ "$blind" -gt 0 ]; then
  echo "memcheck: $blind frames in $program have no source line; the check is incomplete" >&2
  exit 2
fi
if [ -n "$own" ]; then
  echo "memcheck: leaks the program's own code allocated:"
  echo "$own"
  exit 1
fi
echo "memcheck: no leak of a block the program's own code allocated"
