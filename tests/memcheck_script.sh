#!/bin/bash
# tools/memcheck.sh refuses a program without debug information (what a
# Release build makes), whose leaks it cannot tell from the libraries', with
# status 2 and a line saying why, instead of running it and reporting no
# leak through the program's own code.
#   memcheck_script.sh PROGRAM
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
objcopy --strip-debug "$1" "$work/vellumrig"
status=0
"$(dirname "$0")/../tools/memcheck.sh" 1 "$work/vellumrig" >"$work/out" 2>&1 || status=$?
cat "$work/out"
[ "$status" = 2 ] || { echo "FAIL: status $status, expected 2"; exit 1; }
grep -q "has no debug information" "$work/out" || { echo "FAIL: no reason given"; exit 1; }
! grep -q "no leak" "$work/out" || { echo "FAIL: it reported no leak"; exit 1; }
echo "PASS"
