#!/bin/bash
# The program on real desktops from Debian, each case on a display of its own:
#   desktop.sh WM         one 1280x720 monitor (Xvfb) under WM with its panel:
#                         openbox, xfwm4 (xfce4-panel), icewm, i3 (i3bar) or
#                         fluxbox;
#   desktop.sh WM twin    the same on two 1280x720 Xinerama monitors side by
#                         side (Xephyr on Xvfb);
#   desktop.sh resize     no window manager; the screen's size changes with
#                         xrandr (Xephyr on Xvfb).
# The window-manager cases start the program while another full-screen window
# has the focus, as an idle timer would, and check that it covers the screen
# above that window and the panels, takes the keys, docks the status bar at
# the bottom edge and puts F1's box inside one monitor; Esc and the window
# manager's close end it with status 0.
set -euo pipefail
case=${1:?usage: desktop.sh openbox|xfwm4|icewm|i3|fluxbox [twin] | desktop.sh resize}
layout=${2:-single}
source "$(dirname "$0")/lib.sh"

SCREEN_W=1280
SCREEN_H=720
DEFAULT_TITLE="depthOn = false | size = 0.03125 | vNear = 2.75"

# covers RECT: the program's window is exactly RECT.
covers() { [ "$(geometry "$APP_WIN")" = "$1" ]; }

# gone SNAP: of the non-black pixels saved in SNAP, fewer than one in ten
# still show (the rest are the program's now).
gone() {
  local unchanged shown
  read -r unchanged _ shown <<<"$("$X_PROBE" unchanged "$1")"
  [ $((unchanged * 10)) -lt "$shown" ]
}
# snap_drawn FILE RECT: saves RECT of the screen once something is drawn there.
snap_drawn() { "$X_PROBE" snap "$1" "$2" && [[ "$("$X_PROBE" unchanged "$1")" != *" of 0" ]]; }

# The status bar: the program window's only child.
status_bar() { xwininfo -id "$APP_WIN" -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | head -n 1; }
bar_at() {  # bar_at RECT: the status bar is shown exactly there
  local bar
  bar=$(status_bar)
  [ -n "$bar" ] && window_viewable "$bar" && [ "$(geometry "$bar")" = "$1" ]
}

# The bounding box of everything not black on the screen, "WxH+X+Y".
picture_box() {
  screenshot "$E2E_WORK/picture.png"
  convert "$E2E_WORK/picture.png" -format '%@' info:
}
# A stale viewport (the previous size, from the lower left corner) would put
# the picture 100 pixels or more away from the centre; perspective makes it a
# little lopsided at any angle.
picture_centred() { centred "$(picture_box)" "$1" 40; }

if [ "$case" = resize ]; then
  # --- no window manager: the window follows the screen's size ---------------------
  SCREEN_W=1600 SCREEN_H=1200 start_x
  start_xephyr -screen 1280x720 +extension GLX
  start_app "$PROGRAM"
  wait_until covers 1280x720+0+0 || fail "window $(geometry "$APP_WIN") on a 1280x720 screen"
  # With the near plane at its lowest the lattice is a small picture at the
  # centre of the viewport, which FormResize sets; paused, it holds still.
  xdotool key Down Down Down Down Down Down Down Down Down Down t
  expect_title "depthOn = false | size = 0.03125 | vNear = 0.25"
  for size in 1024x768 1600x1200 1280x720; do
    xrandr -s "$size" || fail "xrandr -s $size failed"
    wait_until covers "$size+0+0" ||
      fail "after xrandr -s $size the window is $(geometry "$APP_WIN")"
    barrier
    wait_until picture_centred "$size+0+0" ||
      fail "at $size the picture is at $(picture_box): the viewport did not follow"
    IFS=x read -r w h <<<"$size"
    xdotool key h
    wait_until bar_at "${w}x19+0+$((h - 19))" ||
      fail "at $size the bar is at $(geometry "$(status_bar)")"
    xdotool key h
    note "xrandr -s $size: window $size+0+0, picture $(picture_box), bar at the bottom edge"
  done
  xdotool key Escape
  ends_cleanly Esc
  echo "PASS desktop.sh resize"
  exit 0
