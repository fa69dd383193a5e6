# Helpers shared by the end-to-end scripts; sourced, not run.
# Environment (set by ctest): PROGRAM, X_PROBE, SANITIZED_PROGRAM, GETENV_LOG_LIB,
# SAVER, RENDER, FIRST_FRAME_LIB, SUBREAPER.

# The script runs again as a child subreaper (SUBREAPER makes it one and
# execs it, same process): whatever its children leave behind when they end
# (the bus dbus-launch forks, the services that bus starts, a panel's plugins,
# a window manager's bar) becomes this shell's child rather than init's, so
# the clean-up finds and ends every process the test started, however it was
# started. Without SUBREAPER (the Windows build's scripts) it finds those
# still below the shell.
if [ -n "${SUBREAPER:-}" ] && [ "${E2E_SUBREAPER_OF:-}" != "$$" ]; then
  export E2E_SUBREAPER_OF=$$
  exec "$SUBREAPER" bash "$0" "$@"
fi

# The program chooses Wayland when the environment names a compositor: the
# scripts run it on the X displays they start, whatever session ctest runs
# in, unless they name a compositor themselves (wayland.sh).
unset WAYLAND_DISPLAY WAYLAND_SOCKET

# How long a wait for a state that must come lasts before the test gives up:
# the program's window, a window manager's start, a key's effect. Far longer
# than any of them takes on a quiet machine (a second or two at most), so
# that a busy or slow machine never fails a test that a quiet one passes.
E2E_PATIENCE=${E2E_PATIENCE:-300}
# The same for the probe's pings (x_probe ping, settle).
export VELLUMRIG_PROBE_TIMEOUT=$E2E_PATIENCE

E2E_WORK=$(mktemp -d)
# For SANITIZED_PROGRAM: leaks inside the libraries are not the program's.
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
E2E_PIDS=()
XVFB_PID=""
APP_PID=""
APP_WIN=""
SCREEN_W=1280
SCREEN_H=1024

# Forgets a process once it has been waited for, so that the clean-up never
# signals a number the system may have given to someone else since.
forget_pid() {
  local keep=() pid
  for pid in "${E2E_PIDS[@]}"; do [ "$pid" = "$1" ] || keep+=("$pid"); done
  E2E_PIDS=("${keep[@]}")
}

# processes_below ROOT: the running processes below ROOT, as "PID NAME"
# lines, less the command substitution that lists them (call it as
# $(processes_below ROOT)). Ended processes not yet reaped are not listed.
processes_below() {
  local self=$BASHPID
  ps -e -o pid=,ppid=,stat=,comm= | awk -v root="$1" -v self="$self" '
    {
      parent[$1] = $2
      state[$1] = $3
      name[$1] = $0
      sub(/^ *[0-9]+ +[0-9]+ +[^ ]+ +/, "", name[$1])
    }
    END {
      for (pid in parent) {
        if (pid == root || state[pid] ~ /^[ZX]/) continue
        p = pid
        while (p in parent && p != root && p != self && p > 1) p = parent[p]
        if (p == root) print pid, name[pid]
      }
    }'
}

# pids_below ROOT: the same, process numbers only.
pids_below() { processes_below "$1" | cut -d' ' -f1; }

# end_below ROOT: kills every process below ROOT and waits until each is
# gone. A subreaper at ROOT adopts what its tree leaves behind (daemons that
# fork away from their parent included), so the killing goes on until the
# list is empty: afterwards nothing the tree started is running or writing
# into the test's folder.
end_below() {
  local list deadline=$((SECONDS + E2E_PATIENCE))
  list=$(processes_below "$1")
  while [ -n "$list" ]; do
    kill -KILL $(cut -d' ' -f1 <<<"$list") 2>/dev/null || true
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "clean-up: below $1, still running after $E2E_PATIENCE s: $(tr '\n' ' ' <<<"$list")" >&2
      return 1
    fi
    sleep 0.02
    list=$(processes_below "$1")
  done
}

# end_tree PID: ends a subreaper started in the background and everything
# below it, then reaps it.
end_tree() {
  end_below "$1" || return 1
  wait "$1" 2>/dev/null || true
  forget_pid "$1"
}

