#!/bin/bash
# The Windows installer under Wine: made from the built program and the
# screen savers the build ships or, while it ships none, a copy of the
# program standing in for vellumrig.scr (made here and nowhere else: no
# package ever holds it), installed silently, checked,
# uninstalled silently, checked again, once for each row of the table below.
#
#   installer.sh BUILD_DIR PROGRAM.exe CMAKE INSTALLER_SCRIPT [-DNAME=VALUE...]
#
# The -D arguments are the build's for INSTALLER_SCRIPT
# (cmake/windows_installer.cmake) but the program and where it works, which
# this script gives; -DSAVERS=FILE[|FILE...] only once savers are built.
#
# The installer writes to the system folder, Program Files and HKLM, so it
# runs in a Wine prefix of its own (<build>/wine-installer/prefix), never the
# one the other Windows tests share. The prefix is made on first use and
# kept; one that holds anything of ours at the start (a run that failed
# half-way) is made anew. Its wineserver persists while the test runs (each
# Wine process would otherwise start it and Wine's services anew) and is
# ended, and waited for, in the clean-up. The uninstaller runs as NSIS runs
# it synchronously: a copy outside the folder it removes, given that folder
# with _?= (started from its folder, it would copy itself away and return at
# once). No display is needed: a silent install opens no window.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
PROGRAM=$(realpath "$2")
CMAKE=$3
SCRIPT=$4
shift 4
version=$(printf '%s\n' "$@" | sed -n 's/^-DVERSION=//p')

state=$BUILD/wine-installer
work=$(mktemp -d "$BUILD/installer.XXXXXX")
export WINEPREFIX=$state/prefix WINEDEBUG=-all
# No Mono or Gecko prompts, and no menu entries in the user's Linux desktop
# for the Start-menu entry the installer makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

drive_c=$WINEPREFIX/drive_c
saver_file=$drive_c/windows/system32/vellumrig.scr
program_dir="$drive_c/Program Files/Vellumrig"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vellumrig.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellumrig'
desktop_key='HKCU\Control Panel\Desktop'
ours='C:\windows\system32\vellumrig.scr'
other='C:\windows\system32\other.scr'

# Every Wine process of the prefix ends, and its server with them.
stop_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
cleanup() {
  if [ -d "$WINEPREFIX" ]; then
    # What a failed run left installed goes with the uninstaller.
    if [ -f "$program_dir/Uninstall.exe" ]; then uninstall >/dev/null 2>&1 || true; fi
    stop_wine
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The installed uninstaller, silently, until it has finished.
uninstall() {
  cp "$program_dir/Uninstall.exe" "$work/Uninstall.exe"
  # Through cmd, so that the folder after _?= reaches it unquoted, as NSIS
  # wants it.
  wine cmd /c "Z:${work//\//\\}\\Uninstall.exe /S _?=C:\\Program Files\\Vellumrig" >>"$work/wine.log" 2>&1
}

# What Windows sees, in one Wine process (each costs seconds): the .scr
# files in the system folder (as the Screen Saver dialog lists them), our
# Apps & Features key and SCRNSAVE.EXE, read into $work/state in sections
# that `seen` prints.
cat >"$work/state.bat" <<'BATCH'
@echo off
echo [scr]
dir /b %windir%\system32\*.scr
echo [key]
reg query "HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellumrig"
echo [desktop]
reg query "HKCU\Control Panel\Desktop" /v SCRNSAVE.EXE
echo [end]
BATCH
read_state() {
  { wine cmd /c "Z:${work//\//\\}\\state.bat" 2>/dev/null || true; } | tr -d '\r' >"$work/state"
  grep -qx '\[end\]' "$work/state" || { cat "$work/state" >&2; echo "FAIL: cmd did not run" >&2; exit 1; }
}
seen() { awk -v s="[$1]" '$0 == s { on = 1; next } /^\[[a-z]+\]$/ { on = 0 } on' "$work/state"; }
# A value of the key read, "(none)" when it is not there.
value() {
  local v
  v=$(seen "$1" | sed -n "s/^ *$2 *REG_[A-Z_]* *//p")
  echo "${v:-(none)}"
}

# Anything of ours in the prefix (after read_state).
traces() {
  local found=""
  [ -e "$saver_file" ] && found+=" $saver_file"
  [ -e "$program_dir" ] && found+=" $program_dir"
  [ -e "$shortcut" ] && found+=" $shortcut"
  grep -qix 'vellumrig.scr' <(seen scr) && found+=" (the system folder lists vellumrig.scr)"
  grep -q "^HKEY_LOCAL_MACHINE" <(seen key) && found+=" $uninstall_key"
  echo "$found"
}

set_saver() {
  if [ "$1" = "(none)" ]; then
    wine reg delete "$desktop_key" /v SCRNSAVE.EXE /f >/dev/null 2>&1 || true
  else
    wine reg add "$desktop_key" /v SCRNSAVE.EXE /d "$1" /f >/dev/null 2>&1
  fi
}

# The installer, with the savers the build ships (a -DSAVERS argument) or,
# while there are none, the stand-in.
savers=""
args=()
for arg in "$@"; do
  case $arg in
    -DSAVERS=*) savers=${arg#-DSAVERS=} ;;
    *) args+=("$arg") ;;
  esac
