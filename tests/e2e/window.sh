#!/bin/bash
# The real program on a private Xvfb, with no window manager ("bare") or under
# openbox ("openbox"), driven with XTest key and pointer events and read back
# through window properties and screenshots. Most checks run the sanitized
# copy, which also ends with a message at any X protocol error that the
# program did not expect; the closing checks run the program itself.
set -euo pipefail
mode=${1:?usage: window.sh bare|openbox}
source "$(dirname "$0")/lib.sh"

start_x +extension GLX
# Before anything covers the root window, the probe sees the server's own
# cursor: the blank reading later is the program's doing.
[[ "$("$X_PROBE" cursor)" == visible* ]] || fail "the probe does not see the root cursor"
# The default view (angles 70 and 30) at the screen's size, drawn by the
# render tool while no window manager can move or frame its window.
"$RENDER" --width "$SCREEN_W" --height "$SCREEN_H" --angle-y 70 --angle-x 30 \
  --out "$E2E_WORK/default-view.ppm" >/dev/null 2>"$E2E_WORK/render.err" ||
  fail "the render tool failed: $(cat "$E2E_WORK/render.err")"
[ "$mode" = openbox ] && start_openbox

# --- the first frame shows the default view -----------------------------------------
# No animation tick runs before the window's first paint, however long the
# window manager takes to map the window: the first frame the program swaps
# in is the default view.
start_app env E2E_FIRST_FRAME="$E2E_WORK/first-frame.ppm" LD_PRELOAD="$FIRST_FRAME_LIB" "$PROGRAM"
wait_until test -s "$E2E_WORK/first-frame.ppm" || fail "the first frame was not saved"
differing=$(compare -metric AE "$E2E_WORK/first-frame.ppm" "$E2E_WORK/default-view.ppm" null: 2>&1) || true
[ "$differing" = 0 ] || fail "the first frame is not the default view: $differing pixels differ"
xdotool key Escape
ends_cleanly "Esc after the first frame"
note "the first frame is the default view: 0 pixels differ from the render tool's angles 70 and 30"

# Arguments change nothing: every check below runs on a program given some.
start_app "$SANITIZED_PROGRAM" --help -h 1 3 --fullscreen=no /nonexistent
note "window $APP_WIN, pid $APP_PID"

# --- the window covers the screen, undecorated ---------------------------------
geometry=$(xwininfo -id "$APP_WIN")
for line in "Absolute upper-left X:  0" "Absolute upper-left Y:  0" \
    "Width: $SCREEN_W" "Height: $SCREEN_H"; do
  grep -qF "$line" <<<"$geometry" || fail "window geometry: no \"$line\" in: $geometry"
done
if [ "$mode" = openbox ]; then
  extents=$(xprop -id "$APP_WIN" -notype _NET_FRAME_EXTENTS)
  [[ "$extents" == *"= 0, 0, 0, 0" ]] || fail "decorated: $extents"
  # The frame openbox puts around the window is exactly the window.
  frame=$(xwininfo -id "$APP_WIN" -frame)
  grep -qF "Width: $SCREEN_W" <<<"$frame" && grep -qF "Height: $SCREEN_H" <<<"$frame" ||
    fail "frame is not the screen: $frame"
fi

# --- the pointer is invisible over it ---------------------------------------------
for spot in "10 10" "640 512" "1270 1015"; do
  xdotool mousemove $spot
  wait_until bash -c '[[ "$("$X_PROBE" cursor)" == blank* ]]' ||
    fail "the cursor is visible at $spot: $("$X_PROBE" cursor)"
done

# --- the title follows the keys ----------------------------------------------------
expect_title "depthOn = false | size = 0.03125 | vNear = 2.75"
while read -r key title; do
  xdotool key "$key"
  expect_title "$title"
done <<'KEYS'
1 depthOn = true | size = 0.03125 | vNear = 2.75
2 depthOn = true | size = 0.015625 | vNear = 2.75
3 depthOn = true | size = 0.03125 | vNear = 2.75
3 depthOn = true | size = 0.0625 | vNear = 2.75
Up depthOn = true | size = 0.0625 | vNear = 3
Down depthOn = true | size = 0.0625 | vNear = 2.75
KP_Up depthOn = true | size = 0.0625 | vNear = 2.75
shift+1 depthOn = false | size = 0.0625 | vNear = 2.75
2 depthOn = false | size = 0.03125 | vNear = 2.75
KEYS
xdotool click 4
expect_title "depthOn = false | size = 0.03125 | vNear = 3"
xdotool click 5 click 5
expect_title "depthOn = false | size = 0.03125 | vNear = 2.5"
xdotool click 4
expect_title "depthOn = false | size = 0.03125 | vNear = 2.75"