# Ends every process below this shell, tracked or not.
e2e_end_all() {
  local untracked
  untracked=$(processes_below $$ | awk -v tracked=" ${E2E_PIDS[*]} " 'index(tracked, " " $1 " ") == 0 { print $2 }' |
    sort -u | paste -sd ' ' -)
  [ -z "$untracked" ] || note "clean-up: also ending what helpers started: $untracked"
  end_below $$
}

# A test that passed fails if its clean-up does.
e2e_cleanup() {
  local status=$? pid
  for pid in "${E2E_PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if ! e2e_end_all || ! rm -rf "$E2E_WORK"; then
    [ "$status" != 0 ] || exit 1
  fi
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -n "$APP_PID" ] && [ -s "$E2E_WORK/app.err" ]; then
    echo "--- program stderr:" >&2
    tail -n 40 "$E2E_WORK/app.err" >&2
  fi
  exit 1
}
note() { echo "-- $*"; }

# wait_until [SECONDS] COMMAND...: polls every 20 ms until COMMAND succeeds;
# fails after E2E_PATIENCE seconds, or after SECONDS where the time is itself
# what is checked.
wait_until() {
  local limit=$E2E_PATIENCE
  if [[ $1 =~ ^[0-9]+$ ]]; then
    limit=$1
    shift
  fi
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}

# start_x [Xvfb options...]: a private Xvfb display, 1280x1024 unless given.
start_x() {
  rm -f "$E2E_WORK/displayfd"
  mkfifo "$E2E_WORK/displayfd"
  Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp -noreset "$@" \
    3>"$E2E_WORK/displayfd" 2>"$E2E_WORK/xvfb.log" &
  XVFB_PID=$!
  E2E_PIDS+=("$XVFB_PID")
  local number=""
  read -r -t "$E2E_PATIENCE" number <"$E2E_WORK/displayfd" || true
  [ -n "$number" ] || { cat "$E2E_WORK/xvfb.log" >&2; fail "Xvfb did not start"; }
  export DISPLAY=":$number"
}

# stop_process PID: ends a process the test started in the background
# (SIGTERM) and waits for it.
stop_process() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  forget_pid "$1"
}

stop_x() {
  stop_process "$XVFB_PID"
  XVFB_PID=""
}

wm_running() {
  local id
  id=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$id" ] && xprop -id "$id" -notype _NET_WM_NAME >/dev/null 2>&1
}

start_openbox() {
  openbox --sm-disable >"$E2E_WORK/openbox.log" 2>&1 &
  E2E_PIDS+=("$!")
  wait_until wm_running || fail "openbox did not start"
}

window_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }

# The program's viewable window (the one it first creates is replaced when the
# GL pixel format is set, so the search is repeated until one is mapped).
app_window() {
  local w
  for w in $(xdotool search --pid "$APP_PID" 2>/dev/null); do
    if window_viewable "$w"; then
      APP_WIN=$w
      return 0
    fi
  done
  return 1
}

# start_app PROGRAM [args...]: runs it, waits for its window to be viewable and
# for the status timer to have set the title once.
start_app() {
  "$@" 2>"$E2E_WORK/app.err" &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  wait_until app_window || fail "no viewable window from $1"
  wait_until title_has "depthOn" || fail "the status timer never set the title"
}

# wait_app [SECONDS]: waits for the program to end; sets APP_STATUS and
# APP_EXIT_MS. It fails after E2E_PATIENCE seconds, or after SECONDS where the
# time is a bound that is checked.
wait_app() {
  local limit=${1:-$E2E_PATIENCE} start=$(date +%s%N)
  local deadline=$((SECONDS + limit))
  while kill -0 "$APP_PID" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      kill -KILL "$APP_PID" 2>/dev/null || true
      wait "$APP_PID" 2>/dev/null || true
      fail "the program did not end within $limit s"
    fi
    sleep 0.01
  done
  APP_STATUS=0
  wait "$APP_PID" || APP_STATUS=$?
  forget_pid "$APP_PID"
  APP_EXIT_MS=$(( ($(date +%s%N) - start) / 1000000 ))
}

