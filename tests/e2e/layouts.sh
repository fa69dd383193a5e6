#!/bin/bash
# The hot keys on a table of keyboard layouts, and the status bar and help box
# on a high-DPI setting. Physical keys are pressed by keycode through XTest
# (x_probe key, by XKB key name: AE01 is the main row's 1, AC06 the key that
# is H on a US keyboard), so each layout decides what a key gives, as a real
# keyboard's layout does. Layouts change with setxkbmap while the program
# runs, and a layout switch within a two-group keymap counts from the next
# key on.
#
# Two runs on one display: the first at the server's own DPI with the US
# layout; the second with Xft.dpi 192 in the resource database (xrdb), which
# must leave the 19-pixel status bar as it was, text and all, while the help
# box grows.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# Smaller than usual, so that drawing the lattice leaves time for the checks,
# but big enough for the help box at 192 DPI.
SCREEN_W=800
SCREEN_H=600
start_x +extension GLX
bar_top=$((SCREEN_H - 19))

key() { "$X_PROBE" key "$@" || fail "cannot press $*"; }
pixels() { "$X_PROBE" pixels "$@" || fail "cannot read the screen"; }
# Checksums of parts of the picture. The status bar's panels lie at x 0, 130,
# 255 and 305; x 127..130 holds panel 0's right edge, the gap and panel 1's
# left edge, where no text reaches.
bar_strip() { pixels 127 "$bar_top" 4 19; }
panel1() { pixels 130 "$bar_top" 125 19; }  # the animation timer's state
panel2() { pixels 255 "$bar_top" 50 19; }   # " F1 - run help", never changed
lattice() { pixels $((SCREEN_W / 2 - 150)) $((SCREEN_H / 2 - 150)) 300 300; }
is() { [ "$("$1")" = "$2" ]; }
isnt() { [ "$("$1")" != "$2" ]; }

set_layout() {
  setxkbmap -option "" "$@" || fail "setxkbmap $* failed"
  note "layout: setxkbmap $*"
}

TITLE0="depthOn = false | size = 0.03125 | vNear = 2.75"
TITLE1="depthOn = true | size = 0.015625 | vNear = 2.75"

# The first run records what each state looks like: the bar shown (BAR), and
# panel 1 with the animation running at its slow interval (SLOW), at half of
# it (FAST) and paused (PAUSED). The animation runs slowly so that the
# lattice's frames leave the machine to the checks.
BAR="" SLOW="" FAST="" PAUSED="" PANEL1_START="" PANEL2=""

record_or_expect() {  # record_or_expect VARIABLE PART WHAT
  local name=$1 part=$2 what=$3 value
  if [ -z "${!name}" ]; then
    value=$("$part")
    printf -v "$name" '%s' "$value"
  else
    wait_until is "$part" "${!name}" || fail "$what"
  fi
}

box_width() {
  local box
  box=$(transients | head -n 1)
  xwininfo -id "$box" | sed -n 's/^ *Width: //p'
}

# check_keys LAYOUT T L H INERT... : every hot key on the layout, by the
# physical keys that carry 1..5, T, L and H there, and keys that carry none of
# them doing nothing. The status bar is shown before and after.
check_keys() {
  local layout=$1 t=$2 l=$3 h=$4
  shift 4
  expect_title "$TITLE0"
  key AE01 AE02
  expect_title "$TITLE1"
  # Shift plays no part: Shift+1 is 1, whatever the layout has there.
  key +LFSH AE01 AE03
  expect_title "$TITLE0"

  key AE04
  settle
  record_or_expect FAST panel1 "$layout: 4 did not halve the animation interval"
  [ "$FAST" != "$SLOW" ] || fail "$layout: panel 1 did not change with 4"
  key AE05 "$t"
  settle
  record_or_expect PAUSED panel1 "$layout: 5 and T did not double the interval and pause"
  [ "$PAUSED" != "$SLOW" ] && [ "$PAUSED" != "$FAST" ] ||
    fail "$layout: panel 1 did not change with 5 and T"
  # Paused, the picture changes only with L.
  local before
  before=$(lattice)
  key "$l"
  wait_until isnt lattice "$before" || fail "$layout: L did not change the lighting"
  key "$l"
  wait_until is lattice "$before" || fail "$layout: a second L did not bring the lighting back"

  key "$t" "$h"
  settle
  wait_until isnt bar_strip "$BAR" || fail "$layout: H did not hide the status bar"
  key "$h" "$@"
  expect_title "$TITLE0"
  is bar_strip "$BAR" || fail "$layout: H did not show the status bar again${*:+, or one of $* hid it}"
  is panel1 "$SLOW" ||
    fail "$layout: a second T did not resume the animation${*:+, or one of $* changed its timer}"
  note "$layout: 1-5 on AE01-AE05, T on $t, L on $l, H on $h${*:+; inert: $*}"
}

