# The set-up the Windows tests under Wine share (e2e.sh and, through
# scr_lib.sh, scr_*.sh); sourced first. It sources tests/e2e/lib.sh and
# adds:
#   wine_prefix BUILD     the environment of the build's Wine prefix, the one
#                         the tests share (wine.sh env, on wine.sh's private
#                         Xvfb display), Wine's debug output off
#   run_app COMMAND...    COMMAND, the program under test, in the background
#                         (APP_PID, for wait_app), its standard error in
#                         app.err, emptied first
#   message_probe WORD    what message_probe.exe ($MESSAGE_PROBE) answers to
#                         WORD, its CR dropped; run by wine.sh, or by the
#                         script's own run_probe
# and the barriers on what Windows has (not the X server): in_front,
# saver_in_front and pointer_at.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../e2e/lib.sh"
WINE_SH=$here/wine.sh

wine_prefix() {
  eval "export $("$WINE_SH" env "$1")"
  export WINEDEBUG=-all
}

run_app() {
  : >"$E2E_WORK/app.err"
  "$@" 2>"$E2E_WORK/app.err" &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
}

# run_probe PROBE.exe WORD...: a probe (a Unix path), run in the prefix.
run_probe() { "$WINE_SH" run "$@"; }
message_probe() { run_probe "$MESSAGE_PROBE" "$1" | tr -d '\r'; }

# in_front PATTERN: Windows's foreground window, "CLASS TITLE", matches
# the glob PATTERN. Keys reach a window only once it is in front (before,
# they go to whatever had the keyboard).
in_front() {
  # shellcheck disable=SC2053 # a pattern on the right
  [[ "$(message_probe foreground)" == $1 ]]
}
saver_in_front() { in_front "VellumrigForm *"; }
# pointer_at X Y: Windows has the pointer there. Wine learns where the X
# pointer went from the events it reads, some time after the move.
pointer_at() { [ "$(message_probe cursor)" = "$1 $2" ]; }

# Pixels that differ between two pictures.
changed_pixels() { compare -metric AE "$1" "$2" null: 2>&1 >/dev/null | cut -d' ' -f1 || true; }
