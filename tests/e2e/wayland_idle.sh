#!/bin/bash
# The program started by swayidle, the idle daemon of the wlroots
# compositors, with the line a user puts in the sway config:
#   exec swayidle timeout 300 vellumrig resume 'pkill -s 0 -x vellumrig'
# here with a timeout of one second, sent to sway as that config line
# (swaymsg exec) once the test's virtual keyboard is plugged in; and on kwin
# (which offers the idle protocols too), started as a session's autostart
# starts a command, in a session of its own:
#   wayland_idle.sh sway|kwin
# The compositor with one output, as its driver starts it (wl_driver_sway.sh:
# headless, keys through a virtual keyboard; wl_driver_kwin.sh: its X11
# backend on an Xvfb, keys through XTest), the program on the user's PATH.
# swayidle runs each command with sh -c, and without -w it does not wait for
# it: the program runs while swayidle goes on hearing from the compositor
# (with -w it would wait for the program to end, and the resume command would
# never run while it runs). The resume command ends only the program of
# swayidle's own session (sway gives every command it runs a session of its
# own; swayidle's commands stay in swayidle's): not a copy started by hand,
# nor one that another test runs as the same user.
#
# Checks: with no input, the program starts by itself: one full-screen
# window on the output (as sway lists it), the lattice edge to edge, turning;
# a key (Shift, which the program ignores) is activity: the resume command
# ends the program, status 0, nothing on its standard error; with no input
# again swayidle starts it again; swayidle stopped (SIGTERM) runs the resume
# command, which ends that one too with status 0, and swayidle ends; no
# program is left running.
#
# The program's status: swayidle's shell (sh -c vellumrig) waits for the
# program and ends with its status; the shell itself, left by swayidle, ends
# below a subreaper (the compositor's, or the one swayidle starts under),
# which logs how.
set -euo pipefail
compositor=${1:?usage: wayland_idle.sh sway|kwin}
outputs=one
source "$(dirname "$0")/lib.sh"
started_at=$SECONDS
case $compositor in sway | kwin) ;; *) fail "unknown compositor $compositor" ;; esac
source "$(dirname "$0")/wayland_lib.sh"
for tool in swayidle pkill; do
  command -v "$tool" >/dev/null || skip_case "$tool is not installed"
done

# As the user writes it, with a timeout of one second; swayidle's output
# (the program's with it) goes to a file the test reads.
idle_line="swayidle timeout 1 vellumrig resume 'pkill -s 0 -x vellumrig'"

start_laid_out
first=$(drv_outputs | head -n 1 | cut -d' ' -f1)

# The subreaper swayidle runs below: the compositor's on sway (which starts
# it), one of its own on kwin.
IDLE_ROOT=$COMPOSITOR_PID
# The running processes of a name below it.
running() { processes_below "$IDLE_ROOT" | awk -v n="$1" '$2 == n { print $1 }'; }
# ended PID: how a process below a subreaper ended ("exit N", "signal N"),
# once it has; nothing before.
ended() { awk -v p="$1" '$2 == p { print $3, $4 }' "$E2E_WORK/ended" 2>/dev/null; }
has_ended() { [ -n "$(ended "$1")" ]; }
# What swayidle.log holds besides swayidle's own lines ("DATE TIME - [Line
# N] ...", here its complaints that there is no system bus to ask about
# sleep): the program's output.
program_output() {
  grep -Ev '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} - \[Line [0-9]+\] ' "$runtime/swayidle.log" || true
}

