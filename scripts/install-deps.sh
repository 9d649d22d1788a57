#!/usr/bin/env bash
# Installs everything the build, the tests, the benchmarks and the fuzz targets need.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libmpg123-dev libmp3lame-dev
  libsndfile1-dev libcli11-dev nlohmann-json3-dev libpugixml-dev
  lame mpg123 ffmpeg sox libsox-fmt-mp3 id3v2
  python3-mutagen flac
  libsamplerate0-dev libtag1-dev libebur128-dev loudgain
  bash-completion zsh lintian
  libcpp-httplib-dev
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
