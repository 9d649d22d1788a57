#!/usr/bin/env bash
# Builds the module as a 64-bit Windows DLL (mingw-w64) with the substitute host and the
# tests, checks the DLL file, and runs the Windows test set under Wine (a prefix of its own
# in the build folder, no display needed). The DLL lands in build/windows/mp3handler.dll.
set -euo pipefail
cd "$(dirname "$0")/.."
# The Linux side too: the exchange below runs the Linux module and mp3host.
bash scripts/install-deps.sh
bash scripts/windows-deps.sh

build=build/windows
jobs=$(nproc)
mkdir -p "$build"
echo "== windows build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DMP3_BENCH=OFF -DMP3_WERROR=ON > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$jobs"

export WINEPREFIX=$PWD/$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# Wine's services would hold CTest's pipes open: the server and the prefix are started
# beforehand with their output elsewhere, and the server is ended afterwards.
"$wineserver" -p > "$build/wineserver.log" 2>&1 || true
trap '"$wineserver" -k > /dev/null 2>&1 || true' EXIT
"$wine" wineboot --init > "$build/wineboot.log" 2>&1

echo "== windows DLL file"
bash scripts/windows-check-dll.sh "$build/mp3handler.dll" "$WINEPREFIX/drive_c/windows/system32"

echo "== windows tests (Wine)"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900

# The package: the zip holds exactly the two stripped binaries, the README, the manual and the licences of every
# library linked into them as the prefix has them, and the program runs from the unpacked folder below, whose name
# is not ASCII, as a user's profile folder may not be.
echo "== the package"
version=$(sed -n 's/^project(mp3handler VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
top=mp3host-$version-win64
zip=$build/$top.zip
rm -f "$zip"
(cd "$build" && cpack -G ZIP > cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
licenses=${MP3_WINDOWS_DEPS_DIR:-build/windows-deps}/prefix/share/licenses
libraries="cli11 cpp-httplib flac lame libebur128 libogg libsamplerate libsndfile libvorbis libzip mingw-w64 mpg123
  nlohmann-json3 opus pugixml taglib utfcpp zlib"
if [ "$(cut -d ' ' -f 1 "$licenses/versions" | sort | xargs)" != "$(echo $libraries)" ]; then
  echo "FAILED: $licenses has the licences of $(cut -d ' ' -f 1 "$licenses/versions" | xargs)" >&2
  exit 1
fi
listing=$(unzip -Z1 "$zip" | sort | xargs)
expected=$({
  printf '%s\n' "$top/README.md" "$top/docs/" "$top/docs/mp3host.md" "$top/mp3handler.dll" "$top/mp3host.exe" \
    "$top/licenses/" "$top/licenses/README.txt"
  for library in $libraries; do
    echo "$top/licenses/$library/"
    for file in "$licenses/$library"/*; do echo "$top/licenses/$library/${file##*/}"; done
  done
} | sort | xargs)
if [ "$listing" != "$expected" ]; then
  echo "FAILED: $zip holds: $listing" >&2
  echo "expected: $expected" >&2
  exit 1
fi
unpacked="$PWD/$build/unpacked/日本 Ç 🎵"
rm -rf "$build/unpacked"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
# Each text as Debian's source has it, and the README with each library's Debian version.
for library in $libraries; do
  for file in "$licenses/$library"/*; do
    if ! cmp -s "$file" "$unpacked/$top/licenses/$library/${file##*/}"; then
      echo "FAILED: licenses/$library/${file##*/} is not the prefix's" >&2
      exit 1
    fi
  done
done
while read -r library version; do
  if ! grep -q "^$library: " "$unpacked/$top/licenses/README.txt" ||
     ! grep -qF "$version" "$unpacked/$top/licenses/README.txt"; then
    echo "FAILED: licenses/README.txt does not give $library its version $version" >&2
    exit 1
  fi
done < "$licenses/versions"
if grep -q '@' "$unpacked/$top/licenses/README.txt"; then
  echo "FAILED: licenses/README.txt holds a placeholder" >&2
  exit 1
fi
for binary in mp3host.exe mp3handler.dll; do
  if x86_64-w64-mingw32-objdump -h "$unpacked/$top/$binary" | grep -q '\.debug' ||
     [ -n "$(x86_64-w64-mingw32-nm "$unpacked/$top/$binary" 2>/dev/null)" ]; then
    echo "FAILED: $binary in the zip is not stripped" >&2
    exit 1
  fi
done
echo "$zip: $(unzip -Z1 "$zip" | grep -v '/$' | grep -v '^[^/]*/licenses/' | sed "s|^$top/||" | xargs)," \
  "licenses/ with README.txt and the texts of $(echo $libraries | wc -w) libraries, binaries stripped"

