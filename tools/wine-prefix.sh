#!/usr/bin/env bash
# Creates (or refreshes) the Wine prefix given as the first argument and waits
# until Wine has finished setting it up.
set -euo pipefail
export WINEPREFIX="$1" WINEDEBUG=-all
export PATH=/usr/lib/wine:$PATH
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine64 wineboot --init >/dev/null 2>&1 || true
fi
wineserver -w
test -f "$WINEPREFIX/system.reg"
