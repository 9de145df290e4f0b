#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Velmora needs.
# Idempotent and quiet when everything is already present.
set -euo pipefail

packages=(
  wine64 wine64-tools libwine-dev
  xvfb xauth imagemagick xdotool x11-utils
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libavcodec-extra ffmpeg
  libgtest-dev cmake ninja-build g++ pkg-config fp-utils libchm-bin python3
  fuse python3-fusepy
  mingw-w64 g++-mingw-w64-x86-64 nasm meson make file xz-utils dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