# ends_cleanly WHAT: waits for the program, asked to end by WHAT (a key, a
# close), and checks that it ended with status 0 and wrote nothing to stderr.
ends_cleanly() {
  wait_app
  [ "$APP_STATUS" = 0 ] || fail "$1: exit status $APP_STATUS"
  [ ! -s "$E2E_WORK/app.err" ] || fail "$1: stderr: $(cat "$E2E_WORK/app.err")"
}

net_name() { xprop -id "$APP_WIN" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'; }
wm_name() { xprop -id "$APP_WIN" -notype WM_NAME 2>/dev/null | sed -n 's/^WM_NAME = "\(.*\)"$/\1/p'; }
title_is() { [ "$(net_name)" = "$1" ] && [ "$(wm_name)" = "$1" ]; }
title_has() { [[ "$(net_name)" == *"$1"* ]]; }

# barrier: returns once the program has handled every event sent to its
# window before it, with the paint and the timers those led to. It is the
# window manager's _NET_WM_PING, which the program answers at the end of the
# round of its event loop that read it.
barrier() { "$X_PROBE" ping "$APP_WIN" || fail "the program did not answer a ping"; }
# settle: a barrier after which the status display (the title, the status
# bar) also shows the state the earlier events left.
settle() { "$X_PROBE" settle "$APP_WIN" || fail "the program did not answer a ping"; }

# expect_title TEXT: once the program has settled, both title properties read TEXT.
expect_title() {
  settle
  title_is "$1" || fail "title is \"$(net_name)\" / \"$(wm_name)\", expected \"$1\""
}

# The top-level windows that name the main window as their owner.
transients() {
  local w
  for w in $(xdotool search --class Vellumrig 2>/dev/null); do
    [ "$w" = "$APP_WIN" ] && continue
    if xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep -qi "window id # $(printf '0x%x' "$APP_WIN")\$"; then
      window_viewable "$w" && echo "$w"
    fi
  done
}
box_open() { [ -n "$(transients)" ]; }
box_closed() { [ -z "$(transients)" ]; }
# The program's window has the keyboard focus.
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$APP_WIN" ]; }

sanitizer_clean() {
  ! grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: " "$E2E_WORK/app.err"
}

# pixel X Y FILE: the pixel's colour as rrggbb from a screenshot.
# bar_rows_changed BEFORE.png AFTER.png WIDTH TOP HEIGHT [WHERE]: from the
# picture BEFORE to AFTER (WIDTH x HEIGHT), where the status bar appeared,
# nothing above row TOP changed and every row from TOP to the bottom did.
bar_rows_changed() {
  local above row changed
  above=$(compare -metric AE -extract "${3}x${4}+0+0" "$1" "$2" null: 2>&1 || true)
  [ "$above" = 0 ] || fail "showing the bar changed $above pixels above it${6:+ on $6}"
  for row in $(seq "$4" $(($5 - 1))); do
    changed=$(compare -metric AE -extract "${3}x1+0+$row" "$1" "$2" null: 2>&1 || true)
    [ "$changed" != 0 ] || fail "row $row${6:+ of $6} did not change when the bar appeared"
  done
}
pixel() { convert "$3" -format "%[hex:p{$1,$2}]" info: | tr 'A-F' 'a-f' | cut -c1-6; }
screenshot() { import -silent -window root "$1"; }
# flip_depth TITLE: the title after key 1.
flip_depth() {
  case "$1" in
    "depthOn = true"*) echo "depthOn = false${1#depthOn = true}" ;;
    *) echo "depthOn = true${1#depthOn = false}" ;;
  esac
}

# --- nested displays and real desktops ------------------------------------------

# start_xephyr [Xephyr options...]: an Xephyr display shown on the Xvfb that
# start_x started, which becomes DISPLAY (HOST_DISPLAY keeps the Xvfb's).
start_xephyr() {
  rm -f "$E2E_WORK/xephyrfd"
  mkfifo "$E2E_WORK/xephyrfd"
  Xephyr -displayfd 3 -nolisten tcp -noreset "$@" 3>"$E2E_WORK/xephyrfd" \
    2>"$E2E_WORK/xephyr.log" &
  E2E_PIDS+=("$!")
  local number=""
  read -r -t "$E2E_PATIENCE" number <"$E2E_WORK/xephyrfd" || true
  [ -n "$number" ] || { cat "$E2E_WORK/xephyr.log" >&2; fail "Xephyr did not start"; }
  export HOST_DISPLAY=$DISPLAY DISPLAY=":$number"
}