# --- H shows and hides the status bar in the bottom 19 rows ------------------------
# Paused, the lattice stands still, so only the bar can change the picture.
xdotool key t
barrier
screenshot "$E2E_WORK/hidden.png"
xdotool key h
bar_top=$((SCREEN_H - 19))
bar_shown() {
  screenshot "$E2E_WORK/shown.png"
  # The bar's face is light grey and its panels are separated at x 130, 255 and 305.
  [ "$(pixel 128 $((SCREEN_H - 10)) "$E2E_WORK/shown.png")" = f0f0f0 ]
}
wait_until bar_shown || fail "H did not show the bar"
# Each panel after the first starts with a one-pixel shadow line on the face.
for x in 130 255 305; do
  for dx in -2 0 1; do
    want=f0f0f0
    [ "$dx" = 0 ] && want=a0a0a0
    got=$(pixel $((x + dx)) $((SCREEN_H - 10)) "$E2E_WORK/shown.png")
    [ "$got" = "$want" ] || fail "panel border at x $x: pixel $((x + dx)) is $got, expected $want"
  done
done
# Above the bar nothing changed; within it, every one of the 19 rows did.
bar_rows_changed "$E2E_WORK/hidden.png" "$E2E_WORK/shown.png" "$SCREEN_W" "$bar_top" "$SCREEN_H"
row_above=$((bar_top - 1))
# The wheel over the bar turns for the form, as anywhere over its window.
xdotool mousemove 200 $((SCREEN_H - 10)) click 4
expect_title "depthOn = false | size = 0.03125 | vNear = 3"
xdotool click 5
expect_title "depthOn = false | size = 0.03125 | vNear = 2.75"
xdotool key h
bar_hidden() {
  screenshot "$E2E_WORK/again.png"
  [ "$(pixel 128 $((SCREEN_H - 10)) "$E2E_WORK/again.png")" != f0f0f0 ]
}
wait_until bar_hidden || fail "H did not hide the bar"
xdotool key t
note "status bar: shown in rows $bar_top..$((SCREEN_H - 1)), row $row_above untouched, the wheel over it turned for the form, hidden again"

# --- F1's box: above the window, owned by it, takes the input until dismissed ------
for dismiss in Escape Return space close; do
  xdotool key F1
  wait_until box_open || fail "F1 opened no box"
  box=$(transients | head -n 1)
  if [ "$mode" = openbox ]; then
    stacking=$(xprop -root -notype _NET_CLIENT_LIST_STACKING)
    [[ "$stacking" == *"$(printf '0x%x' "$APP_WIN")"*"$(printf '0x%x' "$box")"* ]] ||
      fail "box is not above the window: $stacking"
  else
    # xwininfo lists the children top-most first.
    order=$(xwininfo -root -children | grep -oE '^ +0x[0-9a-f]+' | tr -d ' ')
    [ "$(head -n 1 <<<"$order")" = "$(printf '0x%x' "$box")" ] ||
      fail "the box is not the top-most window: $order"
  fi
  settle
  before=$(net_name)
  xdotool key 1 2 Up
  settle
  title_is "$before" || fail "keys reached the window behind the box: $(net_name)"
  if [ "$dismiss" = close ]; then
    "$X_PROBE" close "$box"
  else
    xdotool key "$dismiss"
  fi
  wait_until box_closed || fail "$dismiss did not dismiss the box"
  kill -0 "$APP_PID" || fail "dismissing the box with $dismiss ended the program"
  # The focus comes back in a step of its own (openbox's, or the program's).
  wait_until focused || fail "the focus is on $(xdotool getwindowfocus) after the box, not on the window"
  xdotool key 1
  expect_title "$(flip_depth "$before")"
  xdotool key 1
  expect_title "$before"
  note "box $box dismissed with $dismiss"
done

# --- Esc ends it with status 0 ---------------------------------------------------
xdotool key Escape
ends_cleanly Esc
note "Esc: status 0 after $APP_EXIT_MS ms"
start_app "$PROGRAM"
xdotool key 1 Escape
ends_cleanly Esc
note "Esc (the program itself): status 0 after $APP_EXIT_MS ms"

# --- the window manager's close ends it with status 0 ------------------------------
start_app "$PROGRAM"
if [ "$mode" = openbox ]; then
  "$X_PROBE" netclose "$APP_WIN"  # openbox turns this into WM_DELETE_WINDOW
else
  "$X_PROBE" close "$APP_WIN"
fi
wait_app
[ "$APP_STATUS" = 0 ] || fail "close request: exit status $APP_STATUS"
note "close request: status 0 after $APP_EXIT_MS ms"
echo "PASS window.sh $mode"