# The Linux module and the DLL import each other's files: exact length, the same samples.
echo "== files exchanged between the Linux module and the DLL"
linux_build=${MP3_LINUX_BUILD:-build/release}
if [ ! -f "$linux_build/build.ninja" ]; then
  cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$linux_build.configure.log" 2>&1 ||
    { cat "$linux_build.configure.log"; exit 1; }
fi
cmake --build "$linux_build" -j "$jobs" --target test_exchange
exchange=$PWD/$build/exchange
rm -rf "$exchange"
mkdir -p "$exchange"
MP3_EXCHANGE_DIR=$exchange "$linux_build/tests/test_exchange" --gtest_brief=1
MP3_EXCHANGE_DIR=$exchange MP3_EXCHANGE_EXPECT_OTHER=1 "$wine" "$build/tests/test_exchange.exe" --gtest_brief=1
MP3_EXCHANGE_DIR=$exchange MP3_EXCHANGE_EXPECT_OTHER=1 "$linux_build/tests/test_exchange" --gtest_brief=1
if cmp -s "$exchange/linux.mp3" "$exchange/windows.mp3"; then
  echo "the Linux module and the DLL wrote byte-identical files"
fi

# mp3host.exe under Wine and mp3host on Linux: each imports the other's export of one WAV
# file with the WAV's exact frame count.
echo "== mp3host.exe and mp3host"
cmake --build "$linux_build" -j "$jobs" --target mp3host mp3handler
# Names relative to the folder: the Windows program would take "/..." for an option. The program is the one
# unpacked from the zip.
windows_host=$unpacked/$top/mp3host.exe
linux_host=$(cd "$linux_build" && pwd)/mp3host
(
  cd "$exchange"
  sox -n -r 32000 -c 2 -b 16 source.wav synth 1.3 sine 300 sine 500
  frames=$(soxi -s source.wav)
  "$wine" "$windows_host" -q --prefs prefs-windows.json export source.wav host-windows.mp3
  "$linux_host" -q --prefs prefs-linux.json export source.wav host-linux.mp3
  "$linux_host" -q import host-windows.mp3 host-windows.wav
  "$wine" "$windows_host" -q import host-linux.mp3 host-linux.wav
  for file in host-windows host-linux; do
    got=$(soxi -s "$file.wav")
    if [ "$got" != "$frames" ]; then
      echo "FAILED: $file.mp3 imports with $got frames, its source has $frames" >&2
      exit 1
    fi
  done
  echo "both imports have the source's $frames frames"

  # The same source and settings give the same bytes on both systems; FLAC is read and written as on Linux.
  sox -n -r 44100 -c 2 -b 16 music.wav synth 3 pinknoise synth 3 sine amod 3 gain -8 : \
    synth 1 sine 300-3000 sine 500 gain -3
  flac -s -f music.wav -o music.flac
  for settings in "" "--hq" "--bitrate 192" "--bitrate 64" "--samplerate 32000" "-V 0" "-V 2" "-V 5 --hq" \
    "--abr 96" "--abr 160"; do
    rm -f same-windows.mp3 same-linux.mp3
    # shellcheck disable=SC2086
    "$wine" "$windows_host" -q export music.flac same-windows.mp3 $settings
    # shellcheck disable=SC2086
    "$linux_host" -q export music.wav same-linux.mp3 $settings
    if ! cmp -s same-windows.mp3 same-linux.mp3; then
      echo "FAILED: mp3host.exe export music.flac $settings and mp3host export music.wav $settings differ:" \
        "$(cmp same-windows.mp3 same-linux.mp3 | head -n 1)" >&2
      exit 1
    fi
  done
  "$wine" "$windows_host" -q import same-linux.mp3 back-windows.flac
  "$linux_host" -q import same-linux.mp3 back-linux.flac
  if [ "$(sox back-windows.flac -t raw - | md5sum)" != "$(sox back-linux.flac -t raw - | md5sum)" ]; then
    echo "FAILED: mp3host.exe's FLAC import holds other samples than mp3host's" >&2
    exit 1
  fi
  # Ogg Vorbis and Opus sources decode to the same floats as on Linux.
  ffmpeg -v quiet -y -i music.wav -c:a libvorbis music.ogg
  ffmpeg -v quiet -y -i music.wav -c:a libopus music.opus
  for source in music.ogg music.opus; do
    rm -f same-windows.mp3 same-linux.mp3
    "$wine" "$windows_host" -q export "$source" same-windows.mp3
    "$linux_host" -q export "$source" same-linux.mp3
    cmp -s same-windows.mp3 same-linux.mp3 || { echo "FAILED: mp3host.exe and mp3host export $source differently" >&2; exit 1; }
  done
  echo "mp3host.exe and mp3host wrote the same bytes for CBR, --hq, -V and --abr from FLAC and WAV, from Ogg Vorbis" \
    "and Opus, and FLAC files of the same samples"

  # Tags through mp3host.exe: a WAV file's own title reaches the MP3's ID3v2 tag whole, and the tag
  # command changes what FFmpeg reads.
  title="日本語のとても長い曲の名前です、そして続く"
  album="An album name that is longer than thirty bytes"
  ffmpeg -v quiet -y -i source.wav -metadata title="$title" -metadata artist="Source Artist" tagged.wav
  "$wine" "$windows_host" -q export tagged.wav tagged-windows.mp3 --id3v2
  "$wine" "$windows_host" -q tag tagged-windows.mp3 --album "$album"
  probe() { ffprobe -v error -show_entries "format_tags=$1" -of default=noprint_wrappers=1:nokey=1 "$2"; }
  if [ "$(probe title tagged-windows.mp3)" != "$title" ] || [ "$(probe album tagged-windows.mp3)" != "$album" ] ||
     [ "$(probe artist tagged-windows.mp3)" != "Source Artist" ]; then
    echo "FAILED: mp3host.exe wrote these tags:" >&2
    ffprobe -v error -show_entries format_tags -of default=noprint_wrappers=1 tagged-windows.mp3 >&2
    exit 1
  fi
  echo "mp3host.exe carried the WAV file's tags into ID3v2 and changed them as ffprobe shows"

  # A change that fits is written into the file itself; a picture that does not fit goes through a new file
  # that replaces it; a read-only file is refused and left as it is.
  inode=$(stat -c %i tagged-windows.mp3)
  "$wine" "$windows_host" -q tag tagged-windows.mp3 --comment "in place" --track 3/12
  if [ "$(stat -c %i tagged-windows.mp3)" != "$inode" ] || [ "$(probe track tagged-windows.mp3)" != "3/12" ]; then
    echo "FAILED: mp3host.exe did not tag the file in place" >&2
    exit 1
  fi
  ffmpeg -v quiet -y -f lavfi -i "nullsrc=s=64x64,geq=lum=random(1)*255:cb=128:cr=128" -frames:v 1 cover.png
  "$wine" "$windows_host" -q tag tagged-windows.mp3 --picture cover.png
  pictures=$(/usr/bin/python3 -c 'import sys; from mutagen.id3 import ID3; print(len(ID3(sys.argv[1]).getall("APIC")))' \
    tagged-windows.mp3)
  if [ "$pictures" != 1 ] || [ "$(probe title tagged-windows.mp3)" != "$title" ]; then
    echo "FAILED: mp3host.exe's picture: $pictures pictures, title $(probe title tagged-windows.mp3)" >&2
    exit 1
  fi
  cp tagged-windows.mp3 read-only.mp3
  chmod 444 read-only.mp3
  if "$wine" "$windows_host" tag read-only.mp3 --title X 2> read-only.err ||
     ! grep -q "Permission denied" read-only.err || ! cmp -s tagged-windows.mp3 read-only.mp3; then
    echo "FAILED: mp3host.exe on a read-only file:" >&2
    cat read-only.err >&2
    exit 1
  fi
  echo "mp3host.exe tagged in place, replaced the file for a picture and refused a read-only file"

  # ReplayGain through mp3host.exe's own libebur128: the same frames as mp3host writes, into a file that
  # had no ID3v2 tag (so it is replaced by a new one, which Windows cannot rename over an open file).
  cp host-linux.mp3 gain-windows.mp3
  cp host-linux.mp3 gain-linux.mp3
  "$wine" "$windows_host" -q gain gain-windows.mp3
  "$linux_host" -q gain gain-linux.mp3
  for frame in REPLAYGAIN_TRACK_GAIN REPLAYGAIN_TRACK_PEAK REPLAYGAIN_ALBUM_GAIN REPLAYGAIN_ALBUM_PEAK; do
    if [ -z "$(probe "$frame" gain-windows.mp3)" ] ||
       [ "$(probe "$frame" gain-windows.mp3)" != "$(probe "$frame" gain-linux.mp3)" ]; then
      echo "FAILED: mp3host.exe gain wrote $frame \"$(probe "$frame" gain-windows.mp3)\"," \
        "mp3host \"$(probe "$frame" gain-linux.mp3)\"" >&2
      exit 1
    fi
  done
  echo "mp3host.exe gain wrote the ReplayGain frames mp3host writes: $(probe REPLAYGAIN_TRACK_GAIN gain-windows.mp3)"
)

# The zip's mp3host.exe from a folder named in three scripts: names in arguments and folders, a path beyond 330
# characters, binary standard streams both ways, the bytes written to a console and to a file.
echo "== mp3host.exe: names, long paths, standard streams"
bash tests/cli/windows/unicode_streams_test.sh "$wine" "$unpacked/$top" "$exchange"
