#!/bin/bash
# The program as a native Wayland client, XWayland off, with outputs that
# change under it and outputs with scales:
#   wayland_outputs.sh sway hotplug  outputs added, moved, resized and
#                                    removed while it runs, the last one too
#   wayland_outputs.sh sway blink    outputs added and removed at once, again
#                                    and again
#   wayland_outputs.sh sway scale    an output at scale 2 beside one at 1
#                                    (sway offers integer scales only)
#   wayland_outputs.sh kwin scale    a fractional scale of 1.5
#   wayland_outputs.sh sway sizes [CASE...]
#                                    outputs at scales below 1 and
#                                    fractional ones, a very large output,
#                                    bounding boxes wider than GL draws (all
#                                    cases, or those named)
# On sway (pixman), keys come from a virtual keyboard (wl_keys) plugged in
# before the program starts, and pictures are grim's, of each output, at its
# pixel size. Kwin (its virtual backend) takes no keys from a client and
# gives it no pictures: there the program ends on SIGTERM and only its log
# is read.
#
# sway hotplug: a second output added → a full-screen window on it showing
# its own part of the picture; the first output resized → its window
# follows, edge to edge; the second moved below → the first output's picture
# changes with the bounding box; removed → the first output shows again what
# it showed alone; every output removed → the program goes on, and covers
# the output that comes, turning; Esc → status 0, nothing on stderr.
# sway blink: an output added and removed as soon as it is there, before
# the program can have finished covering it (its surface may name an output
# that is already gone), BLINKS times → each time, once the program has
# heard the removal and its window there is gone, its one window covers the
# remaining output full screen, edge to edge; then one output added and
# removed at the pace of hotplug, the same; Esc → status 0.
# sway scale: buffers at each output's pixel size (the client library's
# log, WAYLAND_DEBUG=client): 1024x768 with buffer scale 2 for the 512x384
# logical output, 800x600 for the other, never one at the logical size; the
# scale-2 output's picture has single-pixel detail; Esc → status 0.
# kwin scale: the 1280x720 (logical) output at 1.5: the compositor's
# preferred scale 180/120 heard, buffers of 1920x1080 (the last one made
# too), a viewport of 1280x720, no buffer scale; SIGTERM → status 0.
# sway sizes: a table of cases, the outputs side by side, the program
# started afresh on each layout: the buffer of each output's surface is the
# output's mode (its real pixels; sway tells the client only whole scales,
# the rounded-up one), at most 16384 pixels along either side (GL's largest
# on llvmpipe, the picture scaled to fit), no buffer larger, and a viewport
# of the output's logical size wherever the buffer is not that size times a
# whole scale; every output's picture (grim's, no more than 2048 pixels
# wide) lit across its width and height; two outputs show different parts;
# Esc → status 0, nothing on stderr but the client library's log.
#
# Each change is followed by waiting for what it does (sway's tree, the
# pictures), never by sleeping.
set -euo pipefail
compositor=${1:?usage: wayland_outputs.sh sway hotplug|blink|scale|sizes, or kwin scale}
check=${2:?usage: wayland_outputs.sh sway hotplug|blink|scale|sizes, or kwin scale}
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland_scale_lib.sh"
source "$(dirname "$0")/wl_pictures.sh"
shift 2  # (after lib.sh, which may start the script again with its arguments)

case $compositor/$check in
  sway/hotplug | sway/blink | sway/scale | sway/sizes)
    for tool in sway swaymsg grim jq convert compare identify; do
      command -v "$tool" >/dev/null || fail "$tool is not installed"
    done
    [ -n "${WL_KEYS:-}" ] || fail "WL_KEYS is not set"
    ;;
  kwin/scale)
    for tool in kwin_wayland dbus-run-session; do
      command -v "$tool" >/dev/null || fail "$tool is not installed"
    done
    ;;
  *) fail "unknown compositor and check $compositor $check" ;;
esac

source "$(dirname "$0")/wl_session_lib.sh"
trap 'helper_stop; stop_compositor; e2e_cleanup' EXIT

if [ "$compositor" = kwin ]; then
  start_compositor --name kwin dbus-run-session -- "$(kwin_binary)" --virtual --width 1280 --height 720 \
    --scale 1.5 --socket wayland-kwin --no-lockscreen
  wait_until test -S "$runtime/wayland-kwin" || compositor_failed "kwin did not start"
  export WAYLAND_DISPLAY=$runtime/wayland-kwin
