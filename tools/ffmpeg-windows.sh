#!/usr/bin/env bash
# Cross-builds FFmpeg as Windows DLLs for the PE build, with opencore-amr (the
# AMR-NB encoder), dav1d (AV1 decoding) and zlib (PNG, Flash screen video and
# the other zlib codecs) linked in statically, from Debian's source packages of
# the versions that the Winelib build uses, with the licence texts of all four
# in the prefix's licenses/ folder. Each build is kept in a folder of the cache
# named after its key (source versions and configure lines), so every build
# folder of the checkout shares it and a changed key builds beside the old one;
# a build that ended is never touched again.
# Usage: tools/ffmpeg-windows.sh CACHE   (prints the install prefix it made or found)
set -euo pipefail
# The cache's real path (a linked .cache resolved): the build writes it into
# its pkg-config files, which must hold wherever the link goes.
cache="$(mkdir -p "$1" && cd "$1" && pwd -P)"
host=x86_64-w64-mingw32
jobs="$(nproc)"

source_version() { dpkg-query -W -f='${source:Version}' "$1"; }
ffmpeg_version="$(source_version libavcodec-dev)"
amr_version="$(source_version libopencore-amrnb0)"
dav1d_version="$(source_version libdav1d6)"
zlib_version="$(source_version zlib1g)"

amr_options_tail=(--host="$host" --enable-static --disable-shared)
zlib_options_tail=(--static)
dav1d_options_tail=(--cross-file=mingw-cross.txt --default-library=static --buildtype=release
  --libdir=lib -Denable_tools=false -Denable_tests=false)
# Shared DLLs with every demuxer, decoder and protocol FFmpeg has on its own,
# those that need zlib, and dav1d's AV1 decoder; the only encoders are those
# the converter uses, the only muxer 3GP (tgp).
ffmpeg_options_tail=(
  --arch=x86_64 --target-os=mingw32 --cross-prefix="$host-"
  --enable-shared --disable-static
  --disable-programs --disable-doc --disable-avdevice --disable-avfilter --disable-postproc
  --disable-network --disable-devices --disable-hwaccels --disable-autodetect --enable-w32threads
  --disable-encoders --enable-encoder=mpeg4,h263,libopencore_amrnb
  --disable-muxers --enable-muxer=tgp
  --enable-libopencore-amrnb --enable-version3
  --enable-zlib --enable-libdav1d
  --pkg-config=pkg-config
)
key="ffmpeg $ffmpeg_version; opencore-amr $amr_version; dav1d $dav1d_version; zlib $zlib_version
opencore-amr: ${amr_options_tail[*]}
zlib: CHOST=$host ${zlib_options_tail[*]}
dav1d: ${dav1d_options_tail[*]}
ffmpeg: ${ffmpeg_options_tail[*]}"
work="$cache/$(printf '%s' "$key" | sha256sum | cut -c1-16)"
prefix="$work/prefix"
# The paths inside the options are the key's folder, so the key is taken
# without them and the options are completed here.
amr_prefix="$work/opencore-amr"
zlib_prefix="$work/zlib"
dav1d_prefix="$work/dav1d"
amr_options=(--prefix="$amr_prefix" "${amr_options_tail[@]}")
zlib_options=(--prefix="$zlib_prefix" "${zlib_options_tail[@]}")
dav1d_options=(--prefix="$dav1d_prefix" "${dav1d_options_tail[@]}")
# FFmpeg finds opencore-amr by its header and library, zlib and dav1d through
# pkg-config (PKG_CONFIG_LIBDIR below).
ffmpeg_options=(--prefix="$prefix" "${ffmpeg_options_tail[@]}"
  --extra-cflags="-I$amr_prefix/include" --extra-ldflags="-L$amr_prefix/lib")

# One build per key at a time: a second build folder waits for the first.
source "$(dirname "$0")/cache-folder.sh"
hold_cache_folder "$work"
if [ -f "$prefix/build.key" ] && [ "$(cat "$prefix/build.key")" = "$key" ]; then
  printf '%s\n' "$prefix"
  exit 0
fi

