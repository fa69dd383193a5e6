#!/bin/bash
# The program as a native Wayland client (the Wayland backend, chosen because
# WAYLAND_DISPLAY names a compositor with xdg-shell), on one compositor with
# one output or two, XWayland off:
#   wayland.sh sway|weston|kwin|mutter one|two
# Each compositor has a driver, tests/e2e/wl_driver_<compositor>.sh, which
# starts it (as an unprivileged user where the test is root), lays out its
# outputs, takes pictures of them, types keys into it, closes the program's
# windows through it and kills it; the checks below are the same on all:
#   every output shows the lattice edge to edge and it turns; T stops the
#   turning and T again starts it; key 1 flips depth testing (the lattice,
#   standing still, looks different, and the same again after a second 1;
#   where the compositor tells the title, the title shows it too); with two
#   outputs, the second shows its own part of the picture; H shows the status
#   bar, F1 the help box, which Enter and Esc close; the same physical keys
#   on the French and Russian layouts (and Dvorak where the driver can);
#   Esc ends the program with status 0; SIGTERM with status 0; a close by the
#   compositor, status 0; the compositor killed under it: one line on stderr
#   and status 1.
# A check a compositor offers no way to make is skipped with the reason
# printed; a compositor that is not installed skips the whole case (status
# 77).
#
# The keys take a path (compositor, program) that nothing the test can ask
# orders, so after each key the test waits for what the key does: the
# pictures, or the title.
set -euo pipefail
compositor=${1:?usage: wayland.sh sway|weston|kwin|mutter one|two}
outputs=${2:?usage: wayland.sh sway|weston|kwin|mutter one|two}
source "$(dirname "$0")/lib.sh"

started_at=$SECONDS
# The status bar and the help box, which the program draws itself on
# Wayland: checked unless WL_WIDGETS=0.
widgets=${WL_WIDGETS:-1}
source "$(dirname "$0")/wayland_lib.sh"

# The names sway's checks knew these by, for checks written against them.
output_rects() { drv_outputs; }

start_laid_out
first=$(drv_outputs | head -n 1 | cut -d' ' -f1)

# The lattice stands still on the first output and looks (or no longer
# looks) like the picture REFERENCE.
looks_like() { standing_on "$first" && same_pictures "$E2E_WORK/shots/$first-b.png" "$1"; }
looks_unlike() { standing_on "$first" && ! same_pictures "$E2E_WORK/shots/$first-b.png" "$1"; }

# start_program: the program as the user, on the compositor; returns once
# every output shows the lattice edge to edge. Its protocol log
# (WAYLAND_DEBUG=client) goes to app.log, with its standard error;
# app_stderr is that error without the log's lines.
start_program() {
  "${as_user[@]}" "${user_env[@]}" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" WAYLAND_DEBUG=client \
    "$E2E_WORK/bin/vellumrig" 2>"$E2E_WORK/app.log" 7>&- 8<&- &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  wait_until every_output_edge_to_edge ||
    fail "the outputs do not all show the lattice edge to edge (program running: $(kill -0 "$APP_PID" 2>/dev/null && echo yes || echo no))"
  wait_until drv_windows_ok || fail "no full-screen window on every output"
  if [ "$drv_has_title" = 1 ]; then
    title_has_depth() { [[ "$(drv_title)" == *depthOn* ]]; }
    wait_until title_has_depth || fail "the status timer never set the title"
  fi
  drv_started
}

app_stderr() { stderr_of "$E2E_WORK/app.log"; }

# depth_flips WHAT KEYS...: with the lattice standing still, typing the keys
# changes the picture (and the title, where the compositor tells it); a
# second time they bring the first picture back.
depth_flips() {
  local what=$1 title="" expected=""
  shift
  wait_until standing_on "$first" || fail "$what: the lattice does not stand still"
  cp "$E2E_WORK/shots/$first-b.png" "$E2E_WORK/shots/depth-before.png"
  [ "$drv_has_title" = 0 ] || title=$(drv_title)
  "$@"
  wait_until looks_unlike "$E2E_WORK/shots/depth-before.png" ||
    fail "$what: the picture did not change"
  if [ "$drv_has_title" = 1 ]; then
    expected=$(flip_depth "$title")
    title_is() { [ "$(drv_title)" = "$1" ]; }
    wait_until title_is "$expected" || fail "$what: the title stayed \"$(drv_title)\""
  fi
  "$@"
  wait_until looks_like "$E2E_WORK/shots/depth-before.png" ||
    fail "$what again: the picture did not come back"
  if [ "$drv_has_title" = 1 ]; then
    wait_until title_is "$title" || fail "$what again: the title stayed \"$(drv_title)\""
  fi
}