done
if [ -z "$savers" ]; then
  mkdir -p "$work/stand-in"
  cp "$PROGRAM" "$work/stand-in/vellumrig.scr"
  savers=$work/stand-in/vellumrig.scr
  echo "the program stands in for vellumrig.scr"
fi
"$CMAKE" "${args[@]}" "-DPROGRAM=$PROGRAM" "-DSAVERS=$savers" "-DWORK=$work/stage" \
  "-DOUT=$work/vellumrig-setup.exe" -P "$SCRIPT" >"$work/makensis.log" 2>&1 || {
  cat "$work/makensis.log" >&2
  echo "FAIL: the installer was not made" >&2
  exit 1
}
echo "installer: $(stat -c %s "$work/vellumrig-setup.exe") bytes"

# The prefix, clean.
mkdir -p "$state"
if [ -f "$WINEPREFIX/system.reg" ] && read_state && [ -n "$(traces)" ]; then
  echo "the prefix holds traces of an earlier run:$(traces); making it anew"
  stop_wine
  rm -rf "$WINEPREFIX"
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  wineboot -i >"$work/wineboot.log" 2>&1 || {
    cat "$work/wineboot.log" >&2
    echo "FAIL: wineboot failed" >&2
    exit 1
  }
fi
stop_wine
setsid wineserver -p </dev/null >"$work/wineserver.log" 2>&1

# Each row: a name; the installer's options; SCRNSAVE.EXE before the install;
# what the user sets it to after the install ("-": nothing); SCRNSAVE.EXE
# expected after the install; after the uninstall.
cases=(
  "another-saver-stays|/S|$other|-|$other|$other"
  "none-stays-none|/S|(none)|-|(none)|(none)"
  "made-current-then-cleared|/S /SCREENSAVER|$other|-|$ours|(none)"
  "ours-in-capitals-cleared|/S|(none)|C:\\WINDOWS\\SYSTEM32\\VELLUMRIG.SCR|(none)|(none)"
  "another-chosen-since-stays|/S /SCREENSAVER|(none)|$other|$ours|$other"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name options before chosen after_install after_uninstall <<<"$row"
  echo "== $name: install $options with SCRNSAVE.EXE $before"
  set_saver "$before"
  # shellcheck disable=SC2086 # the options are words
  wine "$work/vellumrig-setup.exe" $options >>"$work/wine.log" 2>&1 || fail "$name: the installer's status is $?"

  # The files and keys in place.
  for file in "$saver_file" "$program_dir/vellumrig.exe" "$program_dir/README.txt" \
    "$program_dir/Uninstall.exe" "$shortcut"; do
    [ -f "$file" ] || fail "$name: ${file#"$drive_c"/} was not installed"
  done
  cmp -s "$work/stage/savers/vellumrig.scr" "$saver_file" ||
    fail "$name: the system folder's vellumrig.scr is not the one packed"
  # The saver as the Screen Saver dialog finds it: a .scr in the system folder.
  read_state
  echo "  .scr files in the system folder: $(seen scr | tr '\n' ' ')"
  grep -qix 'vellumrig.scr' <(seen scr) || fail "$name: the system folder does not list vellumrig.scr"
  for pair in "DisplayName=Vellumrig" "DisplayVersion=$version" \
    'UninstallString="C:\Program Files\Vellumrig\Uninstall.exe"'; do
    v=$(value key "${pair%%=*}")
    [ "$v" = "${pair#*=}" ] || fail "$name: Apps & Features: ${pair%%=*} is \"$v\", expected \"${pair#*=}\""
  done
  v=$(value desktop 'SCRNSAVE\.EXE')
  echo "  SCRNSAVE.EXE after the install: $v"
  [ "$v" = "$after_install" ] || fail "$name: SCRNSAVE.EXE is \"$v\", expected \"$after_install\""
  if [ "$chosen" != - ]; then
    set_saver "$chosen"
    echo "  the user sets SCRNSAVE.EXE to $chosen"
  fi

  # Uninstalled: nothing left, SCRNSAVE.EXE cleared only if it named ours.
  uninstall || fail "$name: the uninstaller's status is $?"
  read_state
  left=$(traces)
  [ -z "$left" ] || fail "$name: left after uninstalling:$left"
  v=$(value desktop 'SCRNSAVE\.EXE')
  echo "  SCRNSAVE.EXE after the uninstall: $v"
  [ "$v" = "$after_uninstall" ] || fail "$name: SCRNSAVE.EXE is \"$v\", expected \"$after_uninstall\""
done
set_saver "(none)"

if [ "$failures" -gt 0 ]; then
  echo "installer: $failures failures" >&2
  exit 1
fi
echo "installer: all checks passed"
