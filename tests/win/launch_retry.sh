#!/bin/bash
# wine.sh when Wine ends a process before it has run anything: a stand-in
# for `wine`, first on PATH, ends the runner's first launches with a given
# status and runs nothing, and is Wine itself after them. The program (the
# prefix's cmd.exe) prints one line and ends with a status of its own. A
# launch that never started the program is said in one line and made once
# more, once only; the program's own status passes through and is never
# retried. A program the runner cannot start (Wine's CreateProcess failing,
# here for an empty file) counts as never started: one more try, then a
# failure.
#
#   launch_retry.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "$1" && pwd)
# Sets Wine up first: the program is in the prefix.
eval "export $("$here/wine.sh" env "$BUILD")"
CMD=$WINEPREFIX/drive_c/windows/system32/cmd.exe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
cat >"$work/bin/wine" <<EOF
#!/bin/bash
case "\$1" in
  *child_runner.exe)
    launches=\$((\$(cat "$work/launches") + 1))
    echo "\$launches" >"$work/launches"
    [ "\$launches" -gt "\$FAILED_LAUNCHES" ] || exit "\$FAILED_STATUS"
    ;;
esac
exec $(command -v wine) "\$@"
EOF
chmod +x "$work/bin/wine"

failures=0
# failed launches, their status, the program's status; wine.sh's status,
# times the program ran, wine.sh's lines
while read -r failed failed_status own want_status want_runs want_lines; do
  echo 0 >"$work/launches"
  status=0
  FAILED_LAUNCHES=$failed FAILED_STATUS=$failed_status PATH="$work/bin:$PATH" \
    "$here/wine.sh" run "$CMD" /c "echo ran& exit $own" >"$work/out" 2>"$work/err" </dev/null ||
    status=$?
  runs=$(grep -c '^ran' "$work/out" || true)
  lines=$(grep -c "^wine.sh: Wine ended with status $failed_status before it started cmd.exe" \
    "$work/err" || true)
  row="$failed launch(es) failed with $failed_status, the program ends with $own"
  if [ "$status" = "$want_status" ] && [ "$runs" = "$want_runs" ] && [ "$lines" = "$want_lines" ]; then
    echo "ok: $row: status $status, ran $runs time(s), $lines line(s)"
  else
    echo "FAIL: $row: status $status (want $want_status), ran $runs time(s) (want $want_runs)," \
      "$lines line(s) of wine.sh (want $want_lines); its stderr:"
    sed 's/^/  /' "$work/err"
    failures=$((failures + 1))
  fi
done <<'ROWS'
0 1 0 0 1 0
0 1 3 3 1 0
1 1 0 0 1 1
1 0 3 3 1 1
2 1 0 1 0 2
2 0 0 1 0 2
ROWS

status=0
broken=$WINEPREFIX/drive_c/broken.$$.exe
trap 'rm -rf "$work" "$broken"' EXIT
: >"$broken"
"$here/wine.sh" run "$broken" >"$work/out" 2>"$work/err" </dev/null || status=$?
tries=$(grep -c '^child_runner: starting the program failed' "$work/err" || true)
lines=$(grep -c "^wine.sh: Wine ended with status 127 before it started ${broken##*/}" "$work/err" || true)
if [ "$status" = 127 ] && [ "$tries" = 2 ] && [ "$lines" = 2 ]; then
  echo "ok: a program that cannot be started: tried twice, status 127"
else
  echo "FAIL: a program that cannot be started: status $status (want 127), $tries tries (want 2)," \
    "$lines line(s) of wine.sh (want 2); its stderr:"
  sed 's/^/  /' "$work/err"
  failures=$((failures + 1))
fi
[ "$failures" = 0 ]
