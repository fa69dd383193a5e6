#!/bin/bash
# The program on a system without any font (FONTCONFIG_FILE names a
# configuration that lists none): the status bar and the help box still show,
# without their text, and stderr says why in one line, once, when the first
# of them is shown; keys act as ever and Esc ends it with status 0. With the
# system's fonts the same run says nothing.
#   no_font.sh x11       on Xvfb (Xft)
#   no_font.sh wayland   on sway's headless backend (pango), skipped (77)
#                        without sway
set -euo pipefail
backend=${1:?usage: no_font.sh x11|wayland}
source "$(dirname "$0")/lib.sh"

expected_line="vellumrig: no font found; the status bar and help box are drawn without text"
conf=$E2E_WORK/no-fonts.conf
cat >"$conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig></fontconfig>
CONF
chmod 644 "$conf"

# said_nothing WHAT / said_once WHAT: the program's stderr so far.
said_nothing() { [ ! -s "$E2E_WORK/app.err" ] || fail "$1: stderr: $(cat "$E2E_WORK/app.err")"; }
said_once() {
  [ "$(cat "$E2E_WORK/app.err")" = "$expected_line" ] ||
    fail "$1: stderr is not the one line \"$expected_line\": $(cat "$E2E_WORK/app.err")"
}

# --- X11 --------------------------------------------------------------------------
if [ "$backend" = x11 ]; then
  start_x +extension GLX
  bar_shown() {
    screenshot "$E2E_WORK/shot.png"
    [ "$(pixel 128 $((SCREEN_H - 10)) "$E2E_WORK/shot.png")" = f0f0f0 ]
  }
  bar_hidden() { ! bar_shown; }
  for fonts in none system; do
    if [ "$fonts" = none ]; then export FONTCONFIG_FILE=$conf; else unset FONTCONFIG_FILE; fi
    start_app "$PROGRAM"
    settle
    said_nothing "$fonts: before the bar and the box"
    # Shown, hidden, shown again; then the box twice.
    for key in h h h; do
      xdotool key "$key"
      settle
    done
    wait_until bar_shown || fail "$fonts: H did not show the bar"
    for dismiss in Return Escape; do
      xdotool key F1
      wait_until box_open || fail "$fonts: F1 opened no box"
      # Mapped and given the focus by the program: keys typed before that
      # would go to the window behind it, which drops them while it is open.
      settle
      xdotool key "$dismiss"
      wait_until box_closed || fail "$fonts: $dismiss did not close the box"
      # The focus comes back to the window in a step of its own.
      wait_until focused || fail "$fonts: the focus is on $(xdotool getwindowfocus) after the box, not on the window"
    done
    # The keys act after the box as before it.
    expect_title "depthOn = false | size = 0.03125 | vNear = 2.75"
    xdotool key 1
    expect_title "depthOn = true | size = 0.03125 | vNear = 2.75"
    if [ "$fonts" = none ]; then said_once "no font"; else said_nothing "system fonts"; fi
    xdotool key Escape
    wait_app
    [ "$APP_STATUS" = 0 ] || fail "$fonts: Esc: exit status $APP_STATUS"
    if [ "$fonts" = none ]; then said_once "no font, at the end"; else said_nothing "system fonts, at the end"; fi
    note "$fonts: the bar and the box shown; stderr: $(cat "$E2E_WORK/app.err" || true); Esc: status 0"
  done
  echo "PASS"
  exit 0
fi

# --- Wayland ----------------------------------------------------------------------
[ "$backend" = wayland ] || fail "unknown backend $backend"
compositor=sway
outputs=one
source "$(dirname "$0")/wayland_lib.sh"
drv_start
read -r first _ _ w1 h1 < <(drv_outputs | head -n 1)
bottom_is_face() { shot bar "$first" && [ "$(pixel 128 $((h1 - 10)) "$E2E_WORK/shots/bar.png")" = f0f0f0 ]; }
bottom_not_face() { ! bottom_is_face; }
centre_is_face() {
  shot box "$first" && [ "$(pixel $((w1 / 2)) $((h1 / 2)) "$E2E_WORK/shots/box.png")" = f0f0f0 ]
}
centre_not_face() { ! centre_is_face; }
for fonts in none system; do
  font_env=()
  [ "$fonts" = system ] || font_env=("FONTCONFIG_FILE=$conf")
  "${as_user[@]}" "${user_env[@]}" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" "${font_env[@]}" \
    "$E2E_WORK/bin/vellumrig" 2>"$E2E_WORK/app.err" 7>&- 8<&- &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  wait_until every_output_edge_to_edge || fail "$fonts: the output does not show the lattice"
  # Keys typed before sway gives the window the keyboard would go nowhere.
  focused_view() {
    [ "$(sway_get -t get_tree | jq -r '.. | objects | select(.app_id? == "vellumrig") | .focused')" = true ]
  }
  wait_until drv_windows_ok || fail "$fonts: no full-screen window"
  wait_until focused_view || fail "$fonts: the window never had the keyboard"
  # Paused, so that only the bar and the box change the picture.
  drv_key t
  wait_until standing_on "$first" || fail "$fonts: T: the lattice still turns"
  said_nothing "$fonts: before the bar and the box"
  drv_key h
  wait_until bottom_is_face || fail "$fonts: H did not show the status bar"
  drv_key h
  wait_until bottom_not_face || fail "$fonts: H again did not hide the status bar"
  drv_key h
  wait_until bottom_is_face || fail "$fonts: H did not show the status bar again"
  # The box over the shown bar, as a user opens it; then with the bar hidden.
  for bar in shown hidden; do
    if [ "$bar" = hidden ]; then
      drv_key h
      wait_until bottom_not_face || fail "$fonts: H did not hide the status bar after the box"
    fi
    for dismiss in Return Escape; do
      drv_key F1
      wait_until centre_is_face || fail "$fonts, the bar $bar: F1 showed no box"
      drv_key "$dismiss"
      wait_until centre_not_face || fail "$fonts, the bar $bar: $dismiss did not close the box"
    done
    [ "$bar" = hidden ] || bottom_is_face || fail "$fonts: the status bar went with the box"
  done
  if [ "$fonts" = none ]; then said_once "no font"; else said_nothing "system fonts"; fi
  drv_key Escape
  wait_app
  [ "$APP_STATUS" = 0 ] || fail "$fonts: Esc: exit status $APP_STATUS"
  if [ "$fonts" = none ]; then said_once "no font, at the end"; else said_nothing "system fonts, at the end"; fi
  note "$fonts: the bar and the box shown; stderr: $(cat "$E2E_WORK/app.err" || true); Esc: status 0"
done
drv_cleanup
stop_compositor
echo "PASS"
