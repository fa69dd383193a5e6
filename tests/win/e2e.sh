#!/bin/bash
# The Windows program end to end under Wine, on Wine's virtual desktop (the
# private Xvfb display of wine.sh): the picture turns, keys reach the form,
# the status bar and the help box show, Esc ends it with status 0.
#
#   e2e.sh BUILD_DIR PROGRAM.exe WHEEL_PROBE.exe
#
# Wine puts each top-level window of the program in an X window of its own
# inside the desktop's, named after the window's caption, which is how the
# title is read. Every step waits for the state it expects (bounded), never
# for a set time.
set -euo pipefail
source "$(dirname "$0")/wine_lib.sh"
BUILD=$1
PROGRAM=$2
WHEEL_PROBE=$3
wine_prefix "$BUILD"

# The program's main window: the viewable one of its windows titled by the
# status timer. (Wine's windows carry no _NET_WM_PID inside its desktop.)
app_window() {
  local w
  for w in $(xdotool search --classname '^vellumrig\.exe$' 2>/dev/null); do
    if window_viewable "$w" && [[ "$(xprop -id "$w" -notype WM_NAME 2>/dev/null)" == *depthOn* ]]; then
      APP_WIN=$w
      return 0
    fi
  done
  return 1
}

# Viewable windows of the program other than the main one and Wine's 1x1
# input-method windows, as "id WxH+X+Y name" lines.
other_windows() {
  local w info
  for w in $(xdotool search --classname '^vellumrig\.exe$' 2>/dev/null); do
    [ "$w" = "$APP_WIN" ] && continue
    window_viewable "$w" || continue
    info=$(xwininfo -id "$w")
    [[ "$info" == *"Width: 1"$'\n'* ]] && continue
    echo "$w $(geometry "$w") $(xprop -id "$w" -notype WM_NAME 2>/dev/null | sed -n 's/^WM_NAME = //p')"
  done
}
status_bar() { other_windows | awk -v w="$SCREEN_W" -v y=$((SCREEN_H - 19)) '$2 == w "x19+0+" y'; }
help_box() { other_windows | grep ' "vellumrig"$' || true; }
box_shown() { [ -n "$(help_box)" ]; }
box_gone() { [ -z "$(help_box)" ]; }

turning() {
  screenshot "$E2E_WORK/later.png"
  [ "$(changed_pixels "$E2E_WORK/first.png" "$E2E_WORK/later.png")" -gt 10000 ]
}
# Distinct colours in the screenshot's rectangle WxH+X+Y.
colours() { convert "$1" -crop "$2" +repage -format %k info:; }
# Dark (text) pixels in the rectangle WxH+X+Y.
dark_pixels() {
  convert "$1" -crop "$2" +repage -colorspace Gray -threshold 50% -negate -format '%[fx:mean*w*h]' info: |
    cut -d. -f1
}

start_app "$WINE_SH" run "$PROGRAM"
note "main window $APP_WIN: $(geometry "$APP_WIN")"
[ "$(geometry "$APP_WIN")" = "${SCREEN_W}x${SCREEN_H}+0+0" ] ||
  fail "the window does not cover Wine's desktop: $(geometry "$APP_WIN")"
expect_title() { wait_until title_is "$1" || fail "title is \"$(net_name)\", expected \"$1\""; }
expect_title "depthOn = false | size = 0.03125 | vNear = 2.75"

# The lattice: many colours, and a picture that changes by itself.
screenshot "$E2E_WORK/first.png"
n=$(colours "$E2E_WORK/first.png" "${SCREEN_W}x${SCREEN_H}+0+0")
note "the first picture has $n colours"
[ "$n" -gt 1000 ] || fail "no lattice on the screen: $n colours"
wait_until turning || fail "the picture does not change"
note "a later picture differs in $(changed_pixels "$E2E_WORK/first.png" "$E2E_WORK/later.png") pixels"

xdotool key 1
expect_title "depthOn = true | size = 0.03125 | vNear = 2.75"
xdotool key Up
expect_title "depthOn = true | size = 0.03125 | vNear = 3"

# H: the bar along the bottom edge, its four panels each with text.
[ -z "$(status_bar)" ] || fail "the status bar shows before H"
xdotool key h
wait_until status_bar >/dev/null || fail "H did not show the bar: $(other_windows)"
bar_texts() {
  screenshot "$E2E_WORK/bar.png"
  local x w
  for x in 0:130 130:125 255:50 305:300; do
    w=${x#*:}
    [ "$(dark_pixels "$E2E_WORK/bar.png" "${w}x19+${x%:*}+$((SCREEN_H - 19))")" -gt 20 ] || return 1
  done
}
wait_until bar_texts || fail "the bar's panels are not all written"
convert "$E2E_WORK/bar.png" -crop "700x19+0+$((SCREEN_H - 19))" +repage "$E2E_WORK/bar-strip.png"
note "status bar: $(status_bar)"

# The wheel over the bar turns for the form, as over the rest of its window:
# from the pointer, and sent to the bar itself, as Windows sends it to the
# window under the pointer when inactive windows scroll.
xdotool mousemove 200 $((SCREEN_H - 10)) click 4
expect_title "depthOn = true | size = 0.03125 | vNear = 3.25"
"$WINE_SH" run "$WHEEL_PROBE" -1 || fail "the wheel probe failed"
expect_title "depthOn = true | size = 0.03125 | vNear = 3"

# F1: the help box, wholly on the screen and centred, the lattice turning
# behind it; Enter closes it and the keys reach the form again.
xdotool key F1
wait_until box_shown || fail "F1 opened no box: $(other_windows)"
box=$(help_box)
note "help box: $box"
read -r _ box_geometry _ <<<"$box"
if [[ "$box_geometry" =~ ^([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$ ]]; then
  bw=${BASH_REMATCH[1]} bh=${BASH_REMATCH[2]} bx=${BASH_REMATCH[3]} by=${BASH_REMATCH[4]}
  [ "$bx" -ge 0 ] && [ "$by" -ge 0 ] && [ $((bx + bw)) -le "$SCREEN_W" ] &&
    [ $((by + bh)) -le "$SCREEN_H" ] || fail "the box is not on the screen: $box_geometry"
  [ $(((2 * bx + bw - SCREEN_W) / 2)) -ge -2 ] && [ $(((2 * bx + bw - SCREEN_W) / 2)) -le 2 ] ||
    fail "the box is not centred: $box_geometry"
else
  fail "unreadable box geometry: $box"
fi
screenshot "$E2E_WORK/first.png"
wait_until turning || fail "the lattice stopped behind the box"
xdotool key Return
wait_until box_gone || fail "Enter did not close the box"
xdotool key 2
expect_title "depthOn = true | size = 0.015625 | vNear = 3"

# Esc: the program ends, with status 0 and nothing said.
xdotool key Escape
wait_app
[ "$APP_STATUS" -eq 0 ] || fail "Esc: exit status $APP_STATUS"
note "Esc: status 0 after $APP_EXIT_MS ms"
[ ! -s "$E2E_WORK/app.err" ] || fail "the program said: $(cat "$E2E_WORK/app.err")"
echo "PASS"
