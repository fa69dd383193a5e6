# The session the Wayland scripts run compositors in, shared by
# wayland_lib.sh (and with it every wl_driver_*.sh), wayland_outputs.sh and
# xwayland.sh; sourced after lib.sh. It makes:
#   - an unprivileged user (where the test is root: nobody), in as_user, and
#     the user's environment, in user_env: a home, a private runtime
#     directory ($runtime) and the program on its PATH ($E2E_WORK/bin);
#   - compositors started as that user under a subreaper that keeps each
#     one's whole tree together (start_compositor, start_sway), ended by
#     stop_compositor;
#   - a helper fed a line at a time on descriptors 7 and 8 that answers each
#     line once it is done (wl_keys, the virtual keyboard: start_keys and
#     keys_line; mutter's remote desktop), ended by helper_stop;
#   - a compositor's output windows on the private Xvfb
#     (place_output_windows);
#   - stderr_of LOG: what a client run with WAYLAND_DEBUG=client wrote to
#     its standard error (LOG) besides the client library's protocol lines.
# The caller's trap runs helper_stop and stop_compositor before
# e2e_cleanup.

stderr_of() { grep -v '^\[ *[0-9]*\.[0-9]*\] ' "$1" || true; }

# What the unprivileged user reads: the program (in a folder on the user's
# PATH, where a command line that names it finds it), a home and a private
# runtime directory.
chmod 755 "$E2E_WORK"
mkdir -p "$E2E_WORK/bin" "$E2E_WORK/home" "$E2E_WORK/run" "$E2E_WORK/shots"
cp "$PROGRAM" "$E2E_WORK/bin/vellumrig"
chmod 700 "$E2E_WORK/run"
runtime=$E2E_WORK/run
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown -R nobody:nogroup "$E2E_WORK/home" "$runtime"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
user_env=(env -i "PATH=$E2E_WORK/bin:/usr/bin:/bin" "HOME=$E2E_WORK/home" "XDG_RUNTIME_DIR=$runtime")

# The caller's words before as_user in every compositor's command line
# (xwayland.sh: a mount namespace of the compositor's own).
compositor_wrap=()
# 1: stop_compositor sends SIGTERM to every process below a compositor's
# subreaper, not only to the subreaper (a D-Bus session's runner passes no
# signal on to the compositor it started).
compositor_term_tree=0
COMPOSITOR_PIDS=()  # the subreapers', in the order started
COMPOSITOR_PID=""   # the last one's

