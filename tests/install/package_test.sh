#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get as a user would, and
# runs what it installed: the program on PATH, its desktop entry, icon, man
# page and user unit. Removes the package again at the end.
# Needs root (CI runs as root) or sudo.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo -n)
cleanup() {
  "${sudo_cmd[@]}" apt-get remove -y -qq orvantix >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build_dir" && cpack -G DEB -B "$work" >/dev/null)
deb=$(ls "$work"/orvantix_*.deb)
dpkg-deb --field "$deb" Depends | grep -q "gstreamer1.0-plugins-good"
# Nothing of ours is a public library: shlibs must not be exported.
if dpkg-deb --contents "$deb" | grep -q " ./usr/lib/liborvanta"; then
  echo "private libraries in the public library folder"; exit 1
fi

DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "$deb" >/dev/null

command -v orvantix | grep -q '^/usr/bin/orvantix$'
[ "$(orvantix --version)" = "orvantix $(dpkg-deb --field "$deb" Version)" ]
orvantix --help | grep -q -- '--start'
desktop-file-validate /usr/share/applications/orvantix.desktop
test -f /usr/share/icons/hicolor/256x256/apps/orvantix.png
appstreamcli validate --no-net /usr/share/metainfo/example.orvanta.Orvantix.metainfo.xml >/dev/null
man -w orvantix | grep -q '/usr/share/man/man1/orvantix.1'
systemd-analyze verify /usr/lib/systemd/user/orvantix.service
echo "package installed and ran: $(basename "$deb")"
