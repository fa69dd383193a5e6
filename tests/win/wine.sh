#!/bin/bash
# Runs the Windows build's executables under Wine, on a private Xvfb display
# and a Wine prefix of the build's own (in <build>/wine), set up on first use.
#
#   wine.sh run PROGRAM.exe [args...]   runs it; its exit status passes through
#   wine.sh stop BUILD_DIR              ends the build's wineserver and Xvfb
#   wine.sh env BUILD_DIR               prints WINEPREFIX=... DISPLAY=... for
#                                       scripts that drive the Wine desktop
#
# The prefix has Wine's virtual desktop switched on (without a window manager
# a top-level window would otherwise be clipped to its restored size and get
# no keyboard focus), an empty AeDebug debugger (an unhandled exception ends
# the program instead of starting winedbg, which would wait for ever) and a
# persistent wineserver, so that each run does not pay for Wine's start-up.
#
# A program runs as the child of the build's child_runner.exe, whose exit
# status is the program's exit code as Wine records it: Wine kills a process
# whose Unix side outlives its Windows side by half a second, which the GL
# driver's exit handlers can on a loaded machine.
#
# Now and then Wine ends a process before it has run anything, with a status
# of its own (0 included) and no output. The runner makes a file just before
# it starts the program (VELLUMRIG_RUNNER_MARK): a run that ends without it
# never started the program, which this script says in one line and starts
# once more. Wine runs as this script's child for that, and dies with it.
set -euo pipefail

WINE_SCREEN=${WINE_SCREEN:-1280x1024}
# How long set-up waits for the display and Wine's desktop, which come; far
# longer than they take on a quiet machine.
PATIENCE=${PATIENCE:-300}

# The build folder of an executable: the nearest folder above it with a
# CMakeCache.txt.
build_of() {
  local dir
  dir=$(cd "$(dirname "$1")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ -f "$dir/CMakeCache.txt" ] || { echo "wine.sh: no build folder above $1" >&2; exit 2; }
  echo "$dir"
}

# The GL driver keeps no shader cache for the tests' programs: they would
# write it into the user's home, and its writer thread holds up their exit.
state_env() {
  export WINEPREFIX="$state/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export MESA_SHADER_CACHE_DISABLE=true
  export DISPLAY=":$(cat "$state/display")"
}

# The display's Xvfb runs (the number in xvfb.pid is still that Xvfb's).
xvfb_running() {
  local pid
  pid=$(cat "$state/xvfb.pid" 2>/dev/null) && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]
}

ready() { [ -f "$state/ready" ] && xvfb_running; }

