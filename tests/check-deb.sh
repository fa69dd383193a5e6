#!/bin/sh
# Builds the Debian package with CPack in a scratch folder and checks it the
# way a Debian desktop would meet it: the files at their places, the shared
# library dependencies, a valid desktop entry and manual page, and the
# extracted program starting on an X display and ending with status 0 on
# SIGTERM.
# Usage: check-deb.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "check-deb: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$scratch/out/vellumrig_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$scratch/out" >&2; fail "no package named $(basename "$deb")"; }

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$scratch/contents"
for path in ./usr/bin/vellumrig \
  ./usr/share/applications/vellumrig.desktop \
  ./usr/share/icons/hicolor/scalable/apps/vellumrig.svg \
  ./usr/share/man/man6/vellumrig.6.gz \
  ./usr/share/man/man6/vellumrig-saver.6.gz \
  ./usr/share/doc/vellumrig/copyright \
  ./usr/share/doc/vellumrig/changelog.gz \
  ./usr/libexec/xscreensaver/vellumrig-saver \
  ./usr/share/xscreensaver/config/vellumrig-saver.xml \
  ./usr/share/applications/screensavers/vellumrig-saver.desktop \
  ./usr/bin/vellumrig-idle \
  ./usr/share/man/man6/vellumrig-idle.6.gz \
  ./etc/xdg/autostart/vellumrig-idle.desktop; do
  grep -qx "$path" "$scratch/contents" || fail "package lacks $path"
done
if grep -q render "$scratch/contents"; then fail "the render tool must not be packaged"; fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libx11-6 libxft2 libc6 libsystemd0 libxcb-screensaver0; do
  echo "$depends" | grep -q "\b$lib\b" || fail "Depends lacks $lib"
done
echo "$depends" | grep -Eq '\b(libgl1|libopengl0|libglx0)\b' || fail "Depends lacks an OpenGL library"

root=$scratch/root
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/vellumrig.desktop"
exec_name=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/vellumrig.desktop")
[ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not the packaged program"
icon_name=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/vellumrig.desktop")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon_name.svg" ] || fail "Icon=$icon_name has no icon"

suggests=$(dpkg-deb -f "$deb" Suggests)
echo "Suggests: $suggests"
echo "$suggests" | grep -q 'xscreensaver | mate-screensaver' ||
  fail "Suggests lacks xscreensaver | mate-screensaver"

# The embedded saver: its settings file is well-formed and names it with the
# argument hosts give; its desktop entry is valid and runs the packaged saver.
xml=$root/usr/share/xscreensaver/config/vellumrig-saver.xml
xmllint --noout "$xml" || fail "vellumrig-saver.xml is not well-formed"
for want in 'name="vellumrig-saver"' 'gl="yes"' '<command arg="--root"/>' '_label=' '<_description>'; do
  grep -qF "$want" "$xml" || fail "vellumrig-saver.xml lacks $want"
done
saver_desktop=$root/usr/share/applications/screensavers/vellumrig-saver.desktop
desktop-file-validate "$saver_desktop"
grep -qx 'Categories=Screensaver;' "$saver_desktop" || fail "the saver's entry is not in Screensaver"
grep -qx 'Exec=/usr/libexec/xscreensaver/vellumrig-saver --root' "$saver_desktop" ||
  fail "the saver's entry does not run the packaged saver with --root"
[ -x "$root/usr/libexec/xscreensaver/vellumrig-saver" ] || fail "the saver is not executable"
status=0
"$root/usr/libexec/xscreensaver/vellumrig-saver" --no-such-option 2>"$scratch/saver.err" || status=$?
[ "$status" = 2 ] && grep -q '^usage: ' "$scratch/saver.err" ||
  fail "the packaged saver did not refuse an unknown option with its usage (status $status)"

for page in vellumrig vellumrig-saver vellumrig-idle; do
  gzip -dc "$root/usr/share/man/man6/$page.6.gz" >"$scratch/$page.6"
  if command -v groff >/dev/null; then
    LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$scratch/$page.6" 2>"$scratch/groff.log"
    [ ! -s "$scratch/groff.log" ] || { cat "$scratch/groff.log" >&2; fail "$page.6 has warnings"; }
  fi
done
# The program's page points to the saver's; the saver's describes every
# option its usage lists; the settings file has every setting, each number
# with the default the usage gives.
grep -q '^\.BR vellumrig\\-saver (6)' "$scratch/vellumrig.6" || fail "vellumrig.6 does not point to vellumrig-saver(6)"
"$root/usr/libexec/xscreensaver/vellumrig-saver" --help >"$scratch/saver.usage"
for option in $(grep -o -- '--[a-z-]*' "$scratch/saver.usage" | sort -u); do
  grep -qF -- "$(echo "$option" | sed 's/-/\\-/g')" "$scratch/vellumrig-saver.6" ||
    fail "vellumrig-saver.6 does not describe $option"
done
sed -n 's/.*id="\([a-z]*\)".*/\1/p' "$xml" >"$scratch/xml.ids"
for id in delay speed cubes size near depth light showfps; do
  grep -qx "$id" "$scratch/xml.ids" || fail "vellumrig-saver.xml has no setting $id"
done
for id in delay speed cubes size near; do
  theirs=$(grep -A3 "id=\"$id\"" "$xml" | sed -n 's/.*default="\([^"]*\)".*/\1/p')
  ours=$(sed -n "s/^  --$id .*(\([0-9.]*\))\$/\1/p" "$scratch/saver.usage")
  awk -v a="$theirs" -v b="$ours" 'BEGIN { exit !(a != "" && b != "" && a + 0 == b + 0) }' ||
    fail "vellumrig-saver.xml's default for $id is \"$theirs\", the saver's \"$ours\""
done

# The idle launcher: its autostart entry is valid, runs the packaged
# launcher and is off until the user turns it on; a configuration file;
# its page describes every option its usage lists.
autostart=$root/etc/xdg/autostart/vellumrig-idle.desktop
desktop-file-validate "$autostart"
grep -qx 'Exec=vellumrig-idle' "$autostart" && [ -x "$root/usr/bin/vellumrig-idle" ] ||
  fail "the autostart entry does not run the packaged launcher"
grep -qx 'Hidden=true' "$autostart" && grep -qx 'X-GNOME-Autostart-enabled=false' "$autostart" ||
  fail "the autostart entry is not off"
dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles | grep -qx /etc/xdg/autostart/vellumrig-idle.desktop ||
  fail "the autostart entry is not a conffile"
"$root/usr/bin/vellumrig-idle" --help >"$scratch/idle.usage"
for option in $(grep -o -- '--[a-z-]*' "$scratch/idle.usage" | sort -u); do
  grep -qF -- "$(echo "$option" | sed 's/-/\\-/g')" "$scratch/vellumrig-idle.6" ||
    fail "vellumrig-idle.6 does not describe $option"
done

"$here/with-xvfb.sh" "$here/check-deb-run.sh" "$root/usr/bin/vellumrig"
# The packaged launcher finds the packaged saver from its own folder.
"$here/with-xvfb.sh" "$here/check-deb-idle.sh" "$root/usr/bin/vellumrig-idle" \
  "$root/usr/libexec/xscreensaver/vellumrig-saver"
echo "check-deb: $(basename "$deb") is fine"
