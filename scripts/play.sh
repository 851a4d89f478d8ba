#!/usr/bin/env bash
# Installs what building and running the game needs, if anything is missing, builds the game and
# the picture converter, and starts the game in the play folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --play
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSELIMBRA_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target tesselimbra tesselimbra-convert
mkdir -p "$root/play"
if [ -d "$root/pictures" ]; then cp -n "$root"/pictures/*.PCX "$root/play/" 2>/dev/null || true; fi
exec "$root/build/tesselimbra" --dir "$root/play" "$@"
