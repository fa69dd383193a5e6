#!/bin/sh
# Checks that every C++ file under app, scene, controls, platform, tests and
# tools is formatted as .clang-format says; changes nothing. Lists the files
# that differ and exits 1 if there are any.
# Usage: tools/check-format.sh [clang-format program] [--require-version MAJOR]
# With --require-version, a clang-format of another major version (whose
# output differs in places) or none at all is status 77: skipped, not failed.
set -u
cd "$(dirname "$0")/.." || exit 2
clang_format=clang-format
case "${1:-}" in --*|"") ;; *) clang_format=$1; shift ;; esac
required=""
if [ "${1:-}" = --require-version ]; then required=${2:?--require-version needs a number}; fi
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "check-format: $clang_format not found" >&2
  [ -n "$required" ] && { echo "check-format: skipped: clang-format $required is needed" >&2; exit 77; }
  exit 2
fi
if [ -n "$required" ]; then
  version=$("$clang_format" --version 2>/dev/null | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
  if [ "$version" != "$required" ]; then
    echo "check-format: skipped: clang-format $required is needed, $clang_format is version ${version:-unknown}" >&2
    exit 77
  fi
fi
files=$(find app scene controls platform tests tools -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
bad=0
for f in $files; do
  if ! "$clang_format" --dry-run --Werror "$f" 2>/dev/null; then
    echo "check-format: $f is not formatted"
    bad=$((bad + 1))
  fi
done
if [ "$bad" -gt 0 ]; then
  echo "check-format: $bad of $(echo "$files" | wc -l) files need clang-format -i" >&2
  exit 1
fi
echo "check-format: all $(echo "$files" | wc -l) files formatted"
