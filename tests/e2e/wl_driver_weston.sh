# wayland.sh's driver for weston: its X11 backend (pixman) on a private Xvfb,
# one or two 1024x768 outputs, each an X window, put side by side on the
# Xvfb. (Its headless backend has one output and no seat to type on.) The
# keys are typed with XTest into the focused output window and weston passes
# them on from its own seat, with the Xvfb's keymap (setxkbmap for the other
# layouts); pictures are the Xvfb's.
for tool in weston Xvfb xdotool setxkbmap import; do
  command -v "$tool" >/dev/null || skip_case "$tool is not installed"
done

drv_start() {
  local count=$expected_outputs
  SCREEN_W=$((1024 * count)) SCREEN_H=768
  start_x
  HOST_DISPLAY=$DISPLAY
  start_compositor env "DISPLAY=$HOST_DISPLAY" weston --backend=x11-backend.so --use-pixman \
    --output-count="$count" --width=1024 --height=768 --socket=wayland-vellumrig --idle-time=0
  weston_windows() { xdotool search --class 'Weston Compositor' 2>/dev/null; }
  shown() {
    local win n=0
    for win in $(weston_windows); do window_viewable "$win" && n=$((n + 1)); done
    [ "$n" = "$count" ]
  }
  wait_until shown || compositor_failed "weston's windows did not show"
  # Without a window manager both windows sit at the Xvfb's top left.
  local i=0 win
  OUTPUT_WINDOWS=()
  for win in $(weston_windows | sort -n); do
    xdotool windowmove --sync "$win" $((1024 * i)) 0 || fail "cannot move weston's window $win"
    OUTPUT_WINDOWS+=("$win")
    i=$((i + 1))
  done
  xdotool windowfocus --sync "${OUTPUT_WINDOWS[0]}" || fail "cannot focus weston's window"
  wait_until test -S "$runtime/wayland-vellumrig" || compositor_failed "weston's socket is not there"
  export WAYLAND_DISPLAY=$runtime/wayland-vellumrig
}
# The outputs as weston lays them out: side by side, from x 0.
drv_outputs() {
  local i
  for i in "${!OUTPUT_WINDOWS[@]}"; do echo "screen$i $((1024 * i)) 0 1024 768"; done
}
# (A low PNG compression: the pictures are many and only compared.)
drv_shot() {
  import -silent -window "${OUTPUT_WINDOWS[${1#screen}]}" -define png:compression-level=1 "$2"
}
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
# The key by its X key code: the Xvfb's are XKB's evdev ones.
drv_layout_key() {
  local code
  set_layout "$1"
  case $2 in '<AE01>') code=10 ;; '<AD05>') code=28 ;; '<AC08>') code=45 ;; *) fail "key $2" ;; esac
  xdotool key "$code"
}
drv_close() {
  echo "weston offers no way for a test to close a client's window (no IPC, no close binding)"
  return 3
}
drv_kill() {
  local pid
  pid=$(compositor_process weston)
  [ -n "$pid" ] || fail "weston's process not found"
  kill -KILL "$pid"
}