fi

# --- a window manager with its panel -------------------------------------------------
if [ "$layout" = twin ]; then
  SCREEN_W=2600 SCREEN_H=760 start_x
  start_xephyr +xinerama -screen 1280x720 -screen 1280x720 +extension GLX
  SCREEN_W=2560
else
  start_x +extension GLX
fi
start_wm "$case"
screen="${SCREEN_W}x${SCREEN_H}+0+0"
mapfile -t heads < <(monitors)
note "$WM on $screen, monitors ${heads[*]}"

# What the window covers. Where a window manager cannot stretch a full-screen
# window over several monitors, it covers one of them: i3 by design (its
# full-screen windows fill one output; only its own command "fullscreen
# global" spans them), xfwm4 because it counts monitors through GTK, which
# sees one on these test servers (Xinerama without RandR outputs).
covered=$screen
spans_one_monitor() {
  local head
  for head in "${heads[@]}"; do covers "$head" && covered=$head && return 0; done
  return 1
}
expect_covered() {
  if [ "${#heads[@]}" -gt 1 ] && { [ "$WM" = i3 ] || [ "$WM" = xfwm4 ]; }; then
    spans_one_monitor
  else
    covers "$screen"
  fi
}

# The panels' pixels, while nothing covers them, monitor by monitor (a panel
# may run across both).
panel_snaps=()
panel_places=()
while read -r rect; do
  [ -n "$rect" ] || continue
  for head in "${heads[@]}"; do
    piece=$(intersection "$rect" "$head")
    [ -n "$piece" ] || continue
    file="$E2E_WORK/panel${#panel_snaps[@]}.snap"
    wait_until snap_drawn "$file" "$piece" || fail "nothing drawn in the panel at $piece"
    panel_snaps+=("$file")
    panel_places+=("$piece")
  done
done < <(panel_rects)
note "panels at ${panel_places[*]:-(none)}"

# Another window full-screen with the focus, as a video would be when an idle
# timer starts the program.
"$X_PROBE" fullscreen >"$E2E_WORK/other.id" &
OTHER_PID=$!
E2E_PIDS+=("$OTHER_PID")
close_other() {
  [ -n "$OTHER_PID" ] || return 0
  kill "$OTHER_PID"
  wait "$OTHER_PID" 2>/dev/null || true
  forget_pid "$OTHER_PID"
  OTHER_PID=""
}
wait_until test -s "$E2E_WORK/other.id" || fail "the other full-screen window did not map"
other=$(head -n 1 "$E2E_WORK/other.id")
other_focused() { [ "$(printf '0x%x' "$(xdotool getwindowfocus 2>/dev/null)")" = "$other" ]; }
other_head=""
other_covers() {
  local head
  for head in "${heads[@]}"; do [ "$(geometry "$other")" = "$head" ] && other_head=$head; done
  [ -n "$other_head" ]
}
wait_until other_focused || fail "the other full-screen window did not get the focus"
wait_until other_covers || fail "the other window is not full-screen: $(geometry "$other")"
wait_until snap_drawn "$E2E_WORK/other.snap" "$other_head" || fail "the other window is not drawn"

# The sanitized copy, which also ends at any X protocol error it did not expect.
start_app "$SANITIZED_PROGRAM"
note "window $APP_WIN, pid $APP_PID"

