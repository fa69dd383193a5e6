#!/bin/bash
# vellumrig-saver as a native Wayland client, on two outputs of one
# compositor (the driver tests/e2e/wl_driver_<compositor>.sh starts it):
#   wayland_saver.sh sway|kwin|weston|mutter
# sway and kwin offer wlr-layer-shell: the saver puts a surface on the
# overlay layer of each output (its protocol log shows the requests), above
# the program running full screen there (its lattice stopped with T: both
# outputs turn once the saver is up), and ends with status 0 on a key, a
# click, a wheel step and a 20-pixel pointer move, each in a saver of its
# own; a 1-pixel move does not end it (the barrier: a frame the saver
# commits after the compositor's pointer frame with that move); SIGTERM
# kills it by that signal. A notification (mako) that comes while the saver
# runs: on mako's default layer (top) drawn under it, on sway and on kwin,
# and shown once it has ended; on the overlay layer under it on sway, above
# it on kwin. On sway also: swaylock started while it runs ends it
# (status 0) and the lock screen's colour fills both outputs.
# weston and mutter have no layer-shell: the saver covers each output with a
# full-screen toplevel and ends on a key.
#
# On mutter also: covered by the program on every output, the saver commits
# nothing (mutter sends it no frame callbacks) and draws again once it is
# uncovered.
#
# Not here: an overlay surface hidden. sway 1.7 and kwin show the overlay
# layer on every workspace and above every window, and sway's headless
# outputs cannot be switched off (dpms: sway fails to commit the output).
set -euo pipefail
compositor=${1:?usage: wayland_saver.sh sway|kwin|weston|mutter}
outputs=two
source "$(dirname "$0")/lib.sh"
[ -n "${SAVER:-}" ] || fail "SAVER is not set"
source "$(dirname "$0")/wayland_lib.sh"
cp "$SAVER" "$E2E_WORK/bin/vellumrig-saver"

start_laid_out
mapfile -t names < <(drv_outputs | cut -d' ' -f1)

layered=0
case $compositor in sway | kwin) layered=1 ;; esac

# The pointer, moved and pressed the driver's way: sway's through wl_keys'
# virtual pointer, kwin's through its X11 window.
pointer() {
  case $compositor in
    sway) drv_key "$@" ;;
    kwin)
      local word
      for word in "$@"; do
        case $word in
          move:*) IFS=, read -r dx dy <<<"${word#move:}" && xdotool mousemove_relative -- "$dx" "$dy" ;;
          down:left) xdotool mousedown 1 ;;
          up:left) xdotool mouseup 1 ;;
          wheel:*) xdotool click 5 ;;
          *) fail "no pointer word $word for kwin" ;;
        esac
      done
      ;;
    *) fail "no pointer on $compositor" ;;
  esac
}
# Somewhere inside the first output, before any saver runs.
case $compositor in
  sway) pointer_on_first_output ;;
  kwin) xdotool mousemove --window "${OUTPUT_WINDOWS[0]}" 300 200 ;;
esac

# --- a full-screen client below: the program, its lattice stopped ------------------------
if [ "$layered" = 1 ]; then
  "${as_user[@]}" "${user_env[@]}" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" \
    "$E2E_WORK/bin/vellumrig" 2>"$E2E_WORK/program.err" 7>&- 8<&- &
  PROGRAM_PID=$!
  E2E_PIDS+=("$PROGRAM_PID")
  wait_until every_output_edge_to_edge || fail "the program does not show on every output"
  wait_until drv_windows_ok || fail "the program has no full-screen window on every output"
  type_keys t
  for name in "${names[@]}"; do
    wait_until standing_on "$name" || fail "T: the program's lattice still turns on $name"
  done
  note "below: the program full screen on every output, its lattice standing still"
fi

