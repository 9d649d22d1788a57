#!/usr/bin/env bash
# Installs the dependencies, then builds and runs the whole test suite twice
# (release, and AddressSanitizer with UndefinedBehaviorSanitizer), then builds
# the fuzz targets with clang and runs each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Includes against the layers of scripts/layers.txt: an upward include fails before anything is built.
bash scripts/check-layers.sh
# The layout of .clang-format.
bash scripts/check-format.sh

jobs=$(nproc)
run_suite() {
  local name=$1; shift
  echo "== $name build"
  cmake -S . -B "build/$name" -G Ninja "$@" > "build/$name.configure.log" 2>&1 || { cat "build/$name.configure.log"; exit 1; }
  cmake --build "build/$name" -j "$jobs"
  echo "== $name tests"
  ctest --test-dir "build/$name" --output-on-failure -j "$jobs" --timeout 900
}

mkdir -p build
# Every build of CI fails on a warning (-Wall -Wextra -Wshadow).
run_suite release -DCMAKE_BUILD_TYPE=Release -DMP3_WERROR=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMP3_SANITIZE=ON -DMP3_BENCH=OFF -DMP3_WERROR=ON
# The writer's encoder threads under ThreadSanitizer: only the writer's tests, only those with threads;
# mp3host gui (its server's, event streams' and conversions' threads) driven by the browser test;
# mp3host gain on a folder; and batches of export and import.
echo "== tsan build"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMP3_SANITIZE_THREAD=ON -DMP3_BENCH=OFF -DMP3_WERROR=ON \
  > build/tsan.configure.log 2>&1 || { cat build/tsan.configure.log; exit 1; }
cmake --build build/tsan -j "$jobs" --target test_mp3_writer test_mp3_reader mp3host mp3handler
echo "== tsan tests"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/tests/test_mp3_writer \
  --gtest_filter='ParallelExportTest.*:SegmentedEncodingTest.*:WriterUseTest.*:WriterWriteTest.HowTheHostSplits*:EncodingModeTest.ByQuality*'
# The reader's workers decode ahead of the host's reads and seeks.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/tests/test_mp3_reader --gtest_filter='*ParallelDecoding*'
python=/usr/bin/python3
[ -x "$python" ] || python=python3
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$python" tests/browser/page_test.py \
  --mp3host build/tsan/mp3host --module build/tsan/mp3handler.so
# mp3host gain measures a folder's files on threads of its own and settles each album on the thread that
# finishes it last.
gain_files=build/tsan/gain-files
rm -rf "$gain_files"
mkdir -p "$gain_files/album"
for i in 1 2 3 4 5 6; do
  sox -n -r 44100 -c 2 -b 16 "$gain_files/source.wav" synth 2 pinknoise gain -n -$((3 * i))
  lame --quiet "$gain_files/source.wav" "$gain_files/album/$i.mp3"
done
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/mp3host --module build/tsan/mp3handler.so -j 4 \
  gain "$gain_files/album"
# mp3host's batches: files at once on encoder threads, one of them failing, each told as it ends.
batch=build/tsan/batch-files
rm -rf "$batch"
mkdir -p "$batch"
for i in 1 2 3 4 5; do sox -n -r 44100 -c 2 -b 16 "$batch/$i.wav" synth $((2 * i)) sine $((300 + 40 * i)); done
echo "not a sound file" > "$batch/6.wav"
for command in "export $batch $batch/mp3 --threads 2" "import $batch/mp3 $batch/wav --dither"; do
  status=0
  # shellcheck disable=SC2086
  TSAN_OPTIONS=halt_on_error=1:exitcode=66 build/tsan/mp3host --module build/tsan/mp3handler.so -q -j 3 $command \
    || status=$?
  expected=1; [ "${command%% *}" = import ] && expected=0
  [ "$status" -eq "$expected" ] || { echo "tsan batch ($command): status $status"; exit 1; }
done
rm -rf "$batch"
bash scripts/fuzz.sh
# The module as a Windows DLL (mingw-w64), tested under Wine, and the files it exchanges
# with the Linux module of the release build above.
bash scripts/windows-test.sh
echo "== all tests passed"
