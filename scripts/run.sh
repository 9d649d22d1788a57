#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the main job through the module: a tone the
# project makes is turned WAV -> MP3 -> WAV by mp3host, which loads the module as a host does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j "$(nproc)" --target mp3host mp3handler

demo=build/demo
mkdir -p "$demo"
mp3host=(./build/release/mp3host -y)

echo "== the module"
"${mp3host[@]}" module

echo "== a 3-second stereo tone, 44100 Hz, 16-bit WAV (made by sox)"
sox -n -r 44100 -c 2 -b 16 "$demo/tone.wav" synth 3 sine 440 sine 660 vol 0.5

echo "== WAV -> MP3"
"${mp3host[@]}" export "$demo/tone.wav" "$demo/tone.mp3" --bitrate 128 --title "Tone" --artist "mp3host"

echo "== what the module's reader finds in the MP3"
"${mp3host[@]}" info "$demo/tone.mp3"

echo "== MP3 -> WAV"
"${mp3host[@]}" import "$demo/tone.mp3" "$demo/tone_back.wav"

echo "== frames in: $(soxi -s "$demo/tone.wav"), frames out: $(soxi -s "$demo/tone_back.wav")"
