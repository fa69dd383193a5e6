#!/bin/bash
# The full-screen screen saver on two monitors under Wine: an Xephyr with
# two 1280 x 720 screens joined by Xinerama (and no RandR, so that Wine
# takes its monitors from Xinerama), shown on an Xvfb; Wine without its
# virtual desktop, in a prefix of its own (<build>/wine-monitors/prefix,
# made on first use and kept). Windows reports two monitors; "vellumrig.scr
# /s" covers both with one window, and each monitor shows the whole lattice
# as a screen of its size would: the two halves of the screen are the same
# picture. A key ends it with status 0.
#
#   scr_monitors.sh BUILD_DIR SAVER.scr MONITOR_PROBE.exe MESSAGE_PROBE.exe
set -euo pipefail
source "$(dirname "$0")/scr_lib.sh"
BUILD=$(cd "$1" && pwd)
SAVER=$(realpath "$2")
MONITOR_PROBE=$(realpath "$3")
MESSAGE_PROBE=$(realpath "$4")
RUNNER=$BUILD/tests/win/child_runner.exe
export WINEPREFIX=$BUILD/wine-monitors/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" MESA_SHADER_CACHE_DISABLE=true

# Every Wine process of the prefix ends, and its server with them, before
# the displays go.
cleanup() {
  local status=$?
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  (exit "$status")
  e2e_cleanup
}
trap cleanup EXIT

SCREEN_W=2600 SCREEN_H=760 start_x
start_xephyr +xinerama -extension RANDR -screen 1280x720 -screen 1280x720 +extension GLX
SCREEN_W=2560 SCREEN_H=720
note "Xinerama heads: $(monitors | paste -sd ' ' -)"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >"$E2E_WORK/wineboot.log" 2>&1 || {
    cat "$E2E_WORK/wineboot.log" >&2
    fail "wineboot failed"
  }
fi
winpath() { echo "Z:${1//\//\\}"; }
# The probes in this prefix, without wine.sh's virtual desktop.
run_probe() { wine "$RUNNER" "$(winpath "$1")" "${@:2}"; }

wine "$RUNNER" "$(winpath "$MONITOR_PROBE")" >"$E2E_WORK/monitors" 2>"$E2E_WORK/probe.err" ||
  fail "the monitor probe failed: $(cat "$E2E_WORK/probe.err")"
tr -d '\r' <"$E2E_WORK/monitors" >"$E2E_WORK/monitors.txt"
note "Windows reports: $(paste -sd ';' - <"$E2E_WORK/monitors.txt")"
[ "$(cat "$E2E_WORK/monitors.txt")" = "virtual 0 0 2560 720
monitor 0 0 1280 720
monitor 1280 0 2560 720" ] || fail "Windows does not report the two monitors"

# Each monitor shows the lattice, and the same picture as the other.
halves_alike() {
  screenshot "$E2E_WORK/screen.png"
  convert "$E2E_WORK/screen.png" -crop 1280x720+0+0 +repage "$E2E_WORK/left.png"
  convert "$E2E_WORK/screen.png" -crop 1280x720+1280+0 +repage "$E2E_WORK/right.png"
  [ "$(colours "$E2E_WORK/left.png")" -gt 1000 ] && [ "$(colours "$E2E_WORK/right.png")" -gt 1000 ] &&
    [ "$(changed_pixels "$E2E_WORK/left.png" "$E2E_WORK/right.png")" -lt 9216 ]
}

# The saver takes the pointer's place as it starts for where it rests: it
# starts once Windows, which learns of the move from X events some time
# after it, has the pointer there.
xdotool mousemove 640 360
wait_until pointer_at 640 360 || fail "Windows never had the pointer at 640,360"
run_app wine "$RUNNER" "$(winpath "$SAVER")" /s
wait_until saver_window 2560x720+0+0 || fail "no window covering both monitors"
note "saver window $APP_WIN: $(geometry "$APP_WIN")"
wait_until halves_alike || fail "the monitors do not show the same whole picture: $(colours "$E2E_WORK/left.png") and $(colours "$E2E_WORK/right.png") colours, $(changed_pixels "$E2E_WORK/left.png" "$E2E_WORK/right.png") pixels differ"
note "left monitor: $(colours "$E2E_WORK/left.png") colours, right: $(colours "$E2E_WORK/right.png"), $(changed_pixels "$E2E_WORK/left.png" "$E2E_WORK/right.png") pixels differ"
# A key reaches the saver once Windows has made it the foreground window.
wait_until saver_in_front || fail "the saver never came to the front"
xdotool key a
ends_cleanly "a key"
note "a key: status 0 after $APP_EXIT_MS ms"
echo "PASS"
