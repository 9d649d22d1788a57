#!/usr/bin/env bash
# Reading a crafted ID3v2 genre: an MP3 whose TCON is "(1)" repeated N times (64,000 and 333,333, the 1 MiB of the
# report) and a WAV with such an id3 chunk, through info, tag, gain and export. TagLib's genre parsing grows with
# the square of the frame's length; mp3host cuts text frames to a bound before TagLib sees them.
# Usage: bench/tag_bound_bench.sh [BUILD_DIR] [OLD_MP3HOST]   (default build/release; needs python3, lame, sox)
# OLD_MP3HOST, a build from before the bound, is timed beside it with a limit of LIMIT seconds (default 300).
set -euo pipefail
build=${1:-build/release}
old=${2:-}
limit=${LIMIT:-300}
work="$build/bench-tag-bound"
mkdir -p "$work"
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 5 sine 440 2>/dev/null
lame --quiet "$work/tone.wav" "$work/tone.mp3"
for repeats in 64000 333333; do
  python3 - "$work" "$repeats" <<'PY'
import struct, sys
work, repeats = sys.argv[1], int(sys.argv[2])
def frame(fid, data): return fid + struct.pack(">I", len(data)) + b"\0\0" + data
body = frame(b"TIT2", b"\0Crafted") + frame(b"TCON", b"\0" + b"(1)" * repeats)
size = len(body)
tag = b"ID3\3\0\0" + bytes([(size >> 21) & 127, (size >> 14) & 127, (size >> 7) & 127, size & 127]) + body
open(f"{work}/genre{repeats}.mp3", "wb").write(tag + open(f"{work}/tone.mp3", "rb").read())
wav = open(f"{work}/tone.wav", "rb").read()
chunk = b"id3 " + struct.pack("<I", len(tag)) + tag + (b"\0" if len(tag) % 2 else b"")
riff = wav[12:] + chunk
open(f"{work}/genre{repeats}.wav", "wb").write(b"RIFF" + struct.pack("<I", 4 + len(riff)) + b"WAVE" + riff)
PY
done

# The best of three runs, wall seconds; "> LIMIT" when a run did not end within the limit (the old build notices
# a signal only after TagLib returns, so it is killed).
measure() {
  local best="" seconds
  for _ in 1 2 3; do
    if ! /usr/bin/time -f "%e" -o "$work/time" timeout -s KILL "$limit" "$@" > /dev/null 2>&1; then
      echo "> $limit"; return
    fi
    seconds=$(tail -n 1 "$work/time")
    best=$(echo "$seconds $best" | awk '{ print (NF > 1 && $2 < $1) ? $2 : $1 }')
  done
  echo "$best"
}
run() { # program, command, repeats
  local program=$1 command=$2 repeats=$3 mp3="$work/genre$3.mp3"
  case "$command" in
    info) measure "$program" info "$mp3" ;;
    tag) cp "$mp3" "$work/edited.mp3"; measure "$program" tag "$work/edited.mp3" --title Changed ;;
    gain) cp "$mp3" "$work/edited.mp3"; measure "$program" gain "$work/edited.mp3" ;;
    export) measure "$program" export -y "$work/genre$repeats.wav" "$work/out.mp3" ;;
  esac
}
printf "%-24s %12s %12s\n" "$(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)" "mp3host s" "${old:+old s}"
for repeats in 64000 333333; do
  for command in info tag gain export; do
    printf "%-24s %12s %12s\n" "$command, $repeats repeats" "$(run "$build/mp3host" $command $repeats)" \
      "$( [ -n "$old" ] && run "$old" $command $repeats)"
  done
done
