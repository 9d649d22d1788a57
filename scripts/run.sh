#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the main job through the module.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j "$(nproc)" --target mp3host mp3handler
./build/release/mp3host module
