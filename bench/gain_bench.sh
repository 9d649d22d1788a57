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
# The best of three runs: wall seconds and CPU seconds (user + system).
measure() {
  local best="" line
  for _ in 1 2 3; do
    line=$(/usr/bin/time -f "%e %U %S" "$@" 2>&1 > /dev/null | tail -n 1)
    best=$(echo "$line $best" | awk '{ w = $1; c = $2 + $3; if (NF > 3 && $4 < w) { w = $4; c = $5 } print w, c }')
  done
  echo "$best"
}
row() { # label, "wall cpu", loudgain's "wall cpu"
  echo "$2 $3" | awk -v label="$1" '{ printf "%-40s %7.2f %8.2fx %7.2f %8.2fx\n", label, $1, $3 / $1, $2, $4 / $2 }'
}
loudgain=$(measure loudgain -q -a -O "$work"/album/*.mp3)
printf "%-40s %7s %9s %7s %9s\n" "$files files, $cores cores, load $(cut -d' ' -f1 /proc/loadavg)" "wall s" "vs lg" "CPU s" "vs lg"
row "loudgain -a (true peaks, one thread)" "$loudgain" "$loudgain"
for peaks in sample true; do
  option=(); [ "$peaks" = true ] && option=(--true-peak)
  row "mp3host gain, $peaks peaks, -j 1" "$(measure "${mp3host[@]}" -j 1 gain --dry-run "${option[@]}" "$work/album")" "$loudgain"
  row "mp3host gain, $peaks peaks, -j $cores" "$(measure "${mp3host[@]}" gain --dry-run "${option[@]}" "$work/album")" "$loudgain"
done
echo "goal: wall time vs loudgain at least ${cores}x (loudgain on one core times the cores)"
