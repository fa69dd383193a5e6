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
# Every check waits for what the keys do (pictures, titles); nothing sleeps.

# The client area's bottom: the outputs' lowest edge.
client_bottom=$(output_rects | awk '{ b = $3 + $5; if (b > m) m = b } END { print m }')

# --- The status bar. Paused, the lattice stands still, so only the bar can
# change the pictures.
type_keys t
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
    above=$(compare -metric AE -extract "${w}x${top}+0+0" \
      "$E2E_WORK/shots/$name-nobar.png" "$E2E_WORK/shots/$name-bar.png" null: 2>&1 || true)
    [ "$above" = 0 ] || fail "showing the bar changed $above pixels above it on $name"
    for row in $(seq "$top" $((h - 1))); do
      changed=$(compare -metric AE -extract "${w}x1+0+$row" \
        "$E2E_WORK/shots/$name-nobar.png" "$E2E_WORK/shots/$name-bar.png" null: 2>&1 || true)
      [ "$changed" != 0 ] || fail "row $row of $name did not change when the bar appeared"
    done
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
  kill -0 "$APP_PID" || fail "closing the box with $dismiss ended the program"
  type_keys 1
  wait_until title_is "$(flip_depth "$before")" ||
    fail "after the box ($dismiss): the title is \"$(drv_title)\", expected key 1 alone to act"
  note "F1: the box on $box_name, the lattice turning behind it, keys held from the form; $dismiss closed it, then key 1 acted"
done
