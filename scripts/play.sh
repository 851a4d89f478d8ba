#!/usr/bin/env bash
# Installs what building and running the game needs, if anything is missing, builds the game and
# the picture converter, and starts the game in the player's folder, as the installed game does:
# the folder tesselimbra-convert puts photos into.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --play
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSELIMBRA_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target tesselimbra tesselimbra-convert
# Earlier play commands played in play/ of the checkout: what the player kept there stays there.
if [ -d "$root/play" ]; then
  echo "play: the game plays in your folder, not in play/ any more; copy from play/ what you want to keep" \
    "(README, \"Your folder\")" >&2
fi
exec "$root/build/tesselimbra" "$@"
