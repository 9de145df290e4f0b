#!/usr/bin/env bash
# Builds Velmora and starts the converter under Wine. The converter is a
# windowed program: without an X display Wine would end it silently, so the
# display is checked before the build.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$src/build"
"$src/tools/install-deps.sh"
no_display() {
  echo "tools/run.sh: the converter needs an X display, but $1 (without a screen: Xvfb :1 & DISPLAY=:1 tools/run.sh)" >&2
  exit 1
}
[ -n "${DISPLAY:-}" ] || no_display "DISPLAY is not set"
xdpyinfo >/dev/null 2>&1 || no_display "DISPLAY=$DISPLAY cannot be opened"
"$src/tools/build.sh" "$build"
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}" WINEDEBUG="${WINEDEBUG:--all}"
"$src/tools/wine-prefix.sh" "$WINEPREFIX"
exec /usr/lib/wine/wine64 "$build/Velmora/Velmora.exe"
