# Helpers shared by the end-to-end scripts; sourced, not run.
# Environment (set by ctest): PROGRAM, X_PROBE, SANITIZED_PROGRAM, GETENV_LOG_LIB.

E2E_WORK=$(mktemp -d)
# For SANITIZED_PROGRAM: leaks inside the libraries are not the program's.
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
E2E_PIDS=()
XVFB_PID=""
APP_PID=""
APP_WIN=""
SCREEN_W=1280
SCREEN_H=1024

# Forgets a process once it has been waited for, so that the clean-up never
# signals a number the system may have given to someone else since.
forget_pid() {
  local keep=() pid
  for pid in "${E2E_PIDS[@]}"; do [ "$pid" = "$1" ] || keep+=("$pid"); done
  E2E_PIDS=("${keep[@]}")
}

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -n "$APP_PID" ] && [ -s "$E2E_WORK/app.err" ]; then
    echo "--- program stderr:" >&2
    tail -n 40 "$E2E_WORK/app.err" >&2
  fi
  exit 1
}
note() { echo "-- $*"; }

# wait_until SECONDS COMMAND...: polls every 20 ms until COMMAND succeeds.
wait_until() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}

# start_x [Xvfb options...]: a private Xvfb display, 1280x1024 unless given.
start_x() {
  rm -f "$E2E_WORK/displayfd"
  mkfifo "$E2E_WORK/displayfd"
  Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp -noreset "$@" \
    3>"$E2E_WORK/displayfd" 2>"$E2E_WORK/xvfb.log" &
  XVFB_PID=$!
  E2E_PIDS+=("$XVFB_PID")
  local number=""
  read -r -t 30 number <"$E2E_WORK/displayfd" || true
  [ -n "$number" ] || { cat "$E2E_WORK/xvfb.log" >&2; fail "Xvfb did not start"; }
  export DISPLAY=":$number"
}

stop_x() {
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  forget_pid "$XVFB_PID"
  XVFB_PID=""
}

wm_running() {
  local id
  id=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$id" ] && xprop -id "$id" -notype _NET_WM_NAME >/dev/null 2>&1
}

start_openbox() {
  openbox --sm-disable >"$E2E_WORK/openbox.log" 2>&1 &
  E2E_PIDS+=("$!")
  wait_until 20 wm_running || fail "openbox did not start"
}

window_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }

# The program's viewable window (the one it first creates is replaced when the
# GL pixel format is set, so the search is repeated until one is mapped).
app_window() {
  local w
  for w in $(xdotool search --pid "$APP_PID" 2>/dev/null); do
    if window_viewable "$w"; then
      APP_WIN=$w
      return 0
    fi
  done
  return 1
}

# start_app PROGRAM [args...]: runs it, waits for its window to be viewable and
# for the status timer to have set the title once.
start_app() {
  "$@" 2>"$E2E_WORK/app.err" &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  wait_until 60 app_window || fail "no viewable window from $1"
  wait_until 60 title_has "depthOn" || fail "the status timer never set the title"
}

# wait_app SECONDS: waits for the program to end; sets APP_STATUS and APP_EXIT_MS.
wait_app() {
  local limit=$1 start=$(date +%s%N)
  local deadline=$((SECONDS + limit))
  while kill -0 "$APP_PID" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      kill -KILL "$APP_PID" 2>/dev/null || true
      wait "$APP_PID" 2>/dev/null || true
      fail "the program did not end within $limit s"
    fi
    sleep 0.01
  done
  APP_STATUS=0
  wait "$APP_PID" || APP_STATUS=$?
  forget_pid "$APP_PID"
  APP_EXIT_MS=$(( ($(date +%s%N) - start) / 1000000 ))
}

net_name() { xprop -id "$APP_WIN" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'; }
wm_name() { xprop -id "$APP_WIN" -notype WM_NAME 2>/dev/null | sed -n 's/^WM_NAME = "\(.*\)"$/\1/p'; }
title_is() { [ "$(net_name)" = "$1" ] && [ "$(wm_name)" = "$1" ]; }
title_has() { [[ "$(net_name)" == *"$1"* ]]; }

# barrier: returns once the program has handled every event sent to its
# window before it, with the paint and the timers those led to. It is the
# window manager's _NET_WM_PING, which the program answers at the end of the
# round of its event loop that read it.
barrier() { "$X_PROBE" ping "$APP_WIN" || fail "the program did not answer a ping"; }
# settle: a barrier after which the status display (the title, the status
# bar) also shows the state the earlier events left.
settle() { "$X_PROBE" settle "$APP_WIN" || fail "the program did not answer a ping"; }

# expect_title TEXT: once the program has settled, both title properties read TEXT.
expect_title() {
  settle
  title_is "$1" || fail "title is \"$(net_name)\" / \"$(wm_name)\", expected \"$1\""
}

# The top-level windows that name the main window as their owner.
transients() {
  local w
  for w in $(xdotool search --class Vellumrig 2>/dev/null); do
    [ "$w" = "$APP_WIN" ] && continue
    if xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep -qi "window id # $(printf '0x%x' "$APP_WIN")\$"; then
      window_viewable "$w" && echo "$w"
    fi
  done
}
box_open() { [ -n "$(transients)" ]; }
box_closed() { [ -z "$(transients)" ]; }

sanitizer_clean() {
  ! grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: " "$E2E_WORK/app.err"
}

# pixel X Y FILE: the pixel's colour as rrggbb from a screenshot.
pixel() { convert "$3" -format "%[hex:p{$1,$2}]" info: | tr 'A-F' 'a-f' | cut -c1-6; }
screenshot() { import -silent -window root "$1"; }
# flip_depth TITLE: the title after key 1.
flip_depth() {
  case "$1" in
    "depthOn = true"*) echo "depthOn = false${1#depthOn = true}" ;;
    *) echo "depthOn = true${1#depthOn = false}" ;;
  esac
}
