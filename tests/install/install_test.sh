#!/usr/bin/env bash
# Installs into a fresh prefix and starts the installed program from
# elsewhere: it must find its library and its shipped data by its own
# location, and end cleanly on SIGTERM.
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/orvantix"
test -f "$prefix/share/orvantix/kelvradft.html"

# The platform libraries are private: nothing of ours in the public folder.
ls "$prefix"/lib/orvantix/liborvanta-*.so.* >/dev/null
if ls "$prefix"/lib/liborvanta-* >/dev/null 2>&1; then
  echo "private libraries in the public library folder"; exit 1
fi

# Desktop integration, each checked by the tool that reads it.
desktop-file-validate "$prefix/share/applications/orvantix.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/example.orvanta.Orvantix.metainfo.xml" >/dev/null
for size in 16 32 48 64 128 256; do
  test -f "$prefix/share/icons/hicolor/${size}x${size}/apps/orvantix.png"
done
test -f "$prefix/share/icons/hicolor/scalable/apps/orvantix.svg"
MANWIDTH=80 man -l "$prefix/share/man/man1/orvantix.1" | grep "MaxRecordSeconds\|LowSpace" >/dev/null
for unit in orvantix.service orvantix@.service; do
  grep -q "^ExecStart=$prefix/bin/orvantix --start\$" "$prefix/lib/systemd/user/$unit"
  MANPATH="$prefix/share/man" systemd-analyze verify "$prefix/lib/systemd/user/$unit"
done
# The screen-saver launchers must stay executable, and Vexhook ships beside the program.
test -x "$prefix/share/orvantix/savers/Blank screen.scr"
test -x "$prefix/share/orvantix/savers/Lock screen.scr"
ls "$prefix/lib"*/libvexhook.so.* >/dev/null

# Other programs build against the public libraries of the install tree.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
source_dir=$(cd "$(dirname "$0")" && pwd)
# shellcheck disable=SC2046
g++ -std=c++20 -o "$work/vexhook_consumer" "$source_dir/consumer/vexhook_consumer.cpp" \
  $(pkg-config --cflags --libs orvanta-vexhook)
"$work/vexhook_consumer" >/dev/null
# shellcheck disable=SC2046
g++ -std=c++20 -fPIC -o "$work/tarnix_consumer" "$source_dir/consumer/tarnix_consumer.cpp" \
  $(pkg-config --cflags --libs orvanta-tarnix Qt6Core)
# The registry finds the control in the installed library folder.
(cd "$work" && cp "$work/tarnix_consumer" "$prefix/bin/" && QT_QPA_PLATFORM=offscreen "$prefix/bin/tarnix_consumer" >/dev/null)
rm -f "$prefix/bin/tarnix_consumer"
readelf -d "$prefix"/lib/libvexhook.so.* | grep 'SONAME.*libvexhook.so.1' >/dev/null
readelf -d "$prefix"/lib/libtarnix.so.* | grep 'SONAME.*libtarnix.so.1' >/dev/null

mkdir -p "$work/home"
cd "$work"
env -u ORVANTIX_DATA_DIR -u ORVANTIX_VIRTUAL_CAMERA HOME="$work/home" XDG_CONFIG_HOME= XDG_DATA_HOME= \
  QT_QPA_PLATFORM=offscreen "$prefix/bin/orvantix" /NOHW >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  [ -f "$work/home/.local/share/Orvantix/kelvralog.html" ] && break
  sleep 0.1
done
sleep 0.5
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "exit status $status after SIGTERM"; exit 1; }
cmp "$prefix/share/orvantix/kelvradft.html" "$work/home/.local/share/Orvantix/kelvralog.html"
grep -q '^PosWidth=7950$' "$work/home/.config/Orvantix/Orvantix.ini"
# The installed example client finds the mail control in ../lib: a refused
# connection is an event of the loaded control, not a load failure.
test -f "$work/prefix/lib/libtarnix.so"
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
printf 'body' >"$work/body.txt"
status=0
out=$(cd / && "$work/prefix/bin/pelmora-send" --server 127.0.0.1 --port "$port" --from a@b --to c@d \
  --subject s --body "$work/body.txt") || status=$?
[ "$status" -eq 1 ] && grep -q "Error 10061 Connection refused." <<<"$out" || {
  echo "installed pelmora-send: status $status: $out"; exit 1; }
echo "installed program ran from its prefix"