# dismiss_box KEY: F1 opens the help box and KEY (Esc, Enter, Space or the
# keypad's Enter) closes it.
dismiss_box() {
  key FK01
  wait_until box_open || fail "F1 opened no box"
  barrier  # the box has taken the focus
  key "$1"
  wait_until box_closed || fail "$1 did not dismiss the box"
}

# --- first run: the server's own DPI, US layout ----------------------------------
set_layout us
start_app "$SANITIZED_PROGRAM"
key AC06
bar_shown() {
  screenshot "$E2E_WORK/shown.png"
  [ "$(pixel 128 $((SCREEN_H - 10)) "$E2E_WORK/shown.png")" = f0f0f0 ]
}
wait_until bar_shown || fail "H did not show the status bar"
settle
BAR=$(bar_strip)
PANEL1_START=$(panel1)
PANEL2=$(panel2)
key FK01
wait_until box_open || fail "F1 opened no box"
width_96=$(box_width)
barrier
key ESC
wait_until box_closed || fail "Esc did not dismiss the box"
# 12 ms to 768 ms
key AE05 AE05 AE05 AE05 AE05 AE05
settle
SLOW=$(panel1)
check_keys us AD05 AC09 AC06
key ESC
wait_app
[ "$APP_STATUS" = 0 ] || fail "Esc: exit status $APP_STATUS"
sanitizer_clean || fail "sanitizer report: $(cat "$E2E_WORK/app.err")"

# --- second run: Xft.dpi 192, French to start with ---------------------------------
printf 'Xft.dpi:\t192\n' | xrdb -nocpp -merge || fail "xrdb failed"
set_layout fr
start_app "$SANITIZED_PROGRAM"
key AC06
wait_until is bar_strip "$BAR" || fail "fr: H did not show the status bar"
bar=$(xwininfo -children -id "$APP_WIN" | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | head -n 1)
geometry=$(xwininfo -id "$bar")
for line in "Absolute upper-left Y:  $bar_top" "Width: $SCREEN_W" "Height: 19"; do
  grep -qF "$line" <<<"$geometry" || fail "status bar at 192 DPI: no \"$line\" in: $geometry"
done
# Chosen by pixel size, the bar's text is the same at any DPI, so it still fits.
settle
is panel2 "$PANEL2" || fail "the status bar's text differs at 192 DPI"
is panel1 "$PANEL1_START" || fail "the animation timer's panel differs at 192 DPI"
key FK01
wait_until box_open || fail "F1 opened no box"
width_192=$(box_width)
# The help box grows with the DPI: about twice as wide at 192 as at the
# server's 96 or 100.
[ $((width_192 * 10)) -ge $((width_96 * 17)) ] && [ $((width_192 * 10)) -le $((width_96 * 22)) ] ||
  fail "help box $width_192 pixels wide at 192 DPI, $width_96 at the server's DPI"
barrier
key ESC
wait_until box_closed || fail "Esc did not dismiss the box"
note "status bar 19 pixels high at 192 DPI with the same text; help box $width_96 -> $width_192 pixels wide"
key AE05 AE05 AE05 AE05 AE05 AE05

# AZERTY: the main row gives & é " ' ( unshifted. The keypad does nothing,
# whatever Num Lock says.
check_keys fr AD05 AC09 AC06 KP1 KP2 KP3 KP4 KP5 KP8 KP2 NMLK KP1 KP2 KP3 KP4 KP5 KP8 KPEN NMLK
dismiss_box RTRN
set_layout de
check_keys de AD05 AC09 AC06 AB01
dismiss_box SPCE
# Czech: + ě š č ř on the main row.
set_layout cz
check_keys cz AD05 AC09 AC06
dismiss_box KPEN
# Dvorak: H, T and L are where Dvorak has them, and the keys that have them on
# a US keyboard give D, Y and N, which do nothing.
set_layout us -variant dvorak
check_keys dvorak AC08 AD10 AC07 AC06 AD05 AC09
dismiss_box ESC
# Russian: the letter keys give the codes of the US letters at their places.
set_layout ru
check_keys ru AD05 AC09 AC06
dismiss_box SPCE

# Two groups, Dvorak and Russian, and Caps Lock switching between them: the
# key that gives H changes with the group.
set_layout -layout us,ru -variant dvorak, -option grp:caps_toggle
check_keys "dvorak (group 1 of 2)" AC08 AD10 AC07 AC06
key CAPS
check_keys "ru (group 2 of 2)" AD05 AC09 AC06 AC07
dismiss_box ESC
key CAPS
check_keys "dvorak (group 1 again)" AC08 AD10 AC07 AC06
key CAPS
key ESC
wait_app
[ "$APP_STATUS" = 0 ] || fail "Esc in group 2: exit status $APP_STATUS"
sanitizer_clean || fail "sanitizer report: $(cat "$E2E_WORK/app.err")"
echo "PASS layouts.sh"
