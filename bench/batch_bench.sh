#!/usr/bin/env bash
# How batch conversion scales with threads: the same 16 files (20 s stereo tones) exported
# and imported with --jobs 1, 2, 4, ... up to the cores, timed, with the speed-up over one thread.
# Usage: bench/batch_bench.sh [BUILD_DIR]   (default build/release; needs mp3host and sox)
set -euo pipefail
build=${1:-build/release}
mp3host=("$build/mp3host" -q --prefs "$build/bench-batch/preferences.json")
work="$build/bench-batch"
rm -rf "$work"
mkdir -p "$work/in"
files=16
for i in $(seq 1 $files); do
  sox -n -r 44100 -c 2 -b 16 "$work/in/tone$i.wav" synth 20 sine $((200 + 10 * i)) vol 0.5
done
"${mp3host[@]}" export "$work"/in/*.wav "$work/mp3"

cores=$(nproc)
jobs=1
list=()
while [ "$jobs" -lt "$cores" ]; do list+=("$jobs"); jobs=$((jobs * 2)); done
list+=("$cores")

seconds() { local start end; start=$(date +%s.%N); "$@"; end=$(date +%s.%N); awk "BEGIN { print $end - $start }"; }
ratio() { awk "BEGIN { print $1 / $2 }"; }
printf "%-8s %6s %12s %9s %12s %9s\n" jobs files "export s" speed-up "import s" speed-up
for j in "${list[@]}"; do
  rm -rf "$work/out-mp3" "$work/out-wav"
  e=$(seconds "${mp3host[@]}" --jobs "$j" export "$work"/in/*.wav "$work/out-mp3")
  i=$(seconds "${mp3host[@]}" --jobs "$j" import "$work"/mp3/*.mp3 "$work/out-wav")
  [ "$j" -eq 1 ] && { e1=$e; i1=$i; }
  printf "%-8s %6d %12.2f %8.2fx %12.2f %8.2fx\n" "$j" "$files" "$e" "$(ratio "$e1" "$e")" "$i" \
    "$(ratio "$i1" "$i")"
done
