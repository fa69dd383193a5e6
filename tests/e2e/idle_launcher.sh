#!/bin/bash
# The idle launcher, vellumrig-idle, in a session of each kind, started as a
# session's autostart starts it, with --after 1:
#   idle_launcher.sh sway|kwin|mutter|x11
# sway and kwin with two outputs as their drivers start them
# (wl_driver_*.sh), through the Wayland idle protocols (sway 1.7 offers
# org_kde_kwin_idle, kwin both it and ext_idle_notifier_v1, the first
# taken); mutter with two virtual monitors, through its idle monitor on the
# session bus of its own session (mutter offers no Wayland idle protocol,
# and the launcher is given no X display); an Xephyr with two Xinerama
# heads, through the MIT-SCREEN-SAVER extension, keys by XTest.
#
# The saver: the launcher's default, vellumrig-saver, found beside it (both
# copied into the user's bin folder); on X11 given --root, on Wayland a
# native client of the compositor: its protocol log (it inherits the
# launcher's WAYLAND_DEBUG, and writes to the same stderr) has a surface on
# the overlay layer of each output on sway and kwin, a full-screen toplevel
# on each on mutter.
#
# Checks, in the order the session's events come (idle timers are real
# time: nothing here measures one):
# - no input: the saver starts, its picture on every output;
# - a key (Shift; on X11 a pointer move, then Shift): the saver has ended
#   and nothing is left below the launcher but itself. On X11 the launcher
#   stops it (SIGTERM: the saver on the root takes no input); on Wayland the
#   saver may end itself on the key (status 0) before the launcher hears of
#   the input, and either comes first. The launcher says nothing (it would,
#   of a saver that ended any other way);
# - no input again: started again; a key ends it again;
# - started a third time, the launcher stopped with SIGTERM: it stops the
#   saver first and ends with status 0; nothing is left below it, and it
#   wrote nothing on stderr;
# - a saver that fails (/bin/false): one line on stderr; after a key the next
#   idle time runs it once more, another line; no more than these two;
# - the session ends while the saver runs: the launcher stops it and ends
#   with status 0.
set -euo pipefail
host=${1:?usage: idle_launcher.sh sway|kwin|mutter|x11}
source "$(dirname "$0")/lib.sh"
started_at=$SECONDS
[ -n "${LAUNCHER:-}" ] || fail "LAUNCHER is not set"