elif [ "$check" = hotplug ] || [ "$check" = blink ]; then
  # The monitors are windows of an outer sway (headless), which tiles them
  # side by side: the program's sway (on the Wayland backend) gains one with
  # create_output and loses it when the outer sway closes its window. (Sway
  # 1.7 cannot disable a headless output, nor unplug one.)
  start_sway --name outer "xwayland disable
default_border none
output HEADLESS-1 resolution 1600x600 position 0 0" WLR_BACKENDS=headless
  OUTER_SOCK=$SWAY_SOCK
  start_sway --name run "xwayland disable" WLR_BACKENDS=wayland "WAYLAND_DISPLAY=$SWAY_DISPLAY"
elif [ "$check" = sizes ]; then
  start_sway --name run "xwayland disable
output HEADLESS-1 resolution 1024x768 position 0 0" WLR_BACKENDS=headless
else
  start_sway --name run "xwayland disable
output HEADLESS-1 resolution 1024x768 position 0 0 scale 2" WLR_BACKENDS=headless
fi
[ "$compositor" != sway ] || export WAYLAND_DISPLAY=$SWAY_DISPLAY SWAYSOCK=$SWAY_SOCK

# "NAME X Y WIDTH HEIGHT SCALE" a line for each active output, logical.
output_rects() {
  sway_get -t get_outputs |
    jq -r '.[] | select(.active) | "\(.name) \(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height) \(.scale)"'
}
# add_output WHAT: a new output. On its Wayland backend sway 1.7 can stay
# blocked after create_output until the outer sway sends it something
# (sway_ipc.py says how): the outer sway is nudged while no answer comes.
add_output() {
  python3 "$E2E_SWAY_IPC" --timeout "$E2E_PATIENCE" ${OUTER_SOCK:+--nudge "$OUTER_SOCK"} \
    create_output >/dev/null || compositor_failed "$1"
}
laid_out_as() { [ "$(output_rects | sort)" = "$(printf '%s\n' "$@" | grep . | sort)" ]; }
# lay_out "OUTPUT COMMAND" "EXPECTED RECT"...: one change, then the outputs
# as sway lays them out after it.
lay_out() {
  local command=$1
  shift
  sway_do "$command" || compositor_failed "swaymsg $command"
  wait_until laid_out_as "$@" || compositor_failed "after \"$command\": $(output_rects | tr '\n' ';')"
}

[ "$compositor" != sway ] || start_keys
type_keys() { keys_line "$@"; }

# covers NAME...: one full-screen window of the program on each named
# output, and none elsewhere.
covers() {
  local list
  list=$(views)
  [ "$(cut -f2 <<<"$list" | grep . | sort)" = "$(printf '%s\n' "$@" | sort)" ] &&
    [ "$(cut -f3 <<<"$list" | sort -u)" = 1 ]
}
no_views() { [ -z "$(views)" ]; }

