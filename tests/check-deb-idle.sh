#!/bin/sh
# Starts the packaged idle launcher on $DISPLAY with --after 1 and no
# command, waits for the saver it starts when no input comes (the packaged
# one, given --root), sends SIGTERM and expects the launcher to stop it and
# end with status 0.
# Usage: check-deb-idle.sh LAUNCHER SAVER
set -u
launcher=$1
saver=$2
patience=300
fail() { echo "check-deb-idle: $*" >&2; exit 1; }
# The X display only: no compositor, no session bus of the desktop this runs in.
env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
  "$launcher" --after 1 2>"${TMPDIR:-/tmp}/check-deb-idle.$$" &
pid=$!
trap 'rm -f "${TMPDIR:-/tmp}/check-deb-idle.$$"' EXIT
start=$(date +%s)
child=""
until [ -n "$child" ]; do
  for c in $(pgrep -P "$pid"); do
    if [ "$(readlink "/proc/$c/exe")" = "$(readlink -f "$saver")" ] &&
      [ "$(tr '\0' ' ' <"/proc/$c/cmdline")" = "$(readlink -f "$saver") --root " ]; then child=$c; fi
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    fail "the launcher ended with status $? before starting the saver: $(cat "${TMPDIR:-/tmp}/check-deb-idle.$$")"
  fi
  if [ $(($(date +%s) - start)) -ge "$patience" ]; then
    kill -KILL "$pid"
    fail "no saver from $launcher within $patience s: $(pgrep -a -P "$pid")"
  fi
  [ -n "$child" ] || sleep 0.1
done
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "status $status after SIGTERM, expected 0"
! kill -0 "$child" 2>/dev/null || fail "the saver still runs after the launcher"
[ ! -s "${TMPDIR:-/tmp}/check-deb-idle.$$" ] || fail "the launcher wrote: $(cat "${TMPDIR:-/tmp}/check-deb-idle.$$")"
echo "check-deb-idle: the launcher started $saver --root when idle; SIGTERM stopped both, status 0"
