#!/bin/bash
# The program as a native Wayland client (the Wayland backend, chosen because
# WAYLAND_DISPLAY names a compositor with xdg-shell), on sway's headless
# backend (pixman), XWayland off:
#   wayland.sh sway one   one output, 1024x768
#   wayland.sh sway two   a second output, 800x600, to the right of the first
# The keys come from a virtual keyboard with a real keymap (wl_keys), plugged
# into sway's seat before the program starts. Pictures are grim's, of each
# output.
# Checks: one full-screen window per output, each titled as the program
# titles its window; every output shows the lattice edge to edge and it
# turns; key 1 flips the title; T stops the turning and T again starts it;
# the same physical keys on the French, Russian and Dvorak layouts; H's
# status bar and F1's help box (wayland_widgets.sh); Esc ends the program with status 0; SIGTERM with status 0; a close by the
# compositor while the windows are on a workspace that is not shown, status
# 0; the compositor killed under it: one line on stderr and status 1.
#
# The keys take a path (compositor, program) that nothing the test can ask
# orders, so after each key the test waits for what the key does: the title,
# or the pictures.
set -euo pipefail
compositor=${1:?usage: wayland.sh sway one|two}
outputs=${2:?usage: wayland.sh sway one|two}
source "$(dirname "$0")/lib.sh"

[ "$compositor" = sway ] || fail "unknown compositor $compositor"
case $outputs in one | two) ;; *) fail "unknown output set-up $outputs" ;; esac
for tool in sway swaymsg grim jq; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -n "${WL_KEYS:-}" ] || fail "WL_KEYS is not set"

COMPOSITOR_PID=""  # the subreaper's
stop_compositor() {
  [ -n "$COMPOSITOR_PID" ] || return 0
  kill -TERM "$COMPOSITOR_PID" 2>/dev/null || true
  if ! wait_until 20 bash -c "! kill -0 $COMPOSITOR_PID 2>/dev/null"; then
    end_below "$COMPOSITOR_PID" || true
  fi
  wait "$COMPOSITOR_PID" 2>/dev/null || true
  forget_pid "$COMPOSITOR_PID"
  COMPOSITOR_PID=""
}
KEYS_PID=""
stop_keys() {
  [ -n "$KEYS_PID" ] || return 0
  exec 7>&- 8<&-
  kill -TERM "$KEYS_PID" 2>/dev/null || true
  wait "$KEYS_PID" 2>/dev/null || true
  forget_pid "$KEYS_PID"
  KEYS_PID=""
}
trap 'stop_keys; stop_compositor; e2e_cleanup' EXIT

# What the unprivileged user reads: the program, a home and a private runtime
# directory.
chmod 755 "$E2E_WORK"
mkdir -p "$E2E_WORK/bin" "$E2E_WORK/home" "$E2E_WORK/run" "$E2E_WORK/shots"
cp "$PROGRAM" "$E2E_WORK/bin/vellumrig"
chmod 700 "$E2E_WORK/run"
runtime=$E2E_WORK/run
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown -R nobody:nogroup "$E2E_WORK/home" "$runtime"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
user_env=(env -i PATH=/usr/bin:/bin "HOME=$E2E_WORK/home" "XDG_RUNTIME_DIR=$runtime")

# No key bindings, no XWayland: every key goes to the focused window. The
# Wayland display is written out once sway runs its commands.
cat >"$E2E_WORK/home/sway.config" <<EOF
xwayland disable
output HEADLESS-1 resolution 1024x768 position 0 0
exec sh -c 'echo "\$WAYLAND_DISPLAY" >$runtime/display.tmp && mv $runtime/display.tmp $runtime/display'
EOF
chmod 644 "$E2E_WORK/home/sway.config"
"$SUBREAPER" --log "$E2E_WORK/ended" "${as_user[@]}" "${user_env[@]}" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway -c "$E2E_WORK/home/sway.config" >"$E2E_WORK/compositor.log" 2>&1 &
COMPOSITOR_PID=$!
E2E_PIDS+=("$COMPOSITOR_PID")
compositor_failed() {
  tail -n 20 "$E2E_WORK/compositor.log" >&2
  fail "$*"
}
wait_until test -s "$runtime/display" || compositor_failed "sway did not start"
export WAYLAND_DISPLAY=$runtime/$(cat "$runtime/display")
SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock)
export SWAYSOCK