# The size of the screen as the server reports it now.
screen_size() { xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p'; }

# The monitors, one "WxH+X+Y" a line, as Xinerama lists them (the whole
# screen when it lists none).
monitors() {
  local heads
  heads=$(xdpyinfo -ext XINERAMA 2>/dev/null |
    sed -n 's/^ *head #[0-9]*: \([0-9]*x[0-9]*\) @ \([0-9-]*\),\([0-9-]*\)$/\1+\2+\3/p')
  if [ -n "$heads" ]; then echo "$heads"; else echo "$(screen_size)+0+0"; fi
}

# geometry WINDOW [-frame]: "WxH+X+Y" of a window (with -frame, of the frame
# the window manager put around it), in root coordinates.
geometry() {
  xwininfo -id "$1" ${2:-} 2>/dev/null | awk '
    /Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
    /^ *Width:/ {w = $2} /^ *Height:/ {h = $2}
    END {if (w != "") printf "%sx%s+%s+%s\n", w, h, x, y}'
}

# inside INNER OUTER: the first rectangle lies wholly inside the second.
inside() {
  local iw ih ix iy ow oh ox oy
  IFS='x+' read -r iw ih ix iy <<<"$1"
  IFS='x+' read -r ow oh ox oy <<<"$2"
  [ "$ix" -ge "$ox" ] && [ "$iy" -ge "$oy" ] &&
    [ $((ix + iw)) -le $((ox + ow)) ] && [ $((iy + ih)) -le $((oy + oh)) ]
}

# intersection A B: the rectangle both share, or nothing.
intersection() {
  local aw ah ax ay bw bh bx by
  IFS='x+' read -r aw ah ax ay <<<"$1"
  IFS='x+' read -r bw bh bx by <<<"$2"
  local left=$((ax > bx ? ax : bx)) top=$((ay > by ? ay : by))
  local right=$((ax + aw < bx + bw ? ax + aw : bx + bw))
  local bottom=$((ay + ah < by + bh ? ay + ah : by + bh))
  [ "$right" -gt "$left" ] && [ "$bottom" -gt "$top" ] &&
    echo "$((right - left))x$((bottom - top))+$left+$top"
  return 0
}

# centred INNER OUTER TOLERANCE: the centres lie within TOLERANCE pixels on each axis.
centred() {
  local iw ih ix iy ow oh ox oy
  IFS='x+' read -r iw ih ix iy <<<"$1"
  IFS='x+' read -r ow oh ox oy <<<"$2"
  local dx=$(((2 * ix + iw) - (2 * ox + ow))) dy=$(((2 * iy + ih) - (2 * oy + oh)))
  [ "${dx#-}" -le $((2 * $3)) ] && [ "${dy#-}" -le $((2 * $3)) ]
}

# start_wm NAME: a window manager from Debian with its panel, on DISPLAY,
# with a private home, waited for until it runs and its panel is mapped.
start_wm() {
  WM=$1
  local home="$E2E_WORK/home"
  mkdir -p "$home"
  case $WM in
    openbox)
      HOME=$home openbox --sm-disable >"$E2E_WORK/wm.log" 2>&1 &
      E2E_PIDS+=("$!")
      ;;
    xfwm4)
      # The panel and xfwm4 take their settings from xfconfd over D-Bus.
      local bus
      bus=$(HOME=$home dbus-launch --sh-syntax) || fail "dbus-launch failed"
      eval "$bus"
      E2E_PIDS+=("$DBUS_SESSION_BUS_PID")
      HOME=$home xfwm4 --compositor=off >"$E2E_WORK/wm.log" 2>&1 &
      E2E_PIDS+=("$!")
      wait_until wm_running || fail "xfwm4 did not start: $(tail -n 5 "$E2E_WORK/wm.log")"
      HOME=$home xfce4-panel >"$E2E_WORK/panel.log" 2>&1 &
      E2E_PIDS+=("$!")
      ;;
    icewm)
      HOME=$home icewm >"$E2E_WORK/wm.log" 2>&1 &
      E2E_PIDS+=("$!")
      ;;
    i3)
      # Debian's configuration with its bar, less what it starts besides
      # (the first-run wizard among them).
      grep -v '^exec' /etc/i3/config >"$home/i3.config"
      # Xephyr's RandR reports only its first screen as an output; i3 sees
      # every Xinerama head when told to ask Xinerama.
      local heads=()
      [ "$(monitors | grep -c .)" -gt 1 ] && heads=(--force-xinerama)
      HOME=$home i3 "${heads[@]}" -c "$home/i3.config" >"$E2E_WORK/wm.log" 2>&1 &
      E2E_PIDS+=("$!")
      ;;
    fluxbox)
      # Without a wallpaper setter its style's background would end in a
      # message window.
      mkdir -p "$home/.fluxbox"
      echo "background: none" >"$home/.fluxbox/overlay"
      HOME=$home fluxbox >"$E2E_WORK/wm.log" 2>&1 &
      E2E_PIDS+=("$!")
      ;;
    *) fail "unknown window manager $WM" ;;
  esac
  wait_until wm_running || fail "$WM did not start: $(tail -n 5 "$E2E_WORK/wm.log")"
  wait_until panel_shown || fail "the panel of $WM did not show"
}

