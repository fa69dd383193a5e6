#!/bin/sh
# Runs a command against a private Xvfb display that lives only as long as it.
# Usage: with-xvfb.sh [-s WxHxD] command [args...]
set -u
screen=1280x1024x24
if [ "${1:-}" = "-s" ]; then screen=$2; shift 2; fi

fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/fd"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset +extension GLX \
  3>"$fifo_dir/fd" 2>"$fifo_dir/xvfb.log" &
xvfb=$!
display=$(head -n 1 "$fifo_dir/fd")
if [ -z "$display" ]; then
  echo "with-xvfb: Xvfb did not start:" >&2
  cat "$fifo_dir/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