if [ "$outputs" = two ]; then
  swaymsg -q create_output || compositor_failed "no second output"
  swaymsg -q output HEADLESS-2 resolution 800x600 position 1024 0 ||
    compositor_failed "the second output cannot be placed"
fi
# "NAME X Y WIDTH HEIGHT" a line, as sway lays the outputs out.
output_rects() {
  swaymsg -t get_outputs | jq -r '.[] | "\(.name) \(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height)"'
}
expected_outputs=$([ "$outputs" = two ] && echo 2 || echo 1)
laid_out() {
  [ "$(output_rects | grep -c .)" = "$expected_outputs" ] || return 1
  [ "$outputs" = one ] || output_rects | grep -q '^HEADLESS-2 1024 0 800 600$'
}
wait_until laid_out || compositor_failed "the outputs are not laid out: $(output_rects)"
note "sway on $WAYLAND_DISPLAY, outputs: $(output_rects | tr '\n' ';')"

# A keyboard in sway's seat from before the program starts; each line typed
# is answered once sway has it.
mkfifo "$E2E_WORK/keys.in" "$E2E_WORK/keys.out"
"$WL_KEYS" <"$E2E_WORK/keys.in" >"$E2E_WORK/keys.out" 2>"$E2E_WORK/keys.err" &
KEYS_PID=$!
E2E_PIDS+=("$KEYS_PID")
exec 7>"$E2E_WORK/keys.in" 8<"$E2E_WORK/keys.out"
reply=""
read -r -t "$E2E_PATIENCE" -u 8 reply || true
[ "$reply" = ready ] || fail "no virtual keyboard: $(cat "$E2E_WORK/keys.err")"
type_keys() {
  local answer=""
  echo "$*" >&7
  read -r -t "$E2E_PATIENCE" -u 8 answer || true
  [ "$answer" = ok ] || fail "typing $*: $(cat "$E2E_WORK/keys.err")"
}

# The program's windows as sway has them: "TITLE<tab>OUTPUT<tab>FULLSCREEN"
# a line.
views() {
  swaymsg -t get_tree | jq -r '
    .nodes[] | select(.type == "output") | .name as $output
    | .. | objects | select(.app_id? == "vellumrig")
    | "\(.name)\t\($output)\t\(.fullscreen_mode)"'
}
# Every output has one full-screen window of the program, and every window
# has the same title.
views_cover() {
  local list
  list=$(views)
  [ "$(grep -c . <<<"$list")" = "$expected_outputs" ] || return 1
  [ "$(cut -f2 <<<"$list" | sort -u | grep -c .)" = "$expected_outputs" ] || return 1
  [ "$(cut -f3 <<<"$list" | sort -u)" = 1 ] || return 1
  [ "$(cut -f1 <<<"$list" | sort -u | grep -c .)" = 1 ]
}
wl_title() { views | head -n 1 | cut -f1; }
wl_title_is() { views_cover && [ "$(views | cut -f1 | sort -u)" = "$1" ]; }
wl_title_has() { views_cover && [[ "$(wl_title)" == *"$1"* ]]; }