case $host in
  sway | kwin | mutter)
    compositor=$host
    outputs=two
    source "$(dirname "$0")/wayland_lib.sh"
    # sway 1.7 offers org_kde_kwin_idle only, which a launcher built without
    # its protocol file does not speak.
    [ "$compositor" != sway ] || [ "${LAUNCHER_KDE_IDLE:-1}" = 1 ] ||
      skip_case "the launcher was built without org_kde_kwin_idle (plasma-wayland-protocols)"
    start_laid_out
    session_env=("WAYLAND_DISPLAY=$WAYLAND_DISPLAY")
    [ ! -s "$runtime/bus" ] || session_env+=("DBUS_SESSION_BUS_ADDRESS=$(cat "$runtime/bus")")
    # Which idle protocol the launcher binds, and which surfaces the saver
    # makes, are in their protocol log.
    session_env+=(WAYLAND_DEBUG=client)
    [ -n "${SAVER:-}" ] || fail "SAVER is not set"
    cp "$SAVER" "$E2E_WORK/bin/vellumrig-saver"
    saver_name=vellumrig-saver
    saver_command=()
    case $compositor in
      sway) expected_source=org_kde_kwin_idle ;;
      kwin) expected_source=ext_idle_notifier_v1 ;;
      mutter) expected_source="" ;;
    esac
    # Shift by evdev code on mutter, whose driver types only the program's keys.
    activity() { if [ "$compositor" = mutter ]; then remote keys 42; else drv_key Shift_L; fi; }
    # The saver's surfaces, one an output, as its protocol log has them
    # (the launcher makes none): how many in all since the launcher started
    # (surfaces_made, those of the savers before).
    if [ "$compositor" = mutter ]; then
      surface_kind="full-screen toplevels"
      saver_surfaces() { grep -c -- '-> xdg_toplevel@[0-9]*\.set_fullscreen(wl_output@' "$E2E_WORK/idle.err" || true; }
      other_surfaces() { grep -c -- '-> zwlr_layer_shell_v1@[0-9]*\.get_layer_surface(' "$E2E_WORK/idle.err" || true; }
    else
      surface_kind="overlay layer surfaces"
      saver_surfaces() {
        grep -c -- '-> zwlr_layer_shell_v1@[0-9]*\.get_layer_surface(new id zwlr_layer_surface_v1@[0-9]*, wl_surface@[0-9]*, wl_output@[0-9]*, 3, "vellumrig-saver")' \
          "$E2E_WORK/idle.err" || true
      }
      other_surfaces() { grep -c -- '-> xdg_toplevel@[0-9]*\.set_fullscreen(' "$E2E_WORK/idle.err" || true; }
    fi
    # Pictures of every output: the lattice turning; and a surface of the
    # saver's for each output, of the kind the compositor offers.
    saver_shows() {
      local name
      for name in $(drv_outputs | cut -d' ' -f1); do wait_until turning_on "$name" || return 1; done
      local made
      made=$(saver_surfaces)
      [ "$made" = $((surfaces_made + expected_outputs)) ] || {
        note "$made $surface_kind in the log, not $((surfaces_made + expected_outputs))"
        return 1
      }
      [ "$(other_surfaces)" = 0 ] || {
        note "the saver made surfaces of another kind than $surface_kind"
        return 1
      }
      surfaces_made=$made
      note "the saver's $surface_kind: one on each of $(drv_outputs | cut -d' ' -f1 | tr '\n' ' ')"
    }
    ;;
  x11)
    for tool in Xvfb Xephyr xdotool import convert; do
      command -v "$tool" >/dev/null || { echo "SKIP idle_launcher.sh x11: $tool is not installed"; exit 77; }
    done
    [ -n "${SAVER:-}" ] || fail "SAVER is not set"
    source "$(dirname "$0")/saver_lib.sh"
    SCREEN_W=1700 SCREEN_H=640 start_x
    start_xephyr +xinerama -screen 800x600 -screen 800x600 +extension GLX
    mapfile -t heads < <(monitors)
    [ "${#heads[@]}" = 2 ] || fail "Xephyr has ${#heads[@]} heads: ${heads[*]}"
    note "Xephyr $DISPLAY, heads: ${heads[*]}"
    mkdir -p "$E2E_WORK/bin" "$E2E_WORK/home"
    cp "$SAVER" "$E2E_WORK/bin/vellumrig-saver"
    as_user=()
    user_env=(env -i "PATH=/usr/bin:/bin" "HOME=$E2E_WORK/home")
    session_env=("DISPLAY=$DISPLAY")
    saver_name=vellumrig-saver
    saver_command=()
    expected_source=""
    # A pointer move, then a key, in turn.
    moves=0
    activity() {
      moves=$((moves + 1))
      if [ $((moves % 2)) = 1 ]; then xdotool mousemove_relative -- 5 5; else xdotool key Shift_L; fi
    }
    saver_shows() {
      local head
      for head in "${heads[@]}"; do wait_until shows_lattice "$head" || return 1; done
      for head in "${heads[@]}"; do wait_until animating "$head" || return 1; done
    }
    ;;
  *) fail "unknown session $host" ;;
esac
cp "$LAUNCHER" "$E2E_WORK/bin/vellumrig-idle"
chmod 755 "$E2E_WORK/bin" "$E2E_WORK/bin/vellumrig-idle"

