#!/bin/bash
# The screen saver's settings under Wine. "vellumrig.scr /c HANDLE" (as the
# Screen Saver Settings dialog starts it, here from the preview host) shows
# the settings dialog owned by that window, with the defaults while the
# registry holds none. Keys a user would type (End, Home, arrows, Page Up,
# Tab, Alt+mnemonics) move its trackbars and tick its check boxes; Enter is
# OK, which keeps them in HKCU\Software\Vellumrig\Screen Saver as REG_DWORDs,
# and "/s" draws with them. Esc leaves the registry as it was; Defaults
# puts the defaults back in the controls. A REG_SZ where a REG_DWORD belongs
# and numbers out of range give the defaults and the ends of the ranges,
# silently. "/c", no argument and words it does not know show the dialog
# without an owner, among them options in look-alikes of ASCII (fullwidth
# "/ｓ", "／s", "/ｐ １２"), which Windows's narrow command line would turn
# into ASCII.
#
#   scr_settings.sh BUILD_DIR PREVIEW_HOST.exe SAVER.scr MESSAGE_PROBE.exe SETTINGS_PROBE.exe
#
# Keys are typed only once Windows has made the dialog the foreground
# window (before, they go to whatever had the keyboard), and each is
# followed by a wait until the dialog shows what it did (settings_probe
# reads its controls). The saver's key is removed before and after: the
# other tests' savers draw with the defaults.
set -euo pipefail
source "$(dirname "$0")/scr_lib.sh"
BUILD=$1
HOST=$2
SAVER=$(realpath "$3")
MESSAGE_PROBE=$4
SETTINGS=$5
wine_prefix "$BUILD"

KEY='HKCU\Software\Vellumrig\Screen Saver'
forget_settings() { wine reg delete 'HKCU\Software\Vellumrig' /f >/dev/null 2>&1 || true; }
# e2e_cleanup reads the script's status.
settings_cleanup() {
  local status=$?
  forget_settings
  (exit "$status")
  e2e_cleanup
}
trap settings_cleanup EXIT
forget_settings

# The key's values as "NAME TYPE DATA" lines, sorted; nothing without a key.
values() { wine reg query "$KEY" 2>/dev/null | tr -d '\r' | awk 'NF == 3 { print $1, $2, $3 }' | sort; }
# expect_values "NAME TYPE DATA"...: the key holds exactly these.
expect_values() {
  local expected
  expected=$(printf '%s\n' "$@" | sort)
  [ "$(values)" = "$expected" ] || fail "the registry holds:
$(values)
expected:
$expected"
}

dialog_in_front() { in_front "#32770 Vellumrig Settings"; }
# The dialog's state as settings_probe reads it, in STATE.
read_dialog() { STATE=$("$WINE_SH" run "$SETTINGS" 2>/dev/null | tr -d '\r'); }
dialog_is() { read_dialog && [ "$STATE" = "$1" ]; }
dialog_shown() { read_dialog; }
# expect_dialog STATE WHAT: waits until the dialog reads STATE.
expect_dialog() {
  wait_until dialog_is "$1" || fail "$2: the dialog reads \"$STATE\", not \"$1\""
}
# press STATE KEY...: types the keys, then waits until the dialog reads STATE.
press() {
  local state=$1
  shift
  xdotool key "$@"
  expect_dialog "$state" "after $*"
  note "$*: $state"
}

# What the dialog shows for the settings; OWNER in the place of the owner.
DEFAULTS="positions 30 100 10 8 275 texts 30 ms|1|21|0.03125|2.75 checks 0 1 0"
# The saver's trace of the settings it draws with.
DEFAULT_TRACE="settings delay 30000 speed 1 cubes 21 size 0.03125 near 2.75 depth 0 light 1 fps 0"

# start_settings ARGS...: the saver with these arguments (split as a command
# line would be), unowned, waited for until its dialog is in front.
start_settings() {
  run_app "$WINE_SH" run "$SAVER" "$@"
  wait_until dialog_shown || fail "\"$*\": no settings dialog"
  wait_until dialog_in_front || fail "\"$*\": the dialog never came to the front"
}