# start_program: the program as the user, on the compositor.
start_program() {
  { "${as_user[@]}" "${user_env[@]}" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" \
    "$E2E_WORK/bin/vellumrig" 2>"$E2E_WORK/app.err" & } 7>&- 8<&-
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  wait_until views_cover || fail "no full-screen window on every output: $(views | tr '\t\n' ' ;')"
  wait_until wl_title_has "depthOn" || fail "the status timer never set the title"
}

# shot NAME OUTPUT: grim's picture of one output, $E2E_WORK/shots/NAME.png.
shot() { grim -o "$2" "$E2E_WORK/shots/$1.png"; }
size_of() { identify -format '%wx%h' "$1"; }
# The brightest channel value (0..1) in a strip of a picture.
strip_max() { convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:; }
# lattice_edge_to_edge FILE WIDTH HEIGHT: the picture is the output's size
# and each of its four edges (4-pixel strips) shows some of the lattice.
lattice_edge_to_edge() {
  local file=$1 w=$2 h=$3 strip
  [ "$(size_of "$file")" = "${w}x${h}" ] || return 1
  for strip in "${w}x4+0+0" "${w}x4+0+$((h - 4))" "4x${h}+0+0" "4x${h}+$((w - 4))+0"; do
    awk -v m="$(strip_max "$file" "$strip")" 'BEGIN { exit !(m > 0.1) }' || return 1
  done
}
same_pictures() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = 0 ]; }
# Two pictures of an output taken one after the other: they differ while the
# lattice turns, and are equal while it stands still.
turning_on() {
  shot "$1-a" "$1" && shot "$1-b" "$1" || return 1
  ! same_pictures "$E2E_WORK/shots/$1-a.png" "$E2E_WORK/shots/$1-b.png"
}
standing_on() {
  shot "$1-a" "$1" && shot "$1-b" "$1" || return 1
  same_pictures "$E2E_WORK/shots/$1-a.png" "$E2E_WORK/shots/$1-b.png"
}

# --- The picture, keys 1 and T, Esc.
start_program
note "one full-screen window on each output: $(views | tr '\t\n' ' ;')"
while read -r name x y w h; do
  edge_to_edge() { shot "$name" "$name" && lattice_edge_to_edge "$E2E_WORK/shots/$name.png" "$w" "$h"; }
  wait_until edge_to_edge || fail "$name ($w x $h) does not show the lattice edge to edge"
  wait_until turning_on "$name" || fail "the lattice does not turn on $name"
  note "$name: the lattice edge to edge over ${w}x${h} at $x,$y, turning"
done < <(output_rects)

before=$(wl_title)
expected=$(flip_depth "$before")
type_keys 1
wait_until wl_title_is "$expected" || fail "key 1: the title stayed \"$(wl_title)\""
note "key 1 flips the title on every window: $expected"

first=$(output_rects | head -n 1 | cut -d' ' -f1)
type_keys t
wait_until standing_on "$first" || fail "T: the lattice still turns"
note "T: the lattice stands still"
if [ "$outputs" = two ]; then
  # One picture over both outputs: the second shows the part right of the
  # first, not the picture's top left corner again.
  wait_until standing_on HEADLESS-2 || fail "T: the lattice still turns on HEADLESS-2"
  shot left HEADLESS-1
  convert "$E2E_WORK/shots/left.png" -crop 800x600+0+0 +repage "$E2E_WORK/shots/corner.png"
  ! same_pictures "$E2E_WORK/shots/corner.png" "$E2E_WORK/shots/HEADLESS-2-b.png" ||
    fail "HEADLESS-2 shows the top left corner of the picture"
  note "HEADLESS-2 shows its own part of the picture, not the top left corner"
fi
type_keys t
wait_until turning_on "$first" || fail "T again: the lattice does not turn"
note "T again: the lattice turns"

# Other layouts, by position: a keyboard with the French, Russian or Dvorak
# layout types once; sway hands its keymap to the program with its keys.
# AE01 is 1 on both (ampersand's key on AZERTY), AD05 is T's key on the US
# layout (Cyrillic_ie on Russian).
layout_keys() {
  "$WL_KEYS" --layout "$@" 2>>"$E2E_WORK/keys.err" || fail "typing $* : $(cat "$E2E_WORK/keys.err")"
}
for layout in fr ru; do
  expected=$(flip_depth "$(wl_title)")
  layout_keys "$layout" '<AE01>'
  wait_until wl_title_is "$expected" || fail "$layout: the key of 1 left the title \"$(wl_title)\""
  note "$layout: the key of 1 flips the title"
