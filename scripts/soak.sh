#!/usr/bin/env bash
# The long random soak: builds the game with Clang under the address and undefined-behaviour
# sanitizers, then runs a replay of EVENTS input events from the seed (13 unless SEED is given),
# checking the game's invariants after every command. Usage: scripts/soak.sh EVENTS [SEED [FOLDER]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: scripts/soak.sh EVENTS [SEED [FOLDER]]" >&2; exit 2
fi
"$root/scripts/install-deps.sh"
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$root/build-soak" -DCMAKE_CXX_COMPILER=clang++ -DTESSELIMBRA_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSELIMBRA_WERROR=ON "${launcher[@]}" >/dev/null
jobs=$(nproc); [ "$jobs" -gt 6 ] && jobs=6
cmake --build "$root/build-soak" -j"$jobs" --target tesselimbra_soak
/usr/bin/time -f "soak: %e s wall, %U s user, %M KiB peak" "$root/build-soak/tesselimbra_soak" "$@"
