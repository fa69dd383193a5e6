# Sourced by wayland.sh once the program runs and its keys act: the status
# bar and the help box, which the program draws itself on Wayland.
#   - H shows the bar in the bottom 19 rows of the client area (the outputs
#     whose bottom edge is the client area's), with the X11 bar's face and
#     shadow lines at the same x, and nothing above it changes; its text
#     changes as the frame rate does; H hides it again.
#   - F1 shows the box centred on an output: the pixels there turn to the
#     box's face, while the lattice turns on behind it; keys 1, 2 and Up do
#     nothing meanwhile; Enter, Space and Esc each close it, after which key
#     1 acts again.
#   - Where the driver has a pointer: a click on the box beside OK leaves it
#     open, OK sinks while pressed under the pointer and rises when the
#     pointer leaves it, a release off OK leaves the box open, and a click on
#     OK closes it, after which key 1 acts.
# Every check waits for what the keys do (pictures, titles); nothing sleeps.

# The client area's bottom: the outputs' lowest edge.
client_bottom=$(output_rects | awk '{ b = $3 + $5; if (b > m) m = b } END { print m }')

# --- The status bar. Paused, the lattice stands still, so only the bar can
# change the pictures.
type_keys t
keys_handled
while read -r name x y w h; do
  wait_until standing_on "$name" || fail "T: the lattice still turns on $name"
  cp "$E2E_WORK/shots/$name-b.png" "$E2E_WORK/shots/$name-nobar.png"
done < <(output_rects)
type_keys h
read -r name0 x0 y0 w0 h0 < <(output_rects | awk -v b="$client_bottom" '$3 + $5 == b' | sort -k2n | head -n 1)
bar_face() {
  shot "$name0-bar" "$name0"
  [ "$(pixel 128 $((h0 - 10)) "$E2E_WORK/shots/$name0-bar.png")" = f0f0f0 ]
}
wait_until bar_face || fail "H did not show the bar on $name0"
# Each panel after the first starts with a one-pixel shadow line on the face
# (client x 130, 255, 305).
for cx in 130 255 305; do
  for dx in -2 0 1; do
    want=f0f0f0
    [ "$dx" = 0 ] && want=a0a0a0
    got=$(pixel $((cx + dx - x0)) $((h0 - 10)) "$E2E_WORK/shots/$name0-bar.png")
    [ "$got" = "$want" ] || fail "panel border at x $cx: pixel $((cx + dx)) is $got, expected $want"
  done
done
while read -r name x y w h; do
  shot "$name-bar" "$name"
  if [ $((y + h)) = "$client_bottom" ]; then
    top=$((h - 19))
    bar_rows_changed "$E2E_WORK/shots/$name-nobar.png" "$E2E_WORK/shots/$name-bar.png" "$w" "$top" "$h" "$name"
    note "$name: the bar in rows $top..$((h - 1)), nothing above it changed"
  else
    same_pictures "$E2E_WORK/shots/$name-nobar.png" "$E2E_WORK/shots/$name-bar.png" ||
      fail "$name lies above the client area's bottom, yet H changed it"
    note "$name: above the client area's bottom, no bar"
  fi
done < <(output_rects)
note "the bar's face and shadow lines at x 130, 255, 305 as on X11"

# Turning again, the frame rate's panel changes.
type_keys t
bar_strip() { convert "$E2E_WORK/shots/$1.png" -crop "${w0}x19+0+$((h0 - 19))" +repage "$E2E_WORK/shots/$2.png"; }
shot bar-first "$name0" && bar_strip bar-first strip-first
bar_text_changed() {
  shot bar-now "$name0" && bar_strip bar-now strip-now &&
    ! same_pictures "$E2E_WORK/shots/strip-first.png" "$E2E_WORK/shots/strip-now.png"
}
wait_until bar_text_changed || fail "the bar's text did not change while the lattice turned"
note "the bar's text changes as the lattice turns"
type_keys h
bar_gone() {
  shot bar-gone "$name0"
  [ "$(pixel 128 $((h0 - 10)) "$E2E_WORK/shots/bar-gone.png")" != f0f0f0 ]
}
wait_until bar_gone || fail "H did not hide the bar"
note "H hides the bar again"

