#!/bin/bash
# What the program must not do: read files, settings or environment variables
# of its own, write anything, or talk to anything but the X display. A short
# run under strace (files and network, all threads) and with a preloaded
# recorder of environment look-ups; what the libraries need is told apart
# from what the program itself does.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# The GL driver keeps a shader cache under the home directory: point it at
# an empty one to see what it writes.
export HOME="$E2E_WORK/home" XDG_CACHE_HOME="$E2E_WORK/home/.cache"
mkdir -p "$HOME"
start_x +extension GLX
program=$(readlink -f "$PROGRAM")
# -s: whole paths, however deep the build folder lies.
strace -f -qq -s 4096 -o "$E2E_WORK/trace" -e trace=%file,%network \
  env E2E_GETENV_LOG="$E2E_WORK/getenv.log" LD_PRELOAD="$GETENV_LOG_LIB" "$program" \
  2>"$E2E_WORK/app.err" &
tracer=$!
E2E_PIDS+=("$tracer")
program_pid() { APP_PID=$(pgrep -P "$tracer" -x vellumrig); }
wait_until program_pid || fail "the program did not start under strace"
wait_until app_window || fail "no window under strace"
xdotool key 1 h F1
wait_until box_open || fail "no help box"
xdotool key Return
wait_until box_closed || fail "the help box stayed"
settle
xdotool key Escape
APP_PID=$tracer
wait_app
[ "$APP_STATUS" = 0 ] || fail "exit status $APP_STATUS under strace"

# Files the libraries need: their own code, fonts and their configuration,
# locale data, X authority, the GL driver's files, and system facts (among
# them whether SELinux is on, which libselinux asks as it loads, under the
# GIO library that pango, the Wayland widgets' text, links).
library_paths='^(/etc/selinux/config$|/selinux$|/lib|/usr/lib|/usr/lib64|/lib64|/etc/ld\.so|/usr/share/fonts|/etc/fonts|/usr/share/fontconfig|/var/cache/fontconfig|/usr/share/X11|/usr/share/locale|/usr/lib/locale|/usr/share/drirc\.d|/etc/drirc|/dev/dri|/sys/|/proc/|/etc/localtime|/usr/share/zoneinfo|/etc/nsswitch|/etc/passwd|/usr/share/glvnd|/usr/share/egl|/etc/glvnd|/dev/shm|/tmp/\.X11-unix|@/tmp/\.X11-unix|/usr/share/vulkan|/etc/vulkan|/dev/null|/etc/gnutls|/usr/local/lib|/usr/local/share/fonts)'
own_home="$HOME"
opens=$(grep -E 'open(at)?\(|stat|access\(|readlink' "$E2E_WORK/trace" |
  grep -oE '"[^"]*"' | tr -d '"' | grep -v '^$' | sort -u)
# Per-user files the libraries look for: Xlib's resources, Xcursor's themes,
# fontconfig's configuration and cache, the GL driver's shader cache; and
# the working directory and its parents, which path resolution visits.
home_paths="^$own_home/(\\.drirc|\.Xdefaults|\.Xresources|\.icons|\.cache/fontconfig|\.cache/mesa_shader_cache|\.cache\$|\.fontconfig|\.fonts|\.config/fontconfig|\.local/share/fonts|\.Xauthority)|^(/usr/share/icons|/usr/share/pixmaps|\.\./conf\.avail|/proc\$|/root/\.icons|/root/\.Xdefaults)"
cwd_paths=$(for p in "$PWD" "$(dirname "$program")"; do
  while [ "$p" != / ]; do echo "$p"; p=$(dirname "$p"); done
done)
unexpected=$(grep -vE "$library_paths" <<<"$opens" | grep -vE "$home_paths" |
  grep -vxF "$cwd_paths" | grep -vF "$program" |
  grep -vF "$own_home/.Xauthority" | grep -vF "$own_home/.cache/mesa_shader_cache" |
  grep -vE '^[0-9]+$|^\.$|^/etc/ld.so.preload$|^'"$GETENV_LOG_LIB"'$|^'"$E2E_WORK/getenv.log"'$' || true)
note "paths touched: $(wc -l <<<"$opens"); outside the libraries' needs: ${unexpected:-none}"
[ -z "$unexpected" ] || fail "the program touched: $unexpected"

# Writes: only the driver's shader cache, never the program.
writes=$(grep -E 'open(at)?\(.*O_(WRONLY|RDWR|CREAT)| (mkdir|unlink|rename|link|symlink)(at)?\(' "$E2E_WORK/trace" |
  grep -vF "$E2E_WORK/getenv.log" | grep -vF '/dev/dri' | grep -vF '/dev/shm' || true)
# (the libraries' caches live under ~/.cache: the GL driver's shader cache,
# and fontconfig's when its system cache is stale)
cache_writes=$(grep -F "\"$own_home/.cache" <<<"$writes" || true)
other_writes=$(grep -vF "\"$own_home/.cache" <<<"$writes" || true)
note "writes under ~/.cache by the libraries: $(grep -c . <<<"$cache_writes" || true)"
note "shader cache files: $(find "$HOME" -type f 2>/dev/null | sed "s#$HOME#~#" | head -5 | tr '\n' ' ')"
[ -z "$other_writes" ] || fail "writes outside the driver's cache: $other_writes"

# Network: only the X display's own socket.
sockets=$(grep -E '(socket|connect)\(' "$E2E_WORK/trace" || true)
non_unix=$(grep -E 'socket\(' <<<"$sockets" | grep -v 'AF_UNIX' || true)
[ -z "$non_unix" ] || fail "non-local sockets: $non_unix"
non_x=$(grep -E 'connect\(' <<<"$sockets" | grep -v 'X11-unix/X' || true)
[ -z "$non_x" ] || fail "connections other than the X display: $non_x"
note "connections: $(grep -cE 'connect\(' <<<"$sockets") to the X display's socket only"

# Environment: the program's own code asks for nothing (DISPLAY, for its
# messages, is the display connection; WAYLAND_DISPLAY and WAYLAND_SOCKET
# are the choice of window system, Wayland only where they name a
# compositor); the libraries' look-ups are listed.
own=$(awk -F'\t' -v p="$program" '$2 == p {print $1}' "$E2E_WORK/getenv.log" | sort -u |
  grep -vxE 'DISPLAY|WAYLAND_DISPLAY|WAYLAND_SOCKET' || true)
note "environment read by libraries: $(awk -F'\t' -v p="$program" '$2 != p {print $1}' "$E2E_WORK/getenv.log" | sort -u | tr '\n' ' ')"
[ -z "$own" ] || fail "the program read environment variables: $own"
echo "PASS hygiene.sh"
