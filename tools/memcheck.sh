#!/bin/bash
# Runs the program under valgrind memcheck on a private Xvfb for a short while
# (default 25 s), closes it with Esc, and lists the leaks whose stacks pass
# through the program's own code (app/, scene/, controls/, platform/); leaks
# entirely inside Mesa, LLVM, fontconfig and Xlib are counted, not listed.
# Usage: tools/memcheck.sh [SECONDS] [PROGRAM (default build/vellumrig)]
set -euo pipefail
seconds=${1:-25}
program=$(readlink -f "${2:-build/vellumrig}")
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
mkfifo "$work/fd"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset +extension GLX \
  3>"$work/fd" 2>/dev/null &
xvfb=$!
read -r -t 30 number <"$work/fd"
export DISPLAY=":$number"
valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect,possible \
  --num-callers=40 --log-file="$work/memcheck.log" "$program" 2>/dev/null &
app=$!
sleep "$seconds"
xdotool key 1 h 2 Up
sleep 3
xdotool key Escape
status=0
wait "$app" || status=$?
echo "memcheck: exit status $status"
grep -E "definitely lost:|indirectly lost:|possibly lost:|ERROR SUMMARY" "$work/memcheck.log" | sed 's/^==[0-9]*== */memcheck: /'
# A loss record runs from its "are ... lost" line to the next blank line.
own=$(awk -v RS='' '/lost in loss record/ && /\/(app|scene|controls|platform)\/[A-Za-z_0-9]+\.cpp/' "$work/memcheck.log")
if [ -n "$own" ]; then
  echo "memcheck: leaks through the program's own code:"
  echo "$own"
  exit 1
fi
echo "memcheck: no leak passes through the program's own code"
