#!/usr/bin/env bash
# Builds Velmora and starts the converter under Wine.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$src/build"
"$src/tools/build.sh" "$build"
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}" WINEDEBUG="${WINEDEBUG:--all}"
"$src/tools/wine-prefix.sh" "$WINEPREFIX"
exec /usr/lib/wine/wine64 "$build/Velmora/Velmora.exe"