done
layout_keys ru '<AD05>'
wait_until standing_on "$first" || fail "ru: T's key did not stop the turning"
layout_keys ru '<AD05>'
wait_until turning_on "$first" || fail "ru: T's key again did not start the turning"
note "ru: T's key stops and starts the turning"
# Dvorak puts T where the US layout has K: the program reads the keymap the
# keyboard brought, not the one it had.
layout_keys 'us(dvorak)' '<AC08>'
wait_until standing_on "$first" || fail "Dvorak: T's key did not stop the turning"
layout_keys 'us(dvorak)' '<AC08>'
wait_until turning_on "$first" || fail "Dvorak: T's key again did not start the turning"
note "Dvorak: T's key (US K's place) stops and starts the turning"

# The status bar and the help box.
source "$(dirname "$0")/wayland_widgets.sh"

type_keys Escape
wait_app
[ "$APP_STATUS" = 0 ] || fail "Esc: exit status $APP_STATUS"
[ ! -s "$E2E_WORK/app.err" ] || fail "Esc: stderr: $(cat "$E2E_WORK/app.err")"
note "Esc: status 0, nothing on stderr"

# --- SIGTERM.
start_program
kill -TERM "$APP_PID"
wait_app
[ "$APP_STATUS" = 0 ] || fail "SIGTERM: exit status $APP_STATUS"
[ ! -s "$E2E_WORK/app.err" ] || fail "SIGTERM: stderr: $(cat "$E2E_WORK/app.err")"
note "SIGTERM: status 0, nothing on stderr"

# --- Hidden, then closed by the compositor: a window that is not shown gets
# no frame callbacks, and the loop, which never waits for one, still takes
# the close.
start_program
swaymsg -q '[app_id="vellumrig"] move container to workspace hidden' ||
  fail "the windows cannot be moved to another workspace"
hidden_views() {
  local list
  list=$(swaymsg -t get_tree | jq -r '.. | objects | select(.app_id? == "vellumrig") | .visible')
  [ "$(grep -c . <<<"$list")" = "$expected_outputs" ] && [ "$(sort -u <<<"$list")" = false ]
}
wait_until hidden_views || fail "the windows are still shown"
note "the windows are on a workspace that is not shown"
swaymsg -q '[app_id="vellumrig"] kill' || fail "sway cannot close the windows"
wait_app
[ "$APP_STATUS" = 0 ] || fail "closed by sway while hidden: exit status $APP_STATUS"
[ ! -s "$E2E_WORK/app.err" ] || fail "closed by sway while hidden: stderr: $(cat "$E2E_WORK/app.err")"
note "closed by sway while hidden: status 0, nothing on stderr"

# --- The compositor killed under the program.
start_program
sway_pid=$(processes_below "$COMPOSITOR_PID" | awk '$2 == "sway" { print $1 }')
[ -n "$sway_pid" ] || fail "sway's process not found"
kill -KILL "$sway_pid"
wait_app
[ "$APP_STATUS" = 1 ] ||
  fail "compositor killed: exit status $APP_STATUS (stderr: $(cat "$E2E_WORK/app.err"))"
[ "$(wc -l <"$E2E_WORK/app.err")" = 1 ] ||
  fail "compositor killed: stderr is not one line: $(cat "$E2E_WORK/app.err")"
grep -q '^vellumrig: lost the connection to the Wayland compositor ' "$E2E_WORK/app.err" ||
  fail "compositor killed: stderr: $(cat "$E2E_WORK/app.err")"
note "compositor killed: status 1, stderr: $(cat "$E2E_WORK/app.err")"

stop_keys
stop_compositor
note "sway's processes: $(tr '\n' ',' <"$E2E_WORK/ended" | sed 's/,$//')"
echo "PASS wayland.sh $compositor $outputs"