# start_compositor [--name NAME] COMMAND...: as the user, under a subreaper
# that keeps its whole tree together; its output goes to compositor.log,
# and how each process below it ended to ended (compositor-NAME.log and
# ended-NAME with a name).
start_compositor() {
  local suffix=""
  if [ "$1" = --name ]; then
    suffix=-$2
    shift 2
  fi
  "$SUBREAPER" --log "$E2E_WORK/ended$suffix" "${compositor_wrap[@]}" "${as_user[@]}" "${user_env[@]}" "$@" \
    >"$E2E_WORK/compositor$suffix.log" 2>&1 &
  COMPOSITOR_PID=$!
  COMPOSITOR_PIDS+=("$COMPOSITOR_PID")
  E2E_PIDS+=("$COMPOSITOR_PID")
}
compositor_failed() {
  local log
  for log in "$E2E_WORK"/compositor*.log; do
    [ ! -f "$log" ] || tail -n 20 "$log" >&2
  done
  fail "$*"
}
compositor_running() { [ -n "$COMPOSITOR_PID" ] && kill -0 "$COMPOSITOR_PID" 2>/dev/null; }
# compositor_process NAME: the compositor's own process below the subreaper.
compositor_process() { processes_below "$COMPOSITOR_PID" | awk -v n="$1" '$2 == n { print $1 }' | head -n 1; }
# Ends the compositors, the last started first: SIGTERM through the
# subreaper, which ends once every process below it has; what is still
# there after 20 s is killed.
stop_compositor() {
  local i pid
  for ((i = ${#COMPOSITOR_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${COMPOSITOR_PIDS[i]}
    if [ "$compositor_term_tree" = 1 ]; then
      kill -TERM $(pids_below "$pid") "$pid" 2>/dev/null || true
    else
      kill -TERM "$pid" 2>/dev/null || true
    fi
    if ! wait_until 20 bash -c "! kill -0 $pid 2>/dev/null"; then
      end_below "$pid" || true
    fi
    wait "$pid" 2>/dev/null || true
    forget_pid "$pid"
  done
  COMPOSITOR_PIDS=()
  COMPOSITOR_PID=""
}

# The installed kwin_wayland may carry a file capability (cap_sys_resource,
# to raise its file limit) that a sandbox's bounding set refuses to grant,
# and exec then fails: then a copy, which has none and needs none here,
# still named kwin_wayland (kwin loads its own Qt platform only under that
# name).
kwin_binary() {
  local installed
  installed=$(command -v kwin_wayland)
  if "${as_user[@]}" "${user_env[@]}" "$installed" --version >/dev/null 2>&1; then
    echo "$installed"
    return
  fi
  mkdir -p "$E2E_WORK/kwin"
  cp "$installed" "$E2E_WORK/kwin/kwin_wayland"
  chmod 755 "$E2E_WORK/kwin" "$E2E_WORK/kwin/kwin_wayland"
  echo "$E2E_WORK/kwin/kwin_wayland"
}

# start_sway [--name NAME] CONFIG [VARIABLE=VALUE...]: sway (pixman, no
# input devices) with the lines CONFIG, no key bindings (every key goes to
# the focused window), in the runtime directory $runtime
# ($E2E_WORK/NAME with a name); returns once it runs its commands, with
# SWAY_DISPLAY (its Wayland display, absolute), SWAY_XDISPLAY (XWayland's,
# where CONFIG enables it) and SWAY_SOCK (its IPC socket) set.
start_sway() {
  local name="" dir=$runtime config wayland
  if [ "$1" = --name ]; then
    name=$2
    dir=$E2E_WORK/$2
    shift 2
    mkdir -p "$dir"
    chmod 700 "$dir"
    [ -z "${as_user[*]}" ] || chown nobody:nogroup "$dir"
  fi
  config=$E2E_WORK/home/sway${name:+-$name}.config
  printf '%s\n' "$1" \
    "exec sh -c 'echo \"\$WAYLAND_DISPLAY \$DISPLAY\" >$dir/display.tmp && mv $dir/display.tmp $dir/display'" \
    >"$config"
  shift
  chmod 644 "$config"
  start_compositor ${name:+--name "$name"} env "XDG_RUNTIME_DIR=$dir" WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 "$@" sway -c "$config"
  wait_until test -s "$dir/display" || compositor_failed "sway${name:+ ($name)} did not start"
  read -r wayland SWAY_XDISPLAY <"$dir/display"
  SWAY_DISPLAY=$dir/$wayland
  SWAY_SOCK=$(ls "$dir"/sway-ipc.*.sock)
}
# The program's windows as sway has them: "TITLE<tab>OUTPUT<tab>FULLSCREEN"
# a line.
views() {
  sway_get -t get_tree | jq -r '
    .nodes[] | select(.type == "output") | .name as $output
    | .. | objects | select(.app_id? == "vellumrig")
    | "\(.name)\t\($output)\t\(.fullscreen_mode)"'
}

HELPER_PID=""
HELPER_NAME=""
# helper_start NAME COMMAND...: COMMAND (a program, not a function: the
# clean-up signals its process) fed through descriptor 7 and read through 8, its standard error in NAME.err; returns once it has said
# "ready" (the child processes the test starts afterwards must close 7 and
# 8: 7>&- 8<&-).
helper_start() {
  HELPER_NAME=$1
  shift
  mkfifo "$E2E_WORK/$HELPER_NAME.in" "$E2E_WORK/$HELPER_NAME.out"
  "$@" <"$E2E_WORK/$HELPER_NAME.in" >"$E2E_WORK/$HELPER_NAME.out" 2>"$E2E_WORK/$HELPER_NAME.err" &
  HELPER_PID=$!
  E2E_PIDS+=("$HELPER_PID")
  exec 7>"$E2E_WORK/$HELPER_NAME.in" 8<"$E2E_WORK/$HELPER_NAME.out"
  local reply=""
  read -r -t "$E2E_PATIENCE" -u 8 reply || true
  [ "$reply" = ready ] || compositor_failed "$HELPER_NAME did not start: $(cat "$E2E_WORK/$HELPER_NAME.err")"
}
# helper_line WORDS...: one line to the helper; returns once it has
# answered "ok". A helper that has ended fails the test with what it said
# (not by SIGPIPE's silent end of the script).
helper_line() {
  local answer=""
  (trap '' PIPE && echo "$*" >&7) 2>/dev/null ||
    fail "$HELPER_NAME: \"$*\": it has ended: $(cat "$E2E_WORK/$HELPER_NAME.err")"
  read -r -t "$E2E_PATIENCE" -u 8 answer || true
  [ "$answer" = ok ] || fail "$HELPER_NAME: \"$*\" answered \"$answer\": $(cat "$E2E_WORK/$HELPER_NAME.err")"
}
helper_stop() {
  [ -n "$HELPER_PID" ] || return 0
  exec 7>&- 8<&-
  kill -TERM "$HELPER_PID" 2>/dev/null || true
  wait "$HELPER_PID" 2>/dev/null || true
  forget_pid "$HELPER_PID"
  HELPER_PID=""
}
# start_keys [VARIABLE=VALUE...]: wl_keys, a virtual keyboard with a real
# keymap (and a virtual pointer) in the seat of the compositor on
# $WAYLAND_DISPLAY (or as the arguments set it); keys_line types a line of
# its words, and returns once the compositor has them.
start_keys() {
  [ -n "${WL_KEYS:-}" ] || fail "WL_KEYS is not set"
  helper_start keys env "$@" "$WL_KEYS"
}
keys_line() { helper_line "$@"; }
# The keyboard's end; the names the scripts call.
stop_keys() { helper_stop; }

# place_output_windows WHOSE COUNT LISTER: waits until COUNT of the X
# windows LISTER prints (a compositor's outputs on the private Xvfb) are
# viewable, puts them side by side from x 0, 1024 pixels apart, in the
# order of their ids (without a window manager they all sit at the top
# left), in OUTPUT_WINDOWS, and gives the first one the focus.
place_output_windows() {
  local whose=$1 count=$2 lister=$3 i=0 win
  shown() {
    local win n=0
    for win in $("$lister"); do window_viewable "$win" && n=$((n + 1)); done
    [ "$n" = "$count" ]
  }
  wait_until shown || compositor_failed "$whose windows did not show"
  OUTPUT_WINDOWS=()
  for win in $("$lister" | sort -n); do
    xdotool windowmove --sync "$win" $((1024 * i)) 0 || fail "cannot move $whose window $win"
    OUTPUT_WINDOWS+=("$win")
    i=$((i + 1))
  done
  xdotool windowfocus --sync "${OUTPUT_WINDOWS[0]}" || fail "cannot focus $whose window"
}
