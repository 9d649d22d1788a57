#!/usr/bin/env bash
# Installs everything the build, the tests, the benchmarks and the fuzz targets need.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libmpg123-dev libmp3lame-dev
  libsndfile1-dev libcli11-dev nlohmann-json3-dev libpugixml-dev
  lame mpg123 ffmpeg sox libsox-fmt-mp3 id3v2 mediainfo
  python3-mutagen eyed3 flac
  libsamplerate0-dev libtag1-dev zlib1g-dev libebur128-dev loudgain
  bash-completion zsh lintian
  libcpp-httplib-dev libzip-dev
  chromium chromium-driver python3-selenium
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# axe-core checks the page in the browser test, which injects it; the program never serves it.
# npm: Debian's, unless the machine's Node.js brings its own.
if ! command -v npm >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
fi
axe_version=4.14.1
axe_prefix="$(cd "$(dirname "$0")/.." && pwd)/build/npm"
if [ "$(cat "$axe_prefix/node_modules/axe-core/package.json" 2>/dev/null | sed -n 's/^  "version": "\(.*\)",$/\1/p')" != "$axe_version" ]; then
  mkdir -p "$axe_prefix"
  npm install --prefix "$axe_prefix" --no-save --no-audit --no-fund --silent "axe-core@$axe_version"
fi
