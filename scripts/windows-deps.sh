#!/usr/bin/env bash
# Everything the Windows build needs: the mingw-w64 compiler (posix threads), Wine, and the
# libraries of the module, the substitute host and the tests cross-built as static libraries
# for x86_64-w64-mingw32 from Debian's source packages.
# The result is a prefix (lib/, include/, lib/pkgconfig, lib/cmake) that the toolchain file
# cmake/mingw-w64-x86_64.cmake searches. Idempotent: a complete prefix is reused.
#
#   MP3_WINDOWS_DEPS_DIR  where the prefix and its work folder go (default build/windows-deps)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
deps_dir=${MP3_WINDOWS_DEPS_DIR:-$source_dir/build/windows-deps}
prefix=$deps_dir/prefix
work=$deps_dir/work
host=x86_64-w64-mingw32
jobs=$(nproc)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 dpkg-dev make cmake ninja-build googletest nlohmann-json3-dev libcli11-dev libutfcpp-dev
  unzip  # scripts/windows-test.sh unpacks the package it makes
)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Bump when the way the prefix is built changes, so an old cache is rebuilt.
recipe=10
stamp=$prefix/.complete
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
  echo "windows-deps: reusing $prefix"
  exit 0
fi

# apt-get source needs a deb-src entry for the release this machine runs.
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  $sudo tee /etc/apt/sources.list.d/mp3handler-deb-src.sources > /dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo apt-get update -qq
fi

rm -rf "$work" "$prefix"
mkdir -p "$work/src" "$prefix"
cd "$work/src"
# One signature file is missing from the archive, so the fetch exits non-zero although the
# files arrived; whether they did is checked right after.
sources=(lame mpg123 libogg libvorbis flac opus libsndfile libsamplerate pugixml taglib libebur128 zlib libzip
  cpp-httplib)
apt-get source --download-only "${sources[@]}" > "$work/fetch.log" 2>&1 || true
for name in "${sources[@]}"; do
  dscs=("${name}"_*.dsc)
  dsc=${dscs[0]}
  if [ ! -f "$dsc" ]; then
    cat "$work/fetch.log"
    echo "windows-deps: the source package $name could not be fetched" >&2
    exit 1
  fi
  dpkg-source --no-check -x "$dsc" "$name" > /dev/null
done

export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
export CFLAGS="-O2" CXXFLAGS="-O2"
log() { echo "windows-deps: $*"; }

log "building libmp3lame"
# mingw-w64's headers define MSVC's _M_X64, which makes libmp3lame's has_SSE() true without asking the
# processor: the encoder then takes its single-precision SSE path for the 3/4 powers (init_xrpow_core_sse),
# where Debian's Linux build takes the C one, and writes other bytes for most settings. Without the macro
# both builds run the same code and write the same bytes.
sed -i 's/#if defined( _M_X64 ) || defined( MIN_ARCH_SSE )/#if defined( MIN_ARCH_SSE )/' lame/libmp3lame/util.c
if grep -q '_M_X64' lame/libmp3lame/util.c; then
  echo "windows-deps: libmp3lame's SSE detection is not where it was; check has_SSE() in util.c" >&2
  exit 1
fi
(cd lame && ./configure --host=$host --prefix="$prefix" --enable-static --disable-shared \
   --disable-frontend --disable-decoder > "$work/lame.log" 2>&1 &&
 make -j "$jobs" -C libmp3lame >> "$work/lame.log" 2>&1 &&
 make -C libmp3lame install >> "$work/lame.log" 2>&1 &&
 make -C include install >> "$work/lame.log" 2>&1) || { tail -n 40 "$work/lame.log"; exit 1; }

log "building libmpg123"
(cd mpg123 && ./configure --host=$host --prefix="$prefix" --enable-static --disable-shared \
   --with-cpu=x86-64 --with-audio=dummy --enable-modules=no --enable-network=no > "$work/mpg123.log" 2>&1 &&
 make -j "$jobs" src/libmpg123/libmpg123.la >> "$work/mpg123.log" 2>&1 &&
 mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" &&
 cp src/libmpg123/.libs/libmpg123.a "$prefix/lib/" &&
 cp src/libmpg123/mpg123.h src/libmpg123/fmt123.h "$prefix/include/" &&
 cp libmpg123.pc "$prefix/lib/pkgconfig/") > /dev/null 2>> "$work/mpg123.log" ||
  { tail -n 40 "$work/mpg123.log"; exit 1; }

toolchain=$source_dir/cmake/mingw-w64-x86_64.cmake
cmake_build() {
  local name=$1; shift
  log "building $name"
  cmake -S "$name" -B "$work/$name-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DMP3_WINDOWS_DEPS_DIR="$deps_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" > "$work/$name.log" 2>&1 &&
  cmake --build "$work/$name-build" -j "$jobs" >> "$work/$name.log" 2>&1 &&
  cmake --install "$work/$name-build" >> "$work/$name.log" 2>&1 || { tail -n 40 "$work/$name.log"; exit 1; }
}
# The containers and codecs of libsndfile's FLAC, Ogg Vorbis and Opus, as on Linux. No stack protector: mingw's
# needs libssp, which the two files of the package would then carry too.
cmake_build libogg -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
# Debian's libvorbis is built by its configure script, which adds -ffast-math on Linux; without it the decoder's
# floats differ in their last bits from Debian's, and so do the MP3 bytes exported from an Ogg Vorbis file.
CFLAGS="$CFLAGS -ffast-math -fsigned-char -D_REENTRANT" cmake_build libvorbis -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=None
cmake_build flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
  -DINSTALL_MANPAGES=OFF -DWITH_FORTIFY_SOURCE=OFF -DWITH_STACK_PROTECTOR=OFF
