#!/usr/bin/env bash
# mp3host's import and gain against mpg123 -w and loudgain, all ratios side by side in one run:
#   one thread:  mp3host import --threads 1 against mpg123 -w, processor time (user + system), 4 and 60 minutes
#   every core:  mp3host import of one 60-minute and one 4-minute file against mpg123 -w, wall time
#   folders:     mp3host import of 32 files of 20 s and of 16 files of 4 minutes against
#                xargs -P CORES mpg123 -w, wall time
#   loudness:    mp3host gain --dry-run of one 60-minute file against loudgain (which writes nothing either), wall
# Each figure is the least of ROUNDS runs (default 5), mp3host and the other program taking turns; outputs are
# new files (a replaced one would be flushed to the disk first) and removed between runs.
# Usage: bench/decode_bench.sh [BUILD_DIR]   (default build/release; needs mp3host, sox, mpg123, loudgain)
# On fewer cores, as a smaller machine would run it: taskset -c 0,1 bash bench/decode_bench.sh
# (mp3host is then given --jobs and --threads of the cores the script may use).
set -euo pipefail
build=${1:-build/release}
rounds=${ROUNDS:-5}
cores=$(nproc)
mp3host=("$build/mp3host" -q --jobs "$cores")
work="$build/bench-decode"
out="$work/out"

# The inputs, made once (mp3host's own export, 128 kbit/s stereo 44.1 kHz: chords over pink noise, so that the
# decoder works as on music), kept for the next run.
made="v1"
if [ ! -f "$work/.complete" ] || [ "$(cat "$work/.complete")" != "$made" ]; then
  rm -rf "$work"
  mkdir -p "$work/short" "$work/songs"
  sound() { # seconds, seed, wav
    sox -n -r 44100 -c 2 -b 16 "$3" synth "$1" pinknoise sine $((220 + 7 * $2)) sine $((330 + 11 * $2)) \
      sine $((440 + 13 * $2)) gain -n -8 2>/dev/null
  }
  sound 3600 1 "$work/long.wav"
  "$build/mp3host" -q export "$work/long.wav" "$work/long.mp3"
  rm "$work/long.wav"
  for i in $(seq 1 16); do
    sound 240 "$i" "$work/song.wav"
    "$build/mp3host" -q export "$work/song.wav" "$work/songs/song$i.mp3"
  done
  cp "$work/songs/song1.mp3" "$work/song.mp3"
  for i in $(seq 1 32); do
    sound 20 "$i" "$work/tone.wav"
    "$build/mp3host" -q export "$work/tone.wav" "$work/short/tone$i.mp3"
  done
  rm -f "$work/song.wav" "$work/tone.wav"
  echo "$made" > "$work/.complete"
fi

clean() { rm -rf "$out"; mkdir -p "$out"; }
# "wall cpu" of one run of the command (children and their threads included), in seconds.
timed() {
  local TIMEFORMAT='%3R %3U %3S' line
  line=$({ time "$@" > /dev/null 2>&1; } 2>&1)
  echo "$line" | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}
least() { # "wall cpu" lines on standard input -> the least of each
  awk 'NR == 1 || $1 < w { w = $1 } NR == 1 || $2 < c { c = $2 } END { printf "%.3f %.3f\n", w, c }'
}
# Both commands ROUNDS times, taking turns, each from a clean output folder: "ours_wall ours_cpu theirs_wall
# theirs_cpu", the least of each.
compare() { # name of our function, name of theirs
  local ours="" theirs=""
  for _ in $(seq 1 "$rounds"); do
    clean; ours+="$(timed "$1")"$'\n'
    clean; theirs+="$(timed "$2")"$'\n'
  done
  clean
  echo "$(printf "%s" "$ours" | least) $(printf "%s" "$theirs" | least)"
}

import_one_thread() { "${mp3host[@]}" import --threads 1 "$input" "$out/out.wav"; }
import_every_core() { "${mp3host[@]}" import --threads "$cores" "$input" "$out/out.wav"; }
mpg123_one() { mpg123 -q -w "$out/out.wav" "$input"; }
import_folder() { "${mp3host[@]}" import "$folder" "$out"; }
mpg123_folder() {
  ls "$folder"/*.mp3 | xargs -P "$cores" -I{} sh -c 'mpg123 -q -w "$2/$(basename "$1" .mp3).wav" "$1"' _ {} "$out"
}
gain_one() { "${mp3host[@]}" gain --dry-run --threads "$cores" "$input"; }
loudgain_one() { loudgain -q -O "$input"; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
printf "%-58s %9s %9s %7s %7s  %s\n" "$cores cores" "mp3host" "other" ratio goal met
row() { # label, figure (wall|cpu), goal, "ours_wall ours_cpu theirs_wall theirs_cpu"
  echo "$4" | awk -v label="$1" -v figure="$2" -v goal="$3" '{
    o = figure == "cpu" ? $2 : $1; t = figure == "cpu" ? $4 : $3; r = o / t
    printf "%-58s %8.3fs %8.3fs %7.3f %7s  %s\n", label, o, t, r, "<= " goal, r <= goal ? "yes" : "no" }'
}
input="$work/song.mp3"
row "import --threads 1 / mpg123 -w, 4 min, processor time" cpu 1.02 "$(compare import_one_thread mpg123_one)"
input="$work/long.mp3"
row "import --threads 1 / mpg123 -w, 60 min, processor time" cpu 1.02 "$(compare import_one_thread mpg123_one)"
row "import --threads $cores / mpg123 -w, 60 min, wall time" wall 0.10 "$(compare import_every_core mpg123_one)"
input="$work/song.mp3"
row "import --threads $cores / mpg123 -w, 4 min, wall time" wall 0.25 "$(compare import_every_core mpg123_one)"
folder="$work/short"
row "import folder / xargs -P $cores mpg123 -w, 32 x 20 s, wall" wall 1.0 "$(compare import_folder mpg123_folder)"
folder="$work/songs"
row "import folder / xargs -P $cores mpg123 -w, 16 x 4 min, wall" wall 1.0 "$(compare import_folder mpg123_folder)"
input="$work/long.mp3"
row "gain --threads $cores / loudgain, 60 min, wall time" wall 0.15 "$(compare gain_one loudgain_one)"
echo "load (1, 5, 15 min) before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg); least of $rounds runs each"
