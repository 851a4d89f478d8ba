#!/usr/bin/env bash
# The browser build's figures beside their limits: the .wasm and .js sizes (raw and gzipped), a
# clean build's time (into build-web-bench/, emscripten's own libraries already in its cache), and
# in headless Chromium the first frame and the ready menu after a cold load, the script time and
# the presents over 10 s at the menu, a present's median time, and a 12-megapixel photo added and
# shown. Exit code 1 when a figure is past its limit.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build-web-bench
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
rm -rf "$out"
mkdir -p "$out"
begun=$(date +%s.%N)
# As scripts/web-build.sh builds it: the same CMakeLists.txt under emscripten's toolchain.
emcmake cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-Oz -flto" \
  -DTESSELIMBRA_WERROR=ON >/dev/null
cmake --build "$out" -j"${WEB_JOBS:-$(nproc)}" >/dev/null
built=$(date +%s.%N)
site=$out/site
cp "$root/web/index.html" "$root/web/page.js" "$root/web/manifest.webmanifest" "$root/web/icon.svg" "$site/"
sed -e 's|@VERSION@|bench|' -e 's|@FILES@|"./"|' "$root/web/sw.js" >"$site/sw.js"
[ -d "$root/tests/web/node_modules/playwright-core" ] || (cd "$root/tests/web" && npm ci --no-audit --no-fund)

size() { stat -c %s "$1"; }
gzipped() { gzip -9c "$1" | wc -c; }
build_s=$(echo "$built - $begun" | bc)
TESSELIMBRA_SITE=$site \
  WASM_BYTES=$(size "$site/tesselimbra.wasm") WASM_GZIP=$(gzipped "$site/tesselimbra.wasm") \
  JS_BYTES=$(size "$site/tesselimbra.js") JS_GZIP=$(gzipped "$site/tesselimbra.js") BUILD_S=$build_s \
  node "$root/bench/web/measure.js"
