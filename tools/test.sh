#!/usr/bin/env bash
# Installs, builds from scratch and runs every test. GUI tests run on a private
# Xvfb display that this script starts and stops.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORA_TEST_BUILD:-$src/build-test}"
[ -n "${VELMORA_KEEP_BUILD:-}" ] || rm -rf "$build"
"$src/tools/build.sh" "$build"

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export WINEPREFIX="$build/wineprefix"
cleanup() {
  WINEPREFIX="$build/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$display"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
