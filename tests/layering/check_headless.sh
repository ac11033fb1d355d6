#!/usr/bin/env bash
# Builds each headless target's probe and requires it to fail because
# <QWidget> cannot be found; the GUI target's probe must build, which shows
# the probe itself is sound.
# Usage: check_headless.sh BUILD_DIR GUI_TARGET HEADLESS_TARGET...
set -uo pipefail
build="$1"
gui="$2"
shift 2

failed=0
if ! output=$(cmake --build "$build" --target "layering_probe_$gui" 2>&1); then
  echo "FAIL: the probe of $gui does not build, so the check proves nothing:"
  echo "$output" | tail -20
  exit 1
fi
echo "ok: $gui may include Qt Widgets"

for target in "$@"; do
  if output=$(cmake --build "$build" --target "layering_probe_$target" 2>&1); then
    echo "FAIL: $target can include <QWidget>; it must stay headless"
    failed=1
  elif grep -q "QWidget: No such file or directory" <<<"$output"; then
    echo "ok: $target cannot include Qt Widgets"
  else
    echo "FAIL: the probe of $target failed for another reason:"
    echo "$output" | tail -20
    failed=1
  fi
done
exit "$failed"