# --- it covers the screen, above the other window and the panels --------------------
if [ "$WM" = fluxbox ]; then
  # fluxbox keeps a focused full-screen window in front and focused when
  # another window appears on its monitor, and turns down that window's
  # requests to be raised and focused: the program waits, marked as demanding
  # attention, until the other window goes.
  wait_until bash -c "xprop -id $APP_WIN _NET_WM_STATE | grep -q _NET_WM_STATE_DEMANDS_ATTENTION" ||
    fail "fluxbox did not mark the window as demanding attention"
  barrier
  other_focused || fail "fluxbox moved the focus to the window after all"
  gone "$E2E_WORK/other.snap" && fail "fluxbox showed the window above the other after all"
  note "fluxbox keeps the other full-screen window in front and focused"
  close_other
fi
wait_until expect_covered || fail "window $(geometry "$APP_WIN") on the $screen screen"
wait_until gone "$E2E_WORK/other.snap" ||
  fail "the other window still shows: $("$X_PROBE" unchanged "$E2E_WORK/other.snap") pixels"
for i in "${!panel_snaps[@]}"; do
  if inside "${panel_places[$i]}" "$covered"; then
    wait_until gone "${panel_snaps[$i]}" || fail "the panel at ${panel_places[$i]} still shows:" \
      "$("$X_PROBE" unchanged "${panel_snaps[$i]}") of its pixels unchanged"
  else
    note "the panel at ${panel_places[$i]} lies outside the window and stays"
  fi
done
wait_until focused || fail "the focus is on $(xdotool getwindowfocus), not on the window"
note "covers $covered above the other full-screen window and the panels, focused"

# --- keys reach it: 1 flips the title ----------------------------------------------
expect_title "$DEFAULT_TITLE"
xdotool key 1
expect_title "$(flip_depth "$DEFAULT_TITLE")"

# --- H shows the status bar at the bottom edge --------------------------------------
IFS='x+' read -r cw ch cx cy <<<"$covered"
xdotool key h
wait_until bar_at "${cw}x19+${cx}+$((cy + ch - 19))" ||
  fail "the status bar is at $(geometry "$(status_bar)")"
xdotool key h
note "status bar at ${cw}x19+${cx}+$((cy + ch - 19))"

# --- F1's box lies inside one monitor, centred on it --------------------------------
# The pointer goes to the last monitor the window covers (over another window
# it would take the focus away under i3), where the box should appear unless
# the window manager keeps dialogs with their owner's monitor.
for head in "${heads[@]}"; do inside "$head" "$covered" && pointer_head=$head; done
IFS='x+' read -r hw hh hx hy <<<"$pointer_head"
xdotool mousemove $((hx + hw / 2 + 100)) $((hy + hh / 2 + 100))
xdotool key F1
wait_until box_open || fail "F1 opened no box"
box=$(transients | head -n 1)
frame=$(geometry "$box" -frame)
home_monitor=""
for head in "${heads[@]}"; do inside "$frame" "$head" && home_monitor=$head; done
[ -n "$home_monitor" ] || fail "the box $frame lies on no single monitor of ${heads[*]}"
# Within the frame's title bar of the centre.
centred "$frame" "$home_monitor" 40 || fail "the box $frame is not centred on $home_monitor"
xdotool key Escape
wait_until box_closed || fail "Esc did not dismiss the box"
# The focus comes back in a step of its own, the window manager's or the
# program's, which a loaded machine can put after the box is seen gone.
wait_until focused || fail "the focus is on $(xdotool getwindowfocus) after the box, not on the window"
note "F1 box $frame on monitor $home_monitor (pointer on $pointer_head)"

# --- Esc ends it with status 0 -------------------------------------------------------
xdotool key Escape
ends_cleanly Esc
note "Esc: status 0"
close_other

# --- the window manager's close ends it with status 0 ----------------------------------
start_app "$PROGRAM"
wait_until expect_covered || fail "window $(geometry "$APP_WIN") on the $screen screen"
"$X_PROBE" netclose "$APP_WIN"
wait_app
[ "$APP_STATUS" = 0 ] || fail "close by $WM: exit status $APP_STATUS"
note "closed by $WM: status 0"
echo "PASS desktop.sh $case $layout"
