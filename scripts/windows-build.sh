#!/usr/bin/env bash
# Cross-builds the game for 64-bit Windows into build-windows/ with Debian's mingw-w64, from the
# same CMakeLists.txt as the native build: tesselimbra.exe and the game's test program
# tesselimbra_tests.exe, and the picture converter tools/convert/tesselimbra-convert.exe on the
# system's own image decoders, all linked statically (no DLL beside them), and the bundled pictures in
# build-windows/pictures; the program's icon (made by the icon maker of a native build of its own in
# build-windows/host-tools), the portable zip tesselimbra-VERSION-windows.zip and the installer
# tesselimbra-setup-VERSION.exe. Installs with apt what is missing: what the native build needs (the
# fonts the glyphs come from, a native compiler for the font converter and the icon maker),
# mingw-w64 with its zlib, GoogleTest's sources, which the cross build compiles, and NSIS.
#   scripts/windows-build.sh [--clean]
# Run them under Wine: wine build-windows/tesselimbra.exe --headless --replay FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-windows
if [ "${1:-}" = "--clean" ]; then rm -rf "$out"; fi
"$root/scripts/install-deps.sh" --play g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest nsis
launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
if command -v ccache >/dev/null; then
  # As in the test command: paths hashed relative to the checkout, so other clones share the cache.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Warnings are errors as in the test command's lanes; small code (-Os), no symbols kept (-s).
cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-Os -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-s" \
  -DTESSELIMBRA_WERROR=ON "${launcher[@]}"
cmake --build "$out" -j"${WINDOWS_JOBS:-6}"
ls -l "$out/tesselimbra.exe" "$out/tesselimbra_tests.exe" "$out/tools/convert/tesselimbra-convert.exe" \
  "$out"/tesselimbra-setup-*.exe "$out"/tesselimbra-*-windows.zip
