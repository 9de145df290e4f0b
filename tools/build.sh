#!/usr/bin/env bash
# Installs what the build needs, then configures and builds Velmora in both
# flavours: the Winelib programs, tests and benchmark in the build folder, and
# the real Windows (PE) programs in its windows/ folder, linked against FFmpeg
# cross-built once per checkout into .cache/ffmpeg-windows, which every build
# folder shares.
# Usage: tools/build.sh [build-folder]   (default: build)
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build}"
"$src/tools/install-deps.sh"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
ffmpeg_windows="$("$src/tools/ffmpeg-windows.sh" "$src/.cache/ffmpeg-windows")"
cmake -S "$src" -B "$build/windows" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$src/tools/mingw-toolchain.cmake" \
  -DVELMORA_FFMPEG_WINDOWS="$ffmpeg_windows" >/dev/null
cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$src/tools/winelib-toolchain.cmake" \
  -DVELMORA_WINDOWS_BUILD="$build/windows" >/dev/null
# The Winelib build builds the PE flavour too (target windows_programs).
cmake --build "$build"
