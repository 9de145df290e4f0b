#!/usr/bin/env bash
# Installs what the build needs, then configures and builds Velmora.
# Usage: tools/build.sh [build-folder]   (default: build)
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build}"
"$src/tools/install-deps.sh"
cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$src/tools/winelib-toolchain.cmake" >/dev/null
cmake --build "$build"