if [ "$drv_pointer" = 1 ]; then
  source "$(dirname "$0")/wl_pointer_checks.sh"
  pointer_before_program
fi

# --- The picture, keys T and 1.
start_program
note "the program's windows show on every output"
while read -r name x y w h; do
  wait_until turning_on "$name" || fail "the lattice does not turn on $name"
  note "$name: the lattice edge to edge over ${w}x${h} at $x,$y, turning"
done < <(drv_outputs)

wait_until keyboard_entered "$E2E_WORK/app.log" || fail "the compositor never gave the program the keyboard"
if [ "$drv_still_pictures" = 1 ]; then
  drv_key t
  keys_handled
  wait_until standing_on "$first" || fail "T: the lattice still turns"
  note "T: the lattice stands still"
  if [ "$outputs" = two ]; then
    # One picture over both outputs: the second shows the part right of the
    # first, not the picture's top left corner again.
    read -r second _ _ w2 h2 < <(drv_outputs | sed -n 2p)
    wait_until standing_on "$second" || fail "T: the lattice still turns on $second"
    shot left "$first"
    convert "$E2E_WORK/shots/left.png" -crop "${w2}x${h2}+0+0" +repage "$E2E_WORK/shots/corner.png"
    ! same_pictures "$E2E_WORK/shots/corner.png" "$E2E_WORK/shots/$second-b.png" ||
      fail "$second shows the top left corner of the picture"
    note "$second shows its own part of the picture, not the top left corner"
  fi

  depth_flips "key 1" drv_key 1
  note "key 1 flips depth testing (the picture$([ "$drv_has_title" = 1 ] && echo " and the title")), and again"

  # --- The status bar and the help box (standing still, so that only they can
  # change the picture).
  bottom_is_face() { shot bar "$first" && [ "$(pixel 128 $(($1 - 10)) "$E2E_WORK/shots/bar.png")" = f0f0f0 ]; }
  bottom_not_face() { shot bar "$first" && [ "$(pixel 128 $(($1 - 10)) "$E2E_WORK/shots/bar.png")" != f0f0f0 ]; }
  # The box is centred on one output (the one with the keyboard focus).
  centre_face_on() {
    local name _x _y w h
    while read -r name _x _y w h; do
      shot "box-$name" "$name" || return 1
      [ "$(pixel $((w / 2)) $((h / 2)) "$E2E_WORK/shots/box-$name.png")" = f0f0f0 ] && echo "$name"
    done < <(drv_outputs)
    return 0
  }
  centre_is_face() { [ -n "$(centre_face_on)" ]; }
  centre_not_face() { local on; on=$(centre_face_on) && [ -z "$on" ]; }
  if [ "$widgets" = 1 ]; then
    read -r _ _ _ w1 h1 < <(drv_outputs | head -n 1)
    drv_key h
    wait_until bottom_is_face "$h1" || fail "H did not show the status bar"
    convert "$E2E_WORK/shots/bar.png" -crop "${w1}x$((h1 - 19))+0+0" +repage "$E2E_WORK/shots/above.png"
    convert "$E2E_WORK/shots/depth-before.png" -crop "${w1}x$((h1 - 19))+0+0" +repage "$E2E_WORK/shots/above-before.png"
    same_pictures "$E2E_WORK/shots/above.png" "$E2E_WORK/shots/above-before.png" ||
      fail "showing the status bar changed the picture above its 19 rows"
    drv_key h
    wait_until bottom_not_face "$h1" || fail "H again did not hide the status bar"
    note "H shows the status bar in the bottom 19 rows, and hides it again"
    for dismiss in Return Escape; do
      drv_key F1
      wait_until centre_is_face "$w1" "$h1" || fail "F1 showed no box"
      drv_key "$dismiss"
      wait_until centre_not_face "$w1" "$h1" || fail "$dismiss did not close the box"
      note "F1 shows the box in the centre; $dismiss closes it"
    done
    wait_until looks_like "$E2E_WORK/shots/depth-before.png" ||
      fail "the picture is not the same after the bar and the box"
  else
    skip_check "H, F1" "the status bar and the help box are not drawn on Wayland yet (WL_WIDGETS=1 checks them)"
  fi

  drv_key t
  wait_until turning_on "$first" || fail "T again: the lattice does not turn"
  note "T again: the lattice turns"

  if [ "$drv_pointer" = 1 ]; then
    pointer_over_program
  else
    skip_check "pointer" "$compositor gives a test no pointer to move"
  fi
  # The widgets in detail where the title tells what keys did.
  if [ "$widgets" = 1 ] && [ "$drv_has_title" = 1 ]; then
    source "$(dirname "$0")/wayland_widgets.sh"
  fi

  # --- Other layouts, by position. AE01 is 1 on the US and French layouts
  # (ampersand's key on AZERTY) and on the Russian one; AD05 is T's key on the
  # US layout (Cyrillic_ie on Russian); Dvorak puts T where the US layout has
  # K (AC08).
  for layout in fr ru; do
    if reason=$(drv_no_layout "$layout"); then
      skip_check "layout $layout" "$reason"
      continue
    fi
    drv_key t
    keys_handled
    depth_flips "$layout: the key of 1" drv_layout_key "$layout" '<AE01>'
    note "$layout: the key of 1 flips depth testing, and again"
    drv_key t
    wait_until turning_on "$first" || fail "T: the lattice does not turn"
  done
  t_key_toggles() {
    local layout=$1 key=$2 what=$3 reason
    if reason=$(drv_no_layout "$layout"); then
      skip_check "layout $layout" "$reason"
      return 0
    fi
    drv_layout_key "$layout" "$key"
    keys_handled
    wait_until standing_on "$first" || fail "$what: T's key did not stop the turning"
    drv_layout_key "$layout" "$key"
    wait_until turning_on "$first" || fail "$what: T's key again did not start the turning"
    note "$what: T's key ($key) stops and starts the turning"
  }
  t_key_toggles ru '<AD05>' ru
  # The program reads the keymap the compositor gives, not the one it had.
  t_key_toggles 'us(dvorak)' '<AC08>' Dvorak
