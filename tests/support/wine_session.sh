#!/usr/bin/env bash
# Readies the tests' Wine prefix (given as the first argument) and starts its
# Wine server for the whole test run, with Wine's system processes and the
# desktop process. These outlive the program that starts them and keep the
# standard output and error they were started with; ctest waits until a
# test's output is closed, so a test that happened to start them would seem
# to run until the last program of the prefix, in every other test, had
# ended. Started here on /dev/null, they hold no test's output. The server
# runs until the tests' cleanup ends it (wineserver -k).
set -euo pipefail
"$(dirname "$0")/../../tools/wine-prefix.sh" "$1"
export WINEPREFIX="$1" WINEDEBUG=-all
export PATH=/usr/lib/wine:$PATH
exec </dev/null >/dev/null 2>&1
# Persistent: it stays when no program runs, until it is ended.
wineserver -p || true
# A program that needs the desktop starts the system processes and the desktop.
wine64 rundll32.exe user32.dll,GetDesktopWindow
