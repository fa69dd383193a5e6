#!/bin/sh
# Runs clang-tidy with .clang-tidy over the project's own C++ files, using the
# compile commands that CMake writes into the build directory.
# Usage: tools/run-clang-tidy.sh [BUILD_DIR]   (default: build)
set -u
cd "$(dirname "$0")/.." || exit 2
build=${1:-build}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "run-clang-tidy: no $build/compile_commands.json; configure first: cmake -S . -B $build" >&2
  exit 2
fi
command -v run-clang-tidy >/dev/null || { echo "run-clang-tidy: install clang-tidy" >&2; exit 2; }
# Generated sources in the build directory are not ours to tidy.
exec run-clang-tidy -p "$build" -quiet -j "$(nproc)" \
  "^$(pwd)/(app|controls|platform|resources|scene|tests|tools)/"