# --- The help box.
# centre_face NAME W H: most of a 41x41 square at the output's centre is
# the box's face.
centre_face() {
  shot "$1-centre" "$1" || return 1
  local n
  n=$(convert "$E2E_WORK/shots/$1-centre.png" -crop "41x41+$(($2 / 2 - 20))+$(($3 / 2 - 20))" \
    +repage -format %c histogram:info: | awk '/#F0F0F0/ { print $1 + 0 }')
  [ "${n:-0}" -gt 840 ]
}
box_output() {
  box_on=""
  while read -r name x y w h; do
    if centre_face "$name" "$w" "$h"; then
      box_on="$name $w $h"
      return 0
    fi
  done < <(output_rects)
  return 1
}
box_gone() {
  local name x y w h
  while read -r name x y w h; do
    ! centre_face "$name" "$w" "$h" || return 1
  done < <(output_rects)
}
# The lattice turns in the output's top 40 rows, far from the box.
top_turning() {
  local name=$1 w=$2
  shot "$name-ta" "$name" && shot "$name-tb" "$name" || return 1
  convert "$E2E_WORK/shots/$name-ta.png" -crop "${w}x40+0+0" +repage "$E2E_WORK/shots/top-a.png"
  convert "$E2E_WORK/shots/$name-tb.png" -crop "${w}x40+0+0" +repage "$E2E_WORK/shots/top-b.png"
  ! same_pictures "$E2E_WORK/shots/top-a.png" "$E2E_WORK/shots/top-b.png"
}
# key_acts_after_box HOW AFTER: the box closed by HOW has not ended the
# program, and key 1 alone flips the title from $before.
key_acts_after_box() {
  kill -0 "$APP_PID" || fail "closing the box with $1 ended the program"
  type_keys 1
  wait_until title_is "$(flip_depth "$before")" ||
    fail "after $2: the title is \"$(drv_title)\", expected key 1 alone to act"
}
for dismiss in Return space Escape; do
  before=$(drv_title)
  type_keys F1
  wait_until box_output || fail "F1 showed no box"
  read -r box_name box_w box_h <<<"$box_on"
  wait_until top_turning "$box_name" "$box_w" || fail "the lattice stood still behind the box"
  # Keys that would change the title, then the one that closes the box, then
  # 1: if none of the first reached the form, 1 alone flips the title.
  type_keys 1
  type_keys 2
  type_keys Up
  centre_face "$box_name" "$box_w" "$box_h" || fail "keys 1, 2, Up closed the box"
  [ "$(drv_title)" = "$before" ] || fail "keys reached the window behind the box: $(drv_title)"
  type_keys "$dismiss"
  wait_until box_gone || fail "$dismiss did not close the box"
  key_acts_after_box "$dismiss" "the box ($dismiss)"
  note "F1: the box on $box_name, the lattice turning behind it, keys held from the form; $dismiss closed it, then key 1 acted"
done