# start_saver NAME: a saver as the user, its protocol log in NAME.log; returns
# once it turns on every output and the compositor has given it the
# keyboard.
start_saver() {
  LOG=$E2E_WORK/$1.log
  "${as_user[@]}" "${user_env[@]}" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" WAYLAND_DEBUG=client \
    "$E2E_WORK/bin/vellumrig-saver" 2>"$LOG" 7>&- 8<&- &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  for name in "${names[@]}"; do
    wait_until turning_on "$name" ||
      fail "$1: the saver does not turn on $name (running: $(kill -0 "$APP_PID" 2>/dev/null && echo yes || echo no); $(stderr_of "$LOG" | tail -n 3))"
  done
  wait_until keyboard_entered "$LOG" || fail "$1: the compositor never gave the saver the keyboard"
}
# Requests of the log, by interface and message.
requests() { grep -c -- "-> $1@[0-9]*\.$2(" "$LOG" || true; }
# The saver's own lines on stderr (the log's protocol lines left out).
saver_lines() { stderr_of "$LOG"; }
# ends_with STATUS WHAT: the saver ends with STATUS and says nothing.
ends_with() {
  wait_app
  [ "$APP_STATUS" = "$1" ] || fail "$2: exit status $APP_STATUS, not $1 ($(saver_lines | tail -n 3))"
  [ -z "$(saver_lines)" ] || fail "$2: stderr: $(saver_lines)"
}
# pointer_handled FROM: the log, after line FROM, has a pointer frame from
# the compositor and, after it, a commit of the saver's: the loop has
# delivered that frame's events and drawn again, alive.
pointer_handled() {
  awk -v from="$1" 'NR > from && /wl_pointer@[0-9]*\.frame\(\)/ && !/->/ { seen = 1; next }
    seen && /-> wl_surface@[0-9]*\.commit\(\)/ { found = 1 } END { exit !found }' "$LOG"
}

# covered_by_the_program: a saver covered on every output by the program
# started after it, full screen above it (mutter sends no frame callbacks
# to a surface covered whole). Once the program's frames have been shown on
# every output (its own log), the saver waits for the callback of its last
# frame on every output; still, after its loop has woken many times (and
# read whatever was on the way), at point A; from there it commits nothing
# more, however many times its loop wakes, until the program ends (point
# B, taken before). Then it draws again on every output.
covered_by_the_program() {
  local frames name a b n woke program program_log
  frames=$(dirname "$0")/wl_frames.py
  start_saver covered
  program_log=$E2E_WORK/program.log
  "${as_user[@]}" "${user_env[@]}" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" WAYLAND_DEBUG=client \
    "$E2E_WORK/bin/vellumrig" 2>"$program_log" 7>&- 8<&- &
  program=$!
  E2E_PIDS+=("$program")
  wait_until "$frames" shown "$program_log" "${names[@]}" ||
    fail "covered: the program's frames are not shown on every output"
  waits() { A=$("$frames" waiting "$LOG" "${names[@]}"); }
  wait_until waits || fail "covered: the saver does not wait for a frame callback on every output"
  woke=$(loop_wakes)
  wait_until woken_since "$woke" || fail "covered: the saver's loop does not run"
  waits || fail "covered: the saver took a frame after the program covered it (log up to line $A)"
  a=$A
  woke=$(loop_wakes)
  wait_until woken_since "$woke" || fail "covered: the saver's loop does not run"
  b=$(wc -l <"$LOG")
  for name in "${names[@]}"; do
    n=$("$frames" commits "$LOG" "$a" "$b" "$name")
    [ "$n" = 0 ] || fail "covered: $n attaches and commits to $name's surface (log lines $a..$b)"
  done
  note "covered by the program on ${names[*]}: no attach or commit in log lines $a..$b, while the loop woke $(($(loop_wakes) - woke)) times"
  kill -TERM "$program"
  wait "$program" 2>/dev/null || true
  forget_pid "$program"
  for name in "${names[@]}"; do
    wait_until turning_on "$name" || fail "uncovered: the saver does not turn on $name again"
    n=$("$frames" commits "$LOG" "$b" 0 "$name")
    [ "$n" -gt 0 ] || fail "uncovered: no frame committed to $name"
  done
  note "uncovered: the saver turns on every output again"
  kill -TERM "$APP_PID"
  wait_app
  [ "$APP_STATUS" = 143 ] || fail "covered: SIGTERM: exit status $APP_STATUS"
}

# --- the surfaces, above the full-screen client --------------------------------------------
start_saver shown
layers=$(requests zwlr_layer_shell_v1 get_layer_surface)
toplevels=$(requests xdg_toplevel set_fullscreen)
if [ "$layered" = 1 ]; then
  [ "$layers" = "$expected_outputs" ] || fail "$layers layer surfaces, not $expected_outputs"
  [ "$(grep -c -- '-> zwlr_layer_shell_v1@[0-9]*\.get_layer_surface(new id zwlr_layer_surface_v1@[0-9]*, wl_surface@[0-9]*, wl_output@[0-9]*, 3, "vellumrig-saver")' "$LOG")" = "$expected_outputs" ] ||
    fail "the layer surfaces are not on the overlay layer: $(grep -- '-> zwlr_layer_shell_v1@' "$LOG")"
  [ "$(grep -c -- '-> zwlr_layer_surface_v1@[0-9]*\.set_exclusive_zone(-1)' "$LOG")" = "$expected_outputs" ] ||
    fail "the layer surfaces keep out of exclusive zones"
  [ "$(grep -c -- '-> zwlr_layer_surface_v1@[0-9]*\.set_keyboard_interactivity(1)' "$LOG")" = "$expected_outputs" ] ||
    fail "the layer surfaces do not take the keyboard"
  [ "$toplevels" = 0 ] || fail "$toplevels full-screen toplevels besides the layer surfaces"
  note "the saver: an overlay layer surface on each of ${names[*]}, turning above the program's still lattice"