# run_saver: "/s" with the settings traced, until it has drawn a frame; then
# closed. Its settings line in TRACE.
err() { tr -d '\r' <"$E2E_WORK/app.err"; }
drew() { err | grep -q '^frame '; }
run_saver() {
  run_app env VELLUMRIG_TRACE_SETTINGS=1 VELLUMRIG_TRACE_FRAMES=1 "$WINE_SH" run "$SAVER" /s
  wait_until saver_in_front || fail "/s: the saver never came to the front"
  wait_until drew || fail "/s: no frame drawn"
  message_probe close || fail "/s: no saver window to close"
  wait_app
  [ "$APP_STATUS" = 0 ] || fail "/s: exit status $APP_STATUS"
  TRACE=$(err | grep '^settings ' || true)
  # Nothing said but the traces: a value it could not use is no news.
  [ -z "$(err | grep -v '^settings \|^frame ' || true)" ] || fail "/s said: $(err)"
}

# Owned by the host's window, the defaults shown; changed by keys and kept.
start_host "$HOST" "$SAVER" /c
reply
[[ "$REPLY_LINE" =~ ^window\ ([0-9]+)\ 152x112$ ]] || fail "the host's window: $REPLY_LINE"
host_window=${BASH_REMATCH[1]}
ask start
[[ "$REPLY_LINE" =~ ^started\ ([0-9]+)$ ]] || fail "the saver did not start: $REPLY_LINE"
saver_pid=${BASH_REMATCH[1]}
ask owned
[[ "$REPLY_LINE" =~ ^owned\ [0-9]+\ pid\ ([0-9]+)\ title\ Vellumrig\ Settings\ text\ (.*)$ ]] ||
  fail "no dialog owned by the host's window: $REPLY_LINE"
[ "${BASH_REMATCH[1]}" = "$saver_pid" ] || fail "the dialog is not the saver's: $REPLY_LINE"
[[ "${BASH_REMATCH[2]}" == *"Pause after each frame:"*"Near plane"* ]] ||
  fail "the dialog's labels: ${BASH_REMATCH[2]}"
wait_until dialog_in_front || fail "the dialog never came to the front"
expect_dialog "owner $host_window focus 100 $DEFAULTS" "as it opens"
note "owned by the host's window, the defaults shown"
O="owner $host_window focus"
press "$O 100 positions 100 100 10 8 275 texts 100 ms|1|21|0.03125|2.75 checks 0 1 0" End
press "$O 102 positions 100 100 10 8 275 texts 100 ms|1|21|0.03125|2.75 checks 0 1 0" alt+c
press "$O 102 positions 100 100 0 8 275 texts 100 ms|1|1|0.03125|2.75 checks 0 1 0" Home
press "$O 103 positions 100 100 0 8 275 texts 100 ms|1|1|0.03125|2.75 checks 0 1 0" Tab
press "$O 103 positions 100 100 0 10 275 texts 100 ms|1|1|0.0390625|2.75 checks 0 1 0" Right Right
press "$O 105 positions 100 100 0 10 275 texts 100 ms|1|1|0.0390625|2.75 checks 1 1 0" alt+t
press "$O 106 positions 100 100 0 10 275 texts 100 ms|1|1|0.0390625|2.75 checks 1 0 0" alt+l
press "$O 107 positions 100 100 0 10 275 texts 100 ms|1|1|0.0390625|2.75 checks 1 0 1" alt+r
press "$O 101 positions 100 100 0 10 275 texts 100 ms|1|1|0.0390625|2.75 checks 1 0 1" alt+s
press "$O 101 positions 100 75 0 10 275 texts 100 ms|0.75|1|0.0390625|2.75 checks 1 0 1" Page_Up
xdotool key Return
ask wait
[ "$REPLY_LINE" = "exited 0" ] || fail "Enter: the saver $REPLY_LINE"
stop_host
[ ! -s "$E2E_WORK/host.err" ] || fail "the host or the saver said: $(cat "$E2E_WORK/host.err")"
KEPT=("Cubes REG_DWORD 0x1" "Delay REG_DWORD 0x186a0" "Depth REG_DWORD 0x1"
  "Light REG_DWORD 0x0" "Near REG_DWORD 0x113" "ShowFps REG_DWORD 0x1" "Size REG_DWORD 0xa"
  "Speed REG_DWORD 0x4b")
