#!/bin/bash
# The saver's settings as XScreenSaver hands them over, with the real daemon
# on a private Xvfb, as an unprivileged user. Its ~/.xscreensaver first lists
# the saver as installed (--root only); the daemon shows it (-select 2), and
# the saver's first frame is the render tool's picture of the default view.
# Then the file is rewritten as XScreenSaver's settings window saves a
# change (the options after the command), and the next activation must start
# the saver with those options, and its picture must show them: --cubes 5 is
# the render tool's picture of the 5 x 5 x 5 lattice (0 pixels differ outside
# the corner the rate is drawn in), --fps puts white text on black there,
# which changes once the first rate is measured.
#
# Each first frame is saved by a preloaded library (FIRST_FRAME_LIB) that a
# stand-in vellumrig-saver on the daemon's PATH starts the saver with.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/saver_lib.sh"
SCREEN_W=1024
SCREEN_H=768
screen="${SCREEN_W}x${SCREEN_H}+0+0"
# The rate's corner, as the saver draws it at this size: the text at twice
# the font's size, boxed, within 128 x 32 pixels of the bottom left corner.
corner="128x32+0+$((SCREEN_H - 32))"

command -v xscreensaver >/dev/null || fail "xscreensaver is not installed"
[ -r "${FIRST_FRAME_LIB:-}" ] || fail "FIRST_FRAME_LIB does not name the first-frame library"
[ -x "${RENDER:-}" ] || fail "RENDER does not name the render tool"

# The host's whole tree goes with the test, however it ends.
trap 'host_cleanup; e2e_cleanup' EXIT

# What the unprivileged user runs: the saver, the library, and the stand-in
# that starts the saver with the library, found on the daemon's PATH under
# the name the programs line gives.
chmod 755 "$E2E_WORK"
mkdir -p "$E2E_WORK/bin" "$E2E_WORK/real" "$E2E_WORK/home"
cp "$SAVER" "$E2E_WORK/real/vellumrig-saver"
cp "$FIRST_FRAME_LIB" "$E2E_WORK/real/first_frame.so"
{
  echo '#!/bin/sh'
  echo "exec env E2E_FIRST_FRAME=\"$E2E_WORK/home/first-frame.ppm\"" \
    "LD_PRELOAD=\"$E2E_WORK/real/first_frame.so\" \"$E2E_WORK/real/vellumrig-saver\" \"\$@\""
} >"$E2E_WORK/bin/vellumrig-saver"
chmod 755 "$E2E_WORK/bin/vellumrig-saver"
as_user=()
if [ "$(id -u)" = 0 ]; then
  # XScreenSaver refuses to run savers as root.
  chown -R nobody:nogroup "$E2E_WORK/home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

start_x +extension GLX
"$RENDER" --width "$SCREEN_W" --height "$SCREEN_H" --out "$E2E_WORK/default.ppm" >/dev/null ||
  fail "the render tool failed"
"$RENDER" --width "$SCREEN_W" --height "$SCREEN_H" --cubes 5 --out "$E2E_WORK/cubes5.ppm" >/dev/null ||
  fail "the render tool failed"

# settings_file [OPTIONS]: ~/.xscreensaver with the saver second, its command
# line "vellumrig-saver --root OPTIONS" as the settings window writes it;
# replaced whole, as the settings window replaces it.
settings_file() {
  local file=$E2E_WORK/home/.xscreensaver
  printf '%s\n' "mode:		one" "selected:	0" "nice:		0" "lock:		False" "fade:		False" \
    "unfade:		False" "splash:		False" "timeout:	1:00:00" "cycle:		1:00:00" \
    'programs:	galaxy --root \n\' \
    "  GL: \"Vellumrig\" vellumrig-saver --root${1:+ $1} \\n" >"$file.new"
  [ "$(id -u)" != 0 ] || chown nobody:nogroup "$file.new"
  mv "$file.new" "$file"
}

user_env=(env -i "DISPLAY=$DISPLAY" "HOME=$E2E_WORK/home" "PATH=$E2E_WORK/bin:/usr/bin:/bin")
settings_file
: >"$E2E_WORK/ended"
"$SUBREAPER" --log "$E2E_WORK/ended" "${as_user[@]}" "${user_env[@]}" xscreensaver -no-splash -verbose \
  >"$E2E_WORK/host.log" 2>&1 &
HOST_ROOT_PID=$!
E2E_PIDS+=("$HOST_ROOT_PID")
command_daemon() { "${user_env[@]}" xscreensaver-command "$@" >/dev/null 2>&1; }
wait_until command_daemon -time || { cat "$E2E_WORK/host.log" >&2; fail "the daemon did not start"; }

