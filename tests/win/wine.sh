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
set -euo pipefail

WINE_SCREEN=${WINE_SCREEN:-1280x1024}

# The build folder of an executable: the nearest folder above it with a
# CMakeCache.txt.
build_of() {
  local dir
  dir=$(cd "$(dirname "$1")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ -f "$dir/CMakeCache.txt" ] || { echo "wine.sh: no build folder above $1" >&2; exit 2; }
  echo "$dir"
}

state_env() {
  export WINEPREFIX="$state/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export DISPLAY=":$(cat "$state/display")"
}

ready() { [ -f "$state/ready" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; }

start_xvfb() {
  rm -f "$state/displayfd"
  mkfifo "$state/displayfd"
  # Detached, with its output in files: ctest waits for whatever holds a
  # test's output open.
  setsid Xvfb -displayfd 3 -screen 0 "${WINE_SCREEN}x24" -nolisten tcp -noreset +extension GLX \
    3>"$state/displayfd" </dev/null >"$state/xvfb.log" 2>&1 9>&- &
  echo $! >"$state/xvfb.pid"
  local number=""
  read -r -t 60 number <"$state/displayfd" || true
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
  if [ -f "$state/xvfb.pid" ]; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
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
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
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
  local tries=0
  until xwininfo -name "Default - Wine desktop" 2>/dev/null | grep -q "Map State: IsViewable"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 1500 ]; then
      cat "$state/desktop.log" >&2
      echo "wine.sh: Wine's desktop did not appear within 60 s" >&2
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
      wineserver -k 2>/dev/null || true
    fi
    if [ -f "$state/xvfb.pid" ]; then
      pid=$(cat "$state/xvfb.pid")
      kill "$pid" 2>/dev/null || true
    fi
    rm -f "$state/ready" "$state/xvfb.pid" "$state/display"
    ;;
  *)
    echo "usage: wine.sh run PROGRAM.exe [args...] | env BUILD_DIR | stop BUILD_DIR" >&2
    exit 2
    ;;
esac
