#!/usr/bin/env bash
# Installs the Debian or Ubuntu packages that are missing, without asking anything.
#   scripts/install-deps.sh [--play] [PACKAGE...]
# --play: only what building and running the game and the picture converter need (scripts/play.sh);
# without it, everything the tests, benchmarks, soak and fuzzing need as well. PACKAGE: more.
set -euo pipefail
# The game and the converter: a compiler, CMake, SDL2 (with Xlib), libpng, the image libraries the
# converter reads photos with, and the console fonts the glyphs come from.
play=(cmake make g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev libjpeg-dev libgif-dev libtiff-dev
      libwebp-dev console-setup-linux)
# libsdl2-image-dev and netpbm: the PCX benchmark decodes its picture with them as well.
# desktop-file-utils, appstream, dpkg-dev, file and man-db: the install and package tests; xdotool:
# the window test of the title, the screenshots and Ctrl+Q; time: the long soak's figures.
# emscripten, binaryen and chromium: the browser build and its tests in Debian's Chromium.
# g++-mingw-w64-x86-64-posix, libz-mingw-w64-dev, googletest (GoogleTest's sources) and nsis (the
# installer): the Windows build; wine and wine64: its tests; imagemagick and xauth: the Windows
# window test's captures and its xvfb-run.
# libclang-rt-dev: libFuzzer and the sanitizer runtimes; llvm: the symbolizer of the same version
# as clang, which the sanitizers start to name the functions of a report or a suppression.
tests=(clang clang-format llvm libclang-rt-dev libsdl2-image-dev libgtest-dev libbenchmark-dev ccache netpbm
       xvfb x11-utils libx11-dev libxtst-dev desktop-file-utils appstream dpkg-dev file man-db xdotool time
       emscripten binaryen chromium g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest nsis wine wine64
       imagemagick xauth)
# npm for the browser tests' playwright-core; a Node.js that brings its own npm already has it.
command -v npm >/dev/null || tests+=(npm)
packages=("${play[@]}")
if [ "${1:-}" = "--play" ]; then
  shift
else
  packages+=("${tests[@]}")
fi
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package needed is installed"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
# sudo clears the environment, so the setting that keeps debconf from asking goes through env.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${missing[@]}"
