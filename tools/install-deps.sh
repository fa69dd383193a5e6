#!/bin/sh
# Installs the Debian 12 packages that building, running and testing need.
set -eu
run() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
export DEBIAN_FRONTEND=noninteractive
run apt-get update
run apt-get install -y --no-install-recommends \
  build-essential cmake pkg-config \
  libx11-dev libxcb1-dev libxft-dev libfontconfig-dev libxinerama-dev libgl-dev libglx-dev \
  libgl1-mesa-dri libglx-mesa0 \
  googletest libgtest-dev \
  fonts-dejavu-core locales \
  xvfb xauth x11-utils xdotool openbox strace procps \
  x11-xkb-utils xkb-data x11-xserver-utils \
  libxfixes-dev libxtst-dev imagemagick valgrind \
  dpkg-dev file gzip groff-base desktop-file-utils \
  clang-format \
  xscreensaver xscreensaver-gl xscreensaver-gl-extra mate-screensaver xsecurelock libxml2-utils \
  xserver-xephyr dbus-x11 xfwm4 xfce4-panel icewm i3-wm fluxbox \
  sway swayidle swaylock mako-notifier libnotify-bin weston xwayland libwayland-dev libxkbcommon-dev wayland-protocols librust-wayland-protocols-dev \
  libegl-dev grim jq wayland-utils \
  kwin-wayland mutter pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools \
  gstreamer1.0-plugins-base python3-gi gir1.2-gstreamer-1.0 \
  libcairo2-dev libpango1.0-dev \
  dbus-daemon libsystemd-dev libxcb-screensaver0-dev plasma-wayland-protocols \
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine \
  nsis librsvg2-bin icoutils unzip
# A comma-decimal locale, for the number formatting tests.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  run sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  run locale-gen >/dev/null
fi
