# Helpers of the screen saver's tests: the preview host (preview_host.exe)
# driven from the script, the saver's window and pictures of the screen.
# Sourced first: it sources wine_lib.sh.
source "$(dirname "${BASH_SOURCE[0]}")/wine_lib.sh"

# start_host HOST.exe PROGRAM [OPTION]: the host, with PROGRAM (a Unix path)
# as the program it starts; its standard error in $E2E_WORK/host.err.
start_host() {
  local program=$2
  mkfifo "$E2E_WORK/commands" "$E2E_WORK/replies"
  "$WINE_SH" run "$1" "Z:${program//\//\\}" ${3:+"$3"} <"$E2E_WORK/commands" \
    >"$E2E_WORK/replies" 2>"$E2E_WORK/host.err" &
  HOST_PID=$!
  E2E_PIDS+=("$HOST_PID")
  exec 3>"$E2E_WORK/commands" 4<"$E2E_WORK/replies"
}

# reply: the host's next line, in REPLY_LINE.
reply() {
  local line
  read -r -t "$E2E_PATIENCE" -u 4 line || fail "the host did not answer ($(cat "$E2E_WORK/host.err"))"
  REPLY_LINE=${line%$'\r'}
}

# ask COMMAND: the host's answer, in REPLY_LINE.
ask() {
  echo "$1" >&3
  reply
}

# stop_host: ends the host (and the program, if it still runs).
stop_host() {
  echo quit >&3
  exec 3>&-
  wait "$HOST_PID" || true
  forget_pid "$HOST_PID"
}

# The saver's viewable window of geometry WxH+X+Y, in APP_WIN.
saver_window() {
  local w
  for w in $(xdotool search --classname '^vellumrig\.scr$' 2>/dev/null); do
    if window_viewable "$w" && [ "$(geometry "$w")" = "$1" ]; then
      APP_WIN=$w
      return 0
    fi
  done
  return 1
}

# Distinct colours of a picture.
colours() { convert "$1" -format %k info:; }
