#!/bin/bash
# XScreenSaver's settings window (xscreensaver-settings) with this saver
# selected is no wider than with one of XScreenSaver's own hacks selected.
# Under the preview the window shows the first paragraph of the selected
# hack's description on one line, and grows to fit it, so a long first
# paragraph in the saver's settings file widens the window, past the monitor.
#
# The window is measured on a private Xvfb wide enough never to clip it. The
# settings files are read from /usr/share/xscreensaver/config only: in a
# private mount namespace a copy of that folder with the saver's file added is
# mounted there. The hack is selected by ~/.xscreensaver's selected: line; the
# program fills the window in for it (title, description) before it first
# maps it, and nothing later changes its size, so the width the mapped window
# has, under a title that names the hack, is the one to compare. Each run's
# whole process tree (with its session bus) is ended before the next starts.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/saver_lib.sh"
SCREEN_W=3840
SCREEN_H=1200

command -v xscreensaver-settings >/dev/null || fail "xscreensaver-settings is not installed"
[ "$(id -u)" = 0 ] || fail "the settings test needs root for its private mount namespace"
[ -r "${SAVER_XML:-}" ] || fail "SAVER_XML does not name the saver's settings file"

# A place the unprivileged user can read: the settings files, the saver (on
# the program's PATH, so that it lists the saver as installed) and a home.
chmod 755 "$E2E_WORK"
mkdir -p "$E2E_WORK/config" "$E2E_WORK/bin" "$E2E_WORK/home"
cp /usr/share/xscreensaver/config/*.xml "$E2E_WORK/config/"
cp "$SAVER_XML" "$E2E_WORK/config/vellumrig-saver.xml"
cp "$SAVER" "$E2E_WORK/bin/vellumrig-saver"
chown -R nobody:nogroup "$E2E_WORK/home"

TREE=""
settings_cleanup() {
  [ -n "$TREE" ] || return 0
  end_tree "$TREE"
  TREE=""
}
trap 'settings_cleanup; e2e_cleanup' EXIT

start_x
: >"$E2E_WORK/ended"
cat >"$E2E_WORK/settings.sh" <<SETTINGS
set -eu
mount --bind "$E2E_WORK/config" /usr/share/xscreensaver/config
exec setpriv --reuid=nobody --regid=nogroup --clear-groups \\
  env -i DISPLAY="$DISPLAY" HOME="$E2E_WORK/home" PATH="/usr/bin:/bin:$E2E_WORK/bin" \\
  NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory dbus-run-session -- xscreensaver-settings
SETTINGS

# The program's main window, once mapped.
main_window() { xdotool search --onlyvisible --name '^XScreenSaver: .* Settings$' 2>/dev/null | head -n 1; }
main_window_shown() { [ -n "$(main_window)" ]; }
window_gone() { ! xwininfo -id "$1" >/dev/null 2>&1; }

# settings_width INDEX LABEL: starts the settings program with the INDEXth
# entry (from 0) of the programs list selected, checks that its window names
# the hack LABEL, sets WIDTH to the window's width and ends the program.
WIDTH=""
settings_width() {
  cat >"$E2E_WORK/home/.xscreensaver" <<EOF
mode:		one
selected:	$1
programs:	deco --root \\n\\
  GL: "Vellumrig" vellumrig-saver --root \\n
EOF
  chown nobody:nogroup "$E2E_WORK/home/.xscreensaver"
  "$SUBREAPER" --log "$E2E_WORK/ended" unshare -m -- bash "$E2E_WORK/settings.sh" \
    >"$E2E_WORK/settings-$1.log" 2>&1 &
  TREE=$!
  E2E_PIDS+=("$TREE")
  wait_until main_window_shown ||
    { cat "$E2E_WORK/settings-$1.log" >&2; fail "the settings window did not map"; }
  local window title
  window=$(main_window)
  title=$(xdotool getwindowname "$window")
  [ "$title" = "XScreenSaver: $2 Settings" ] || fail "the settings window is titled \"$title\", not for $2"
  WIDTH=$(geometry "$window")
  WIDTH=${WIDTH%%x*}
  settings_cleanup
  # The server takes the window down once it sees the client gone.
  wait_until window_gone "$window" || fail "the settings window stayed after its program ended"
}

settings_width 0 Deco
theirs=$WIDTH
note "with Deco selected the settings window is $theirs px wide"
settings_width 1 Vellumrig
ours=$WIDTH
note "with Vellumrig selected the settings window is $ours px wide"
[ "$ours" -le "$theirs" ] || fail "the window is $ours px wide with Vellumrig, $theirs px with Deco"
echo "PASS saver_settings.sh"
