# The set-up the scripts that run the program as a native Wayland client
# share; sourced after lib.sh, with $compositor (sway, weston, kwin or mutter)
# and $outputs (one or two) set. It sources the compositor's driver,
# tests/e2e/wl_driver_$compositor.sh, which starts the compositor (as
# wl_session_lib.sh makes it: an unprivileged user where the test is root,
# under a subreaper), lays out its outputs, takes pictures of them and types
# keys into it; and it adds the checks on pictures of the outputs.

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

source "$(dirname "${BASH_SOURCE[0]}")/wl_session_lib.sh"

# start_laid_out: the compositor started (drv_start) with its
# $expected_outputs outputs laid out, and said so.
laid_out() { [ "$(drv_outputs | grep -c .)" = "$expected_outputs" ]; }
start_laid_out() {
  drv_start
  wait_until laid_out || compositor_failed "the outputs are not laid out: $(drv_outputs | tr '\n' ';')"
  note "$compositor on $WAYLAND_DISPLAY, outputs: $(drv_outputs | tr '\n' ';')"
}
# keyboard_entered LOG: that client's log shows the compositor gave it the
# keyboard. A key typed before then reaches no client, and a compositor may
# give a new window the keyboard only after its first frames (weston does).
keyboard_entered() { grep -q '^\[ *[0-9.]*\] *wl_keyboard@[0-9]*\.enter(' "$1"; }
# loop_wakes: the times the main thread of $APP_PID has slept and woken
# since it started; woken_since COUNT: 50 times more than COUNT.
loop_wakes() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$APP_PID/status"; }
woken_since() { [ "$(loop_wakes)" -ge $(($1 + 50)) ]; }
# type_keys KEYSYM...: each typed through the driver, in order.
type_keys() {
  local key
  for key in "$@"; do drv_key "$key"; done
}
# Every process below a compositor's subreaper ends on SIGTERM: a D-Bus
# session's runner passes no signal on to the compositor it started.
compositor_term_tree=1
# What a driver adds to the clean-up (its D-Bus client); by default the end
# of the keyboard or remote the driver started with helper_start.
drv_cleanup() { helper_stop; }
trap 'drv_cleanup; helper_stop; stop_compositor; e2e_cleanup' EXIT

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
every_output_edge_to_edge() {
  local name x y w h
  while read -r name x y w h; do
    shot "$name" "$name" && lattice_edge_to_edge "$E2E_WORK/shots/$name.png" "$w" "$h" || return 1
  done < <(drv_outputs)
}