ROOT=""
# The launcher as the session's user, in the session's environment, below a
# subreaper that logs how every process below it ends and itself ends only
# once none is left.
start_launcher() {
  : >"$E2E_WORK/ended"
  surfaces_made=0
  "$SUBREAPER" --log "$E2E_WORK/ended" "${as_user[@]}" "${user_env[@]}" "${session_env[@]}" \
    "$E2E_WORK/bin/vellumrig-idle" "$@" 7>&- 8<&- 2>"$E2E_WORK/idle.err" &
  ROOT=$!
  E2E_PIDS+=("$ROOT")
  launcher_runs() { [ -n "$(running vellumrig-idle)" ]; }
  wait_until launcher_runs || fail "the launcher did not start: $(cat "$E2E_WORK/idle.err")"
  LAUNCHER_PID=$(running vellumrig-idle)
}
running() { processes_below "$ROOT" | awk -v n="$1" '$2 == n { print $1 }'; }
# What the launcher and the saver wrote, less the protocol log; the
# launcher's own lines.
all_said() { grep -Ev '^\[ *[0-9]+\.[0-9]+\]' "$E2E_WORK/idle.err" || true; }
launcher_said() { grep '^vellumrig-idle: ' "$E2E_WORK/idle.err" || true; }
# ended NAME: how each process of that name that the subreaper reaped ended
# ("exit N" or "signal N"), a line each: the launcher's end (its children are
# its own to reap).
ended() { awk -v n="$1" '$1 == n { print $3, $4 }' "$E2E_WORK/ended"; }

# wait_saver_started: one new saver, the launcher's child, shows on every output.
one_new_saver() {
  local pids
  pids=$(running "$saver_name")
  [ "$(grep -c . <<<"$pids")" = 1 ] && [ "$pids" != "${SAVER_PID:-}" ]
}
wait_saver_started() {
  wait_until one_new_saver || fail "$1: no saver started (running: $(processes_below "$ROOT" | tr '\n' ';'))"
  SAVER_PID=$(running "$saver_name")
  [ "$(ps -o ppid= -p "$SAVER_PID" | tr -d ' ')" = "$LAUNCHER_PID" ] ||
    fail "$1: the saver is not the launcher's child"
  saver_shows || fail "$1: the saver does not show on every output"
  note "$1: the saver started (pid $SAVER_PID), shown on every output, turning"
}
# wait_saver_ended WHAT: the saver has ended (the launcher, its parent, has
# reaped it), the launcher said nothing (it reports a saver that ended any
# other way than by its SIGTERM or with status 0, so it does not matter
# which of the two ended it), and nothing runs below the launcher.
saver_gone() { ! kill -0 "$SAVER_PID" 2>/dev/null; }
wait_saver_ended() {
  wait_until saver_gone || fail "$1: the saver still runs"
  [ -z "$(all_said)" ] || fail "$1: written on stderr: $(all_said)"
  [ "$(processes_below "$ROOT")" = "$LAUNCHER_PID vellumrig-idle" ] ||
    fail "$1: left running below the launcher: $(processes_below "$ROOT" | tr '\n' ';')"
  note "$1: the saver has ended, only the launcher runs"
}
# stop_launcher: SIGTERM; once the launcher has ended nothing is left below
# it, and the subreaper above it ends with its status.
launcher_ended() { [ -n "$(ended vellumrig-idle)" ]; }
stop_launcher() {
  kill -TERM "$LAUNCHER_PID"
  wait_until launcher_ended || fail "the launcher did not end on SIGTERM"
  [ "$(ended vellumrig-idle)" = "exit 0" ] || fail "the launcher ended with $(ended vellumrig-idle)"
  [ -z "$(processes_below "$ROOT")" ] ||
    fail "left running after the launcher: $(processes_below "$ROOT" | tr '\n' ';')"
  local status=0
  wait "$ROOT" || status=$?
  forget_pid "$ROOT"
  [ "$status" = 0 ] || fail "the subreaper's status: $status ($(tr '\n' ';' <"$E2E_WORK/ended"))"
}

