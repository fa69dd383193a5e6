# wayland.sh's driver for mutter: headless, with one virtual monitor of
# 1024x768 and a second of 800x600, in a D-Bus session of its own with
# PipeWire. Keys and pictures go through its RemoteDesktop and ScreenCast
# services, from one D-Bus connection held by wl_mutter_remote.py (mutter
# ends a session when its connection closes); the close is Alt+F4, mutter's
# own key binding.
source "$(dirname "${BASH_SOURCE[0]}")/wl_driver_lib.sh"
need_tools mutter pipewire wireplumber dbus-run-session convert
/usr/bin/python3 -c 'import gi; gi.require_version("Gst", "1.0"); from gi.repository import Gst' \
  2>/dev/null || skip_case "python3-gi with GStreamer is not installed"
gst-inspect-1.0 pipewiresrc >/dev/null 2>&1 || skip_case "GStreamer's pipewiresrc is not installed"

drv_cleanup() {
  [ ! -s "$E2E_WORK/remote.err" ] || note "the remote's messages: $(cat "$E2E_WORK/remote.err")"
  helper_stop
}

# A stream delivers a picture when the monitor's content changes, and the
# program draws nothing while the lattice stands still: a picture taken then
# would be whatever came last, which proves nothing.
drv_still_pictures="mutter's screencast sends pictures only when something changes: none of a lattice that stands still"

MONITORS=("Meta-0 0 0 1024 768")
[ "$outputs" = one ] || MONITORS+=("Meta-1 1024 0 800 600")

drv_start() {
  local monitor args=() connectors=()
  for monitor in "${MONITORS[@]}"; do
    read -r name _ _ w h <<<"$monitor"
    args+=(--virtual-monitor "${w}x$h")
    connectors+=("$name")
  done
  cp "$(dirname "$driver")/wl_mutter_remote.py" "$E2E_WORK/bin/"
  chmod 755 "$E2E_WORK/bin/wl_mutter_remote.py"
  # PipeWire and WirePlumber for the pictures, below mutter in its session.
  # WirePlumber gives up at once when PipeWire's socket is not there yet (on
  # a busy machine PipeWire can be that late), and without it no stream is
  # ever linked; mutter's screencast fails likewise. Both start once the
  # socket is there, or PipeWire has ended.
  start_compositor dbus-run-session -- sh -c "$WRITE_BUS"' || exit
     pipewire & pipewire=$!
     until [ -S "$0/pipewire-0" ] || ! kill -0 "$pipewire" 2>/dev/null; do sleep 0.02; done
     wireplumber & exec "$@"' \
    "$runtime" mutter --wayland --headless --no-x11 "${args[@]}" --wayland-display=wayland-vellumrig
  wait_until test -s "$runtime/bus" || compositor_failed "mutter's session bus is not there"
  wait_until test -S "$runtime/wayland-vellumrig" || compositor_failed "mutter's socket is not there"
  export WAYLAND_DISPLAY=$runtime/wayland-vellumrig
  mutter_on_bus() {
    as_session gdbus introspect --session --dest org.gnome.Mutter.ScreenCast \
      --object-path /org/gnome/Mutter/ScreenCast >/dev/null 2>&1
  }
  wait_until mutter_on_bus || compositor_failed "mutter's ScreenCast is not on its bus"
  # Keys and pictures, through one D-Bus connection.
  helper_start remote "${as_user[@]}" "${user_env[@]}" "DBUS_SESSION_BUS_ADDRESS=$(cat "$runtime/bus")" \
    /usr/bin/python3 "$E2E_WORK/bin/wl_mutter_remote.py" "${connectors[@]}"
}
drv_outputs() { printf '%s\n' "${MONITORS[@]}"; }
remote() { helper_line "$@"; }
drv_shot() {
  remote shot "$1" "$E2E_WORK/home/shot.ppm"
  convert "$E2E_WORK/home/shot.ppm" "$2"
}
# The keys by evdev code; mutter's keymap is US.
drv_key() {
  local code
  case $1 in
    1) code=2 ;; t) code=20 ;; h) code=35 ;; F1) code=59 ;; Return) code=28 ;; Escape) code=1 ;;
    *) fail "no key code for $1" ;;
  esac
  remote keys "$code"
}
drv_no_layout() {
  echo "mutter takes its layouts from GSettings input-sources as GNOME's shell applies them; bare mutter was not switched by the test"
}
drv_layout_key() { fail "no layouts on mutter"; }
# The program has ended (a zombie until the script waits for it).
app_ended() {
  local state
  state=$(cut -d' ' -f3 "/proc/$APP_PID/stat" 2>/dev/null) || return 0
  [ "$state" = Z ]
}
drv_close() {
  # Mutter gives its close binding to the window with the keyboard focus,
  # which a window just shown may not have yet on a busy machine, and a test
  # cannot ask mutter where the focus is: the binding is typed again while
  # the program runs.
  local deadline=$((SECONDS + E2E_PATIENCE)) typed=1
  remote keys 56 62
  until wait_until 5 app_ended || [ "$SECONDS" -ge "$deadline" ]; do
    remote keys 56 62
    typed=$((typed + 1))
  done
  echo "Alt+F4 (mutter's close binding), typed $typed time(s)"
}
drv_kill() { kill_compositor mutter; }
