#!/usr/bin/env bash
# Cross-builds FFmpeg (with opencore-amr for the AMR-NB encoder) as Windows
# DLLs for the PE build, from Debian's source packages of the versions that the
# Winelib build links against. Each build is kept in a folder of the cache named
# after its key (source versions and configure lines), so every build folder of
# the checkout shares it and a changed key builds beside the old one; a build
# that ended is never touched again.
# Usage: tools/ffmpeg-windows.sh CACHE   (prints the install prefix it made or found)
set -euo pipefail
cache="$(mkdir -p "$1" && cd "$1" && pwd)"
host=x86_64-w64-mingw32
jobs="$(nproc)"

source_version() { dpkg-query -W -f='${source:Version}' "$1"; }
ffmpeg_version="$(source_version libavcodec-dev)"
amr_version="$(source_version libopencore-amrnb0)"

amr_options_tail=(--host="$host" --enable-static --disable-shared)
# Shared DLLs with every demuxer, decoder and protocol FFmpeg has on its own;
# the only encoders are those the converter uses, the only muxer 3GP (tgp).
ffmpeg_options_tail=(
  --arch=x86_64 --target-os=mingw32 --cross-prefix="$host-"
  --enable-shared --disable-static
  --disable-programs --disable-doc --disable-avdevice --disable-avfilter --disable-postproc
  --disable-network --disable-devices --disable-hwaccels --disable-autodetect --enable-w32threads
  --disable-encoders --enable-encoder=mpeg4,h263,libopencore_amrnb
  --disable-muxers --enable-muxer=tgp
  --enable-libopencore-amrnb --enable-version3
  --pkg-config=pkg-config
)
key="ffmpeg $ffmpeg_version; opencore-amr $amr_version
opencore-amr: ${amr_options_tail[*]}
ffmpeg: ${ffmpeg_options_tail[*]}"
work="$cache/$(printf '%s' "$key" | sha256sum | cut -c1-16)"
prefix="$work/prefix"
# The paths inside the options are the key's folder, so the key is taken
# without them and the options are completed here.
amr_options=(--prefix="$work/opencore-amr" "${amr_options_tail[@]}")
amr_prefix="$work/opencore-amr"
ffmpeg_options=(--prefix="$prefix" "${ffmpeg_options_tail[@]}"
  --extra-cflags="-I$amr_prefix/include" --extra-ldflags="-L$amr_prefix/lib")

# One build per key at a time: a second build folder waits for the first.
source "$(dirname "$0")/cache-folder.sh"
hold_cache_folder "$work"
if [ -f "$prefix/build.key" ] && [ "$(cat "$prefix/build.key")" = "$key" ]; then
  printf '%s\n' "$prefix"
  exit 0
fi

echo "Cross-building FFmpeg $ffmpeg_version and opencore-amr $amr_version for Windows (once per checkout, into $work)" >&2
rm -rf "$prefix" "$amr_prefix" "$work/src"
start_log "$work/build.log"

# A private apt state with deb-src entries for the machine's own Debian
# sources, so that the system's apt configuration stays as it is.
private_apt_state "$work/apt" "$work/apt/debian-src.sources"
apt-get indextargets 'Created-By: Packages' 'Origin: Debian' --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' |
  sort -u | while read -r uri suite component; do
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\nSigned-By: %s\n\n' \
      "$uri" "$suite" "$component" /usr/share/keyrings/debian-archive-keyring.gpg
  done >"$apt_dir/debian-src.sources"
[ -s "$apt_dir/debian-src.sources" ] || { echo "ffmpeg-windows: no Debian source in the apt configuration" >&2; exit 1; }
apt-get "${apt_private[@]}" -qq update >>"$log" 2>&1 || fail "apt-get update"

# apt checks every file against the .dsc; dpkg-source unpacks it with Debian's patches.
mkdir -p "$work/src"
(cd "$work/src" && apt-get "${apt_private[@]}" -q source \
  "ffmpeg=$ffmpeg_version" "opencore-amr=$amr_version") >>"$log" 2>&1 || fail "apt-get source"
ffmpeg_src="$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'ffmpeg-*')"
amr_src="$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'opencore-amr-*')"

(cd "$amr_src" && ./configure "${amr_options[@]}" && make -j"$jobs" && make install) \
  >>"$log" 2>&1 || fail "opencore-amr build"
(cd "$ffmpeg_src" && PKG_CONFIG_LIBDIR="$amr_prefix/lib/pkgconfig" ./configure "${ffmpeg_options[@]}" &&
  make -j"$jobs" && make install) >>"$log" 2>&1 || fail "FFmpeg build"
printf '%s\n' "$key" >"$prefix/build.key"
printf '%s\n' "$prefix"
