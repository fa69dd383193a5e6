#!/bin/bash
# The preview host (preview_host.exe) under Wine, with handle_probe.exe as
# the program it starts: the program gets "/p HANDLE" naming the host's
# live 152 x 112 window, its exit status comes back, the window takes a new
# size, the host's grey fills its client area on the screen, and closing it
# reports the status.
#
#   preview_host.sh BUILD_DIR PREVIEW_HOST.exe HANDLE_PROBE.exe
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD=$1
HOST=$2
PROBE=$(realpath "$3")
work=$(mktemp -d "$BUILD/preview_host.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- host's output:" >&2
  cat "$work/out" "$work/err" >&2
  exit 1
}

# The commands, each done before the next is read.
"$here/wine.sh" run "$HOST" "Z:${PROBE//\//\\}" >"$work/out" 2>"$work/err" <<COMMANDS
start
wait
child
size 200 150
rect
grab $work/grab.ppm 4
close
quit
COMMANDS
tr -d '\r' <"$work/out" >"$work/lines"
cat "$work/lines"
line() { sed -n "$1p" "$work/lines"; }

read -r word handle size < <(line 1)
[ "$word $size" = "window 152x112" ] || fail "the host's window: $(line 1)"
[[ "$(line 2)" =~ ^started\ [0-9]+$ ]] || fail "the program did not start: $(line 2)"
# The program saw the host's window, by the handle, at its size.
[ "$(line 3)" = "mode preview handle $handle window 152x112" ] ||
  fail "the program saw $(line 3)"
[ "$(line 4)" = "exited 7" ] || fail "the program's status: $(line 4)"
[ "$(line 5)" = "no child" ] || fail "a child window where none was made: $(line 5)"
[ "$(line 6)" = "size 200 150" ] || fail "resizing: $(line 6)"
[[ "$(line 7)" =~ ^rect\ -?[0-9]+\ -?[0-9]+\ 200\ 150$ ]] || fail "the client area: $(line 7)"
[ "$(line 8)" = "grabbed $work/grab.ppm 208 158" ] || fail "grabbing: $(line 8)"
# The client area on the screen is the host's grey, every pixel of it.
inside=$(convert "$work/grab.ppm" -crop 200x150+4+4 +repage -format '%k %[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)
echo "client area on the screen: $inside (colours, first pixel)"
[ "$inside" = "1 128,128,128" ] || fail "the client area is not all the host's grey: $inside"
[[ "$(line 9)" =~ ^closed\ exited\ 7\ after\ [0-9]+\ ms$ ]] || fail "closing: $(line 9)"
[ "$(wc -l <"$work/lines")" -eq 9 ] || fail "more output than expected"
echo "preview host: all checks passed"
