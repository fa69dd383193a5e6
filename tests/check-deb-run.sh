#!/bin/sh
# Starts PROGRAM on $DISPLAY, waits for its window (titled with the view
# state), sends SIGTERM and expects status 0.
# Usage: check-deb-run.sh PROGRAM
set -u
"$1" &
pid=$!
tries=0
until xdotool search --name '^depthOn = ' >/dev/null 2>&1; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "check-deb-run: $1 ended with status $? before its window appeared" >&2
    exit 1
  fi
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ]; then
    kill -KILL "$pid"
    echo "check-deb-run: no window from $1 within 20 s" >&2
    exit 1
  fi
  sleep 0.1
done
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "check-deb-run: status $status after SIGTERM, expected 0" >&2; exit 1; }
echo "check-deb-run: window appeared; SIGTERM closed it with status 0"
