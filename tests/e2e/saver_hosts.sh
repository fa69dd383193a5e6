#!/bin/bash
# The embedded saver under a real screen-saver host on a private Xvfb:
#   xscreensaver  the XScreenSaver daemon, as an unprivileged user with a
#                 ~/.xscreensaver that lists a hack of its own first and this
#                 saver second, told to show the second with -select 2
#   mate          mate-screensaver, which runs savers only from the fixed
#                 directory /usr/libexec/xscreensaver and finds them through
#                 /usr/share/applications/screensavers: in a private mount
#                 namespace the saver and its desktop entry are mounted there,
#                 and the settings select only this saver, without locking
#   xsecurelock   the xsecurelock screen locker, as an unprivileged user, with
#                 XSECURELOCK_SAVER naming the saver
#   xsecurelock_module
#                 the same with its saver_xscreensaver module, which picks the
#                 saver from ~/.xscreensaver and runs it from
#                 XSECURELOCK_XSCREENSAVER_PATH
# Except for XScreenSaver (tests/e2e/saver_options.sh), each host is set up
# to give the saver options as docs/screensaver.md says (MATE: a desktop
# entry of the user's own with them on its Exec line; xsecurelock: a script
# that starts the saver with them; its module: the programs line), and the
# saver must get them.
# The host is told to blank (xsecurelock blanks as it starts); a screenshot
# must show the lattice over the whole screen, turning; a key press must make
# the host stop the saver, which ends by the host's SIGTERM (as the hosts' own
# savers do), leaving no saver process (xsecurelock: the key starts its
# authentication module, the test's accepts at once, and the lock ends with
# status 0 and takes everything it started with it). The saver's
# exit status is read with strace, since the host may reap it or end before
# it; a subreaper keeps the host's whole tree together.
set -euo pipefail
host=${1:?usage: saver_hosts.sh xscreensaver|mate|xsecurelock|xsecurelock_module}
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/saver_lib.sh"
SCREEN_W=1024
SCREEN_H=768
screen="${SCREEN_W}x${SCREEN_H}+0+0"

# The options the hosts other than XScreenSaver are set up to give.
options="--speed 0.5 --cubes 23"
want_args=""
# The host's whole tree goes with the test, however it ends.
trap 'host_cleanup; e2e_cleanup' EXIT

# A place the unprivileged user can read: the saver and a home of its own.
chmod 755 "$E2E_WORK"
mkdir -p "$E2E_WORK/bin" "$E2E_WORK/home"
cp "$SAVER" "$E2E_WORK/bin/vellumrig-saver"
as_user=()
if [ "$(id -u)" = 0 ]; then
  # XScreenSaver refuses to run savers as root.
  chown -R nobody:nogroup "$E2E_WORK/home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

start_x +extension GLX
user_env=(env -i "DISPLAY=$DISPLAY" "HOME=$E2E_WORK/home" PATH=/usr/bin:/bin)
ended=$E2E_WORK/ended
: >"$ended"
chmod 644 "$ended"

case $host in
  xscreensaver)
    command -v xscreensaver >/dev/null || fail "xscreensaver is not installed"
    # The programs line as the README gives it, with the test's copy of the
    # saver, after one of XScreenSaver's own hacks. selected: counts from 0
    # and names that hack; -select counts from 1, so -select 2 must show the
    # lattice. XScreenSaver runs its hacks at nice 10 unless told otherwise,
    # which on a busy machine leaves the saver a few per cent of a processor
    # (a minute without its first frame); the test is about what the saver
    # does under the daemon, so it runs at the daemon's own priority.
    cat >"$E2E_WORK/home/.xscreensaver" <<EOF
mode:		one
selected:	0
nice:		0
lock:		False
fade:		False
unfade:		False
splash:		False
timeout:	1:00:00
cycle:		1:00:00
programs:	galaxy --root \\n\\
  GL: "Vellumrig" $E2E_WORK/bin/vellumrig-saver --root \\n
