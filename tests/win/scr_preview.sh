#!/bin/bash
# The screen saver's preview under Wine: vellumrig.scr started by the
# preview host (preview_host.exe, a stand-in for the Screen Saver Settings
# dialog's 152 x 112 picture) as "vellumrig.scr /p HANDLE". Its child window
# fills the host's client area; the lattice is drawn and turns in a picture
# of that size, and nothing on the screen around the rectangle changes; the
# child and the picture follow the host's new size; when the host's window
# is destroyed the saver ends with status 0 (the time is printed). A handle
# in other digits than ASCII's is no handle, even that of the live host's
# window: status 2 at once. Then handles that name no live window: status 2
# at once, nothing said.
#
# Wine draws OpenGL into a child window of another process's window
# somewhere no picture of it can be taken (an X window of its own, off the
# screen, which Xvfb keeps no contents of): the screen shows the host's grey
# where Windows would show the picture. The saver describes the frames it
# shows when VELLUMRIG_TRACE_FRAMES is set (size, distinct colours, a
# checksum, read back from the frame as drawn), which is how the picture is
# seen; the screen shows that nothing around the rectangle changes.
#
#   scr_preview.sh BUILD_DIR PREVIEW_HOST.exe SAVER.scr
set -euo pipefail
source "$(dirname "$0")/scr_lib.sh"
BUILD=$1
HOST=$2
SAVER=$(realpath "$3")
wine_prefix "$BUILD"

export VELLUMRIG_TRACE_FRAMES=1

# The host, driven through two pipes: each command is answered with one line.
start_host "$HOST" "$SAVER"

reply
read -r word host_handle host_size <<<"$REPLY_LINE"
[ "$word $host_size" = "window 152x112" ] || fail "the host's window: $REPLY_LINE"

# The live window's handle in fullwidth and in Arabic-Indic digits (UTF-8
# bytes EF BC 90+d and D9 A0+d), which Windows's narrow command line would
# read as the handle itself. The time limit only bounds a saver that took
# the handle and would preview in the window until it goes.
fullwidth=$(sed 's/[0-9]/\\xef\\xbc\\x9&/g' <<<"$host_handle")
arabic=$(sed 's/[0-9]/\\xd9\\xa&/g' <<<"$host_handle")
for args in "/p $(printf %b "$fullwidth")" "/p:$(printf %b "$arabic")"; do
  status=0
  # shellcheck disable=SC2086 # the arguments are split as a command line would be
  timeout 120 "$WINE_SH" run "$SAVER" $args >"$E2E_WORK/wide.out" 2>"$E2E_WORK/wide.err" || status=$?
  note "\"$args\" (the live host's handle): status $status"
  [ "$status" -eq 2 ] || fail "\"$args\": status $status, expected 2"
  [ ! -s "$E2E_WORK/wide.out" ] && [ ! -s "$E2E_WORK/wide.err" ] ||
    fail "\"$args\": the saver said: $(cat "$E2E_WORK/wide.out" "$E2E_WORK/wide.err")"
done

# Where the client area is on the X screen: Wine's desktop window, whose
# origin is the Windows screen's, plus the host's answer.
desktop=$(xdotool search --name '^Default - Wine desktop$' | head -n 1)
IFS='x+' read -r _ _ desk_x desk_y <<<"$(geometry "$desktop")"
client_rect() {
  ask rect
  local x y w h
  read -r _ x y w h <<<"$REPLY_LINE"
  echo "${w}x${h}+$((desk_x + x))+$((desk_y + y))"
}
# RECT grown by MARGIN pixels on every side.
grown() {
  local w h x y
  IFS='x+' read -r w h x y <<<"$1"
  echo "$((w + 2 * $2))x$((h + 2 * $2))+$((x - $2))+$((y - $2))"
}
# FRAME: the last frame of size WxH the saver described, as "COLOURS SUM".
last_frame() {
  FRAME=$(tr -d '\r' <"$E2E_WORK/host.err" | awk -v size="$1" '$1 == "frame" && $3 == size { f = $5 " " $7 } END { print f }')
  [ -n "$FRAME" ]
}
# A frame of size WxH with the lattice: more than 100 colours.
drawn() { last_frame "$1" && [ "${FRAME%% *}" -gt 100 ]; }
# Whatever was said but the frames' descriptions.
said() { tr -d '\r' <"$E2E_WORK/host.err" | grep -v '^frame [0-9]* [0-9]*x[0-9]* colours [0-9]* sum [0-9a-f]*$' || true; }
# The ring of MARGIN pixels around RECT of a screenshot, the rectangle itself
# painted over (the same colour in every picture).
ring() {
  local w h x y
  IFS='x+' read -r w h x y <<<"$2"
  convert "$1" -fill magenta -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" \
    -crop "$(grown "$2" "$3")" +repage "$4"
}

