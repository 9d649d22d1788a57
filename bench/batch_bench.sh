#!/usr/bin/env bash
# How batch conversion scales with threads: the same 16 files (20 s stereo tones) exported
# and imported with --jobs 1, 2, 4, ... up to the cores, timed, with the speed-up over one thread;
# then 32 files against lame and mpg123 under xargs -P.
# Usage: bench/batch_bench.sh [BUILD_DIR]   (default build/release; needs mp3host, sox, lame and mpg123)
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

# Against the peers a user would run instead: 32 files of 20 s, every core busy (xargs -P), the same bit
# rate and quality (lame -q 5 is the module's normal mode). mp3host flushes each file to the disk before
# it gets its name; mpg123 leaves its files to the page cache, so its time is also given with its files
# flushed (sync FILE...). Each figure is the best of three runs.
peers=32
rm -rf "$work/peer-in"
mkdir -p "$work/peer-in"
for i in $(seq 1 $peers); do
  sox -n -r 44100 -c 2 -b 16 "$work/peer-in/tone$i.wav" synth 20 sine $((200 + 10 * i)) vol 0.5
done
"${mp3host[@]}" export "$work"/peer-in/*.wav "$work/peer-mp3"
# Wall and processor seconds (user and system, of every process it waited for) of one run.
timed() { local TIMEFORMAT='%R %U %S'; { time "$@" >/dev/null 2>&1; } 2>&1; }
# The least wall time and the least processor time of three runs: "wall cpu".
best() {
  local wall="" cpu="" r u s
  for _ in 1 2 3; do
    "$1"
    read -r r u s < <(timed "$2")
    wall=$(awk -v t="$r" -v b="$wall" 'BEGIN { print (b == "" || t < b) ? t : b }')
    cpu=$(awk -v t="$u" -v v="$s" -v b="$cpu" 'BEGIN { c = t + v; print (b == "" || c < b) ? c : b }')
  done
  echo "$wall $cpu"
}
clean_out() { rm -rf "$work/peer-out"; mkdir -p "$work/peer-out"; }
our_export() { "${mp3host[@]}" export "$work"/peer-in/*.wav "$work/peer-out"; }
lame_export() {
  ls "$work"/peer-in/*.wav | xargs -P "$cores" -I{} sh -c 'lame --quiet --cbr -b 128 -q 5 "$1" "$2/$(basename "$1" .wav).mp3"' _ {} "$work/peer-out"
}
# lame analyses the loudness by default (ReplayGain), which the module does not.
lame_export_no_gain() {
  ls "$work"/peer-in/*.wav | xargs -P "$cores" -I{} sh -c 'lame --quiet --noreplaygain --cbr -b 128 -q 5 "$1" "$2/$(basename "$1" .wav).mp3"' _ {} "$work/peer-out"
}
our_import() { "${mp3host[@]}" import "$work"/peer-mp3/*.mp3 "$work/peer-out"; }
mpg123_import() {
  ls "$work"/peer-mp3/*.mp3 | xargs -P "$cores" -I{} sh -c 'mpg123 -q -w "$2/$(basename "$1" .mp3).wav" "$1"' _ {} "$work/peer-out"
}
mpg123_import_synced() { mpg123_import; sync "$work"/peer-out/*.wav; }
# Under a shared machine's load the wall times scatter; the processor times hold.
echo
printf "%-34s %8s %10s %8s %10s\n" "$peers files of 20 s, $cores cores" seconds "mp3host is" "cpu s" "mp3host is"
row() { printf "%-34s %8.2f %9.2fx %8.2f %9.2fx\n" "$1" "$2" "$(ratio "$2" "$4")" "$3" "$(ratio "$3" "$5")"; }
read -r ow oc < <(best clean_out our_export)
read -r lw lc < <(best clean_out lame_export)
row "mp3host export" "$ow" "$oc" "$ow" "$oc"
row "xargs lame -b 128 -q 5" "$lw" "$lc" "$ow" "$oc"
read -r gw gc < <(best clean_out lame_export_no_gain)
row "xargs lame --noreplaygain" "$gw" "$gc" "$ow" "$oc"
read -r ow oc < <(best clean_out our_import)
read -r mw mc < <(best clean_out mpg123_import)
read -r sw sc < <(best clean_out mpg123_import_synced)
row "mp3host import" "$ow" "$oc" "$ow" "$oc"
row "xargs mpg123 -w" "$mw" "$mc" "$ow" "$oc"
row "xargs mpg123 -w, files flushed" "$sw" "$sc" "$ow" "$oc"