expect_values "${KEPT[@]}"
note "Enter: status 0, the registry holds them"

run_saver
[ "$TRACE" = "settings delay 100000 speed 0.75 cubes 1 size 0.0390625 near 2.75 depth 1 light 0 fps 1" ] ||
  fail "/s draws with: $TRACE"
note "/s draws with them: $TRACE"

# Esc: the dialog shows what the registry holds; what is changed is not kept.
start_settings /c
CHANGED="positions 100 75 0 10 275 texts 100 ms|0.75|1|0.0390625|2.75 checks 1 0 1"
expect_dialog "owner 0 focus 100 $CHANGED" "/c"
press "owner 0 focus 100 positions 0 75 0 10 275 texts 0 ms|0.75|1|0.0390625|2.75 checks 1 0 1" Home
press "owner 0 focus 105 positions 0 75 0 10 275 texts 0 ms|0.75|1|0.0390625|2.75 checks 0 0 1" alt+t
xdotool key Escape
ends_cleanly "Esc"
expect_values "${KEPT[@]}"
note "Esc: status 0, the registry as it was"

# Defaults: the controls back to the defaults, kept with Enter (from a
# trackbar: on the Defaults button Enter presses that button).
start_settings /c
expect_dialog "owner 0 focus 100 $CHANGED" "/c"
press "owner 0 focus 10 $DEFAULTS" alt+d
press "owner 0 focus 100 $DEFAULTS" alt+p
xdotool key Return
ends_cleanly "Enter after Defaults"
expect_values "Cubes REG_DWORD 0x15" "Delay REG_DWORD 0x7530" "Depth REG_DWORD 0x0" \
  "Light REG_DWORD 0x1" "Near REG_DWORD 0x113" "ShowFps REG_DWORD 0x0" "Size REG_DWORD 0x8" \
  "Speed REG_DWORD 0x64"
note "Defaults, then Enter: the registry holds the defaults"

# Mistyped values give the defaults, numbers out of range the ends of the
# ranges, silently, in the saver and in the dialog alike.
wine reg add "$KEY" /v Cubes /t REG_SZ /d 5 /f >/dev/null
wine reg add "$KEY" /v Light /t REG_SZ /d 0 /f >/dev/null
wine reg add "$KEY" /v Delay /t REG_DWORD /d 999999 /f >/dev/null
wine reg add "$KEY" /v Speed /t REG_DWORD /d 0 /f >/dev/null
wine reg add "$KEY" /v Near /t REG_DWORD /d 4294967295 /f >/dev/null
run_saver
[ "$TRACE" = "settings delay 100000 speed 0.01 cubes 21 size 0.03125 near 8.5 depth 0 light 1 fps 0" ] ||
  fail "/s with mistyped and out-of-range values draws with: $TRACE"
note "/s with Cubes and Light as REG_SZ, Delay, Speed and Near out of range: $TRACE"
start_settings /c
expect_dialog "owner 0 focus 100 positions 100 1 10 8 850 texts 100 ms|0.01|21|0.03125|8.5 checks 0 1 0" "/c"
xdotool key Escape
ends_cleanly "Esc"
note "/c shows the same"

# No registry key: the defaults.
forget_settings
run_saver
[ "$TRACE" = "$DEFAULT_TRACE" ] || fail "/s without a key draws with: $TRACE"
note "/s without a key: the defaults"

# Without an owner: the dialog is a top-level window of its own.
for args in "/c" "" "-C" "/settings" "x" "/ｓ" "-Ｓ" "／s" "/ｐ １２"; do
  # shellcheck disable=SC2086 # the arguments are split as a command line would be
  start_settings $args
  expect_dialog "owner 0 focus 100 $DEFAULTS" "\"$args\""
  xdotool key Escape
  ends_cleanly "\"$args\": Esc"
  note "\"$args\": the dialog, unowned; Esc closed it, status 0"
done
echo "PASS"