# --- The box's OK button under the pointer, where the driver has one to move
# (sway's). Nothing in the box answers a click that does not reach OK, but
# OK sinks while pressed with the pointer over it: the pointer's events are
# handled in the order sent, so OK sunk after a click is the barrier that
# says the click was handled and left the box open.
if [ "$drv_pointer" = 1 ]; then
  # hex_pixels FILE GEOMETRY: the pixels of a strip one pixel wide (top down)
  # or high (left to right), rrggbb a line.
  hex_pixels() { convert "$1" -crop "$2" +repage -depth 8 rgb:- | od -An -v -tx1 -w3 | tr -d ' '; }
  # The lattice standing still, only the box can change the pictures.
  type_keys t
  keys_handled
  while read -r name x y w h; do
    wait_until standing_on "$name" || fail "T: the lattice still turns on $name"
    cp "$E2E_WORK/shots/$name-b.png" "$E2E_WORK/shots/$name-nobox.png"
  done < <(output_rects)
  before=$(drv_title)
  type_keys F1
  wait_until box_output || fail "F1 showed no box"
  read -r box_name box_w box_h <<<"$box_on"
  read -r box_ox box_oy < <(output_rects | awk -v n="$box_name" '$1 == n { print $2, $3 }')
  wait_until standing_on "$box_name" || fail "the picture with the box does not stand still"
  box_shot=$E2E_WORK/shots/okbox-shown.png
  cp "$E2E_WORK/shots/$box_name-b.png" "$box_shot"
  # The box: the rectangle where the picture differs from the one before F1.
  read -r bw bh bx by <<<"$(convert "$E2E_WORK/shots/$box_name-nobox.png" "$box_shot" \
    -compose difference -composite -format '%@' info: | tr 'x+' '  ')"
  [ "$bx" = $(((box_w - bw) / 2)) ] && [ "$by" = $(((box_h - bh) / 2)) ] ||
    fail "the box (${bw}x$bh at $bx,$by) is not centred on $box_name (${box_w}x$box_h)"
  # OK's bottom border: in the box's middle column, upwards from its bottom,
  # the first frame-coloured pixel above the face.
  cx=$((bx + bw / 2))
  up=$(hex_pixels "$box_shot" "1x$bh+$cx+$by" | tac | awk '/^f0f0f0$/ { face = 1; next }
    face && $0 == "707070" { print NR - 1; exit }')
  [ -n "$up" ] || fail "no button above the box's bottom in column $cx"
  ok_bottom=$((by + bh - 1 - up))
  # Its left and right ends: where that border's row stops, either side.
  run() { awk '$0 != "707070" { exit } { n++ } END { print n + 0 }'; }
  left_run=$(hex_pixels "$box_shot" "$((cx - bx + 1))x1+$bx+$ok_bottom" | tac | run)
  right_run=$(hex_pixels "$box_shot" "$((bx + bw - cx))x1+$cx+$ok_bottom" | run)
  ok_left=$((cx - left_run + 1))
  ok_right=$((cx + right_run - 1))
  # Its top: in a column of its left part (past the frame and the bevel, away
  # from the label), upwards from the bottom border to the next one.
  lx=$((ok_left + 3))
  column=$(hex_pixels "$box_shot" "1x$((ok_bottom - by + 1))+$lx+$by" | tac)
  up=$(awk 'NR > 1 && $0 == "707070" { print NR - 1; exit }' <<<"$column")
  [ -n "$up" ] || fail "no top border above OK's bottom in column $lx"
  ok_top=$((ok_bottom - up))
  # Raised: the light line inside its top, the shadow inside its bottom.
  [ "$(sed -n "$up"p <<<"$column")" = ffffff ] && [ "$(sed -n 2p <<<"$column")" = a0a0a0 ] ||
    fail "OK at $ok_left..$ok_right x $ok_top..$ok_bottom is not a raised button: $(tr '\n' ' ' <<<"$column")"
  [ $((ok_left + ok_right)) -ge $((2 * cx - 1)) ] && [ $((ok_left + ok_right)) -le $((2 * cx + 1)) ] ||
    fail "OK ($ok_left..$ok_right) is not centred in the box ($bx..$((bx + bw - 1)))"
  note "the box ${bw}x$bh at $bx,$by on $box_name; OK $((ok_right - ok_left + 1))x$((ok_bottom - ok_top + 1)) at $ok_left,$ok_top"

  # Where the pointer goes, in the layout: on OK's left part, and on the
  # box's face left of OK on the same row.
  ok_y=$((box_oy + (ok_top + ok_bottom) / 2))
  ok_x=$((box_ox + ok_left + (ok_right - ok_left) / 4))
  beside_x=$((box_ox + ok_left - 8))
  [ "$((ok_left - 8))" -gt "$bx" ] || fail "no room on the box left of OK"
  ok_shot=$E2E_WORK/shots/okbox-now.png
  ok_sunken() {
    shot okbox-now "$box_name" &&
      [ "$(pixel "$lx" $((ok_top + 1)) "$ok_shot")" = a0a0a0 ] &&
      [ "$(pixel "$lx" $((ok_bottom - 1)) "$ok_shot")" = ffffff ]
  }
  # Raised again, and nothing else changed: the pointer over the box is
  # hidden too.
  ok_raised() { shot okbox-now "$box_name" && same_pictures "$box_shot" "$ok_shot"; }
  lattice_again() {
    local name x y w h
    while read -r name x y w h; do
      shot "$name-after" "$name" &&
        same_pictures "$E2E_WORK/shots/$name-nobox.png" "$E2E_WORK/shots/$name-after.png" || return 1
    done < <(output_rects)
  }
  # press_ok WHAT: the pointer on OK and button 1 down; OK sinks, after WHAT
  # left the box open.
  press_ok() {
    type_keys "at:$ok_x,$ok_y,$layout_w,$layout_h" down:left
    if ! wait_until ok_sunken; then
      box_gone && fail "$1 closed the box"
      fail "OK pressed after $1: it did not sink"
    fi
  }
  beside="at:$beside_x,$ok_y,$layout_w,$layout_h"
  type_keys "$beside" down:left up:left
  type_keys down:left "at:$ok_x,$ok_y,$layout_w,$layout_h" up:left
  press_ok "a click beside OK, and a press beside it released on it,"
  note "a click on the box beside OK, and a press there released on OK, leave the box open"
  type_keys "$beside"
  wait_until ok_raised || fail "OK pressed, the pointer moved off it: OK did not rise"
  type_keys up:left
  press_ok "OK pressed, moved off and released there"
  note "OK pressed sinks; moved off it rises, and released there the box stays open"
  type_keys up:left
  wait_until lattice_again || fail "a click on OK did not close the box"
  key_acts_after_box "a click" "the click on OK"
  note "a click on OK closes the box (the pictures are the lattice's again); then key 1 acted"
  type_keys t
fi
