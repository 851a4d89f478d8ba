#!/usr/bin/env bash
# Builds the fuzz targets (Clang, libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# each for SECONDS (default 60), all side by side. Seeds come from the test data (the PCX files and pictures,
# saved games made by the seed replays, the replays themselves, the converter's test images) and ../shared/pcx
# when it is there.
# Corpora grow in build-fuzz/corpus/TARGET between runs; findings land in build-fuzz/findings/TARGET.
#   FUZZ_JOBS=N      worker processes per campaign (default 1)
#   FUZZ_TARGETS="…" the campaigns to run (default all): pcx, save, save-full, replay, convert; NAME:N gives one N workers
# After the runs every corpus unit is timed once more in a plain build, and a unit over 50 ms of CPU fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-"pcx save save-full replay convert"}
build=$root/build-fuzz
slowest_allowed_ms=50

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DTESSELIMBRA_FUZZ=ON -DTESSELIMBRA_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
programs=(pcx_fuzz saved_game_fuzz replay_fuzz convert_fuzz)
cmake --build "$build" -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target tesselimbra "${programs[@]}" \
  "${programs[@]/%/_units}"

# ---- Seeds -------------------------------------------------------------------------------
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{pcx,save,replay,convert}
shopt -s nullglob nocaseglob
for f in "$root"/tests/data/pcx/*.pcx "$root"/tests/data/pictures/*.pcx "$root"/../shared/pcx/*.pcx; do
  cp "$f" "$seeds/pcx/"
done
cp "$root"/fuzz/seeds/*.replay "$seeds/replay/"
# The converter's: its test images in every format, and the small PCX files.
for f in "$root"/tools/convert/tests/data/*.{png,jpg,gif,bmp,tga,pcx,tif,webp,ppm,qoi} "$root"/tests/data/pcx/*.pcx; do
  cp "$f" "$seeds/convert/"
done
# Saved games as the program writes them: each seed replay runs in a folder holding the test pictures.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for replay in "$root"/fuzz/seeds/save_*.replay; do
  rm -f "$work"/*
  cp "$root"/tests/data/pictures/*.PCX "$work/"
  (cd "$work" && ASAN_OPTIONS=detect_leaks=0 "$build/tesselimbra" --headless --replay "$replay" >/dev/null)
  cp "$work/LASTGAME.MOS" "$seeds/save/$(basename "$replay" .replay).MOS"
done
shopt -u nullglob nocaseglob

# ---- Campaigns ---------------------------------------------------------------------------
# name: program, corpus, longest input. The small saved-game campaign tries the header, the board and
# truncated files quickly; the full-size one mutates whole saved games.
declare -A program=([pcx]=pcx_fuzz [save]=saved_game_fuzz [save-full]=saved_game_fuzz [replay]=replay_fuzz
  [convert]=convert_fuzz)
declare -A corpus=([pcx]=pcx [save]=save [save-full]=save [replay]=replay [convert]=convert)
declare -A max_len=([pcx]=4096 [save]=1024 [save-full]=160000 [replay]=4096 [convert]=8192)
pids=()
campaigns=()
for entry in $targets; do
  t=${entry%%:*}
  n=$jobs
  [ "$entry" = "$t" ] || n=${entry#*:}
  [ -n "${program[$t]:-}" ] || { echo "fuzz: no campaign named $t"; exit 2; }
  campaigns+=("$t")
  mkdir -p "$build/corpus/${corpus[$t]}" "$build/findings/$t" "$build/logs"
  (cd "$build/findings/$t" && exec "$build/${program[$t]}" -fork="$n" -max_total_time="$seconds" \
    -max_len="${max_len[$t]}" -timeout=5 -rss_limit_mb=2048 -ignore_crashes=1 -print_final_stats=1 \
    "$build/corpus/${corpus[$t]}" "$seeds/${corpus[$t]}" >"$build/logs/$t.log" 2>&1) &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done

# ---- Report ------------------------------------------------------------------------------
for t in "${campaigns[@]}"; do
  echo "=== $t"
  grep -E '^#[0-9]+: cov' "$build/logs/$t.log" | tail -1 || true
  findings=$(find "$build/findings/$t" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  echo "findings: $findings"
  [ "$findings" -eq 0 ] || status=1
done
# Every unit of each corpus, its seeds included, timed in CPU milliseconds by the same checks built plainly
# (no sanitizers, no coverage), as the program meets the input.
plain=$root/build-fuzz-units
cmake -S "$root" -B "$plain" -DTESSELIMBRA_FUZZ_UNITS=ON -DTESSELIMBRA_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$plain" -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target "${programs[@]/%/_units}" >/dev/null
declare -A checker=([pcx]=pcx_fuzz_units [save]=saved_game_fuzz_units [replay]=replay_fuzz_units
  [convert]=convert_fuzz_units)
for c in pcx save replay convert; do
  [ -d "$build/corpus/$c" ] || continue
  echo "=== slowest $c units"
  (cd "$build" && "$plain/${checker[$c]}" "$slowest_allowed_ms" "corpus/$c" "seeds/$c") || status=1
done
exit $status
