#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and test, if any are missing.
set -euo pipefail
# libsdl2-image-dev and netpbm: the PCX benchmark decodes its picture with them as well.
# desktop-file-utils, appstream, dpkg-dev, file and man-db: the install and package tests; xdotool:
# the window test of the title, the screenshots and Ctrl+Q; time: the long soak's figures.
# libclang-rt-dev: libFuzzer and the sanitizer runtimes for scripts/fuzz.sh.
packages=(cmake make g++ clang clang-format libsdl2-dev libpng-dev zlib1g-dev libgtest-dev libbenchmark-dev
          console-setup-linux pkg-config ccache libsdl2-image-dev netpbm xvfb x11-utils libx11-dev
          libxtst-dev desktop-file-utils appstream dpkg-dev file man-db xdotool time libclang-rt-dev libjpeg-dev libgif-dev \
          libtiff-dev libwebp-dev "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
