#!/bin/sh
# Starts PROGRAM on $DISPLAY, waits for its window (titled with the view
# state), sends SIGTERM and expects status 0.
# Usage: check-deb-run.sh PROGRAM
set -u
# The window comes within a second or two on a quiet machine; the limit is
# for a loaded one.
patience=300
"$1" &
pid=$!
start=$(date +%s)
until xdotool search --name '^depthOn = ' >/dev/null 2>&1; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "check-deb-run: $1 ended with status $? before its window appeared" >&2
    exit 1
  fi
  if [ $(($(date +%s) - start)) -ge "$patience" ]; then
    kill -KILL "$pid"
    wait "$pid"
    echo "check-deb-run: no window from $1 within $patience s" >&2
    exit 1
  fi
  sleep 0.1
done
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "check-deb-run: status $status after SIGTERM, expected 0" >&2; exit 1; }
echo "check-deb-run: window appeared; SIGTERM closed it with status 0"