# The rectangles of the running window manager's panels, one "WxH+X+Y" a line.
panel_rects() {
  local w class
  case $WM in
    xfwm4) class=xfce4-panel ;;  # the top panel and the dock at the bottom
    icewm) class=TaskBar ;;
    i3) class=i3bar ;;
    fluxbox)
      # Its toolbar is a nameless window of its own, in the strip that it
      # keeps out of the work area.
      local wa x y wa_w wa_h strip line id g
      wa=$(xprop -root -notype _NET_WORKAREA 2>/dev/null | sed -n 's/^.* = //p')
      IFS=', ' read -r x y wa_w wa_h _ <<<"$wa"
      [ -n "$wa_h" ] || return 0
      if [ "$y" -gt 0 ]; then
        strip="${wa_w}x${y}+0+0"
      elif [ $((y + wa_h)) -lt "$SCREEN_H" ]; then
        strip="${wa_w}x$((SCREEN_H - y - wa_h))+0+$((y + wa_h))"
      else
        return 0
      fi
      xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .* \([0-9]*x[0-9]*+[0-9-]*+[0-9-]*\)  *+[0-9-]*+[0-9-]*$/\1 \2/p' |
        while read -r id g; do
          [ "${g%%x*}" -ge 100 ] && inside "$g" "$strip" && window_viewable "$id" && echo "$(geometry "$id")"
        done
      return 0
      ;;
    *) return 0 ;;
  esac
  for w in $(xdotool search --class "$class" 2>/dev/null); do
    window_viewable "$w" || continue
    local g
    g=$(geometry "$w")
    local gw gh
    IFS='x+' read -r gw gh _ _ <<<"$g"
    [ "$gw" -ge 20 ] && [ "$gh" -ge 10 ] && echo "$g"
  done
  return 0
}
# How many panels each window manager shows in Debian's default set-up:
# xfce4-panel has a top panel and a dock at the bottom.
panel_count() {
  case $WM in
    openbox) echo 0 ;;
    xfwm4) echo 2 ;;
    *) echo 1 ;;
  esac
}
panel_shown() { [ "$(panel_rects | grep -c .)" -ge "$(panel_count)" ]; }

# sway_get [-s SOCKET] -t QUERY: sway's answer (JSON); sway_do [-s SOCKET]
# COMMAND...: a command to sway, failing when sway says it failed. Both wait
# for sway however busy it is: swaymsg gives up after 3 s and closes the
# connection, and sway then drops a command it had not read yet.
E2E_SWAY_IPC="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/sway_ipc.py"
sway_get() { python3 "$E2E_SWAY_IPC" --timeout "$E2E_PATIENCE" "$@"; }
sway_do() { python3 "$E2E_SWAY_IPC" --timeout "$E2E_PATIENCE" "$@" >/dev/null; }
