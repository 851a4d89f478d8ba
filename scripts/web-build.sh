#!/usr/bin/env bash
# Builds the game for the browser into build-web/site/: index.html, the program's .js, .wasm and
# .data (the bundled pictures), a service worker that keeps the site for offline use, and the
# web app manifest. Installs emscripten and binaryen with apt when they are missing.
#   scripts/web-build.sh [--clean]
# Serve the folder with: python3 -m http.server --directory build-web/site
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-web
if [ "${1:-}" = "--clean" ]; then rm -rf "$out"; fi
"$root/scripts/install-deps.sh" --play emscripten binaryen
# Debian's emscripten runs its tools with this Python and finds its node modules here.
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
if command -v ccache >/dev/null; then
  # As in the test command: paths hashed relative to the checkout, so other clones share the cache.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The same CMakeLists.txt as the native build, under emscripten's toolchain: the same rooms and walls.
# Small code (-Oz) over the whole program (-flto); warnings are errors as in the test command's lanes.
emcmake cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-Oz -flto" \
  -DTESSELIMBRA_WERROR=ON "${launcher[@]}"
cmake --build "$out" -j"${WEB_JOBS:-$(nproc)}"

site=$out/site
cp "$root/web/index.html" "$root/web/page.js" "$root/web/manifest.webmanifest" "$root/web/icon.svg" "$site/"
# The service worker names every file of the site and a version made of their contents, so a new
# build replaces the cache the last one left.
files=(./ index.html page.js manifest.webmanifest icon.svg tesselimbra.js tesselimbra.wasm tesselimbra.data)
version=$(cd "$site" && cat "${files[@]:1}" | sha256sum | cut -c1-16)
list=$(printf '"%s", ' "${files[@]}")
sed -e "s|@VERSION@|$version|" -e "s|@FILES@|${list%, }|" "$root/web/sw.js" >"$site/sw.js"
echo "web-build: $site (serve it with: python3 -m http.server --directory build-web/site)"
ls -l "$site"
