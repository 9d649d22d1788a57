#!/usr/bin/env bash
# Checks that every C and C++ source of the repository is as .clang-format lays it out (clang-format 14, Debian 12).
# To mend: clang-format -i $(git ls-files '*.h' '*.cpp' '*.c')
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.h' '*.cpp' '*.c')
clang-format --dry-run --Werror "${files[@]}"
