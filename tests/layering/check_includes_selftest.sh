#!/usr/bin/env bash
# Shows that the include check refuses what the layer table forbids: on a
# copy of the sources (which must pass as they are) one file at a time is
# planted, and the check must refuse exactly that include, naming the file,
# its line and the include, or accept it where the table allows it.
# Usage: check_includes_selftest.sh SOURCE_DIR TABLE CHECKER
set -uo pipefail
source_dir="$1"
table="$2"
checker="$3"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t tops < <(awk 'NF && $1 !~ /^#/ { split($1, part, "/"); print part[1] }' "$table" |
  sort -u)
for top in "${tops[@]}"; do cp -r "$source_dir/$top" "$work/"; done

if ! output=$(bash "$checker" "$work" "$table" 2>&1); then
  echo "FAIL: the unplanted copy does not pass, so the cases below prove nothing:"
  echo "$output"
  exit 1
fi
echo "ok: the unplanted copy passes"

# file | include as planted on its line 3 | refuse or accept
cases=(
  'app/engine/planted.cpp|app/ui/activity_log.h|refuse'
  'app/engine/planted.h|../ui/activity_log.h|refuse'
  'app/engine/planted.cpp|platform/capture/capture_widget.h|refuse'
  'app/engine/planted.cpp|platform/capture/capture_control.h|accept'
  'app/measure/planted.cpp|app/notify/telnet_console.h|refuse'
  'app/imaging/planted.cpp|app/engine/engine.h|refuse'
  'app/ui/planted.cpp|app/ui/forms/form1.h|refuse'
  'app/ui/forms/planted.cpp|app/ui/forms/form1.h|accept'
  'app/notify/planted.cpp|tarnix/pelmora.h|refuse'
  'platform/system/planted.cpp|app/engine/engine.h|refuse'
  'vexhook/planted.cpp|tarnix/pelmora_ids.h|refuse'
  'app/unlisted/planted.cpp|app/engine/engine.h|refuse'
)

failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$entry"
  mkdir -p "$work/$(dirname "$file")"
  printf '// Planted by the self-check.\n#include <string>\n#include "%s"\n' "$include" \
    >"$work/$file"
  output=$(bash "$checker" "$work" "$table" 2>&1)
  status=$?
  rm -f "$work/$file"
  fails=$(grep -c '^FAIL' <<<"$output")
  if [[ $expected == accept ]]; then
    if ((status == 0)); then
      echo "ok: $file may include \"$include\""
    else
      echo "FAIL: $file may include \"$include\", but the check refused it:"
      echo "$output"
      failed=1
    fi
  elif ((status == 1 && fails == 1)) && grep -qF "FAIL: $file" <<<"$output" &&
    { grep -qF "$file:3 includes \"$include\"" <<<"$output" ||
      grep -qF "$file: no layer" <<<"$output"; }; then
    echo "ok: $file cannot include \"$include\""
  else
    echo "FAIL: the check must refuse \"$include\" in $file alone (status $status):"
    echo "$output"
    failed=1
  fi
done
exit "$failed"
