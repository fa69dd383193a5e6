# wayland.sh's driver for kwin: its X11 windowed backend on a private Xvfb,
# one or two 1024x768 outputs, each an X window, put side by side on the
# Xvfb, in a D-Bus session of its own. The keys are typed with XTest into the
# focused output window and kwin passes them on from its own seat, with its
# own keymap: the layouts us, fr, ru and Dvorak are configured, and the test
# switches between them over D-Bus as a layout switcher does. Pictures are the
# Xvfb's; the windows are closed by a kwin script loaded over D-Bus.
source "$(dirname "${BASH_SOURCE[0]}")/wl_driver_lib.sh"
need_tools kwin_wayland Xvfb xdotool dbus-run-session gdbus import

drv_start() {
  local count=$expected_outputs binary
  start_output_xvfb "$count"
  binary=$(kwin_binary)
  if [ "$binary" = "$(command -v kwin_wayland)" ]; then
    note "kwin: the installed $binary"
  else
    note "kwin: a copy of $(command -v kwin_wayland) (the installed one cannot be run here: $(getcap "$(command -v kwin_wayland)" 2>/dev/null))"
  fi
  mkdir -p "$E2E_WORK/home/.config"
  cat >"$E2E_WORK/home/.config/kxkbrc" <<KXKBRC
[Layout]
LayoutList=us,fr,ru,us
VariantList=,,,dvorak
Use=true
KXKBRC
  chown -R --reference="$E2E_WORK/home" "$E2E_WORK/home/.config"
  start_compositor env "DISPLAY=$HOST_DISPLAY" dbus-run-session -- sh -c "$WRITE_BUS"' && exec "$@"' \
    "$runtime" "$binary" --x11-display "$HOST_DISPLAY" --output-count "$count" \
    --width 1024 --height 768 --socket wayland-vellumrig --no-lockscreen
  # (xdotool's search does not find them: they have no WM_CLASS.)
  kwin_windows() {
    xwininfo -root -children 2>/dev/null |
      sed -n 's/^ *\(0x[0-9a-f]*\) "KDE Wayland Compositor.*/\1/p' | while read -r id; do echo $((id)); done
  }
  place_output_windows "kwin's" "$count" kwin_windows
  wait_until test -S "$runtime/wayland-vellumrig" || compositor_failed "kwin's socket is not there"
  wait_until test -s "$runtime/bus" || compositor_failed "kwin's session bus is not there"
  export WAYLAND_DISPLAY=$runtime/wayland-vellumrig
  layouts_ready() { as_session gdbus call --session --dest org.kde.keyboard --object-path /Layouts \
    --method org.kde.KeyboardLayouts.getLayout >/dev/null 2>&1; }
  wait_until layouts_ready || compositor_failed "kwin's keyboard layouts are not on its bus"
  LAYOUT_INDEX=0
}
drv_outputs() { xvfb_outputs; }
drv_shot() { xvfb_shot "$@"; }
# set_layout INDEX: the call returns once kwin has switched; a key typed
# afterwards reaches kwin after it.
set_layout() {
  [ "$LAYOUT_INDEX" != "$1" ] || return 0
  as_session gdbus call --session --dest org.kde.keyboard --object-path /Layouts \
    --method org.kde.KeyboardLayouts.setLayout "$1" >/dev/null || fail "kwin cannot switch to layout $1"
  LAYOUT_INDEX=$1
}
drv_key() {
  set_layout 0
  xdotool key "$1"
}
drv_no_layout() { return 1; }
drv_layout_key() {
  case $1 in fr) set_layout 1 ;; ru) set_layout 2 ;; 'us(dvorak)') set_layout 3 ;; *) fail "layout $1" ;; esac
  xvfb_position_key "$2"
}
drv_close() {
  local id
  cat >"$E2E_WORK/home/close.js" <<'SCRIPT'
workspace.clientList().forEach(function (window) {
  if (window.resourceClass == "vellumrig") window.closeWindow();
});
SCRIPT
  chmod 644 "$E2E_WORK/home/close.js"
  id=$(as_session gdbus call --session --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.loadScript "$E2E_WORK/home/close.js" vellumrig-close |
    sed -n 's/^(\([0-9]*\),)$/\1/p')
  [ -n "$id" ] || fail "kwin did not load the script"
  # start runs the scripts loaded and not yet running.
  as_session gdbus call --session --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.start >/dev/null || fail "kwin did not run the script"
  echo "a kwin script closing the program's windows (closeWindow)"
}
drv_kill() { kill_compositor kwin_wayland; }
# kwin goes on showing a program's last frame for a while after it ended,
# so the lattice on the outputs does not prove the new program's window is
# there; kwin's window search (its runner on D-Bus) does. Each window has
# an id of its own: the new program's are those not seen at earlier starts.
kwin_program_windows() {
  as_session gdbus call --session --dest org.kde.KWin --object-path /WindowsRunner \
    --method org.kde.krunner1.Match vellumrig 2>/dev/null | grep -o "'[0-9]*_{[0-9a-f-]*}'" || true
}
KWIN_SEEN=""
drv_windows_ok() {
  local id
  for id in $(kwin_program_windows); do
    [[ " $KWIN_SEEN " == *" $id "* ]] || return 0
  done
  return 1
}
drv_started() { KWIN_SEEN="$KWIN_SEEN $(kwin_program_windows | tr '\n' ' ')"; }
