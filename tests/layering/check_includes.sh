#!/usr/bin/env bash
# Checks every `#include "..."` of our own sources against the layer table:
# each file may include its own layer and what its layer's line allows.
# Prints one FAIL line per include that breaks the table (file:line, the
# include, the layer) and exits 1 then; 2 when the table itself is wrong.
# Usage: check_includes.sh SOURCE_DIR TABLE
set -uo pipefail
root="$1"
table="$2"

declare -A entriesOf  # layer -> what its line allows, as written
declare -A expanded   # layer -> its own layer and all it may include
layers=()
while read -r -a words; do
  ((${#words[@]})) || continue
  [[ ${words[0]} == \#* ]] && continue
  entriesOf[${words[0]}]="${words[*]:1}"
  layers+=("${words[0]}")
done <"$table"
# Longest first, so the first layer that holds a path is the one it belongs to.
mapfile -t layers < <(printf '%s\n' "${layers[@]}" | awk '{ print length($0), $0 }' |
  sort -k1,1nr | cut -d' ' -f2-)

# The layer that holds PATH into REPLY, or nothing (no subshell: it runs
# for every include).
LayerOf() {
  local layer
  REPLY=
  for layer in "${layers[@]}"; do
    if [[ $layer == */ && $1 == "$layer"* ]] || [[ $1 == "$layer" ]]; then
      REPLY="$layer"
      return
    fi
  done
}

Expand() {
  local layer="$1" depth="${2:-0}" entry result="$1"
  if ((depth > 20)); then
    echo "the table's @ references go round in a circle at $layer" >&2
    exit 2
  fi
  for entry in ${entriesOf[$layer]}; do
    if [[ $entry == @* ]]; then
      if [[ ! -v "entriesOf[${entry#@}]" ]]; then
        echo "the table has no layer ${entry#@} (used by $layer)" >&2
        exit 2
      fi
      result+=" $(Expand "${entry#@}" $((depth + 1)))" || exit 2
    else
      result+=" $entry"
    fi
  done
  echo "$result"
}
for layer in "${layers[@]}"; do
  expanded[$layer]=$(Expand "$layer") || exit 2
done

# Whether a file of FILE_LAYER may include PATH: some allowed folder or file
# holds it, and no layer nested deeper in that folder does.
Allowed() {
  local path="$1" fileLayer="$2" target entry
  LayerOf "$path"
  target="$REPLY"
  for entry in ${expanded[$fileLayer]}; do
    if [[ $entry == */ && $path == "$entry"* ]] || [[ $path == "$entry" ]]; then
      ((${#target} <= ${#entry})) && return 0
    fi
  done
  return 1
}

cd "$root" || exit 2
mapfile -t tops < <(printf '%s\n' "${layers[@]}" | cut -d/ -f1 | sort -u)
failed=0
files=0
includes=0
while IFS= read -r file; do
  ((++files))
  LayerOf "$file"
  fileLayer="$REPLY"
  if [[ -z $fileLayer ]]; then
    echo "FAIL: $file: no layer of $table holds it"
    failed=1
    continue
  fi
  while IFS=: read -r line text; do
    [[ $text =~ \"([^\"]+)\" ]] && written="${BASH_REMATCH[1]}"
    path="$written"
    if [[ " ${tops[*]} " != *" ${written%%/*} "* ]]; then
      # Found beside the including file first: ours only if it is there.
      path=$(realpath -ms --relative-to=. "$(dirname "$file")/$written")
      [[ -f $path && $path != ../* ]] || continue
    fi
    ((++includes))
    if ! Allowed "$path" "$fileLayer"; then
      shown="\"$written\""
      [[ $path != "$written" ]] && shown+=" ($path)"
      echo "FAIL: $file:$line includes $shown, which layer $fileLayer may not use"
      failed=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$file")
done < <(find "${tops[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' \
  -o -name '*.cc' -o -name '*.cpp' \) | sort)

((failed)) || echo "ok: $includes includes in $files files follow $(basename "$table")"
exit "$failed"
