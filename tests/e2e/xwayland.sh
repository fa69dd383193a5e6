#!/bin/bash
# The program as an X client of a Wayland compositor's XWayland, as GNOME, KDE
# and the wlroots desktops run it, with the keys typed into the compositor as
# a user's keyboard would type them:
#   xwayland.sh sway    sway on wlroots' headless backend (pixman); the keys
#                       come from a virtual keyboard with a real keymap
#                       (wl_keys), plugged into sway's seat before XWayland
#                       starts
#   xwayland.sh weston  weston's X11 backend (pixman) in a window on a private
#                       Xvfb; the keys go to that window with XTest and weston
#                       passes them on from its own seat. (Its headless
#                       backend has no seat to type on, and XTest into
#                       XWayland itself would go around the compositor.)
# The compositor runs as an unprivileged user when the test is root (sway
# refuses root), under a subreaper that keeps its whole tree together, in a
# mount namespace whose /tmp/.X11-unix is its own: sockets that others left
# there, owned by root, would stop weston's XWayland from starting. X clients
# reach XWayland through its abstract socket.
# Checks: the window is shown and focused; key 1 flips the title; F1 opens the
# box and Enter closes it; key 1 still flips the title (the focus came back to
# the window: on sway at once, on weston once weston has given the window the
# keyboard again, which it does by itself about a second after the box goes);
# Esc ends the program with status 0; the compositor ends, leaving no process
# behind.
#
# The keys take a path (compositor, XWayland, program) that no X round trip
# orders, so after each key the test waits for what the key does.
set -euo pipefail
compositor=${1:?usage: xwayland.sh sway|weston}
source "$(dirname "$0")/lib.sh"

command -v "$compositor" >/dev/null || fail "$compositor is not installed"
command -v Xwayland >/dev/null || fail "Xwayland is not installed"

source "$(dirname "$0")/wl_session_lib.sh"
trap 'helper_stop; stop_compositor; e2e_cleanup' EXIT
if [ "$(id -u)" = 0 ]; then
  # The X servers' socket directory, in the compositor's namespace a fresh
  # one.
  mkdir -p -m 1777 /tmp/.X11-unix
  compositor_wrap=(unshare -m --propagation private -- sh -c
    'mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec "$@"' sh)
fi

case $compositor in
  sway)
    # The Wayland and X displays are written out once sway runs its
    # commands.
    start_sway "xwayland enable
output * resolution 1024x768" WLR_BACKENDS=headless
    xwayland_display=$SWAY_XDISPLAY
    # A keyboard in sway's seat from before XWayland starts, so XWayland
    # binds it as it starts.
    start_keys "WAYLAND_DISPLAY=$SWAY_DISPLAY"
    # Sway keeps the keyboard on the window while the box is up.
    keyboard_back() { :; }
    type_keys() { keys_line "$@"; }
    ;;
  weston)
    start_x
    HOST_DISPLAY=$DISPLAY
    start_compositor env "DISPLAY=$HOST_DISPLAY" weston --backend=x11-backend.so --use-pixman \
      --xwayland --socket=wayland-vellumrig --width=1024 --height=768 --idle-time=0
    listening() { grep -q 'xserver listening on display :' "$E2E_WORK/compositor.log"; }
    wait_until listening || compositor_failed "weston's XWayland did not start"
    xwayland_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' \
      "$E2E_WORK/compositor.log" | head -n 1)
    weston_windows() { xdotool search --class 'Weston Compositor' 2>/dev/null; }
    # Nothing else is on that display to take the focus from it.
    place_output_windows "weston's" 1 weston_windows
    type_keys() { DISPLAY=$HOST_DISPLAY xdotool key "$@"; }
    # Weston's X window manager puts back any focus change a program makes
    # itself, and when the focused box goes, weston gives the keyboard to no
    # surface until it activates the window again, about a second later:
    # keys typed in between are dropped by weston, whatever the program does.
    # Its _NET_ACTIVE_WINDOW shows when the window has the keyboard again.
    keyboard_back() {
      wait_until active_window_is "$APP_WIN" ||
        fail "weston did not give the keyboard back to the window (active: $(active_window))"
    }
    ;;
  *) fail "unknown compositor $compositor" ;;
esac
export DISPLAY=$xwayland_display
# XWayland lets in its own user only; the test's X clients run as root.
if [ "$(id -u)" = 0 ]; then
  let_root_in() { "${as_user[@]}" env "DISPLAY=$DISPLAY" xhost +si:localuser:root >/dev/null 2>&1; }
  wait_until let_root_in || compositor_failed "XWayland on $DISPLAY did not start"
fi
note "$compositor with XWayland on $DISPLAY"

# The program as the user, on XWayland.
# (The keyboard's pipes stay with the test.)
{ start_app "${as_user[@]}" "${user_env[@]}" "DISPLAY=$DISPLAY" "$E2E_WORK/bin/vellumrig"; } 7>&- 8<&-
focus() { xdotool getwindowfocus 2>/dev/null || echo none; }
active_window() {
  xprop -root -notype _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'
}
active_window_is() { [ "$(active_window)" = "$(printf '0x%x' "$1")" ]; }
focused() { [ "$(focus)" = "$APP_WIN" ]; }
wait_until focused || fail "the window $APP_WIN never got the focus (it is on $(focus))"
note "window $APP_WIN shown and focused"

# key_flips WHAT: types 1 and waits for the title to flip; a key that does not
# arrive is reported with where the focus is, and whether a second one
# arrives.
key_flips() {
  local before expected
  before=$(net_name)
  expected=$(flip_depth "$before")
  type_keys 1
  wait_until title_is "$expected" && return 0
  local where
  where=$(focus)
  type_keys 1
  if wait_until 20 title_is "$expected"; then
    fail "$1: the first key was lost (the focus was on $where), the second arrived"
  fi
  fail "$1: the keys were lost (the focus is on $(focus), the window is $APP_WIN)"
}

key_flips "before F1"
note "key 1 flips the title"
type_keys F1
wait_until box_open || fail "F1 opened no box"
box=$(transients | head -n 1)
wait_until bash -c "[ \"\$(xdotool getwindowfocus 2>/dev/null)\" = $box ]" ||
  fail "the box $box did not get the focus (it is on $(focus))"
type_keys Return
wait_until box_closed || fail "Enter did not close the box"
note "F1 opened the box $box, which took the focus; Enter closed it"
keyboard_back
key_flips "after the box"
note "key 1 after the box flips the title: the focus is back on $(focus)"

type_keys Escape
wait_app
[ "$APP_STATUS" = 0 ] || fail "Esc: exit status $APP_STATUS"
note "Esc: status 0"

stop_keys
stop_compositor
note "$compositor ended; its processes: $(tr '\n' ',' <"$E2E_WORK/ended" | sed 's/,$//')"
echo "PASS xwayland.sh $compositor"
