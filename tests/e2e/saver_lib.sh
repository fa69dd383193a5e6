# Helpers for the embedded saver's end-to-end scripts, on top of lib.sh;
# sourced, not run. Environment (set by ctest): SAVER, SAVER_HOST, SUBREAPER,
# X_PROBE.

REAPER_PID=""
SAVER_ENDED=""

HOST_PID=""
HOST_WIN=""

# start_host [--unmapped] WIDTHxHEIGHT+X+Y: a stand-in preview window; sets
# HOST_PID and HOST_WIN.
start_host() {
  rm -f "$E2E_WORK/host.out"
  "$SAVER_HOST" "$@" >"$E2E_WORK/host.out" 2>&1 &
  HOST_PID=$!
  E2E_PIDS+=("$HOST_PID")
  wait_until grep -qs '^0x' "$E2E_WORK/host.out" || fail "the host window did not appear"
  HOST_WIN=$(head -n 1 "$E2E_WORK/host.out")
}

stop_host() {
  stop_process "$HOST_PID"
  HOST_PID=""
}

# start_saver [args...]: runs the saver with stderr to app.err; sets APP_PID.
start_saver() {
  "$SAVER" "$@" 2>"$E2E_WORK/app.err" &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
}

# start_reaped_saver [args...]: the saver as the child of a subreaper that
# logs how it ends, so that a death by a signal is told from an exit status
# (the shell's 128 + N could be either); APP_PID is the saver, REAPER_PID the
# reaper, whom wait_reaped_saver waits for.
start_reaped_saver() {
  : >"$E2E_WORK/ended"
  "$SUBREAPER" --log "$E2E_WORK/ended" "$SAVER" "$@" 2>"$E2E_WORK/app.err" &
  REAPER_PID=$!
  E2E_PIDS+=("$REAPER_PID")
  APP_PID=""
  wait_until reaped_saver_started || fail "the saver did not start under the reaper"
}
reaped_saver_started() {
  local pid
  pid=$(pgrep -P "$REAPER_PID") || return 1
  # Before its exec the child is still the reaper.
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = vellumrig-saver ] || return 1
  APP_PID=$pid
}
# wait_reaped_saver SECONDS: waits for the reaper, which ends with the saver;
# sets SAVER_ENDED to "exit STATUS" or "signal NUMBER", and APP_EXIT_MS.
wait_reaped_saver() {
  APP_PID=$REAPER_PID
  wait_app "$1"
  SAVER_ENDED=$(awk '$1 == "vellumrig-saver" { print $3, $4 }' "$E2E_WORK/ended")
}

# stopped_by SIGNAL: APP_STATUS is that of a saver stopped by SIGNAL (its
# number): it ends by that signal, whether its clean-up finished or ran out
# of time.
stopped_by() { [ "$APP_STATUS" = $((128 + $1)) ]; }

# Whether some client follows the window's structure (the saver, once attached).
followed() { xwininfo -id "$1" -events 2>/dev/null | sed -n '/Someone wants/,/Do not propagate/p' | grep -q StructureNotify; }

# lattice_fills FILE GEOMETRY: every cell of a 4 x 4 grid over the area has
# clearly coloured pixels (HSL saturation above a half) in at least 1 % of
# its area, so the lattice covers the whole area (and not, say, only the part
# that was there before a resize). Black, white and the greys of the host's
# window and of the root's pattern have no saturation.
lattice_fills() {
  convert "$1" -crop "$2" +repage -colorspace HSL -channel G -separate +channel \
    -threshold 50% -crop 4x4@ +repage -format '%[fx:mean]\n' info: >"$E2E_WORK/cells"
  [ "$(wc -l <"$E2E_WORK/cells")" = 16 ] && awk '$1 < 0.01 { bad = 1 } END { exit bad }' "$E2E_WORK/cells"
}

# changed_within A B GEOMETRY: the area's pixels differ between two shots.
changed_within() {
  local n
  n=$(compare -metric AE -extract "$3" "$1" "$2" null: 2>&1) || true
  [ "${n%% *}" != 0 ]
}

# unchanged_outside A B GEOMETRY: apart from the area, the two shots are the same.
unchanged_outside() {
  local w h x y n
  IFS='x+' read -r w h x y <<<"$3"
  for f in "$1" "$2"; do
    convert "$f" -fill '#123456' -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" "$f.masked.png"
  done
  n=$(compare -metric AE "$1.masked.png" "$2.masked.png" null: 2>&1) || true
  [ "${n%% *}" = 0 ]
}

# shows_lattice GEOMETRY: a fresh screenshot shows the lattice over the whole area.
shows_lattice() {
  screenshot "$E2E_WORK/now.png"
  lattice_fills "$E2E_WORK/now.png" "$1"
}

# animating GEOMETRY: two screenshots taken one after the other differ there.
animating() {
  screenshot "$E2E_WORK/anim1.png"
  screenshot "$E2E_WORK/anim2.png"
  changed_within "$E2E_WORK/anim1.png" "$E2E_WORK/anim2.png" "$1"
}

# A screen-saver host started by the test, as the root of its own process
# tree (HOST_ROOT_PID): the savers it runs, and its tree ended with the test
# (a script traps host_cleanup on EXIT before e2e_cleanup).
HOST_ROOT_PID=""
saver_pids() {
  local pid
  [ -n "$HOST_ROOT_PID" ] || return 0
  for pid in $(pids_below "$HOST_ROOT_PID"); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = vellumrig-saver ] && echo "$pid"
  done
  return 0
}
saver_running() { [ -n "$(saver_pids)" ]; }
no_saver() { [ -z "$(saver_pids)" ]; }
host_cleanup() {
  [ -n "$HOST_ROOT_PID" ] || return 0
  end_tree "$HOST_ROOT_PID"
  HOST_ROOT_PID=""
}