else
  skip_check "T, 1, H, F1, layouts" "$drv_still_pictures"
fi

drv_key Escape
wait_app
[ "$APP_STATUS" = 0 ] || fail "Esc: exit status $APP_STATUS"
[ -z "$(app_stderr)" ] || fail "Esc: stderr: $(app_stderr)"
note "Esc: status 0, nothing on stderr"

# --- SIGTERM.
start_program
kill -TERM "$APP_PID"
wait_app
[ "$APP_STATUS" = 0 ] || fail "SIGTERM: exit status $APP_STATUS"
[ -z "$(app_stderr)" ] || fail "SIGTERM: stderr: $(app_stderr)"
note "SIGTERM: status 0, nothing on stderr"

# --- Closed by the compositor.
start_program
status=0
reason=$(drv_close) || status=$?
if [ "$status" = 3 ]; then
  skip_check "close" "$reason"
  kill -TERM "$APP_PID"
  wait_app
else
  [ "$status" = 0 ] || fail "$compositor cannot close the windows: $reason"
  [ -z "$reason" ] || note "$reason"
  wait_app
  [ "$APP_STATUS" = 0 ] || fail "closed by $compositor: exit status $APP_STATUS"
  [ -z "$(app_stderr)" ] || fail "closed by $compositor: stderr: $(app_stderr)"
  note "closed by $compositor: status 0, nothing on stderr"
fi

# --- The compositor killed under the program.
start_program
drv_kill
wait_app
[ "$APP_STATUS" = 1 ] ||
  fail "compositor killed: exit status $APP_STATUS (stderr: $(app_stderr))"
[ "$(app_stderr | wc -l)" = 1 ] ||
  fail "compositor killed: stderr is not one line: $(app_stderr)"
app_stderr | grep -q '^vellumrig: lost the connection to the Wayland compositor ' ||
  fail "compositor killed: stderr: $(app_stderr)"
note "compositor killed: status 1, stderr: $(app_stderr)"

drv_cleanup
stop_compositor
note "$compositor's processes: $(tr '\n' ',' <"$E2E_WORK/ended" | sed 's/,$//')"
note "took $((SECONDS - started_at)) s"
if [ "${#skipped[@]}" -gt 0 ]; then
  echo "PASS wayland.sh $compositor $outputs (skipped: $(IFS=';' && echo "${skipped[*]}"))"
else
  echo "PASS wayland.sh $compositor $outputs"
fi