# Ends the display's Xvfb and waits until it is gone.
stop_xvfb() {
  local pid deadline=$((SECONDS + PATIENCE))
  xvfb_running || return 0
  pid=$(cat "$state/xvfb.pid")
  kill "$pid" 2>/dev/null || true
  while [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; do
    [ "$SECONDS" -lt "$deadline" ] || kill -KILL "$pid" 2>/dev/null || true
    sleep 0.02
  done
}

# Ends the prefix's wineserver and every Wine process, and waits until the
# server is gone (it saves the registry as it ends).
stop_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

start_xvfb() {
  rm -f "$state/displayfd"
  mkfifo "$state/displayfd"
  # Detached, with its output in files: ctest waits for whatever holds a
  # test's output open.
  setsid Xvfb -displayfd 3 -screen 0 "${WINE_SCREEN}x24" -nolisten tcp -noreset +extension GLX \
    3>"$state/displayfd" </dev/null >"$state/xvfb.log" 2>&1 9>&- &
  echo $! >"$state/xvfb.pid"
  local number=""
  read -r -t "$PATIENCE" number <"$state/displayfd" || true
  rm -f "$state/displayfd"
  [ -n "$number" ] || { cat "$state/xvfb.log" >&2; echo "wine.sh: Xvfb did not start" >&2; exit 1; }
  echo "$number" >"$state/display"
}

# boot [-i]: wineboot, its output in a file.
boot() {
  wineboot "$@" </dev/null >"$state/wineboot.log" 2>&1 9>&- || {
    cat "$state/wineboot.log" >&2
    echo "wine.sh: wineboot failed" >&2
    exit 1
  }
}

setup() {
  mkdir -p "$state"
  rm -f "$state/ready"
  # What is left of an earlier set-up goes first.
  if [ -d "$state/prefix" ]; then WINEPREFIX="$state/prefix" stop_wine; fi
  stop_xvfb
  start_xvfb
  state_env
  # Started first, so that it is the one every later Wine process uses; the
  # processes Wine keeps running (its services and the desktop window) are
  # started here too, with their output in files.
  setsid wineserver -p </dev/null >"$state/wineserver.log" 2>&1 9>&- || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    boot -i
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 9>&-
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$WINE_SCREEN" /f \
      >/dev/null 2>&1 9>&-
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      /v Debugger /d '' /f >/dev/null 2>&1 9>&-
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      /v Auto /d 1 /f >/dev/null 2>&1 9>&-
    # The new prefix's desktop was made before these settings, without the
    # virtual desktop: start Wine again so that they hold.
    stop_wine
    setsid wineserver -p </dev/null >"$state/wineserver.log" 2>&1 9>&- || true
  fi
  # Wine's services start with the first Wine process and keep its output
  # open: wineboot starts them here, so that they never hold a test's.
  boot
  setsid wine explorer "/desktop=Default,$WINE_SCREEN" </dev/null >"$state/desktop.log" 2>&1 9>&- &
  # Wine closes the desktop when the last program on it ends; the build's
  # holder (a program that only waits) keeps it for the next.
  local holder="$state/../tests/win/desktop_holder.exe"
  if [ -f "$holder" ]; then
    setsid wine "$holder" </dev/null >"$state/holder.log" 2>&1 9>&- &
  fi
  # A program started before the desktop's window is mapped gets a bare
  # top-level window of its own, unmanaged and at its restored size.
  local deadline=$((SECONDS + PATIENCE))
  until xwininfo -name "Default - Wine desktop" 2>/dev/null | grep -q "Map State: IsViewable"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      cat "$state/desktop.log" >&2
      echo "wine.sh: Wine's desktop did not appear within $PATIENCE s" >&2
      exit 1
    fi
    sleep 0.04
  done
  touch "$state/ready"
}

case "${1:-}" in
  run)
    shift
    [ $# -ge 1 ] || { echo "usage: wine.sh run PROGRAM.exe [args...]" >&2; exit 2; }
    state="$(build_of "$1")/wine"
    mkdir -p "$state"
    exec 9>"$state/lock"
    flock 9
    ready || setup
    exec 9>&-
    state_env
    runner="$state/../tests/win/child_runner.exe"
    if [ -f "$runner" ]; then
      program=$(realpath "$1")
      shift
      mark="$state/started.$$"
      trap 'rm -f "$mark"' EXIT
      export VELLUMRIG_RUNNER_MARK="Z:${mark//\//\\}"
      for attempt in 1 2; do
        rm -f "$mark"
        status=0
        # Killed with this script (a test's clean-up or time limit ends it).
        setpriv --pdeathsig KILL wine "$runner" "Z:${program//\//\\}" "$@" || status=$?
        [ ! -f "$mark" ] || exit "$status"
        if [ "$attempt" = 1 ]; then
          echo "wine.sh: Wine ended with status $status before it started $(basename "$program"); starting it once more" >&2
        else
          echo "wine.sh: Wine ended with status $status before it started $(basename "$program"), again" >&2
        fi
      done
      # Even a status of 0: the program never ran.
      exit $((status == 0 ? 1 : status))
    fi
    exec wine "$@"
    ;;
  env)
    state="$(cd "${2:?usage: wine.sh env BUILD_DIR}" && pwd)/wine"
    mkdir -p "$state"
    exec 9>"$state/lock"
    flock 9
    ready || setup
    echo "WINEPREFIX=$state/prefix DISPLAY=:$(cat "$state/display")"
    ;;
  stop)
    state="$(cd "${2:?usage: wine.sh stop BUILD_DIR}" && pwd)/wine"
    [ -d "$state" ] || exit 0
    exec 9>"$state/lock"
    flock 9
    if [ -f "$state/display" ]; then
      state_env
      stop_wine
    fi
    stop_xvfb
    rm -f "$state/ready" "$state/xvfb.pid" "$state/display"
    ;;
  *)
    echo "usage: wine.sh run PROGRAM.exe [args...] | env BUILD_DIR | stop BUILD_DIR" >&2
    exit 2
    ;;
esac
