#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Idempotent and quiet when
# everything is there; runs apt-get update only when a package is missing; works as root
# without sudo.
set -euo pipefail

packages=(
  cmake ninja-build ccache g++ pkg-config lld python3
  googletest libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-charts-dev qt6-translations-l10n
  libjpeg62-turbo-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libsdl2-dev
  libcurl4-openssl-dev libxcb1-dev
  fonts-liberation
  ffmpeg poppler-utils xvfb libgl1-mesa-dri
  mencoder  # with ffmpeg, the outside encoders of the viewer's WMV export
  openbox  # a window manager on the tests' virtual screen, where a fault shows only under one
  clang-format
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