# wait_program_started: the one program swayidle started shows, full screen
# and turning; sets PROGRAM_PID and PROGRAM_SHELL (its sh -c).
one_new_program() {
  local pids
  pids=$(running vellumrig)
  [ "$(grep -c . <<<"$pids")" = 1 ] && [ "$pids" != "${1:-}" ]
}
wait_program_started() {
  wait_until one_new_program "${PROGRAM_PID:-}" ||
    fail "swayidle started no program (running: $(running vellumrig | xargs))"
  PROGRAM_PID=$(running vellumrig)
  PROGRAM_SHELL=$(ps -o ppid= -p "$PROGRAM_PID" | tr -d ' ')
  [ "$(ps -o comm= -p "$PROGRAM_SHELL")" = sh ] ||
    fail "the program's parent is $(ps -o comm= -p "$PROGRAM_SHELL"), not swayidle's sh"
  wait_until every_output_edge_to_edge || fail "the output does not show the lattice edge to edge"
  wait_until drv_windows_ok || fail "no full-screen window on the output"
  wait_until turning_on "$first" || fail "the lattice does not turn"
}
# wait_program_ended WHAT: the program has ended (its shell, which waits for
# it, has), status 0, nothing on its standard error.
wait_program_ended() {
  wait_until has_ended "$PROGRAM_SHELL" || fail "$1: the program still runs"
  [ "$(ended "$PROGRAM_SHELL")" = "exit 0" ] || fail "$1: the program's status: $(ended "$PROGRAM_SHELL")"
  [ -z "$(program_output)" ] || fail "$1: the program wrote: $(program_output)"
}

case $compositor in
  sway)
    sway_do "exec $idle_line >$runtime/swayidle.log 2>&1" || fail "sway did not run: exec $idle_line"
    note "exec $idle_line"
    ;;
  kwin)
    "$SUBREAPER" --log "$E2E_WORK/ended" "${as_user[@]}" "${user_env[@]}" \
      "DBUS_SESSION_BUS_ADDRESS=$(cat "$runtime/bus")" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" \
      setsid sh -c "$idle_line >$runtime/swayidle.log 2>&1" 7>&- 8<&- &
    IDLE_ROOT=$!
    E2E_PIDS+=("$IDLE_ROOT")
    note "$idle_line"
    ;;
esac
swayidle_runs() { [ -n "$(running swayidle)" ]; }
wait_until swayidle_runs || fail "swayidle did not start: $(cat "$runtime/swayidle.log")"
SWAYIDLE_PID=$(running swayidle)
# The shell for the line (sh -c), which waits for swayidle and ends with
# its status.
SWAYIDLE_SHELL=$(ps -o ppid= -p "$SWAYIDLE_PID" | tr -d ' ')
[ "$(ps -o comm= -p "$SWAYIDLE_SHELL")" = sh ] ||
  fail "swayidle's parent is $(ps -o comm= -p "$SWAYIDLE_SHELL"), not a shell"

# --- Idle: the program starts by itself.
wait_program_started
note "with no input, swayidle started the program (pid $PROGRAM_PID): full screen on $first, the lattice edge to edge, turning"
[ "$compositor" != sway ] || note "windows: $(views | tr '\t\n' ' ;')"

# --- A key: the resume command ends it.
drv_key Shift_L
wait_program_ended "after a key"
note "a key (Shift): the resume command ended the program, status 0, nothing on stderr"

# --- Idle again: started again; swayidle stopped ends it.
wait_program_started
note "with no input again, swayidle started it again (pid $PROGRAM_PID), turning"
kill -TERM "$SWAYIDLE_PID"
wait_until has_ended "$SWAYIDLE_SHELL" || fail "swayidle did not end on SIGTERM"
note "swayidle stopped: $(ended "$SWAYIDLE_SHELL")"
wait_program_ended "swayidle stopped"
note "swayidle stopped: its resume command ended the program, status 0, nothing on stderr"
[ -z "$(running swayidle)" ] || fail "swayidle still runs"
[ -z "$(running vellumrig)" ] || fail "a program still runs"
note "no program and no swayidle left running"
if [ "$IDLE_ROOT" != "$COMPOSITOR_PID" ]; then
  wait "$IDLE_ROOT" || fail "swayidle's subreaper: status $?"
  forget_pid "$IDLE_ROOT"
fi

drv_cleanup
stop_compositor
note "ended below the subreapers: $(tr '\n' ',' <"$E2E_WORK/ended" | sed 's/,$//')"
note "took $((SECONDS - started_at)) s"
echo "PASS wayland_idle.sh $compositor"
