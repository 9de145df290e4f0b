#!/usr/bin/env bash
# Compiles every engine source against the FFmpeg headers of another Debian
# release (fetched once into the checkout's .cache by tools/ffmpeg-headers.sh),
# with the flags of the Winelib build. Objects are thrown away: this only shows
# that the engine builds against that FFmpeg's API.
# Usage: compile_with_ffmpeg.sh SUITE LIBAVCODEC_MAJOR COMPILER SOURCE_DIR WORK_DIR [OPTION...]
#   --deprecations-fail   a deprecated FFmpeg API in use fails the compile, so
#                         that it shows before a later FFmpeg removes it
#   --moving-suite        the suite moves on (Debian unstable): when its archive
#                         cannot be reached, or it now has another libavcodec
#                         than LIBAVCODEC_MAJOR, the check is skipped (exit 77)
set -euo pipefail
suite="$1" major="$2" compiler="$3" src="$4" work="$5"
shift 5
strict=0 moving=0
for option in "$@"; do
  case "$option" in
    --deprecations-fail) strict=1 ;;
    --moving-suite) moving=1 ;;
    *) echo "compile_with_ffmpeg: unknown option $option" >&2; exit 2 ;;
  esac
done
skip() {
  echo "Not checked: $1"
  exit 77
}

if ! include="$("$src/tools/ffmpeg-headers.sh" "$suite" "$src/.cache/ffmpeg-headers")"; then
  [ "$moving" -eq 1 ] && skip "the FFmpeg headers of Debian $suite could not be fetched"
  exit 1
fi
found="$(sed -n 's/^#define LIBAVCODEC_VERSION_MAJOR *\([0-9]*\).*/\1/p' \
  "$include/libavcodec/version_major.h" "$include/libavcodec/version.h" 2>/dev/null | head -n 1)"
if [ "$found" != "$major" ]; then
  [ "$moving" -eq 1 ] && skip "Debian $suite now has libavcodec ${found:-?}; the engine was checked against $major"
  echo "Debian $suite has libavcodec ${found:-?}, not $major" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
flags=(-std=gnu++17 -c -isystem "$include" -I"$src/engine" -I"$src/classlib"
  -DUNICODE -D_UNICODE -DNOMINMAX -fno-short-wchar -UWINE_UNICODE_NATIVE -Wall -Wno-unknown-pragmas)
[ "$strict" -eq 1 ] && flags+=(-Werror=deprecated-declarations)

# The headers found first must be that release's, not the installed ones.
printf '#include <libavcodec/version.h>\n#if LIBAVCODEC_VERSION_MAJOR != %s\n#error installed headers\n#endif\n' \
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
# The fetch records each package's version beside the unpacked tree.
version="$(sed -n 's/^Package: libavcodec-dev Version: //p' "$include/../../../../fetched" 2>/dev/null || true)"
[ "$failed" -eq 0 ] &&
  echo "engine/*.cpp compile against the FFmpeg headers of Debian $suite (libavcodec-dev ${version:-?})"
exit "$failed"
