#!/usr/bin/env bash
# Packs the corresponding source of the FFmpeg DLLs that the Windows setup
# installs, to be given out with setup.exe: the four source trees that
# tools/ffmpeg-windows.sh built (FFmpeg, opencore-amr, dav1d, zlib), unpacked
# afresh from the same Debian source packages with Debian's patches applied,
# dav1d's cross file, the build key (versions and configure lines), the build
# script and a short README. The archive is the same bytes for the same key:
# names sorted, owner root, every time stamp the newest Debian changelog date
# of the four, xz in its multi-threaded form (whose output does not depend on
# the number of threads).
# Usage: tools/windows-sources.sh FFMPEG-PREFIX OUTPUT.tar.xz
set -euo pipefail
tools="$(cd "$(dirname "$0")" && pwd)"
prefix="$(cd "$1" && pwd -P)"
output="$2"
work="$(dirname "$prefix")"
name="$(basename "$output" .tar.xz)"

# Waits for a build of this key that another checkout may be running.
exec 9>>"$work.lock"
flock -s 9
[ -s "$prefix/build.key" ] || { echo "windows-sources: no finished build in $work" >&2; exit 1; }

stage="$output.d"
rm -rf "$stage" "$output.part"
trap 'rm -rf "$stage" "$output.part"' EXIT
top="$stage/$name"
mkdir -p "$top"

dscs=("$work"/src/*.dsc)
[ ${#dscs[@]} -eq 4 ] || { echo "windows-sources: expected 4 source packages in $work/src" >&2; exit 1; }
for dsc in "${dscs[@]}"; do
  # dpkg-source checks every file against the .dsc, as apt-get source did.
  (cd "$stage" && dpkg-source -q -x "$dsc") >/dev/null 2>"$stage/dpkg-source.log" ||
    { cat "$stage/dpkg-source.log" >&2; exit 1; }
done
rm -f "$stage"/*.orig.tar.* "$stage"/*.orig.tar.*.asc "$stage/dpkg-source.log"
trees=()
for tree in "$stage"/*/; do
  tree="$(basename "$tree")"
  [ "$tree" = "$name" ] && continue
  mv "$stage/$tree" "$top/"
  trees+=("$tree")
done
# The cross file that dav1d's configure line names was written into its tree by the build.
dav1d_tree="$(cd "$work/src" && ls -d dav1d-*/ | head -n 1)"
cp "$work/src/$dav1d_tree/mingw-cross.txt" "$top/$dav1d_tree"
cp "$prefix/build.key" "$top/build.key"
mkdir -p "$top/tools"
cp "$tools/ffmpeg-windows.sh" "$tools/cache-folder.sh" "$top/tools/"
cp "$tools/windows-sources-readme.txt" "$top/README.txt"

newest=0
for tree in "${trees[@]}"; do
  stamp="$(dpkg-parsechangelog -l "$top/$tree/debian/changelog" -S Timestamp)"
  [ "$stamp" -gt "$newest" ] && newest="$stamp"
done
LC_ALL=C tar -C "$stage" --sort=name --format=gnu --mtime="@$newest" --owner=0 --group=0 \
  --numeric-owner --mode='a+rX,u+w,go-w' --hard-dereference -cf - "$name" |
  xz -6 -T4 >"$output.part"
mv "$output.part" "$output"