else
  [ "$toplevels" = "$expected_outputs" ] || fail "$toplevels full-screen toplevels, not $expected_outputs"
  [ "$layers" = 0 ] || fail "$layers layer surfaces on a compositor without layer-shell"
  note "the saver: a full-screen toplevel on each of ${names[*]}, turning"
fi

if [ "$layered" = 0 ]; then
  type_keys t
  ends_with 0 "a key"
  note "a key: status 0"
  if [ "$compositor" = mutter ]; then
    covered_by_the_program
  fi
  drv_cleanup
  stop_compositor
  echo "PASS wayland_saver.sh $compositor"
  exit 0
fi

# --- a 1-pixel move does not end it; 20 pixels do -------------------------------------------
from=$(wc -l <"$LOG")
pointer move:1,0
wait_until pointer_handled "$from" || fail "no frame after the 1-pixel move (running: $(kill -0 "$APP_PID" 2>/dev/null && echo yes || echo no))"
kill -0 "$APP_PID" 2>/dev/null || fail "a 1-pixel move ended the saver"
note "a 1-pixel move: the saver has handled it and draws on"
pointer move:20,0
ends_with 0 "a 20-pixel move"
note "a 20-pixel move: status 0"

# --- a notification that comes while it runs ------------------------------------------------
# mako (Debian's mako-notifier) on a session bus of the test's, notify-send
# (libnotify-bin) to show one; mako puts it in the top right corner of the
# first output, in its own colour. A case a layer of mako's and what shows:
# on its default layer, top, the saver stays above it on both compositors;
# on the overlay layer itself sway draws the newer surface under the older
# one (the saver stays above), kwin the newer above (the notification shows
# over the saver). The program below has ended first: sway draws no top
# layer over a full-screen window, and where the notification shows is
# checked on the bare desktop before each saver starts.
case $compositor in
  sway) notification_cases=("top under" "overlay under") ;;
  kwin) notification_cases=("top under" "overlay above") ;;
esac
if ! command -v mako >/dev/null || ! command -v notify-send >/dev/null; then
  skip_check notification "mako or notify-send is not installed (mako-notifier, libnotify-bin)"
  notification_cases=()