# show WANT_ARGS: has the daemon show the saver, waits for it and its first
# frame, and checks the saver's arguments.
show() {
  rm -f "$E2E_WORK/home/first-frame.ppm"
  command_daemon -select 2 || fail "-select 2 failed"
  wait_until saver_running || { cat "$E2E_WORK/host.log" >&2; fail "the daemon started no saver"; }
  local saver args
  saver=$(saver_pids)
  args=$(tr '\0' ' ' <"/proc/$saver/cmdline" | sed 's/^[^ ]* //; s/ $//')
  [ "$args" = "$1" ] || fail "the daemon started the saver with \"$args\", not \"$1\""
  wait_until test -s "$E2E_WORK/home/first-frame.ppm" || fail "the saver's first frame was not saved"
}
blank_status() { xprop -root -notype -f _SCREENSAVER_STATUS 32aii ' $0 $1\n' _SCREENSAVER_STATUS; }
# hide: the daemon unblanks, and the saver is gone.
hide() {
  # XScreenSaver takes no unblanking within two seconds of blanking, by its
  # whole-second clock (tests/e2e/saver_hosts.sh).
  local state blanked_at
  read -r _ state blanked_at <<<"$(blank_status)"
  [ "$state" = BLANK ] || fail "the daemon reports \"$(blank_status)\", not blanked"
  takes_input() { [ "$(date +%s)" -ge $((blanked_at + 2)) ]; }
  wait_until 10 takes_input || fail "the clock does not pass the blank time"
  command_daemon -deactivate || fail "-deactivate failed"
  wait_until no_saver || fail "the saver did not end when the daemon unblanked"
}
# differing A B: how many pixels differ between two pictures, with the
# rate's corner painted over in both.
differing() {
  local f n
  for f in "$1" "$2"; do
    convert "$f" -fill '#123456' -draw "rectangle 0,$((SCREEN_H - 32)) 127,$((SCREEN_H - 1))" "$f.masked.png"
  done
  n=$(compare -metric AE "$1.masked.png" "$2.masked.png" null: 2>&1) || true
  echo "${n%% *}"
}
# count_in FILE COLOUR: pixels of exactly COLOUR in the rate's corner.
count_in() {
  convert "$1" -crop "$corner" +repage -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:round(mean * w * h)]' info:
}

# --- as installed: no options -------------------------------------------------
settings_file
show "--root"
n=$(differing "$E2E_WORK/home/first-frame.ppm" "$E2E_WORK/default.ppm")
[ "$n" = 0 ] || fail "with no options the first frame is not the default view: $n pixels differ"
# The lattice has no white: no colour of its palette, nor a blend of them, is.
[ "$(count_in "$E2E_WORK/home/first-frame.ppm" white)" = 0 ] || fail "without --fps the corner has text"
note "as installed: started with --root; the first frame is the render tool's default view"
wait_until animating "$screen" || fail "the lattice does not turn"
hide

# --- a change saved as the settings window saves it ----------------------------
settings_file "--cubes 5 --fps"
show "--root --cubes 5 --fps"
cp "$E2E_WORK/home/first-frame.ppm" "$E2E_WORK/first-cubes5.ppm"
n=$(differing "$E2E_WORK/first-cubes5.ppm" "$E2E_WORK/cubes5.ppm")
[ "$n" = 0 ] || fail "with --cubes 5 the first frame is not the 5 x 5 x 5 lattice: $n pixels differ"
white=$(count_in "$E2E_WORK/first-cubes5.ppm" white)
black=$(count_in "$E2E_WORK/first-cubes5.ppm" black)
[ "$white" -gt 0 ] || fail "with --fps the first frame has no text in its corner"
[ "$black" -gt "$white" ] || fail "the rate's text has no black box around it"
note "after the change: started with --root --cubes 5 --fps; the first frame is the 5 x 5 x 5" \
  "lattice (0 pixels differ from the render tool's outside the corner), with $white white pixels" \
  "of text on black there"
# Once a second has been measured the text shows the rate, no longer 0.0.
rate_shown() {
  screenshot "$E2E_WORK/now.png"
  local n
  n=$(compare -metric AE -extract "$corner" "$E2E_WORK/now.png" "$E2E_WORK/first-cubes5.ppm" null: 2>&1) || true
  [ "$(count_in "$E2E_WORK/now.png" white)" -gt 0 ] && [ "${n%% *}" != 0 ]
}
wait_until rate_shown || fail "the corner never showed a measured rate"
note "the corner shows the measured rate in white on black"
hide
echo "PASS saver_options.sh"
