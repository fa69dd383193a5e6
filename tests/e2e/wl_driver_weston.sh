# wayland.sh's driver for weston: its X11 backend (pixman) on a private Xvfb,
# one or two 1024x768 outputs, each an X window, put side by side on the
# Xvfb. (Its headless backend has one output and no seat to type on.) The
# keys are typed with XTest into the focused output window and weston passes
# them on from its own seat, with the Xvfb's keymap (setxkbmap for the other
# layouts); pictures are the Xvfb's.
source "$(dirname "${BASH_SOURCE[0]}")/wl_driver_lib.sh"
need_tools weston Xvfb xdotool setxkbmap import

drv_start() {
  local count=$expected_outputs
  start_output_xvfb "$count"
  start_compositor env "DISPLAY=$HOST_DISPLAY" weston --backend=x11-backend.so --use-pixman \
    --output-count="$count" --width=1024 --height=768 --socket=wayland-vellumrig --idle-time=0
  weston_windows() { xdotool search --class 'Weston Compositor' 2>/dev/null; }
  place_output_windows "weston's" "$count" weston_windows
  wait_until test -S "$runtime/wayland-vellumrig" || compositor_failed "weston's socket is not there"
  export WAYLAND_DISPLAY=$runtime/wayland-vellumrig
}
# The outputs as weston lays them out: side by side, from x 0.
drv_outputs() { xvfb_outputs; }
drv_shot() { xvfb_shot "$@"; }
# set_layout LAYOUT: the Xvfb's keymap, which weston reads; the X server
# tells weston of the change before any key typed afterwards.
XKB_LAYOUT=us
set_layout() {
  [ "$XKB_LAYOUT" != "$1" ] || return 0
  case $1 in
    'us(dvorak)') setxkbmap -layout us -variant dvorak ;;
    *) setxkbmap -layout "$1" -variant '' ;;
  esac || fail "setxkbmap $1 failed"
  XKB_LAYOUT=$1
}
drv_key() {
  set_layout us
  xdotool key "$1"
}
drv_no_layout() { return 1; }
drv_layout_key() {
  set_layout "$1"
  xvfb_position_key "$2"
}
drv_close() {
  echo "weston offers no way for a test to close a client's window (no IPC, no close binding)"
  return 3
}
drv_kill() { kill_compositor weston; }
