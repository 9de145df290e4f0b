#!/usr/bin/env bash
# Fetches the FFmpeg development headers of another Debian release (binary
# packages libav*-dev and libsw*-dev, unpacked, never installed) into a folder
# of the cache named after the release, through a private apt state: the
# system's apt configuration stays as it is. A release fetched once is reused.
# Usage: tools/ffmpeg-headers.sh SUITE CACHE   (prints the include folder)
set -euo pipefail
suite="$1"
cache="$(mkdir -p "$2" && cd "$2" && pwd)"
work="$cache/$suite"
include="$work/root/usr/include/$(gcc -print-multiarch)"
packages=(libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev)

# One fetch per release at a time: a second checkout waits for the first.
source "$(dirname "$0")/cache-folder.sh"
hold_cache_folder "$work"
if [ -f "$work/fetched" ]; then
  printf '%s\n' "$include"
  exit 0
fi

echo "Fetching the FFmpeg headers of Debian $suite (once per checkout, into $work)" >&2
rm -rf "$work/apt" "$work/debs" "$work/root"
start_log "$work/fetch.log"

# The Debian archive the machine already uses, with the other release's suite.
private_apt_state "$work/apt" /dev/null
uri="$(apt-get indextargets 'Created-By: Packages' 'Origin: Debian' --format '$(REPO_URI) $(RELEASE)' |
  awk '$2 !~ /-/ { print $1; exit }')"
[ -n "$uri" ] || { echo "ffmpeg-headers: no Debian archive in the apt configuration" >&2; exit 1; }
printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
  "$uri" "$suite" /usr/share/keyrings/debian-archive-keyring.gpg >"$apt_dir/sources.list.d/debian.sources"
apt_private+=(-o Dir::State::status=/dev/null)
apt-get "${apt_private[@]}" -qq update >>"$log" 2>&1 || fail "apt-get update"

mkdir -p "$work/debs" "$work/root"
(cd "$work/debs" && apt-get "${apt_private[@]}" -q download "${packages[@]}") >>"$log" 2>&1 ||
  fail "apt-get download"
for deb in "$work/debs"/*.deb; do
  dpkg-deb -x "$deb" "$work/root" >>"$log" 2>&1 || fail "unpacking $deb"
done
[ -f "$include/libavcodec/avcodec.h" ] || fail "finding libavcodec/avcodec.h"
for deb in "$work/debs"/*.deb; do dpkg-deb -f "$deb" Package Version | paste -sd' '; done >"$work/fetched.new"
rm -rf "$work/apt" "$work/debs"
mv "$work/fetched.new" "$work/fetched"
printf '%s\n' "$include"
