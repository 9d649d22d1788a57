#!/usr/bin/env bash
# ReplayGain scanning speed against loudgain: one folder of 32 files (30 s, lame, stereo and mono,
# 44.1 and 48 kHz) measured as one album by loudgain (one thread, true peaks) and by mp3host gain
# --dry-run with one job and with one job per core, sample peaks and true peaks. The goal: mp3host on
# every core at least as fast as loudgain times the cores (ratio >= cores).
# Usage: bench/gain_bench.sh [BUILD_DIR]   (default build/release; needs mp3host, sox, lame, loudgain)
set -euo pipefail
build=${1:-build/release}
mp3host=("$build/mp3host" -q)
work="$build/bench-gain"
files=32
if [ ! -f "$work/.complete" ] || [ "$(cat "$work/.complete")" != "$files" ]; then
  rm -rf "$work"
  mkdir -p "$work/album"
  for i in $(seq 1 $files); do
    rate=$(( i % 2 ? 44100 : 48000 )); channels=$(( i % 4 == 0 ? 1 : 2 ))
    sox -n -r "$rate" -c "$channels" -b 16 "$work/source.wav" synth 30 pinknoise sine $((200 + 20 * i)) \
      gain -n -$(( 3 + i % 12 )) 2>/dev/null
    lame --quiet -b 192 "$work/source.wav" "$work/album/track$i.mp3"
  done
  rm -f "$work/source.wav"
  echo "$files" > "$work/.complete"
fi

cores=$(nproc)
seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null 2>&1; end=$(date +%s.%N); awk "BEGIN { print $end - $start }"; }
best() { local b=""; for _ in 1 2 3; do local t; t=$(seconds "$@"); b=$(awk "BEGIN { print ($b == \"\" || $t < $b + 0) ? $t : $b }" 2>/dev/null || echo "$t"); done; echo "$b"; }
loudgain_s=$(best loudgain -q -a -O "$work"/album/*.mp3)
printf "%-34s %8s %10s %14s\n" "scanner ($files files, $cores cores)" "s" "vs loudgain" "goal (cores)"
printf "%-34s %8.2f %9.2fx %14s\n" "loudgain -a (true peaks, 1 thread)" "$loudgain_s" 1 ""
for peaks in sample true; do
  option=(); [ "$peaks" = true ] && option=(--true-peak)
  one=$(best "${mp3host[@]}" -j 1 gain --dry-run "${option[@]}" "$work/album")
  all=$(best "${mp3host[@]}" gain --dry-run "${option[@]}" "$work/album")
  printf "%-34s %8.2f %9.2fx %14s\n" "mp3host gain, $peaks peaks, -j 1" "$one" "$(awk "BEGIN { print $loudgain_s / $one }")" ""
  printf "%-34s %8.2f %9.2fx %14s\n" "mp3host gain, $peaks peaks, -j $cores" "$all" \
    "$(awk "BEGIN { print $loudgain_s / $all }")" ">= ${cores}x"
done
