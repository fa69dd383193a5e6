#!/bin/bash
# Nothing drawn where nobody sees it, on sway (headless, as wayland.sh starts
# it), with one output or two:
#   wayland_hidden.sh one|two
# The program's log (WAYLAND_DEBUG=client) tells what it commits to the
# full-screen surface of each output. A workspace not shown gets no frame
# callbacks: once the frame the program last committed there waits for its
# callback (point A), it commits nothing more to that surface until the test
# shows the workspace again (point B, taken before it does), however many
# times its loop wakes in between for its timers; with two outputs, the
# output still shown keeps getting frames meanwhile. Once shown again the
# lattice turns there. Hidden everywhere, the compositor's close still ends
# it with status 0, and nothing was committed after its last frame.
set -euo pipefail
outputs=${1:?usage: wayland_hidden.sh one|two}
compositor=sway
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"
frames=$(dirname "$0")/wl_frames.py

start_laid_out
mapfile -t names < <(drv_outputs | cut -d' ' -f1)
first=${names[0]}

log=$E2E_WORK/wayland.log
"${as_user[@]}" "${user_env[@]}" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" WAYLAND_DEBUG=client \
  "$E2E_WORK/bin/vellumrig" 2>"$log" 7>&- 8<&- &
APP_PID=$!
E2E_PIDS+=("$APP_PID")
wait_until every_output_edge_to_edge || fail "the outputs do not all show the lattice edge to edge"
wait_until drv_windows_ok || fail "no full-screen window on every output"
for name in "${names[@]}"; do
  wait_until turning_on "$name" || fail "the lattice does not turn on $name"
done
note "the lattice turns on every output"

# The workspace each output shows now, the program's.
workspace_on() { sway_get -t get_outputs | jq -r --arg o "$1" '.[] | select(.name == $o) | .current_workspace'; }
declare -A shown_workspace
for name in "${names[@]}"; do shown_workspace[$name]=$(workspace_on "$name"); done
# The program's view on an output is shown, or not.
view_visible_on() {
  sway_get -t get_tree | jq -r --arg o "$1" \
    '.nodes[] | select(.name == $o) | .. | objects | select(.app_id? == "vellumrig") | .visible'
}
hidden_on() { [ "$(view_visible_on "$1")" = false ]; }
visible_on() { [ "$(view_visible_on "$1")" = true ]; }
# hide OUTPUT: the output shows an empty workspace of its own.
hide() {
  sway_do focus output "$1" && sway_do workspace "empty-$1" || fail "cannot switch $1's workspace"
  wait_until hidden_on "$1" || fail "the program's window on $1 is still shown"
}
show() {
  sway_do focus output "$1" && sway_do workspace "${shown_workspace[$1]}" ||
    fail "cannot switch $1's workspace back"
  wait_until visible_on "$1" || fail "the program's window on $1 is not shown again"
}
# point_a OUTPUT...: the line of the log from which the program waits for a
# frame callback on each of those outputs' surfaces.
A=0
waits() { A=$("$frames" waiting "$log" "$@"); }
point_a() { wait_until waits "$@" || fail "the program does not wait for a frame callback on $* (frames asked: $(grep -c '\.frame(' "$log"))"; }
commits() { "$frames" commits "$log" "$1" "$2" "$3"; }

# --- hidden on the first output ----------------------------------------------------------
hide "$first"
point_a "$first"
a=$A
# Meanwhile its timers run: the loop wakes for them many times over.
woke=$(loop_wakes)
wait_until woken_since "$woke" || fail "the loop does not run while hidden"
if [ "$outputs" = two ]; then
  second=${names[1]}
  wait_until turning_on "$second" || fail "the lattice does not turn on $second while $first is hidden"
fi
b=$(wc -l <"$log")
n=$(commits "$a" "$b" "$first")
[ "$n" = 0 ] || fail "$n attaches and commits to $first's surface while it was hidden (log lines $a..$b)"
note "hidden on $first: no attach or commit to its surface in log lines $a..$b, while the loop woke $(($(loop_wakes) - woke)) times"
if [ "$outputs" = two ]; then
  n=$(commits "$a" "$b" "$second")
  [ "$n" -gt 0 ] || fail "no frame committed to $second while $first was hidden"
  note "meanwhile $second, still shown, got frames: $n attaches and commits"
fi

show "$first"
wait_until turning_on "$first" || fail "the lattice does not turn on $first once shown again"
n=$(commits "$b" 0 "$first")
[ "$n" -gt 0 ] || fail "no frame committed to $first once shown again"
note "shown again on $first: the lattice turns ($n attaches and commits since)"

# --- hidden everywhere, then closed --------------------------------------------------------
for name in "${names[@]}"; do hide "$name"; done
point_a "${names[@]}"
a=$A
sway_do '[app_id="vellumrig"] kill' || fail "sway cannot close the windows"
wait_app
[ "$APP_STATUS" = 0 ] || fail "closed while hidden: exit status $APP_STATUS"
for name in "${names[@]}"; do
  n=$(commits "$a" 0 "$name")
  [ "$n" = 0 ] || fail "$n attaches and commits to $name's surface after it was hidden, before the close"
done
grep -q 'xdg_toplevel@[0-9]*\.close()' "$log" || fail "the log has no close from sway"
note "hidden on every output, closed by sway: status 0, nothing committed after log line $a"

drv_cleanup
stop_compositor
echo "PASS wayland_hidden.sh $outputs"
