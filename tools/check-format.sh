#!/bin/sh
# Checks that every C++ file under app, scene, controls, platform, tests and
# tools is formatted as .clang-format says; changes nothing. Lists the files
# that differ and exits 1 if there are any.
# Usage: tools/check-format.sh [clang-format program]
set -u
cd "$(dirname "$0")/.." || exit 2
clang_format=${1:-clang-format}
command -v "$clang_format" >/dev/null || { echo "check-format: $clang_format not found" >&2; exit 2; }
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