EOF
    [ "$(id -u)" != 0 ] || chown nobody:nogroup "$E2E_WORK/home/.xscreensaver"
    want_args=--root
    "$SUBREAPER" --log "$ended" "${as_user[@]}" "${user_env[@]}" xscreensaver -no-splash -verbose \
      >"$E2E_WORK/host.log" 2>&1 &
    HOST_ROOT_PID=$!
    E2E_PIDS+=("$HOST_ROOT_PID")
    daemon_up() { "${user_env[@]}" xscreensaver-command -time >/dev/null 2>&1; }
    wait_until daemon_up || { cat "$E2E_WORK/host.log" >&2; fail "the daemon did not start"; }
    "${user_env[@]}" xscreensaver-command -select 2 >/dev/null 2>&1 || fail "-select 2 failed"
    ;;
  mate)
    command -v mate-screensaver >/dev/null || fail "mate-screensaver is not installed"
    [ "$(id -u)" = 0 ] || fail "the MATE test needs root for its private mount namespace"
    mkdir -p "$E2E_WORK/libexec" "$E2E_WORK/screensavers"
    cp "$SAVER" "$E2E_WORK/libexec/vellumrig-saver"
    cp "$SAVER_DESKTOP" "$E2E_WORK/screensavers/vellumrig-saver.desktop"
    # The user's own entry, of the same name under ~/.local/share, with the
    # options on its Exec line.
    mkdir -p "$E2E_WORK/home/.local/share/applications/screensavers"
    sed "s|^Exec=.*|& $options|" "$SAVER_DESKTOP" \
      >"$E2E_WORK/home/.local/share/applications/screensavers/vellumrig-saver.desktop"
    want_args="--root $options"
    # Runs inside the namespace and a private session bus, and tells the test
    # the bus's address. Settings live in a key file under the private home.
    cat >"$E2E_WORK/mate-host.sh" <<HOST
set -eu
mount --bind "$E2E_WORK/libexec" /usr/libexec/xscreensaver
mount --bind "$E2E_WORK/screensavers" /usr/share/applications/screensavers
export HOME="$E2E_WORK/home" XDG_CONFIG_HOME="$E2E_WORK/home/.config"
export XDG_CACHE_HOME="$E2E_WORK/home/.cache" GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=MATE
gsettings set org.mate.screensaver mode single
gsettings set org.mate.screensaver themes "['screensavers-vellumrig-saver']"
gsettings set org.mate.screensaver lock-enabled false
gsettings set org.mate.screensaver idle-activation-enabled false
echo "\$DBUS_SESSION_BUS_ADDRESS" >"$E2E_WORK/bus.tmp"
mv "$E2E_WORK/bus.tmp" "$E2E_WORK/bus"
exec mate-screensaver --no-daemon --debug
HOST
    "$SUBREAPER" --log "$ended" unshare -m -- dbus-run-session -- bash "$E2E_WORK/mate-host.sh" \
      >"$E2E_WORK/host.log" 2>&1 &
    HOST_ROOT_PID=$!
    E2E_PIDS+=("$HOST_ROOT_PID")
    wait_until test -s "$E2E_WORK/bus" || { cat "$E2E_WORK/host.log" >&2; fail "no session bus"; }
    mate_command() { DBUS_SESSION_BUS_ADDRESS=$(cat "$E2E_WORK/bus") mate-screensaver-command "$@"; }
    daemon_up() { mate_command --query >/dev/null 2>&1; }
    wait_until daemon_up || { cat "$E2E_WORK/host.log" >&2; fail "mate-screensaver did not start"; }
    mate_command --activate >/dev/null 2>&1 || fail "--activate failed"
    ;;
  xsecurelock | xsecurelock_module)
    command -v xsecurelock >/dev/null || fail "xsecurelock is not installed"
    # xsecurelock runs the authentication module XSECURELOCK_AUTH names (an
    # absolute path to a program called auth_*) on a key or mouse event and
    # ends the lock when the module ends with status 0. The test's module
    # accepts at once: the lock ends as after a right password, with no
    # password and no PAM.
    printf '#!/bin/sh\nexit 0\n' >"$E2E_WORK/bin/auth_accept"
    chmod 755 "$E2E_WORK/bin/auth_accept"
    lock_env=("XSECURELOCK_AUTH=$E2E_WORK/bin/auth_accept" XSECURELOCK_BLANK_TIMEOUT=-1)
    if [ "$host" = xsecurelock ]; then
      # xsecurelock runs the saver with -root alone: a script gives the rest.
      printf '#!/bin/sh\nexec %s %s "$@"\n' "$E2E_WORK/bin/vellumrig-saver" "$options" \
        >"$E2E_WORK/bin/vellumrig-options"
      chmod 755 "$E2E_WORK/bin/vellumrig-options"
      lock_env+=("XSECURELOCK_SAVER=$E2E_WORK/bin/vellumrig-options")
      want_args="$options -root"
    else
      # The module reads ~/.xscreensaver as XScreenSaver does (selected:
      # counts from 0) and runs the hack from XSECURELOCK_XSCREENSAVER_PATH;
      # its default, /usr/lib/xscreensaver, is not where Debian keeps them.
      cat >"$E2E_WORK/home/.xscreensaver" <<EOF
mode:		one
selected:	1
programs:	galaxy --root \\n\\
  GL: "Vellumrig" vellumrig-saver --root $options \\n