# Opus 1.3.1's release lacks a file its CMake build includes: its configure script serves. _FORTIFY_SOURCE=0
# keeps it from adding its own, which would need libssp.
log "building opus"
(cd opus && CFLAGS="$CFLAGS -D_FORTIFY_SOURCE=0" ./configure --host=$host --prefix="$prefix" --enable-static --disable-shared --disable-doc \
   --disable-extra-programs --disable-stack-protector > "$work/opus.log" 2>&1 &&
 make -j "$jobs" >> "$work/opus.log" 2>&1 && make install >> "$work/opus.log" 2>&1) || { tail -n 40 "$work/opus.log"; exit 1; }
# PCM files and rate conversion for mp3host: every format of the Linux build but MP3, which is the module's.
# FLAC__NO_DLL: the static libFLAC, whose headers would otherwise ask for a DLL.
CFLAGS="$CFLAGS -DFLAC__NO_DLL" cmake_build libsndfile -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DENABLE_PACKAGE_CONFIG=ON -DINSTALL_PKGCONFIG_MODULE=ON
cmake_build libsamplerate -DBUILD_TESTING=OFF -DLIBSAMPLERATE_EXAMPLES=OFF -DLIBSAMPLERATE_INSTALL=ON
cmake_build pugixml -DPUGIXML_BUILD_TESTS=OFF
# mp3host gain's loudness (Windows has no sys/queue.h; the library's own copy serves).
cmake_build libebur128 -DENABLE_INTERNAL_QUEUE_H=ON
# mp3host's ID3v2 tags and source-file tags; compressed frames are not needed, so no zlib. Debian's
# TagLib takes the header-only utfcpp from the system: its headers are copied into the prefix first.
mkdir -p "$prefix/include"
cp -rL /usr/include/utf8 /usr/include/utf8.h "$prefix/include/"
CXXFLAGS="$CXXFLAGS -I$prefix/include" cmake_build taglib -DWITH_ZLIB=OFF -DBUILD_BINDINGS=OFF -DBUILD_EXAMPLES=OFF \
  -DBUILD_TESTING=OFF
cp -r /usr/src/googletest googletest
cmake_build googletest -Dgtest_disable_pthreads=ON
# mp3host gui: "Download all" writes a .zip with libzip (stored members, so zlib only for libzip itself), and the
# server is cpp-httplib's single header from its source package (Debian's own header is split for its library).
# Debian's zlib source lacks the resource file of zlib's CMake build for Windows: its configure script serves.
log "building zlib"
(cd zlib && CHOST=$host ./configure --static --prefix="$prefix" > "$work/zlib.log" 2>&1 &&
 make -j "$jobs" libz.a >> "$work/zlib.log" 2>&1 && make install >> "$work/zlib.log" 2>&1) ||
  { tail -n 40 "$work/zlib.log"; exit 1; }
CFLAGS="$CFLAGS -DZIP_STATIC" cmake_build libzip -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
cp cpp-httplib/httplib.h "$prefix/include/"

# Header-only libraries are the same on every system: their headers and relocatable
# package files, copied so that nothing of /usr/include enters a Windows compile.
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/nlohmann /usr/include/CLI "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json /usr/share/cmake/CLI11 "$prefix/share/cmake/"

# The licence texts the Windows zip carries (cli/install/Install.cmake): per library share/licenses/<name>/ with
# the upstream files and Debian's copyright file (every holder, and files of the tree under other terms), and
# share/licenses/versions with the Debian version of each. GoogleTest only builds the tests: not here.
licenses=$prefix/share/licenses
mkdir -p "$licenses"
: > "$licenses/versions"
add_licenses() {  # name version copyright-file [folder upstream-file ...]
  local name=$1 version=$2 copyright=$3 folder file; shift 3
  mkdir -p "$licenses/$name"
  cp "$copyright" "$licenses/$name/debian-copyright"
  if [ $# -gt 0 ]; then
    folder=$1; shift
    # A file deeper in the tree keeps the name of its folder: src/ALAC/LICENSE becomes ALAC-LICENSE.
    for file in "$@"; do
      case $file in
        */*) cp "$folder/$file" "$licenses/$name/$(basename "$(dirname "$file")")-$(basename "$file")" ;;
        *) cp "$folder/$file" "$licenses/$name/" ;;
      esac
    done
  fi
  echo "$name $version" >> "$licenses/versions"
}
from_source() {  # name upstream-file ... (relative to the unpacked source)
  local name=$1; shift
  add_licenses "$name" "$(dpkg-parsechangelog -l "$work/src/$name/debian/changelog" -S Version)" \
    "$work/src/$name/debian/copyright" "$work/src/$name" "$@"
}
log "collecting licences"
from_source lame COPYING LICENSE
from_source mpg123 COPYING
from_source libogg COPYING
from_source libvorbis COPYING
from_source flac COPYING.Xiph  # libFLAC's; the GPL, LGPL and FDL are the programs' and documentation's
from_source opus COPYING
from_source libsndfile COPYING src/GSM610/COPYRIGHT src/ALAC/LICENSE
from_source libsamplerate COPYING
from_source pugixml LICENSE.md
from_source taglib COPYING.LGPL COPYING.MPL
from_source libebur128 COPYING
from_source zlib LICENSE
from_source libzip LICENSE
from_source cpp-httplib LICENSE
# What is compiled in from Debian's binary packages: the header-only libraries and mingw-w64's runtime (start-up
# code, winpthreads), whose Debian copyright files hold their licence texts.
for package in nlohmann-json3-dev libcli11-dev libutfcpp-dev mingw-w64-x86-64-dev; do
  read -r name version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' "$package")
  add_licenses "$name" "$version" "/usr/share/doc/$package/copyright"
done

echo "$recipe" > "$stamp"
log "done: $prefix"