# start_program [VARIABLE=VALUE...]: the program as the user.
start_program() {
  { "${as_user[@]}" "${user_env[@]}" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" "$@" \
    "$E2E_WORK/bin/vellumrig" 2>"$E2E_WORK/app.err" & } 7>&- 8<&-
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
}
alive() { kill -0 "$APP_PID" 2>/dev/null || fail "the program ended: $(tail -n 5 "$E2E_WORK/app.err")"; }

shot() { grim -o "$2" "$E2E_WORK/shots/$1.png"; }
# edge_to_edge OUTPUT WIDTH HEIGHT (pixels)
edge_to_edge() { shot "$1" "$1" && lattice_edge_to_edge "$E2E_WORK/shots/$1.png" "$2" "$3"; }
# shows OUTPUT PNG: the output's picture, standing still, is that one;
# differs OUTPUT PNG: it is another.
shows() { standing_on "$1" && same_pictures "$E2E_WORK/shots/$1-b.png" "$2"; }
differs() { standing_on "$1" && ! same_pictures "$E2E_WORK/shots/$1-b.png" "$2"; }

ends_on_esc() {
  type_keys Escape
  wait_app
  [ "$APP_STATUS" = 0 ] || fail "Esc: exit status $APP_STATUS (stderr: $(tail -n 5 "$E2E_WORK/app.err"))"
}

# outputs_are NAME...: the active outputs are those.
outputs_are() { [ "$(output_rects | cut -d' ' -f1 | sort | xargs)" = "$(printf '%s\n' "$@" | sort | xargs)" ]; }
# rect NAME: "X Y WIDTH HEIGHT" of an output.
rect() { output_rects | awk -v n="$1" '$1 == n { print $2, $3, $4, $5 }'; }
narrower_than() { [ "$(rect "$1" | cut -d' ' -f3)" -lt "$2" ]; }
# unplug NAME: the outer sway closes the window that is the output.
unplug() {
  sway_do -s "$OUTER_SOCK" "[title=\"^wlroots - $1\$\"] kill" || compositor_failed "cannot unplug $1"
}

hotplug() {
  local x y w h w1 h1 x2 y2 w2 h2
  wait_until outputs_are WL-1 || compositor_failed "no output WL-1: $(output_rects)"
  read -r x y w1 h1 <<<"$(rect WL-1)"
  start_program
  wait_until covers WL-1 || fail "no full-screen window on WL-1: $(views | tr '\t\n' ' ;')"
  wait_until edge_to_edge WL-1 "$w1" "$h1" || fail "WL-1 does not show the lattice edge to edge"
  wait_until turning_on WL-1 || fail "the lattice does not turn"
  note "one output, WL-1 ${w1}x${h1}: the lattice edge to edge, turning"
  type_keys t
  keys_handled
  wait_until standing_on WL-1 || fail "T: the lattice still turns"
  cp "$E2E_WORK/shots/WL-1-b.png" "$E2E_WORK/shots/one.png"

  # Added: the outer sway tiles the two side by side, so WL-1 also shrinks.
  add_output "no second output"
  wait_until outputs_are WL-1 WL-2 || compositor_failed "no WL-2: $(output_rects)"
  wait_until narrower_than WL-1 "$w1" || compositor_failed "WL-1 did not shrink: $(output_rects)"
  read -r x y w h <<<"$(rect WL-1)"
  read -r x2 y2 w2 h2 <<<"$(rect WL-2)"
  wait_until covers WL-1 WL-2 || fail "no full-screen window on the added output: $(views | tr '\t\n' ' ;')"
  wait_until edge_to_edge WL-2 "$w2" "$h2" || fail "the added output does not show the lattice edge to edge"
  wait_until edge_to_edge WL-1 "$w" "$h" || fail "WL-1, resized to ${w}x${h}, does not show the lattice edge to edge"
  wait_until standing_on WL-1 || fail "the lattice turns while T has stopped it"
  cp "$E2E_WORK/shots/WL-1-b.png" "$E2E_WORK/shots/two.png"
  convert "$E2E_WORK/shots/two.png" -crop "${w2}x${h2}+0+0" +repage "$E2E_WORK/shots/corner.png"
  wait_until standing_on WL-2 || fail "the lattice turns on WL-2 while T has stopped it"
  ! same_pictures "$E2E_WORK/shots/corner.png" "$E2E_WORK/shots/WL-2-b.png" ||
    fail "the added output shows the picture's top left corner, not its own part"
  note "added WL-2 (${w2}x${h2} at $x2,$y2), WL-1 resized to ${w}x${h}: a full-screen window on each, the lattice edge to edge, WL-2 its own part of the picture"

  # Moved below WL-1: the bounding box changes, and with it WL-1's picture.
  lay_out "output WL-1 position 0 0; output WL-2 position 0 $h" "WL-1 0 0 $w $h 1" "WL-2 0 $h $w2 $h2 1"
  wait_until edge_to_edge WL-2 "$w2" "$h2" || fail "the moved output does not show the lattice edge to edge"
  wait_until differs WL-1 "$E2E_WORK/shots/two.png" || fail "WL-1's picture did not follow the new bounding box"
  covers WL-1 WL-2 || fail "after the move: $(views | tr '\t\n' ' ;')"
  note "WL-2 moved to 0,$h: its window follows, edge to edge; WL-1's picture changed with the bounding box"

  # Removed: WL-1 has its first size again, and the one-output picture.
  unplug WL-2
  wait_until outputs_are WL-1 || compositor_failed "WL-2 is still there: $(output_rects)"
  wait_until covers WL-1 || fail "after WL-2 went: $(views | tr '\t\n' ' ;')"
  wait_until shows WL-1 "$E2E_WORK/shots/one.png" || fail "WL-1 does not show the one-output picture again"
  alive
  note "WL-2 unplugged: its window went, WL-1 (${w1}x${h1} again) shows the one-output picture again"
  type_keys t
  wait_until turning_on WL-1 || fail "T: the lattice does not turn again"

  # Every output gone, then one back.
  unplug WL-1
  wait_until outputs_are || compositor_failed "WL-1 is still there: $(output_rects)"
  wait_until no_views || fail "windows with no output: $(views | tr '\t\n' ' ;')"
  alive
  note "no output at all: the program runs on"
  add_output "no new output"
  wait_until outputs_are WL-3 || compositor_failed "no WL-3: $(output_rects)"
  read -r x y w h <<<"$(rect WL-3)"
  wait_until covers WL-3 || fail "no window on the output that came: $(views | tr '\t\n' ' ;')"
  wait_until edge_to_edge WL-3 "$w" "$h" || fail "the output that came does not show the lattice edge to edge"
  wait_until turning_on WL-3 || fail "the lattice does not turn on the output that came"
  note "WL-3 plugged in (${w}x${h}): a full-screen window on it, the lattice edge to edge, turning"

  ends_on_esc
  [ ! -s "$E2E_WORK/app.err" ] || fail "stderr: $(cat "$E2E_WORK/app.err")"
  note "Esc: status 0, nothing on stderr"
}

# "OUTPUT<tab>FULLSCREEN<tab>X Y W H<tab>X Y W H", the window's rectangle
# then its output's, a line for each window of the program.
placed_views() {
  sway_get -t get_tree | jq -r '
    .nodes[] | select(.type == "output") | .name as $output | .rect as $r
    | .. | objects | select(.app_id? == "vellumrig")
    | "\($output)\t\(.fullscreen_mode)\t\(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height)\t\($r.x) \($r.y) \($r.width) \($r.height)"'
}
# covers_only NAME: the program's one window is on NAME, full screen and
# as large as NAME.
covers_only() {
  local list output mode window whole
  list=$(placed_views)
  [ "$(grep -c . <<<"$list")" = 1 ] || return 1
  IFS=$'\t' read -r output mode window whole <<<"$list"
  [ "$output" = "$1" ] && [ "$mode" = 1 ] && [ "$window" = "$whole" ]
}
# new_output GONE: the name of an output whose window the outer sway has,
# other than WL-1 and GONE.
new_output() {
  sway_get -s "$OUTER_SOCK" -t get_tree |
    jq -r '.. | objects | select(.name? // "" | test("^wlroots - WL-[0-9]+$")) | .name' |
    sed 's/^wlroots - //' | grep -vx -e WL-1 -e "$1" | head -n 1
}
# Whether the program has heard the removal of every wl_output it heard of
# but the first (WL-1's): the client library's log of its events, on the
# registry that heard the first global (the program's; EGL has its own).
heard_removals() {
  awk '
    /wl_registry@[0-9]+\.global(_remove)?\(/ {
      registry = $2; sub(/\..*/, "", registry)
      if (mine == "") mine = registry
      if (registry != mine) next
      name = $0; sub(/.*\.global(_remove)?\(/, "", name); sub(/[,)].*/, "", name)
      if ($0 ~ /\.global_remove\(/) gone[name] = 1
      else if ($0 ~ /"wl_output"/ && !(name in seen)) { seen[name] = 1; order[++n] = name }
    }
    END { for (i = 2; i <= n; i++) if (!(order[i] in gone)) exit 1 }' "$1"
}

blink() {
  local i name="" blinks=${BLINKS:-12} log=$E2E_WORK/app.err
  wait_until outputs_are WL-1 || compositor_failed "no output WL-1: $(output_rects)"
  start_program WAYLAND_DEBUG=client
  wait_until covers_only WL-1 || fail "no full-screen window on WL-1: $(placed_views | tr '\t\n' ' ;')"
  for ((i = 1; i <= blinks; i++)); do
    add_output "no output added"
    wait_until eval 'name=$(new_output "$name")' '&& [ -n "$name" ]' ||
      compositor_failed "the outer sway has no window of the added output"
    unplug "$name"
    wait_until outputs_are WL-1 || compositor_failed "$name is still there: $(output_rects)"
    wait_until heard_removals "$log" || fail "the program never heard that $name went"
    wait_until covers_only WL-1 ||
      fail "$name came and went at once ($i of $blinks): $(placed_views | tr '\t\n' ' ;')"
    alive
  done
  # The window the last one may have left behind wakes late: one more
  # output, which the program covers, then removed as in hotplug.
  add_output "no output added"
  wait_until eval 'name=$(new_output "$name")' '&& [ -n "$name" ]' ||
    compositor_failed "the outer sway has no window of the added output"
  wait_until covers WL-1 "$name" || fail "no full-screen window on $name: $(placed_views | tr '\t\n' ' ;')"
  unplug "$name"
  wait_until outputs_are WL-1 || compositor_failed "$name is still there: $(output_rects)"
  wait_until covers_only WL-1 || fail "after $name went: $(placed_views | tr '\t\n' ' ;')"
  note "$blinks outputs added and removed at once: each time the one window covers WL-1 full screen"
  ends_on_esc
  only_debug_lines "$log" ||
    fail "stderr beyond the client library's log: $(stderr_of "$log" | head -n 5)"
  note "Esc: status 0, nothing on stderr but the client library's log"
}

scale() {
  add_output "no second output"
  lay_out "output HEADLESS-2 resolution 800x600 position 512 0 scale 1" \
    "HEADLESS-1 0 0 512 384 2" "HEADLESS-2 512 0 800 600 1"
  note "outputs: $(output_rects | tr '\n' ';')"
  start_program WAYLAND_DEBUG=client
  log=$E2E_WORK/app.err
  wait_until covers HEADLESS-1 HEADLESS-2 ||
    fail "no full-screen window on every output: $(views | tr '\t\n' ' ;')"
  wait_until edge_to_edge HEADLESS-1 1024 768 ||
    fail "HEADLESS-1 (scale 2) does not show the lattice edge to edge"
  wait_until edge_to_edge HEADLESS-2 800 600 || fail "HEADLESS-2 does not show the lattice edge to edge"
  wait_until turning_on HEADLESS-1 || fail "the lattice does not turn on HEADLESS-1"
  wait_until has_buffer "$log" 1024x768 ||
    fail "no 1024x768 buffer: $(buffer_sizes "$log" | sort -u | tr '\n' ' ')"
  wait_until has_buffer "$log" 800x600 ||
    fail "no 800x600 buffer: $(buffer_sizes "$log" | sort -u | tr '\n' ' ')"
  ! has_buffer "$log" 512x384 || fail "a buffer at the scale-2 output's logical size (512x384)"
  buffer_scales "$log" | grep -qx 2 ||
    fail "no buffer scale 2 set: $(buffer_scales "$log" | sort -u | tr '\n' ' ')"
  note "buffers made: $(buffer_sizes "$log" | sort | uniq -c | tr -s ' \n' ' '); buffer scales set: $(buffer_scales "$log" | sort | uniq -c | tr -s ' \n' ' ')"
  type_keys t
  wait_until standing_on HEADLESS-1 || fail "T: the lattice still turns"
  drawn_at_pixel_size "$E2E_WORK/shots/HEADLESS-1-b.png" 2 ||
    fail "HEADLESS-1's picture is made of 2x2 blocks: drawn at the logical size and blown up"
  note "HEADLESS-1 (1024x768 at scale 2): single-pixel detail, not 2x2 blocks"
  ends_on_esc
  only_debug_lines "$log" ||
    fail "stderr beyond the client library's log: $(stderr_of "$log" | head -n 5)"
  note "Esc: status 0, nothing on stderr but the client library's log ($(wc -l <"$log") lines)"
}

kwin_scale() {
  start_program WAYLAND_DEBUG=client
  log=$E2E_WORK/app.err
  wait_until has_buffer "$log" 1920x1080 ||
    fail "no 1920x1080 buffer: $(buffer_sizes "$log" | sort -u | tr '\n' ' ')"
  last_buffer_is() { [ "$(buffer_sizes "$log" | tail -n 1)" = "$1" ]; }
  wait_until last_buffer_is 1920x1080 ||
    fail "the last buffer made is not 1920x1080: $(buffer_sizes "$log" | tr '\n' ' ')"
  preferred_scales "$log" | grep -qx 180 ||
    fail "kwin never preferred 180/120: $(preferred_scales "$log" | tr '\n' ' ')"
  viewport_destinations "$log" | grep -qx 1280x720 ||
    fail "no 1280x720 viewport: $(viewport_destinations "$log" | sort -u | tr '\n' ' ')"
  [ -z "$(buffer_scales "$log")" ] ||
    fail "a buffer scale besides the viewport: $(buffer_scales "$log" | sort -u | tr '\n' ' ')"
  note "preferred scales heard: $(preferred_scales "$log" | tr '\n' ' '); buffers made: $(buffer_sizes "$log" | sort | uniq -c | tr -s ' \n' ' '); viewports: $(viewport_destinations "$log" | sort -u | tr '\n' ' ')"
  kill -TERM "$APP_PID"
  wait_app
  [ "$APP_STATUS" = 0 ] || fail "SIGTERM: exit status $APP_STATUS"
  only_debug_lines "$log" ||
    fail "stderr beyond the client library's log: $(stderr_of "$log" | head -n 5)"
  note "SIGTERM: status 0, nothing on stderr but the client library's log"
}

# --- sizes
GL_LARGEST=16384  # llvmpipe's largest viewport, renderbuffer and texture side
# "NAME MODE*SCALE... = BUFFER...": the outputs, HEADLESS-1 first, side by
# side from 0,0, and the buffer size each one's surface draws into. (Sway
# 1.7 cannot remove a headless output: the case with two comes last.)
size_cases=(
  "half      1024x768*0.5              = 1024x768"
  "fraction  1024x768*1.5              = 1024x768"
  "triple    1024x768*3                = 1024x768"
  "big       16384x8192*0.5            = 16384x8192"
  "wide      20000x1000*1              = 16384x819"
  "just      16385x600*1               = 16384x600"
  "pair      9000x600*1 9000x600*1     = 9000x600 9000x600"
)
# "MODE SCALE" of an output as sway has it, and its logical "WIDTH HEIGHT".
mode_of() {
  sway_get -t get_outputs | jq -r --arg n "$1" \
    '.[] | select(.name == $n) | "\(.current_mode.width)x\(.current_mode.height) \(.scale)"'
}
logical_size() { rect "$1" | cut -d' ' -f3,4; }
output_known() { sway_get -t get_outputs | jq -e --arg n "$1" 'any(.[]; .name == $n)' >/dev/null; }
# same_scale A B: two scales, as sway prints them, are one.
same_scale() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a - b < 1e-6 && b - a < 1e-6) }'; }
mode_is() {
  local now
  now=$(mode_of "$1")
  [ "${now% *}" = "$2" ] && same_scale "${now#* }" "$3"
}
running_and() { alive && "$@"; }
# lit_across FILE: each of 8 columns and 8 rows of the picture shows some
# of the lattice.
lit_across() {
  local file=$1 w h i
  IFS=x read -r w h <<<"$(size_of "$file")"
  for ((i = 0; i < 8; i++)); do
    for strip in "$((w / 8))x${h}+$((i * w / 8))+0" "${w}x$((h / 8))+0+$((i * h / 8))"; do
      awk -v m="$(strip_max "$file" "$strip")" 'BEGIN { exit !(m > 0.1) }' || return 1
    done
  done
}
# small_shot NAME OUTPUT PIXEL_WIDTH SCALE: grim's picture of the output, no
# more than 2048 pixels wide.
small_shot() {
  local factor
  factor=$(awk -v w="$3" -v s="$4" 'BEGIN { f = w > 2048 ? 2048 / w : 1; printf "%.6f", s * f }')
  grim -o "$2" -s "$factor" "$E2E_WORK/shots/$1.png"
}
lit_on() { small_shot "$1" "$2" "$3" "$4" && lit_across "$E2E_WORK/shots/$1.png"; }

size_case() {
  local case=$1 arg i x=0 mode scale lw lh bw bh whole
  shift
  local layouts=() buffers=() names=() after=0
  for arg; do
    if [ "$arg" = = ]; then
      after=1
    elif ((after)); then
      buffers+=("$arg")
    else
      layouts+=("$arg")
    fi
  done
  for i in "${!layouts[@]}"; do
    names+=("HEADLESS-$((i + 1))")
    mode=${layouts[i]%\**}
    scale=${layouts[i]#*\*}
    if ! output_known "${names[i]}"; then
      add_output "no output ${names[i]}"
      wait_until output_known "${names[i]}" || compositor_failed "no ${names[i]}: $(output_rects)"
    fi
    sway_do "output ${names[i]} mode --custom $mode scale $scale position $x 0" ||
      compositor_failed "cannot set ${names[i]} to $mode at scale $scale"
    wait_until mode_is "${names[i]}" "$mode" "$scale" ||
      compositor_failed "${names[i]} is $(mode_of "${names[i]}"), not $mode at $scale"
    wait_until test "$(rect "${names[i]}" | cut -d' ' -f1)" = "$x" ||
      compositor_failed "${names[i]} is not at x $x: $(output_rects)"
    x=$((x + $(logical_size "${names[i]}" | cut -d' ' -f1)))
  done
  note "$case: $(output_rects | tr '\n' ';')"
  : >"$E2E_WORK/app.err"
  start_program WAYLAND_DEBUG=client
  log=$E2E_WORK/app.err
  wait_until running_and covers "${names[@]}" ||
    fail "$case: no full-screen window on every output: $(views | tr '\t\n' ' ;')"
  local largest_w=0 largest_h=0
  for i in "${!names[@]}"; do
    IFS=x read -r bw bh <<<"${buffers[i]}"
    largest_w=$((bw > largest_w ? bw : largest_w))
    largest_h=$((bh > largest_h ? bh : largest_h))
    wait_until running_and has_buffer "$log" "${buffers[i]}" ||
      fail "$case: no ${buffers[i]} buffer for ${names[i]}: $(buffer_sizes "$log" | sort -u | tr '\n' ' ')"
    read -r lw lh <<<"$(logical_size "${names[i]}")"
    whole=$(mode_of "${names[i]}" | awk '{ s = $2; w = int(s); print (w < s ? w + 1 : w) }')
    if [ "${buffers[i]}" != "$((lw * whole))x$((lh * whole))" ]; then
      viewport_destinations "$log" | grep -qx "${lw}x${lh}" ||
        fail "$case: no ${lw}x${lh} viewport for the ${buffers[i]} buffer of ${names[i]}: $(viewport_destinations "$log" | sort -u | tr '\n' ' ')"
    fi
    wait_until running_and lit_on "$case-${names[i]}" "${names[i]}" "${layouts[i]%%x*}" "${layouts[i]#*\*}" ||
      fail "$case: ${names[i]}'s picture is not lit across (shots/$case-${names[i]}.png)"
  done
  for arg in $(buffer_sizes "$log" | sort -u); do
    IFS=x read -r bw bh <<<"$arg"
    [ "$bw" -le "$largest_w" ] && [ "$bh" -le "$largest_h" ] && [ "$bw" -le "$GL_LARGEST" ] &&
      [ "$bh" -le "$GL_LARGEST" ] ||
      fail "$case: a $arg buffer, larger than ${largest_w}x${largest_h}: $(buffer_sizes "$log" | sort | uniq -c | tr -s ' \n' ' ')"
  done
  if [ "${#names[@]}" -gt 1 ]; then
    ! same_pictures "$E2E_WORK/shots/$case-${names[0]}.png" "$E2E_WORK/shots/$case-${names[1]}.png" ||
      fail "$case: ${names[0]} and ${names[1]} show the same picture"
  fi
  note "$case: buffers made: $(buffer_sizes "$log" | sort | uniq -c | tr -s ' \n' ' '); viewports: $(viewport_destinations "$log" | sort -u | tr '\n' ' '); buffer scales: $(buffer_scales "$log" | sort -u | tr '\n' ' '); every output lit across"
  ends_on_esc
  only_debug_lines "$log" ||
    fail "$case: stderr beyond the client library's log: $(stderr_of "$log" | head -n 5)"
  note "$case: Esc: status 0"
}

sizes() {
  local line name selected=("$@")
  for line in "${size_cases[@]}"; do
    read -r name _ <<<"$line"
    if [ "${#selected[@]}" -gt 0 ] && ! printf '%s\n' "${selected[@]}" | grep -qx "$name"; then
      continue
    fi
    # shellcheck disable=SC2086
    size_case $line
  done
}

if [ "$compositor" = kwin ]; then kwin_scale; else "$check" "$@"; fi
stop_keys
stop_compositor
note "the compositors' processes: $(cat "$E2E_WORK"/ended-* | tr '\n' ',' | sed 's/,$//')"
echo "PASS wayland_outputs.sh $compositor $check"
