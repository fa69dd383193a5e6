# The pointer checks, for a driver with a pointer a test can move (sway's,
# through wl_keys' virtual pointer) and a title it can read; sourced by
# wayland.sh after the compositor has started.
title_is() { [ "$(drv_title)" = "$1" ]; }
title_has() { [[ "$(drv_title)" == *"$1"* ]]; }

# Before the program: where no program hides it, the cursor shows in the
# pictures, which is what tells a hidden pointer later.
pointer_before_program() {
  # The seat's version says how the wheel reaches the program: 120ths of a
  # notch from version 8, discrete steps before.
  if command -v wayland-info >/dev/null; then
    note "the seat: $(wayland-info 2>/dev/null | grep -m 1 "'wl_seat'" | sed 's/^ *//; s/  */ /g')"
  fi
  # The pointer: wl_keys' virtual pointer, placed by the layout's extent.
  layout_w=$(output_rects | awk '{ if ($2 + $4 > w) w = $2 + $4 } END { print w }')
  layout_h=$(output_rects | awk '{ if ($3 + $5 > h) h = $3 + $5 } END { print h }')
  point_at() { type_keys "at:$1,$2,$layout_w,$layout_h"; }
  # cursor_shown NAME OUTPUT: pictures with the pointer at two places differ
  # (sway's headless outputs draw the cursor into the picture itself, with or
  # without grim's -c); cursor_hidden: they are the same.
  cursor_pictures() {
    point_at 300 200 && shot "$1-here" "$2" && point_at 340 230 && shot "$1-there" "$2"
  }
  cursor_shown() {
    cursor_pictures "$@" && ! same_pictures "$E2E_WORK/shots/$1-here.png" "$E2E_WORK/shots/$1-there.png"
  }
  cursor_hidden() {
    cursor_pictures "$@" && same_pictures "$E2E_WORK/shots/$1-here.png" "$E2E_WORK/shots/$1-there.png"
  }
  # Where no program hides it, the cursor shows in the pictures: what tells a
  # hidden pointer below.
  wait_until cursor_shown desktop "$first" || fail "no cursor in the output's pictures"
  note "before the program: the cursor shows in the output's pictures"
}

# Over the program, turning on entry and on return.
pointer_over_program() {
  # --- The pointer over the program: hidden; a right-drag turns the lattice,
  # a left-drag does not; the wheel moves the near plane, half notches add up.
  # A held key repeats, and stops on its release.
  near_of() { sed 's/.*vNear = //' <<<"$1"; }
  # The title once it shows vNear = $1 (the form's own figure), depthOn as
  # before.
  vnear_is() { title_has "vNear = $1" && [[ "$(drv_title)" == *"vNear = $1" ]]; }
  type_keys t
  keys_handled
  wait_until standing_on "$first" || fail "T: the lattice still turns"
  wait_until cursor_hidden over "$first" || fail "the cursor shows over the program"
  note "pointer over the program: hidden (the pictures with it at two places are the same)"

  shot still "$first"
  type_keys down:left move:80,0 move:0,50 up:left
  before=$(drv_title)
  type_keys 1
  wait_until title_is "$(flip_depth "$before")" || fail "key 1 after the left-drag"
  type_keys 1
  wait_until title_is "$before" || fail "key 1 again after the left-drag"
  wait_until standing_on "$first" || fail "the lattice turns after a left-drag"
  same_pictures "$E2E_WORK/shots/still.png" "$E2E_WORK/shots/$first-b.png" ||
    fail "a left-drag turned the lattice"
  note "left-drag: the lattice stays as it was"
  type_keys down:right move:80,0 move:0,50 up:right
  dragged() {
    standing_on "$first" && ! same_pictures "$E2E_WORK/shots/still.png" "$E2E_WORK/shots/$first-b.png"
  }
  wait_until dragged || fail "a right-drag did not turn the lattice"
  note "right-drag: the lattice turned, and stands still again"

  near=$(near_of "$(drv_title)")
  step() { awk -v n="$1" -v d="$2" 'BEGIN { print n + d * 0.25 }'; }
  type_keys wheel:-15,-1
  wait_until vnear_is "$(step "$near" 1)" || fail "a notch away: $(drv_title)"
  type_keys wheel:15,1 wheel:15,1
  wait_until vnear_is "$(step "$near" -1)" || fail "two notches towards: $(drv_title)"
  note "wheel (discrete steps): a notch away moves vNear $near -> $(step "$near" 1), two back -> $(step "$near" -1)"
  near=$(step "$near" -1)
  before=$(drv_title)
  type_keys wheel:-7.5
  type_keys 1
  wait_until title_is "$(flip_depth "$before")" || fail "half a notch: $(drv_title)"
  type_keys wheel:-7.5
  wait_until vnear_is "$(step "$near" 1)" || fail "the second half notch: $(drv_title)"
  note "wheel (continuous, 7.5 each): half a notch leaves vNear at $near, the second half makes $(step "$near" 1)"
  near=$(step "$near" 1)

  # Up held: the form hears its key-down again and again, at the keyboard's
  # rate after its delay; the title has vNear a step up each time. Repeats
  # still on their way when the release is typed do land; after the release
  # and a key that answers (1, the title's depthOn), none does.
  depth_of() { sed 's/ | .*//' <<<"$1"; }
  type_keys +Up
  grown() { awk -v t="$(near_of "$(drv_title)")" -v n="$near" 'BEGIN { exit !(t >= n + 1) }'; }
  wait_until grown || fail "Up held: the title stayed at $(drv_title)"
  type_keys -Up
  depth=$(depth_of "$(drv_title)")
  type_keys 1
  wait_until title_has "$(depth_of "$(flip_depth "$depth | ")")" || fail "key 1 after Up: $(drv_title)"
  released=$(near_of "$(drv_title)")
  type_keys 1
  wait_until title_has "$depth" || fail "key 1 again after Up: $(drv_title)"
  [ "$(near_of "$(drv_title)")" = "$released" ] ||
    fail "Up released at vNear $released, then it went on: $(drv_title)"
  note "Up held: vNear $near -> $released by repeats; released, it stays there"
  # Back to where it was, a Down a step (typed together, none repeats): a
  # near plane far out would leave nothing of the lattice to see.
  downs=$(awk -v r="$released" -v n="$near" 'BEGIN { for (i = n; i < r; i += 0.25) printf "Down " }')
  type_keys $downs
  wait_until vnear_is "$near" || fail "Down $(wc -w <<<"$downs") times from $released: $(drv_title)"
  note "Down $(wc -w <<<"$downs") times, typed together: vNear back at $near"
  type_keys t

}