# --- Idle, input, twice; then stopped while the saver runs.
start_launcher --after 1 "${saver_command[@]}"
note "vellumrig-idle --after 1 ${saver_command[*]}"
wait_saver_started "no input"
if [ -n "$expected_source" ]; then
  grep -q "bind(.*\"$expected_source\"" "$E2E_WORK/idle.err" ||
    fail "the launcher did not bind $expected_source: $(grep -o 'bind([^)]*)' "$E2E_WORK/idle.err" | tr '\n' ';')"
  note "through $expected_source"
elif [ "$host" = mutter ]; then
  ! grep -q "bind(.*idle" "$E2E_WORK/idle.err" || fail "the launcher bound a Wayland idle protocol on mutter"
  note "through org.gnome.Mutter.IdleMonitor (no Wayland idle protocol bound, no X display)"
fi
activity
wait_saver_ended "input"
wait_saver_started "no input again"
activity
wait_saver_ended "input again"
wait_saver_started "no input a third time"
stop_launcher
[ -z "$(all_said)" ] || fail "written on stderr: $(all_said)"
note "the launcher stopped (SIGTERM): it stopped the saver first, ended with 0, nothing left running"

# --- A saver that fails: one line, once an idle time.
start_launcher --after 1 -- /bin/false
failed() { [ "$(launcher_said | grep -c .)" -ge "$1" ]; }
wait_until failed 1 || fail "the failing saver: the launcher said: $(launcher_said)"
[ "$(launcher_said)" = "vellumrig-idle: false ended with status 1" ] || fail "the launcher said: $(launcher_said)"
note "/bin/false: one line: $(launcher_said)"
activity
wait_until failed 2 || fail "after a key and an idle time, the launcher said: $(launcher_said)"
stop_launcher
# Two runs in all, the second after the key and a full idle time: a launcher
# that started the failed saver again at once would have run it many more
# times by now.
[ "$(launcher_said | sort -u)" = "vellumrig-idle: false ended with status 1" ] &&
  [ "$(launcher_said | grep -c .)" = 2 ] || fail "the launcher said: $(launcher_said)"
note "after input, the next idle ran it once more: 2 runs, 2 lines, nothing left running"

# --- The session ends (the compositor or the X server ends normally; on
# mutter the session bus) while
# the saver runs: the launcher stops it and ends with status 0, saying
# nothing (the saver may say that its display has gone), nothing left
# running.
start_launcher --after 1 "${saver_command[@]}"
SAVER_PID=""
wait_saver_started "no input, before the session ends"
case $host in
  sway) sway_do exit 2>/dev/null || true ;;
  kwin) kill -TERM "$(compositor_process kwin_wayland)" ;;
  # (mutter 43 headless does not end on SIGTERM; a GNOME session ends with
  # its session bus.)
  mutter) kill -TERM "$(compositor_process dbus-daemon)" ;;
  x11) kill -TERM "$(pgrep -P $$ -x Xephyr)" ;;
esac
wait_until launcher_ended || fail "the session ended: the launcher still runs"
[ "$(ended vellumrig-idle)" = "exit 0" ] || fail "the session ended: the launcher ended with $(ended vellumrig-idle)"
[ -z "$(processes_below "$ROOT")" ] ||
  fail "the session ended: left running after the launcher: $(processes_below "$ROOT" | tr '\n' ';')"
[ -z "$(launcher_said)" ] || fail "the session ended: the launcher wrote: $(launcher_said)"
wait "$ROOT" || fail "the session ended: the subreaper's status: $?"
forget_pid "$ROOT"
note "the session ended: the launcher stopped the saver, ended with 0, said nothing, nothing left running"

if [ "$host" != x11 ]; then
  drv_cleanup
  stop_compositor
fi
note "took $((SECONDS - started_at)) s"
echo "PASS idle_launcher.sh $host"
