#!/usr/bin/env bash
# Checks every quoted #include of the product's sources against scripts/layers.txt: a folder may include its own
# files and what its line names, nothing else. A folder of the product that holds sources needs a line.
set -euo pipefail
cd "$(dirname "$0")/.."

rules=scripts/layers.txt
roots=(base host plugin codec params id3 mp3 module apphost cli)

declare -A allowed
while IFS= read -r line; do
  line=${line%%#*}
  [[ $line == *:* ]] || continue
  folder=${line%%:*}
  folder=${folder//[[:space:]]/}
  allowed[$folder]=" ${line#*:} "
done < "$rules"

status=0
while IFS= read -r folder; do
  if [[ -z ${allowed[$folder]+set} ]]; then
    echo "$folder/: holds sources but has no line in $rules" >&2
    status=1
    continue
  fi
  for file in "$folder"/*.h "$folder"/*.cpp "$folder"/*.c; do
    [[ -e $file ]] || continue
    while IFS=: read -r number included; do
      target=${included%/*}
      [[ $included == */* ]] || target=$folder
      [[ $target == "$folder" ]] && continue
      [[ ${allowed[$folder]} == *" $target "* || ${allowed[$folder]} == *" $included "* ]] && continue
      echo "$file:$number: includes $included, which $folder/ may not (see $rules)" >&2
      status=1
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
  done
done < <(find "${roots[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -printf '%h\n' | sort -u)

[[ $status == 0 ]] && echo "layers: every include is allowed"
exit $status