MARGIN=12
rect=$(client_rect)
note "the host's client area on the screen: $rect"
screenshot "$E2E_WORK/before.png"
ring "$E2E_WORK/before.png" "$rect" "$MARGIN" "$E2E_WORK/ring-before.png"

ask start
[[ "$REPLY_LINE" =~ ^started\ ([0-9]+)$ ]] || fail "the saver did not start: $REPLY_LINE"
saver_pid=${BASH_REMATCH[1]}
ask child
[[ "$REPLY_LINE" =~ ^child\ [0-9]+\ pid\ ([0-9]+)\ 152x112$ ]] ||
  fail "no child window filling the host's: $REPLY_LINE"
[ "${BASH_REMATCH[1]}" = "$saver_pid" ] || fail "the child is not the saver's: $REPLY_LINE"
note "child window: $REPLY_LINE"

# The lattice in frames of the client area's size, turning: a later frame
# differs.
wait_until drawn 152x112 || fail "no lattice in the frames: $(tail -n 3 "$E2E_WORK/host.err")"
first=$FRAME
note "a frame: $first (colours, checksum)"
turning() { drawn 152x112 && [ "${FRAME#* }" != "${first#* }" ]; }
wait_until turning || fail "the picture does not turn: $FRAME"
note "a later frame: $FRAME"
# Nothing around the rectangle changed on the screen.
screenshot "$E2E_WORK/shot.png"
ring "$E2E_WORK/shot.png" "$rect" "$MARGIN" "$E2E_WORK/ring-after.png"
around=$(changed_pixels "$E2E_WORK/ring-before.png" "$E2E_WORK/ring-after.png")
note "pixels changed within $MARGIN px around the rectangle: $around"
[ "$around" -eq 0 ] || fail "the saver drew outside the host's client area ($around pixels)"

# A new size: the child follows, and the picture with it.
ask "size 200 150"
[ "$REPLY_LINE" = "size 200 150" ] || fail "resizing the host: $REPLY_LINE"
followed() {
  ask child
  [[ "$REPLY_LINE" =~ ^child\ [0-9]+\ pid\ [0-9]+\ 200x150$ ]]
}
wait_until followed || fail "the child did not follow the host's size: $REPLY_LINE"
wait_until drawn 200x150 || fail "no lattice in frames of the new size: $(tail -n 3 "$E2E_WORK/host.err")"
note "a frame of the new size: $FRAME"

# The host's window destroyed: the saver ends, status 0.
ask close
[[ "$REPLY_LINE" =~ ^closed\ exited\ ([0-9]+)\ after\ ([0-9]+)\ ms$ ]] ||
  fail "closing the host's window: $REPLY_LINE"
status=${BASH_REMATCH[1]} after=${BASH_REMATCH[2]}
note "the saver ended $after ms after the host's window was destroyed, status $status"
[ "$status" -eq 0 ] || fail "the saver's status after its host went: $status"
# Generous: the saver looks every 100 ms; a loaded machine may be far slower.
[ "$after" -lt 30000 ] || fail "the saver took $after ms to end"
stop_host
[ -z "$(said)" ] || fail "the host or the saver said: $(said)"

# Handles that name no live window: the host's, now destroyed, and numbers
# no window has. Status 2 at once, nothing said.
for args in "/p $host_handle" "/p 0" "/p 1" "/l 123456789" "/p 4294967296" "/p -5" "/p x12" \
  "/p" "-P:3"; do
  start=$(date +%s%N)
  status=0
  # shellcheck disable=SC2086 # the arguments are split as a command line would be
  "$WINE_SH" run "$SAVER" $args >"$E2E_WORK/bad.out" 2>"$E2E_WORK/bad.err" || status=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  note "\"$args\": status $status after $ms ms (Wine's start included)"
  [ "$status" -eq 2 ] || fail "\"$args\": status $status, expected 2"
  [ ! -s "$E2E_WORK/bad.out" ] && [ ! -s "$E2E_WORK/bad.err" ] ||
    fail "\"$args\": the saver said: $(cat "$E2E_WORK/bad.out" "$E2E_WORK/bad.err")"
done
echo "PASS"
