# The set-up the scripts that run the program as a native Wayland client
# share; sourced after lib.sh, with $compositor (sway, weston, kwin or mutter)
# and $outputs (one or two) set. It sources the compositor's driver,
# tests/e2e/wl_driver_$compositor.sh, which starts the compositor as an
# unprivileged user (where the test is root) under a subreaper, lays out its
# outputs, takes pictures of them and types keys into it; and it adds the
# checks on pictures of the outputs.

case $outputs in one | two) ;; *) fail "unknown output set-up $outputs" ;; esac
driver=$(dirname "$0")/wl_driver_$compositor.sh
[ -f "$driver" ] || fail "unknown compositor $compositor"
expected_outputs=$([ "$outputs" = two ] && echo 2 || echo 1)

# skip_case REASON: the whole case cannot run here.
skip_case() {
  echo "SKIP ${0##*/} $compositor $outputs: $*"
  exit 77
}
skipped=()
skip_check() {
  skipped+=("$1")
  note "SKIP $1: $2"
}

COMPOSITOR_PID=""  # the subreaper's
compositor_running() { [ -n "$COMPOSITOR_PID" ] && kill -0 "$COMPOSITOR_PID" 2>/dev/null; }
stop_compositor() {
  [ -n "$COMPOSITOR_PID" ] || return 0
  # Every process below, not only the first: a D-Bus session's runner
  # passes no signal on to the compositor it started.
  kill -TERM $(pids_below "$COMPOSITOR_PID") "$COMPOSITOR_PID" 2>/dev/null || true
  if ! wait_until 20 bash -c "! kill -0 $COMPOSITOR_PID 2>/dev/null"; then
    end_below "$COMPOSITOR_PID" || true
  fi
  wait "$COMPOSITOR_PID" 2>/dev/null || true
  forget_pid "$COMPOSITOR_PID"
  COMPOSITOR_PID=""
}
# What a driver adds to the clean-up (its keyboard, its D-Bus client).
drv_cleanup() { :; }
trap 'drv_cleanup; stop_compositor; e2e_cleanup' EXIT

# What the unprivileged user reads: the program (in a folder on the user's
# PATH, where a command line that names it finds it), a home and a private
# runtime directory.
chmod 755 "$E2E_WORK"
mkdir -p "$E2E_WORK/bin" "$E2E_WORK/home" "$E2E_WORK/run" "$E2E_WORK/shots"
cp "$PROGRAM" "$E2E_WORK/bin/vellumrig"
chmod 700 "$E2E_WORK/run"
runtime=$E2E_WORK/run
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown -R nobody:nogroup "$E2E_WORK/home" "$runtime"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
user_env=(env -i "PATH=$E2E_WORK/bin:/usr/bin:/bin" "HOME=$E2E_WORK/home" "XDG_RUNTIME_DIR=$runtime")

# start_compositor COMMAND...: as the user, under a subreaper that keeps its
# whole tree together; its output goes to compositor.log.
start_compositor() {
  "$SUBREAPER" --log "$E2E_WORK/ended" "${as_user[@]}" "${user_env[@]}" "$@" \
    >"$E2E_WORK/compositor.log" 2>&1 &
  COMPOSITOR_PID=$!
  E2E_PIDS+=("$COMPOSITOR_PID")
}
compositor_failed() {
  tail -n 20 "$E2E_WORK/compositor.log" >&2
  fail "$*"
}
# compositor_process NAME: the compositor's own process below the subreaper.
compositor_process() { processes_below "$COMPOSITOR_PID" | awk -v n="$1" '$2 == n { print $1 }' | head -n 1; }

# The driver defines:
#   drv_start              starts the compositor with $outputs outputs and
#                          exports WAYLAND_DISPLAY (absolute)
#   drv_outputs            "NAME X Y WIDTH HEIGHT" a line, one per output
#   drv_shot OUTPUT FILE   a PNG of one output
#   drv_key KEYSYM         types one key (US layout) into the focused window
#   drv_no_layout LAYOUT   where the driver cannot type with that layout,
#                          the reason, and status 0
#   drv_layout_key LAYOUT <XKBNAME>
#                          types the key at that position with that layout
#   drv_close              closes the program's windows the compositor's
#                          way; status 3 and the reason where it cannot
#   drv_kill               kills the compositor (SIGKILL)
#   drv_title              (optional, with drv_has_title=1) the program's
#                          title as the compositor has it
#   drv_windows_ok         (optional) the program has one full-screen window
#                          on every output, as the compositor lists them
#   drv_started            (optional) called once the program's windows show
#   drv_pointer            1 when the driver's drv_key also takes wl_keys'
#                          pointer words (wl_pointer_checks.sh), else 0
#   drv_still_pictures     1, or why the driver has no pictures of a lattice
#                          that stands still (the keys' checks need them)
drv_has_title=0
drv_still_pictures=1
drv_pointer=0
drv_windows_ok() { :; }
drv_started() { :; }
source "$driver"

source "$(dirname "$0")/wl_pictures.sh"
# shot NAME OUTPUT: $E2E_WORK/shots/NAME.png.
shot() { drv_shot "$2" "$E2E_WORK/shots/$1.png"; }
# Two pictures of an output taken one after the other: they differ while the
# lattice turns, and are equal while it stands still.
turning_on() {
  shot "$1-a" "$1" && shot "$1-b" "$1" || return 1
  ! same_pictures "$E2E_WORK/shots/$1-a.png" "$E2E_WORK/shots/$1-b.png"
}
standing_on() {
  shot "$1-a" "$1" && shot "$1-b" "$1" || return 1
  same_pictures "$E2E_WORK/shots/$1-a.png" "$E2E_WORK/shots/$1-b.png"
}
every_output_edge_to_edge() {
  local name x y w h
  while read -r name x y w h; do
    shot "$name" "$name" && lattice_edge_to_edge "$E2E_WORK/shots/$name.png" "$w" "$h" || return 1
  done < <(drv_outputs)
}