echo "Cross-building FFmpeg $ffmpeg_version, opencore-amr $amr_version, dav1d $dav1d_version" \
  "and zlib $zlib_version for Windows (once per checkout, into $work)" >&2
rm -rf "$prefix" "$amr_prefix" "$zlib_prefix" "$dav1d_prefix" "$work/src"
start_log "$work/build.log"

# A private apt state with deb-src entries for the machine's own Debian
# sources, so that the system's apt configuration stays as it is. The release's
# own suite comes first: apt takes a version listed in several suites from the
# first, and an updates suite may list an old version it no longer holds.
private_apt_state "$work/apt" "$work/apt/debian-src.sources"
apt-get indextargets 'Created-By: Packages' 'Origin: Debian' --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' |
  sort -u -k2,2 -k1,1 -k3,3 | while read -r uri suite component; do
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\nSigned-By: %s\n\n' \
      "$uri" "$suite" "$component" /usr/share/keyrings/debian-archive-keyring.gpg
  done >"$apt_dir/debian-src.sources"
[ -s "$apt_dir/debian-src.sources" ] || { echo "ffmpeg-windows: no Debian source in the apt configuration" >&2; exit 1; }
apt-get "${apt_private[@]}" -qq update >>"$log" 2>&1 || fail "apt-get update"

# apt checks every file against the .dsc; dpkg-source unpacks it with Debian's patches.
mkdir -p "$work/src"
(cd "$work/src" && apt-get "${apt_private[@]}" -q source "ffmpeg=$ffmpeg_version" \
  "opencore-amr=$amr_version" "dav1d=$dav1d_version" "zlib=$zlib_version") >>"$log" 2>&1 ||
  fail "apt-get source"
source_dir() { find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*"; }
ffmpeg_src="$(source_dir ffmpeg)"
amr_src="$(source_dir opencore-amr)"
dav1d_src="$(source_dir dav1d)"
zlib_src="$(source_dir zlib)"

(cd "$amr_src" && ./configure "${amr_options[@]}" && make -j"$jobs" && make install) \
  >>"$log" 2>&1 || fail "opencore-amr build"
# Debian's zlib source has no win32/ folder; its configure cross-builds from CHOST.
(cd "$zlib_src" && CHOST="$host" ./configure "${zlib_options[@]}" && make -j"$jobs" libz.a &&
  make install) >>"$log" 2>&1 || fail "zlib build"
cat >"$dav1d_src/mingw-cross.txt" <<CROSS
[binaries]
c = '$host-gcc'
ar = '$host-ar'
strip = '$host-strip'
windres = '$host-windres'
nasm = 'nasm'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
(cd "$dav1d_src" && meson setup build "${dav1d_options[@]}" && ninja -C build -j"$jobs" install) \
  >>"$log" 2>&1 || fail "dav1d build"
pkg_config_libdir="$amr_prefix/lib/pkgconfig:$zlib_prefix/lib/pkgconfig:$dav1d_prefix/lib/pkgconfig"
(cd "$ffmpeg_src" && PKG_CONFIG_LIBDIR="$pkg_config_libdir" ./configure "${ffmpeg_options[@]}" && make -j"$jobs" && make install) >>"$log" 2>&1 ||
  fail "FFmpeg build"

# The licence texts from the source packages, each named after its library.
licenses="$prefix/licenses"
mkdir -p "$licenses"
cp "$ffmpeg_src/COPYING.LGPLv3" "$licenses/ffmpeg-COPYING.LGPLv3.txt"
cp "$ffmpeg_src/COPYING.GPLv3" "$licenses/ffmpeg-COPYING.GPLv3.txt"
cp "$amr_src/LICENSE" "$licenses/opencore-amr-LICENSE.txt"
cp "$amr_src/opencore/NOTICE" "$licenses/opencore-amr-NOTICE.txt"
cp "$dav1d_src/COPYING" "$licenses/dav1d-COPYING.txt"
cp "$zlib_src/LICENSE" "$licenses/zlib-LICENSE.txt"
printf '%s\n' "$key" >"$prefix/build.key"
printf '%s\n' "$prefix"
