# Checks on pictures of the program's outputs, for the Wayland scripts.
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
# turning_on OUTPUT / standing_on OUTPUT: two pictures of the output taken
# one after the other (the script's shot NAME OUTPUT makes
# $E2E_WORK/shots/NAME.png) differ while the lattice turns, and are equal
# while it stands still.
turning_on() {
  shot "$1-a" "$1" && shot "$1-b" "$1" || return 1
  ! same_pictures "$E2E_WORK/shots/$1-a.png" "$E2E_WORK/shots/$1-b.png"
}
standing_on() {
  shot "$1-a" "$1" && shot "$1-b" "$1" || return 1
  same_pictures "$E2E_WORK/shots/$1-a.png" "$E2E_WORK/shots/$1-b.png"
}
# keys_handled: every key typed so far has been handled. Nothing the test
# can ask orders a compositor's keys with the program's pictures, and two
# equal pictures in a row do not prove the lattice stands still (a busy
# machine may draw no frame between them). But a client gets its keys in
# the order typed: once the status bar that a later H shows is on screen,
# and the H after it has hidden it again, every key before them was handled.
# Needs the bar (not WL_WIDGETS=0), and the script's shot, type_keys and
# output_rects.
keys_handled() {
  [ "${widgets:-1}" = 1 ] || return 0
  local name _x _y _w h _rest
  read -r name _x _y _w h _rest < <(bar_output)
  type_keys h
  wait_until bar_face_on "$name" "$h" || fail "H did not show the status bar (the barrier after a key)"
  type_keys h
  wait_until bar_gone_on "$name" "$h" || fail "H again did not hide the status bar (the barrier after a key)"
}
# bar_output: "NAME X Y WIDTH HEIGHT ..." of the leftmost output whose bottom
# edge is the client area's, where the status bar's first panel shows.
bar_output() {
  output_rects | awk '{ b = $3 + $5; line[NR] = $0; bot[NR] = b; x[NR] = $2; if (b > m) m = b }
    END { for (i = 1; i <= NR; i++) if (bot[i] == m && (best == "" || x[i] < x[best])) best = i; print line[best] }'
}
# bar_face_on NAME HEIGHT / bar_gone_on NAME HEIGHT: the first panel's face
# (f0f0f0, ten rows above the bottom, at x 128) shows on that output, or not.
bar_face_on() { shot bar-barrier "$1" && [ "$(pixel 128 $(($2 - 10)) "$E2E_WORK/shots/bar-barrier.png")" = f0f0f0 ]; }
bar_gone_on() { shot bar-barrier "$1" && [ "$(pixel 128 $(($2 - 10)) "$E2E_WORK/shots/bar-barrier.png")" != f0f0f0 ]; }
