#!/usr/bin/env bash
# Makes the bundled pictures in pictures/ from the photos in ../shared/pictures (or the folder
# given) with the picture converter.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
photos=${1:-$root/../shared/pictures}
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSELIMBRA_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target tesselimbra-convert
mkdir -p "$root/pictures"
while read -r photo name; do
  "$root/build/tools/convert/tesselimbra-convert" "$photos/$photo" "$root/pictures/$name"
done <<'LIST'
astronaut.png ASTRONAU.PCX
chelsea.png CHELSEA.PCX
coffee.png COFFEE.PCX
rocket.jpg ROCKET.PCX
hubble_deep_field.jpg HUBBLE.PCX
LIST
