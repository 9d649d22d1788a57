#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# seeded with the shared corpus. FUZZ_SECONDS sets the time per target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
corpus=${MP3_CORPUS_DIR:-$(pwd)/../shared/corpus}/files

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMP3_FUZZ=ON -DMP3_TESTS=OFF -DMP3_BENCH=OFF > build/fuzz.configure.log 2>&1 || { cat build/fuzz.configure.log; exit 1; }
targets=$(cd fuzz && ls *_fuzzer.cpp 2>/dev/null | sed 's/\.cpp$//' || true)
[ -n "$targets" ] || { echo "== no fuzz targets"; exit 0; }
cmake --build build/fuzz -j "$(nproc)" --target $targets
for target in $targets; do
  echo "== fuzzing $target for ${seconds}s"
  work=build/fuzz/corpus-$target
  mkdir -p "$work"
  seeds=()
  [ -d "$corpus" ] && seeds+=("$corpus")
  [ -d "fuzz/seeds/$target" ] && seeds+=("fuzz/seeds/$target")
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=32768 -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 \
    "$work" "${seeds[@]}" 2>&1 | tail -n 15
done
