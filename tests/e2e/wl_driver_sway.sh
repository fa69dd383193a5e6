# wayland.sh's driver for sway, sourced: wlroots' headless backend (pixman),
# 1024x768, and a second output of 800x600 to the right of the first made at
# run time. Pictures are grim's, of each output; the keys come from a virtual
# keyboard with a real keymap (wl_keys), plugged into sway's seat before the
# program starts; another layout is a virtual keyboard with that layout, which
# sway hands to the program with its keys.
for tool in sway swaymsg grim jq; do
  command -v "$tool" >/dev/null || skip_case "$tool is not installed"
done
[ -n "${WL_KEYS:-}" ] || fail "WL_KEYS is not set"

KEYS_PID=""
drv_cleanup() {
  [ -n "$KEYS_PID" ] || return 0
  exec 7>&- 8<&-
  kill -TERM "$KEYS_PID" 2>/dev/null || true
  wait "$KEYS_PID" 2>/dev/null || true
  forget_pid "$KEYS_PID"
  KEYS_PID=""
}

drv_start() {
  # No key bindings, no XWayland: every key goes to the focused window. The
  # Wayland display is written out once sway runs its commands.
  cat >"$E2E_WORK/home/sway.config" <<CONFIG
xwayland disable
output HEADLESS-1 resolution 1024x768 position 0 0
exec sh -c 'echo "\$WAYLAND_DISPLAY" >$runtime/display.tmp && mv $runtime/display.tmp $runtime/display'
CONFIG
  chmod 644 "$E2E_WORK/home/sway.config"
  start_compositor env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$E2E_WORK/home/sway.config"
  wait_until test -s "$runtime/display" || compositor_failed "sway did not start"
  export WAYLAND_DISPLAY=$runtime/$(cat "$runtime/display")
  SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock)
  export SWAYSOCK
  if [ "$outputs" = two ]; then
    sway_do create_output || compositor_failed "no second output"
    sway_do output HEADLESS-2 resolution 800x600 position 1024 0 ||
      compositor_failed "the second output cannot be placed"
    second_placed() { drv_outputs | grep -q '^HEADLESS-2 1024 0 800 600$'; }
    wait_until second_placed || compositor_failed "HEADLESS-2 is not placed: $(drv_outputs)"
  fi
  # A keyboard in sway's seat from before the program starts; each line
  # typed is answered once sway has it.
  mkfifo "$E2E_WORK/keys.in" "$E2E_WORK/keys.out"
  "$WL_KEYS" <"$E2E_WORK/keys.in" >"$E2E_WORK/keys.out" 2>"$E2E_WORK/keys.err" &
  KEYS_PID=$!
  E2E_PIDS+=("$KEYS_PID")
  exec 7>"$E2E_WORK/keys.in" 8<"$E2E_WORK/keys.out"
  local reply=""
  read -r -t "$E2E_PATIENCE" -u 8 reply || true
  [ "$reply" = ready ] || fail "no virtual keyboard: $(cat "$E2E_WORK/keys.err")"
}

# "NAME X Y WIDTH HEIGHT" a line, as sway lays the outputs out.
drv_outputs() {
  sway_get -t get_outputs | jq -r '.[] | "\(.name) \(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height)"'
}
drv_shot() { grim -o "$1" "$2"; }
drv_key() {
  local answer=""
  # An ended wl_keys fails the test with what it said (not SIGPIPE's
  # silent end of the script).
  (trap '' PIPE && echo "$*" >&7) 2>/dev/null || fail "typing $*: wl_keys has ended: $(cat "$E2E_WORK/keys.err")"
  read -r -t "$E2E_PATIENCE" -u 8 answer || true
  [ "$answer" = ok ] || fail "typing $*: $(cat "$E2E_WORK/keys.err")"
}
drv_no_layout() { return 1; }
drv_layout_key() {
  "$WL_KEYS" --layout "$@" 2>>"$E2E_WORK/keys.err" 7>&- 8<&- ||
    fail "typing $* : $(cat "$E2E_WORK/keys.err")"
}

# The program's windows as sway has them: "TITLE<tab>OUTPUT<tab>FULLSCREEN"
# a line.
views() {
  sway_get -t get_tree | jq -r '
    .nodes[] | select(.type == "output") | .name as $output
    | .. | objects | select(.app_id? == "vellumrig")
    | "\(.name)\t\($output)\t\(.fullscreen_mode)"'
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
drv_kill() {
  local pid
  pid=$(compositor_process sway)
  [ -n "$pid" ] || fail "sway's process not found"
  kill -KILL "$pid"
}
