#!/usr/bin/env bash
# Builds the libFuzzer targets (every fuzz/*_fuzzer.cpp) with clang and runs each for a bounded
# time, seeded with the shared corpus and fuzz/seeds/<target>/ when it exists.
#   scripts/fuzz.sh          CI: about a minute in all, one target after the other
#   scripts/fuzz.sh --long   about an hour in all, the targets side by side over FUZZ_JOBS processes
# FUZZ_SECONDS overrides the time (per target in the short run, in all for --long); FUZZ_JOBS the
# processes of the long run (default: every core). Undefined behaviour stops a run like a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
long=0
[ "${1:-}" = "--long" ] && long=1
corpus=$(realpath -m "${MP3_CORPUS_DIR:-../shared/corpus}/files")
# An execution allocates well under a megabyte, so 64 MB of quarantine still holds the frees of many
# executions back; AddressSanitizer's 256 MB default only made the peak memory of every run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=64}
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

mkdir -p build
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMP3_FUZZ=ON -DMP3_TESTS=OFF -DMP3_BENCH=OFF -DMP3_WERROR=ON > build/fuzz.configure.log 2>&1 || { cat build/fuzz.configure.log; exit 1; }
targets=()
for source in fuzz/*_fuzzer.cpp; do
  [ -f "$source" ] && targets+=("$(basename "$source" .cpp)")
done
[ ${#targets[@]} -gt 0 ] || { echo "== no fuzz targets"; exit 0; }
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]}"

# The largest input of a target. An ID3v2 tag and so the reader meet faults that only a large input
# shows (a stack that overflows with the count of nested groups in a text); the others read small inputs.
max_len_of() {
  case $1 in
    id3v2_fuzzer|reader_fuzzer) echo $((1 << 20)) ;;
    # The stream scan reads through a window of 64 KiB; larger inputs move it.
    stream_scan_fuzzer) echo $((1 << 18)) ;;
    # Text frames are cut beyond 64 KiB: larger inputs reach the bound and what lies behind it.
    tag_bound_fuzzer) echo $((1 << 18)) ;;
    *) echo 32768 ;;
  esac
}

# fuzz_target NAME SECONDS WORKERS LOG: one target; a finding fails it (and so the script).
fuzz_target() {
  local target=$1 seconds=$2 workers=$3 log=$4
  local work=build/fuzz/corpus-$target
  mkdir -p "$work"
  local seeds=()
  [ -d "$corpus" ] && seeds+=("$corpus")
  [ -d "fuzz/seeds/$target" ] && seeds+=("$PWD/fuzz/seeds/$target")
  local parallel=()
  [ "$workers" -gt 1 ] && parallel=(-fork="$workers")
  (cd build/fuzz && "./fuzz/$target" -max_total_time="$seconds" -max_len="$(max_len_of "$target")" -rss_limit_mb=2048 -timeout=20 \
    -print_final_stats=1 -artifact_prefix="$target-" "${parallel[@]}" "corpus-$target" "${seeds[@]}") > "$log" 2>&1
}

# The executions a finished run reached: libFuzzer's final count, or in fork mode its last status line.
executions() {
  local log=$1 count
  count=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  [ -n "$count" ] || count=$(sed -n 's/^#\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  echo "${count:-0}"
}

if [ "$long" -eq 0 ]; then
  seconds=${FUZZ_SECONDS:-$(( 60 / ${#targets[@]} > 10 ? 60 / ${#targets[@]} : 10 ))}
  for target in "${targets[@]}"; do
    echo "== fuzzing $target for ${seconds}s"
    log=build/fuzz/$target.log
    status=0
    fuzz_target "$target" "$seconds" 1 "$log" || status=$?
    tail -n 15 "$log"
    [ "$status" -eq 0 ] || { echo "FAILED: $target found a fault (build/fuzz/$target-*)" >&2; exit 1; }
  done
  exit 0
fi

seconds=${FUZZ_SECONDS:-3600}
jobs=${FUZZ_JOBS:-$(nproc)}
count=${#targets[@]}
workers=$(( jobs / count > 1 ? jobs / count : 1 ))
at_once=$(( jobs < count ? jobs : count ))
# With fewer processes than targets they take turns, in rounds that together take about `seconds`.
rounds=$(( (count + at_once - 1) / at_once ))
per_target=$(( seconds / rounds ))
echo "== long fuzzing: ${count} targets, ${per_target}s each, ${at_once} at once, ${workers} worker(s) each"
export -f fuzz_target max_len_of
export corpus
rm -f build/fuzz/long-failed
failed=0
printf '%s\n' "${targets[@]}" |
  xargs -P "$at_once" -I{} bash -c 'fuzz_target "$1" "$2" "$3" "build/fuzz/long-$1.log" || echo "$1" >> build/fuzz/long-failed' \
    _ {} "$per_target" "$workers" || failed=1
total=0
for target in "${targets[@]}"; do
  reached=$(executions "build/fuzz/long-$target.log")
  total=$(( total + reached ))
  echo "$target: $reached executions"
done
echo "== all targets: $total executions"
if [ -f build/fuzz/long-failed ]; then
  echo "FAILED: $(xargs < build/fuzz/long-failed) found a fault (build/fuzz/<target>-*, logs build/fuzz/long-*.log)" >&2
  rm -f build/fuzz/long-failed
  exit 1
fi
[ "$failed" -eq 0 ]
