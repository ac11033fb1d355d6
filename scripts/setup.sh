#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12) when missing, then
# configures and builds into ./build: everything, or only the targets named
# as arguments; --packages-only stops after the installing. Run as root, or
# as a user who may use sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

# Qt's D-Bus module (power and idle settings) comes with qt6-base-dev;
# xdg-utils runs the shipped blank-screen launcher; dbus-daemon gives the
# logind test its private bus; ffprobe (ffmpeg) reads the repaired recordings
# in the end-to-end tests, independently of GStreamer.
packages=(
  cmake g++ pkg-config ninja-build zlib1g-dev
  qt6-base-dev qt6-base-dev-tools
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-tools
  gstreamer1.0-plugins-base-apps
  libturbojpeg0-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  locales
  dpkg-dev desktop-file-utils appstream man-db systemd
  xdg-utils dbus-daemon
  telnet
  python3-aiosmtpd curl
  ffmpeg
)

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, so that the tests of number texts run.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

[ "${1:-}" = --packages-only ] && exit 0

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build -j2 --target "$@"
else
  cmake --build build -j2
fi
