# What the compositors' drivers (wl_driver_*.sh) share; each sources it
# first. Needs wayland_lib.sh (skip_case) and wl_session_lib.sh.

# need_tools TOOL...: the case is skipped where one is not installed.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip_case "$tool is not installed"
  done
}

# kill_compositor NAME: SIGKILL to the compositor's own process of that
# name below the subreaper (drv_kill).
kill_compositor() {
  local pid
  pid=$(compositor_process "$1")
  [ -n "$pid" ] || fail "$1's process not found"
  kill -KILL "$pid"
}

# as_session COMMAND...: as the user, on the session bus of a compositor
# started by start_compositor dbus-run-session -- sh -c "$WRITE_BUS ..."
# "$runtime" ...: its address is in $runtime/bus once written.
as_session() {
  "${as_user[@]}" "${user_env[@]}" "DBUS_SESSION_BUS_ADDRESS=$(cat "$runtime/bus")" "$@"
}
# shellcheck disable=SC2016 # (expanded by the session's shell)
WRITE_BUS='echo "$DBUS_SESSION_BUS_ADDRESS" >"$0/bus.tmp" && mv "$0/bus.tmp" "$0/bus"'

# The drivers whose compositor runs on a private Xvfb with an X window an
# output: start_output_xvfb COUNT starts an Xvfb for COUNT 1024x768 outputs
# side by side (HOST_DISPLAY), place_output_windows (wl_session_lib.sh)
# puts the windows there, and xvfb_outputs and xvfb_shot are then the
# driver's drv_outputs and drv_shot.
start_output_xvfb() {
  SCREEN_W=$((1024 * $1)) SCREEN_H=768
  start_x
  HOST_DISPLAY=$DISPLAY
}
xvfb_outputs() {
  local i
  for i in "${!OUTPUT_WINDOWS[@]}"; do echo "screen$i $((1024 * i)) 0 1024 768"; done
}
# (A low PNG compression: the pictures are many and only compared.)
xvfb_shot() {
  import -silent -window "${OUTPUT_WINDOWS[${1#screen}]}" -define png:compression-level=1 "$2"
}
# xvfb_position_key <XKBNAME>: types the key at that position by its X key
# code (the Xvfb's are XKB's evdev ones), whatever the layout.
xvfb_position_key() {
  local code
  case $1 in '<AE01>') code=10 ;; '<AD05>') code=28 ;; '<AC08>') code=45 ;; *) fail "key $1" ;; esac
  xdotool key "$code"
}
