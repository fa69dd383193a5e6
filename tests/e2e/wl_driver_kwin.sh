# wayland.sh's driver for kwin: its X11 windowed backend on a private Xvfb,
# one or two 1024x768 outputs, each an X window, put side by side on the
# Xvfb, in a D-Bus session of its own. The keys are typed with XTest into the
# focused output window and kwin passes them on from its own seat, with its
# own keymap: the layouts us, fr, ru and Dvorak are configured, and the test
# switches between them over D-Bus as a layout switcher does. Pictures are the
# Xvfb's; the windows are closed by a kwin script loaded over D-Bus.
for tool in kwin_wayland Xvfb xdotool dbus-run-session gdbus import; do
  command -v "$tool" >/dev/null || skip_case "$tool is not installed"
done

# The installed binary may carry a file capability (to raise its file limit)
# that a sandbox refuses to grant: then a copy, which has none, still named
# kwin_wayland (kwin loads its own Qt platform only under that name).
kwin_binary() {
  local installed
  installed=$(command -v kwin_wayland)
  if "${as_user[@]}" "${user_env[@]}" "$installed" --version >/dev/null 2>&1; then
    echo "$installed"
    return
  fi
  mkdir -p "$E2E_WORK/kwin"
  cp "$installed" "$E2E_WORK/kwin/kwin_wayland"
  chmod 755 "$E2E_WORK/kwin" "$E2E_WORK/kwin/kwin_wayland"
  echo "$E2E_WORK/kwin/kwin_wayland"
}

# as_session COMMAND...: as the user, on kwin's session bus.
as_session() {
  "${as_user[@]}" "${user_env[@]}" "DBUS_SESSION_BUS_ADDRESS=$(cat "$runtime/bus")" "$@"
}

drv_start() {
  local count=$expected_outputs binary
  SCREEN_W=$((1024 * count)) SCREEN_H=768
  start_x
  HOST_DISPLAY=$DISPLAY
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
  start_compositor env "DISPLAY=$HOST_DISPLAY" dbus-run-session -- sh -c \
    'echo "$DBUS_SESSION_BUS_ADDRESS" >"$0/bus.tmp" && mv "$0/bus.tmp" "$0/bus" && exec "$@"' \
    "$runtime" "$binary" --x11-display "$HOST_DISPLAY" --output-count "$count" \
    --width 1024 --height 768 --socket wayland-vellumrig --no-lockscreen
  # (xdotool's search does not find them: they have no WM_CLASS.)
  kwin_windows() {
    xwininfo -root -children 2>/dev/null |
      sed -n 's/^ *\(0x[0-9a-f]*\) "KDE Wayland Compositor.*/\1/p' | while read -r id; do echo $((id)); done
  }
  shown() {
    local win n=0
    for win in $(kwin_windows); do window_viewable "$win" && n=$((n + 1)); done
    [ "$n" = "$count" ]
  }
  wait_until shown || compositor_failed "kwin's windows did not show"
  local i=0 win
  OUTPUT_WINDOWS=()
  for win in $(kwin_windows | sort -n); do
    xdotool windowmove --sync "$win" $((1024 * i)) 0 || fail "cannot move kwin's window $win"
    OUTPUT_WINDOWS+=("$win")
    i=$((i + 1))
  done
  xdotool windowfocus --sync "${OUTPUT_WINDOWS[0]}" || fail "cannot focus kwin's window"
  wait_until test -S "$runtime/wayland-vellumrig" || compositor_failed "kwin's socket is not there"
  wait_until test -s "$runtime/bus" || compositor_failed "kwin's session bus is not there"
  export WAYLAND_DISPLAY=$runtime/wayland-vellumrig
  layouts_ready() { as_session gdbus call --session --dest org.kde.keyboard --object-path /Layouts \
    --method org.kde.KeyboardLayouts.getLayout >/dev/null 2>&1; }
  wait_until layouts_ready || compositor_failed "kwin's keyboard layouts are not on its bus"
  LAYOUT_INDEX=0
}
drv_outputs() {
  local i
  for i in "${!OUTPUT_WINDOWS[@]}"; do echo "screen$i $((1024 * i)) 0 1024 768"; done
}
# (A low PNG compression: the pictures are many and only compared.)
drv_shot() {
  import -silent -window "${OUTPUT_WINDOWS[${1#screen}]}" -define png:compression-level=1 "$2"
}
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
# The key by its X key code: the Xvfb's are XKB's evdev ones.
drv_layout_key() {
  local code
  case $1 in fr) set_layout 1 ;; ru) set_layout 2 ;; 'us(dvorak)') set_layout 3 ;; *) fail "layout $1" ;; esac
  case $2 in '<AE01>') code=10 ;; '<AD05>') code=28 ;; '<AC08>') code=45 ;; *) fail "key $2" ;; esac
  xdotool key "$code"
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
drv_kill() {
  local pid
  pid=$(compositor_process kwin_wayland)
  [ -n "$pid" ] || fail "kwin's process not found"
  kill -KILL "$pid"
}