EOF
      [ "$(id -u)" != 0 ] || chown nobody:nogroup "$E2E_WORK/home/.xscreensaver"
      want_args="--root $options"
      lock_env+=(XSECURELOCK_SAVER=saver_xscreensaver "XSECURELOCK_XSCREENSAVER_PATH=$E2E_WORK/bin")
    fi
    # The command after -- runs once the screen is locked.
    "$SUBREAPER" --log "$ended" "${as_user[@]}" "${user_env[@]}" "${lock_env[@]}" \
      xsecurelock -- touch "$E2E_WORK/home/locked" >"$E2E_WORK/host.log" 2>&1 &
    HOST_ROOT_PID=$!
    E2E_PIDS+=("$HOST_ROOT_PID")
    wait_until test -e "$E2E_WORK/home/locked" ||
      { cat "$E2E_WORK/host.log" >&2; fail "xsecurelock did not lock"; }
    ;;
  *) fail "unknown host $host" ;;
esac

wait_until saver_running || { cat "$E2E_WORK/host.log" >&2; fail "$host started no saver"; }
saver=$(saver_pids)
window=$(tr '\0' '\n' <"/proc/$saver/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
note "$host started the saver: pid $saver, $(tr '\0' ' ' <"/proc/$saver/cmdline"), window $window"
args=$(tr '\0' ' ' <"/proc/$saver/cmdline" | sed 's/^[^ ]* //; s/ $//')
[ "$args" = "$want_args" ] || fail "$host started the saver with \"$args\", not \"$want_args\""
case $host in
  # xsecurelock passes the window in decimal, the others in hex.
  xsecurelock*) [[ $window =~ ^[0-9]+$ ]] || fail "$host passed the window as \"$window\"" ;;
  *) [[ $window =~ ^0x[0-9a-fA-F]+$ ]] || fail "$host passed the window as \"$window\"" ;;
esac
# The saver's exit status, whoever its parent is by then: a host that outlives
# it reaps it itself.
strace -q -e trace=none -o "$E2E_WORK/saver.trace" -p "$saver" &
E2E_PIDS+=("$!")
traced() { ! grep -q '^TracerPid:[[:space:]]*0$' "/proc/$saver/status"; }
wait_until traced || fail "cannot follow the saver with strace"
wait_until shows_lattice "$screen" || { cat "$E2E_WORK/host.log" >&2; fail "$host: no lattice over the screen"; }
wait_until animating "$screen" || fail "$host: the lattice does not turn"
cp "$E2E_WORK/now.png" "$E2E_WORK/$host-shot.png"
note "$host: the lattice covers the screen and turns"

# A key press: the host unblanks and stops the saver.
if [ "$host" = xscreensaver ]; then
  # XScreenSaver ignores input for two seconds after it is told to blank, as
  # its whole-second clock counts from the moment it blanks: a key sent sooner
  # leaves the saver running. It publishes that moment in _SCREENSAVER_STATUS
  # on the root (BLANK, then the time); the key waits until its clock has
  # passed it by two seconds.
  blank_status() { xprop -root -notype -f _SCREENSAVER_STATUS 32aii ' $0 $1\n' _SCREENSAVER_STATUS; }
  read -r _ state blanked_at <<<"$(blank_status)"
  [ "$state" = BLANK ] || fail "the daemon reports \"$(blank_status)\", not blanked"
  takes_input() { [ "$(date +%s)" -ge $((blanked_at + 2)) ]; }
  wait_until 10 takes_input || fail "the clock does not pass the blank time"
fi
# mate-screensaver and xsecurelock take input from the moment the saver runs:
# mate-screensaver moves its grab to the window it hands the saver in the step
# that starts the saver, and xsecurelock grabs before it locks.
start=$(date +%s%N)
xdotool key shift
saver_ended() { grep -q '^+++ ' "$E2E_WORK/saver.trace"; }
wait_until saver_ended || { cat "$E2E_WORK/host.log" >&2; fail "$host: the saver did not end after a key"; }
ms=$((($(date +%s%N) - start) / 1000000))
grep -qx '+++ killed by SIGTERM +++' "$E2E_WORK/saver.trace" ||
  fail "$host: the saver ended as: $(cat "$E2E_WORK/saver.trace")"
[ -z "$(saver_pids)" ] || fail "$host: saver processes left: $(saver_pids)"
note "$host: a key press ended the saver by SIGTERM within $ms ms of the key; no saver left"
if [[ $host == xsecurelock* ]]; then
  # The lock itself ends, with everything it started.
  lock_gone() { [ -z "$(processes_below "$HOST_ROOT_PID")" ]; }
  wait_until lock_gone || fail "xsecurelock left: $(pids_below "$HOST_ROOT_PID")"
  lock_status=0
  wait "$HOST_ROOT_PID" || lock_status=$?
  forget_pid "$HOST_ROOT_PID"
  HOST_ROOT_PID=""
  [ "$lock_status" = 0 ] || { cat "$E2E_WORK/host.log" >&2; fail "xsecurelock ended with status $lock_status"; }
  note "xsecurelock accepted the key, ended with status 0 and left no process"
fi
echo "PASS saver_hosts.sh $host"