fi
if [ "${#notification_cases[@]}" -gt 0 ]; then
  kill -TERM "$PROGRAM_PID"
  wait "$PROGRAM_PID" 2>/dev/null || true
  forget_pid "$PROGRAM_PID"
  "${as_user[@]}" "${user_env[@]}" dbus-daemon --session --nofork --print-address=3 \
    --address="unix:path=$runtime/session-bus" 3>"$E2E_WORK/bus" 7>&- 8<&- &
  E2E_PIDS+=("$!")
  wait_until test -s "$E2E_WORK/bus" || fail "the session bus did not start"
  bus=$(head -n 1 "$E2E_WORK/bus")
  as_bus() { "${as_user[@]}" "${user_env[@]}" "DBUS_SESSION_BUS_ADDRESS=$bus" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" "$@"; }
  notify() { as_bus notify-send "$@" 7>&- 8<&-; }
  # The bus has a notification service (or has not): a notification sent
  # before mako has the name would start another mako through the bus's
  # activation, with the default settings, and this one would end.
  notifications_owned() {
    as_bus dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 7>&- 8<&- | grep -q 'boolean true'
  }
  # Inside its box (10 pixels from the output's edges, a 2-pixel border),
  # clear of the text.
  corner=$(drv_outputs | head -n 1 | awk '{ print $4 - 20 }')
  mako_face() { shot mako "${names[0]}" && [ "$(pixel "$corner" 14 "$E2E_WORK/shots/mako.png")" = 285577 ]; }
fi
# rearranged FROM: after line FROM of the saver's log, the compositor has
# configured the saver's layer surfaces again and the saver has committed
# after that: sway arranges an output's layers again for a new layer surface
# (the notification's), and tells the others their (same) sizes.
rearranged() {
  awk -v from="$1" 'NR > from && /zwlr_layer_surface_v1@[0-9]*\.configure\(/ && !/->/ { seen = 1; next }
    seen && /-> wl_surface@[0-9]*\.commit\(\)/ { found = 1 } END { exit !found }' "$LOG"
}
# mako_shown FROM: after line FROM of mako's log, its layer surface has been
# configured, it has committed a buffer and the compositor has put the
# surface on an output (wl_surface.enter): the compositor has mapped it.
mako_shown() {
  awk -v from="$1" 'NR > from && /zwlr_layer_surface_v1@[0-9]*\.configure\(/ && !/->/ { c = 1; next }
    c && /-> wl_surface@[0-9]*\.commit\(\)/ { b = 1; next }
    b && /wl_surface@[0-9]*\.enter\(/ && !/->/ { found = 1 } END { exit !found }' "$MAKO_LOG"
}
# saver_redrawn FROM: after line FROM of the saver's log, each of its
# surfaces has been sent two frame callbacks: the second answers a commit
# made after FROM, so the compositor has drawn every output again since.
saver_redrawn() {
  awk -v from="$1" '
    /-> wl_surface@[0-9]*\.frame\(/ {
      match($0, /wl_surface@[0-9]+/); s = substr($0, RSTART, RLENGTH)
      match($0, /wl_callback@[0-9]+/); cb[substr($0, RSTART, RLENGTH)] = s; surfaces[s] = 1
    }
    NR > from && /wl_callback@[0-9]*\.done\(/ && !/->/ {
      match($0, /wl_callback@[0-9]+/); s = cb[substr($0, RSTART, RLENGTH)]; if (s != "") done[s]++
    }
    END { n = 0; for (s in surfaces) { if (done[s] < 2) exit 1; n++ } exit !(n > 0) }' "$LOG"
}
for notification_case in "${notification_cases[@]}"; do
  read -r layer expected <<<"$notification_case"
  MAKO_LOG=$E2E_WORK/mako-$layer.log
  # (Not through as_bus, a function: the number is mako's own.)
  "${as_user[@]}" "${user_env[@]}" "DBUS_SESSION_BUS_ADDRESS=$bus" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" \
    WAYLAND_DEBUG=client mako --layer "$layer" --default-timeout 0 2>"$MAKO_LOG" 7>&- 8<&- &
  MAKO_PID=$!
  E2E_PIDS+=("$MAKO_PID")
  wait_until notifications_owned || fail "mako did not take the notifications' name: $(stderr_of "$MAKO_LOG")"
  # On the bare desktop first: where it shows, and that it does.
  notify "before the saver" || fail "notify-send failed: $(stderr_of "$MAKO_LOG")"
  wait_until mako_face || fail "mako's notification ($layer layer) does not show"
  as_bus makoctl dismiss --all 7>&- 8<&- || fail "makoctl cannot dismiss the notification"
  wait_until eval '! mako_face' || fail "mako's notification is still shown"
  start_saver "notified-$layer"
  from=$(wc -l <"$LOG")
  mako_from=$(wc -l <"$MAKO_LOG")
  notify "while the saver runs" || fail "notify-send failed"
  if [ "$expected" = above ]; then
    wait_until mako_face || fail "a notification on the $layer layer does not show above the saver"
  else
    # The barrier: the notification's surface mapped, every output drawn since.
    if [ "$compositor" = sway ]; then
      wait_until rearranged "$from" || fail "no configure of the saver's surfaces after the notification came"
    else
      wait_until mako_shown "$mako_from" || fail "mako's surface was not mapped: $(stderr_of "$MAKO_LOG")"
      from=$(wc -l <"$LOG")
      wait_until saver_redrawn "$from" || fail "the saver's surfaces were not drawn again after the notification came"
    fi
    for i in 1 2 3; do
      ! mako_face || fail "the notification on the $layer layer is drawn above the saver"
    done
  fi
  wait_until turning_on "${names[0]}" || fail "the saver does not turn with the notification $expected it"
  type_keys t
  ends_with 0 "a key, with the notification $expected it"
  [ "$expected" = above ] || wait_until mako_face || fail "the notification does not show once the saver has ended"
  note "a notification on the $layer layer that came while the saver ran: drawn $expected it$([ "$expected" = above ] || echo ", shown once it ended")"
  as_bus makoctl dismiss --all 7>&- 8<&- || fail "makoctl cannot dismiss the notification"
  wait_until eval '! mako_face' || fail "mako's notification is still shown"
  kill -TERM "$MAKO_PID" || fail "mako has ended: $(stderr_of "$MAKO_LOG")"
  wait "$MAKO_PID" 2>/dev/null || true
  forget_pid "$MAKO_PID"
  wait_until eval '! notifications_owned' || fail "the notifications' name is still taken after mako ended"
done

# --- a key, a click, a wheel step: each a saver of its own ---------------------------------
start_saver key
type_keys t
ends_with 0 "a key"
note "a key: status 0"
start_saver click
pointer down:left up:left
ends_with 0 "a click"
note "a click: status 0"
start_saver wheel
pointer wheel:15,1
ends_with 0 "a wheel step"
note "a wheel step: status 0"

# --- SIGTERM: killed by it ------------------------------------------------------------------
start_saver sigterm
kill -TERM "$APP_PID"
ends_with 143 "SIGTERM"
note "SIGTERM: killed by the signal (status 143)"

if [ "$compositor" = sway ]; then
  # --- swaylock started while it runs --------------------------------------------------------
  if command -v swaylock >/dev/null; then
    start_saver locked
    # The pointer over it: the locker's inhibitor takes the pointer from it
    # (sway 1.7 moves the keyboard between overlay surfaces by its own
    # order, not always away from the saver).
    from=$(wc -l <"$LOG")
    pointer move:1,0
    wait_until pointer_handled "$from" || fail "no frame after the 1-pixel move before swaylock"
    grep -q 'wl_pointer@[0-9]*\.enter(' "$LOG" || fail "the pointer never entered the saver's surfaces"
    "${as_user[@]}" "${user_env[@]}" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" \
      swaylock --color 3366cc --no-unlock-indicator 2>"$E2E_WORK/swaylock.err" 7>&- 8<&- &
    LOCK_PID=$!
    E2E_PIDS+=("$LOCK_PID")
    ends_with 0 "swaylock started"
    lock_on() { shot "lock-$1" "$1" && [ "$(convert "$E2E_WORK/shots/lock-$1.png" -format '%k' info:)" = 1 ] &&
      [ "$(pixel 10 10 "$E2E_WORK/shots/lock-$1.png")" = 3366cc ]; }
    for name in "${names[@]}"; do
      wait_until lock_on "$name" || fail "the lock screen does not fill $name"
    done
    kill -0 "$LOCK_PID" 2>/dev/null || fail "swaylock has ended: $(cat "$E2E_WORK/swaylock.err")"
    note "swaylock started while the saver ran: the saver ended with status 0, the lock screen fills ${names[*]}"
  else
    skip_check swaylock "swaylock is not installed"
  fi

  # --- the recipe: swayidle starts the saver, then ends it for the locker ------------------
  if command -v swaylock >/dev/null && command -v swayidle >/dev/null; then
    kill -TERM "$LOCK_PID" 2>/dev/null || true
    wait "$LOCK_PID" 2>/dev/null || true
    forget_pid "$LOCK_PID"
    lock_off() { ! lock_on "${names[0]}"; }
    wait_until lock_off || fail "the lock screen is still shown after swaylock ended"
    # As docs/screensaver.md has it, with seconds for minutes: the saver
    # after 1 idle second, the locker after 10, the saver ended first. Its
    # pkill only in swayidle's own session (-s 0; setsid gives swayidle one,
    # as sway's exec does): other tests' savers run beside this one as the
    # same user.
    "${as_user[@]}" "${user_env[@]}" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" \
      setsid swayidle timeout 1 vellumrig-saver \
      timeout 10 'pkill -s 0 -x vellumrig-saver; swaylock -f --color 3366cc --no-unlock-indicator' \
      >"$E2E_WORK/swayidle.log" 2>&1 7>&- 8<&- &
    IDLE_PID=$!
    E2E_PIDS+=("$IDLE_PID")
    # setsid did not fork (a background job leads no process group): the
    # session is swayidle's pid.
    saver_running() { pgrep -s "$IDLE_PID" -x vellumrig-saver >/dev/null; }
    wait_until saver_running || fail "swayidle did not start the saver"
    for name in "${names[@]}"; do
      wait_until lock_on "$name" || fail "the lock screen does not fill $name under swayidle"
    done
    saver_gone() { ! saver_running; }
    wait_until saver_gone || fail "the saver still runs under the lock screen"
    note "swayidle's recipe: the saver after 1 s, then at 10 s the saver ended and the lock screen fills ${names[*]}"
  fi
fi

drv_cleanup
stop_compositor
[ "${#skipped[@]}" = 0 ] || note "skipped: ${skipped[*]}"
echo "PASS wayland_saver.sh $compositor"
