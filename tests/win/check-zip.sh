#!/bin/sh
# Builds the Windows ZIP with CPack in a scratch folder and checks what it
# holds: vellumrig.exe, README.txt and the screen savers the build ships
# (VELLUMRIG_SAVER_TARGETS), nothing else; the readme's part on the screen
# saver only when a saver ships.
# Usage: check-zip.sh BUILD_DIR VERSION [SAVER.scr...]
set -eu
build=$1
version=$2
shift 2
fail() { echo "check-zip: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G ZIP -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
name=vellumrig-$version-windows-x86_64
zip=$scratch/out/$name.zip
[ -f "$zip" ] || { ls "$scratch/out" >&2; fail "no $name.zip"; }

unzip -Z1 "$zip" | grep -v '/$' | sort >"$scratch/contents"
{
  echo "$name/README.txt"
  echo "$name/vellumrig.exe"
  for saver in "$@"; do echo "$name/$saver"; done
} | sort >"$scratch/expected"
echo "the ZIP holds: $(tr '\n' ' ' <"$scratch/contents")"
diff "$scratch/expected" "$scratch/contents" >&2 || fail "the ZIP's contents differ from the expected (<) ones"

unzip -p "$zip" "$name/README.txt" >"$scratch/README.txt"
if grep -q '\[/\?saver\]' "$scratch/README.txt"; then fail "the readme has its markers left in"; fi
if [ $# -gt 0 ]; then
  grep -q 'vellumrig.scr' "$scratch/README.txt" || fail "a saver ships but the readme does not say how to use it"
else
  if grep -qi '\.scr' "$scratch/README.txt"; then fail "the readme speaks of a saver the ZIP does not hold"; fi
fi
echo "check-zip: the ZIP and its readme are as expected"
