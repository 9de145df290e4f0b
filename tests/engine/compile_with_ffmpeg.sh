#!/usr/bin/env bash
# Compiles every engine source against the FFmpeg headers of another Debian
# release (fetched once into the checkout's .cache by tools/ffmpeg-headers.sh),
# with the flags of the Winelib build. Objects are thrown away: this only shows
# that the engine builds against that FFmpeg's API.
# Usage: compile_with_ffmpeg.sh SUITE MIN_LIBAVCODEC_MAJOR COMPILER SOURCE_DIR WORK_DIR
set -euo pipefail
suite="$1" major="$2" compiler="$3" src="$4" work="$5"
include="$("$src/tools/ffmpeg-headers.sh" "$suite" "$src/.cache/ffmpeg-headers")"
rm -rf "$work"
mkdir -p "$work"
flags=(-std=gnu++17 -c -isystem "$include" -I"$src/engine" -I"$src/classlib"
  -DUNICODE -D_UNICODE -DNOMINMAX -fno-short-wchar -UWINE_UNICODE_NATIVE -Wall -Wno-unknown-pragmas)

# The headers found first must be that release's, not the installed ones.
printf '#include <libavcodec/version.h>\n#if LIBAVCODEC_VERSION_MAJOR < %s\n#error installed headers\n#endif\n' \
  "$major" >"$work/version.cpp"
"$compiler" "${flags[@]}" -o "$work/version.o" "$work/version.cpp"

failed=0
for source in "$src"/engine/*.cpp; do
  name="$(basename "$source" .cpp)"
  if ! "$compiler" "${flags[@]}" -o "$work/$name.o" "$source" 2>"$work/$name.log"; then
    echo "== $name.cpp does not compile against the FFmpeg headers of Debian $suite:"
    grep -E 'error' "$work/$name.log" | head -n 20
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "engine/*.cpp compile against the FFmpeg headers of Debian $suite"
exit "$failed"
