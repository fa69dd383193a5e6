# wayland.sh's driver for sway, sourced: wlroots' headless backend (pixman),
# 1024x768, and a second output of 800x600 to the right of the first made at
# run time. Pictures are grim's, of each output; the keys come from a virtual
# keyboard with a real keymap (wl_keys), plugged into sway's seat before the
# program starts; another layout is a virtual keyboard with that layout, which
# sway hands to the program with its keys.
source "$(dirname "${BASH_SOURCE[0]}")/wl_driver_lib.sh"
need_tools sway swaymsg grim jq
[ -n "${WL_KEYS:-}" ] || fail "WL_KEYS is not set"

drv_start() {
  start_sway "xwayland disable
output HEADLESS-1 resolution 1024x768 position 0 0" WLR_BACKENDS=headless
  export WAYLAND_DISPLAY=$SWAY_DISPLAY SWAYSOCK=$SWAY_SOCK
  if [ "$outputs" = two ]; then
    sway_do create_output || compositor_failed "no second output"
    sway_do output HEADLESS-2 resolution 800x600 position 1024 0 ||
      compositor_failed "the second output cannot be placed"
    second_placed() { drv_outputs | grep -q '^HEADLESS-2 1024 0 800 600$'; }
    wait_until second_placed || compositor_failed "HEADLESS-2 is not placed: $(drv_outputs)"
  fi
  # A keyboard in sway's seat from before the program starts.
  start_keys
}

# "NAME X Y WIDTH HEIGHT" a line, as sway lays the outputs out.
drv_outputs() {
  sway_get -t get_outputs | jq -r '.[] | "\(.name) \(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height)"'
}
drv_shot() { grim -o "$1" "$2"; }
drv_key() { keys_line "$@"; }
drv_no_layout() { return 1; }
drv_layout_key() {
  "$WL_KEYS" --layout "$@" 2>>"$E2E_WORK/keys.err" 7>&- 8<&- ||
    fail "typing $* : $(cat "$E2E_WORK/keys.err")"
}

# Every output has one full-screen window of the program, and every window
# has the same title.
drv_windows_ok() {
  local list
  list=$(views)
  [ "$(grep -c . <<<"$list")" = "$expected_outputs" ] || return 1
  [ "$(cut -f2 <<<"$list" | sort -u | grep -c .)" = "$expected_outputs" ] || return 1
  [ "$(cut -f3 <<<"$list" | sort -u)" = 1 ] || return 1
  [ "$(cut -f1 <<<"$list" | sort -u | grep -c .)" = 1 ]
}
drv_has_title=1
# wl_keys' virtual pointer moves, clicks and scrolls (wl_pointer_checks.sh).
drv_pointer=1
# pointer_on_first_output: the virtual pointer put at 300,200, inside the
# first output (its absolute position over the outputs' width and 768).
pointer_on_first_output() {
  drv_key "at:300,200,$(drv_outputs | awk '{ if ($2 + $4 > w) w = $2 + $4 } END { print w }'),768"
}
drv_title() { drv_windows_ok && views | head -n 1 | cut -f1; }
drv_started() { note "windows: $(views | tr '\t\n' ' ;')"; }

# Hidden, then closed: a window that is not shown gets no frame callbacks,
# and the loop, which never waits for one, still takes the close.
drv_close() {
  sway_do '[app_id="vellumrig"] move container to workspace hidden' ||
    fail "the windows cannot be moved to another workspace"
  hidden_views() {
    local list
    list=$(sway_get -t get_tree | jq -r '.. | objects | select(.app_id? == "vellumrig") | .visible')
    [ "$(grep -c . <<<"$list")" = "$expected_outputs" ] && [ "$(sort -u <<<"$list")" = false ]
  }
  wait_until hidden_views || fail "the windows are still shown"
  sway_do '[app_id="vellumrig"] kill' || fail "sway cannot close the windows"
  echo "swaymsg kill, with the windows on a workspace that is not shown"
}
drv_kill() { kill_compositor sway; }
