#!/bin/bash
# The screen saver's settings under Wine: "vellumrig.scr /c HANDLE" (as the
# Screen Saver Settings dialog starts it, here from the preview host) shows a
# box owned by that window with the saver's name and that it has no
# settings; "/c", no argument and words it does not know show the box
# without an owner, among them options in look-alikes of ASCII (fullwidth
# "/ｓ", "／s", "/ｐ １２"), which Windows's narrow command line would turn
# into ASCII. Enter closes it and the saver ends with status 0.
#
#   scr_settings.sh BUILD_DIR PREVIEW_HOST.exe SAVER.scr MESSAGE_PROBE.exe
#
# Enter is typed only once Windows has made the box the foreground window,
# which takes it some time after the box is shown: before, the key goes to
# whatever had the keyboard.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
source "$here/scr_lib.sh"
BUILD=$1
HOST=$2
SAVER=$(realpath "$3")
PROBE=$4
WINE_SH="$here/wine.sh"
eval "export $("$WINE_SH" env "$BUILD")"
export WINEDEBUG=-all

box_in_front() { [ "$("$WINE_SH" run "$PROBE" foreground | tr -d '\r')" = "#32770 Vellumrig" ]; }

# Owned by the host's window.
start_host "$HOST" "$SAVER" /c
reply
[[ "$REPLY_LINE" =~ ^window\ [0-9]+\ 152x112$ ]] || fail "the host's window: $REPLY_LINE"
ask start
[[ "$REPLY_LINE" =~ ^started\ ([0-9]+)$ ]] || fail "the saver did not start: $REPLY_LINE"
saver_pid=${BASH_REMATCH[1]}
ask owned
note "$REPLY_LINE"
[[ "$REPLY_LINE" =~ ^owned\ [0-9]+\ pid\ ([0-9]+)\ title\ Vellumrig\ text\ (.*)$ ]] ||
  fail "no box owned by the host's window: $REPLY_LINE"
[ "${BASH_REMATCH[1]}" = "$saver_pid" ] || fail "the box is not the saver's: $REPLY_LINE"
[[ "${BASH_REMATCH[2]}" == *"Vellumrig screen saver"*"no settings"* ]] ||
  fail "the box does not say what it should: ${BASH_REMATCH[2]}"
wait_until box_in_front || fail "the box never came to the front"
xdotool key Return
ask wait
[ "$REPLY_LINE" = "exited 0" ] || fail "Enter: the saver $REPLY_LINE"
note "Enter closed the box, status 0"
stop_host
[ ! -s "$E2E_WORK/host.err" ] || fail "the host or the saver said: $(cat "$E2E_WORK/host.err")"

# Without an owner: the box is a top-level window of its own.
box_shown() {
  local w
  for w in $(xdotool search --classname '^vellumrig\.scr$' 2>/dev/null); do
    if window_viewable "$w" && [ "$(xprop -id "$w" -notype WM_NAME 2>/dev/null)" = 'WM_NAME = "Vellumrig"' ]; then
      return 0
    fi
  done
  return 1
}
for args in "/c" "" "-C" "/settings" "x" "/ｓ" "-Ｓ" "／s" "/ｐ １２"; do
  # shellcheck disable=SC2086 # the arguments are split as a command line would be
  "$WINE_SH" run "$SAVER" $args 2>"$E2E_WORK/app.err" &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  wait_until box_shown || fail "\"$args\": no box"
  wait_until box_in_front || fail "\"$args\": the box never came to the front"
  xdotool key Return
  ends_cleanly "\"$args\": Enter"
  note "\"$args\": a box; Enter closed it, status 0"
done
echo "PASS"
