#!/usr/bin/env bash
# Installs what is missing, checks the sources, then builds and runs every test three ways: GCC with
# warnings as errors (and a short smoke run of the benchmarks), the same without SDL (the headless
# program alone), and Clang with warnings as errors under the address and undefined-behaviour sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-source.sh"
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then
  # Paths are hashed relative to the checkout, so builds in other folders and other clones share the cache.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The sanitizer build's leak check ignores only what the desktop-bus library under SDL keeps.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
run_build() {
  local dir=$1; shift
  echo "=== $dir"
  cmake --fresh -S "$root" -B "$root/$dir" -DTESSELIMBRA_WERROR=ON "${launcher[@]}" "$@" >/dev/null
  cmake --build "$root/$dir" -j"$jobs"
  ctest --test-dir "$root/$dir" -j"$jobs" --output-on-failure
}
gcc_builds() {
  run_build build-gcc -DCMAKE_CXX_COMPILER=g++ -DTESSELIMBRA_BENCH=ON
  echo "=== benchmarks (smoke run, not timed)"
  "$root/build-gcc/tesselimbra_bench" --benchmark_min_time=0 --benchmark_format=console
  # The same sources again without SDL: the objects come from the cache, only the program and tests differ.
  run_build build-nosdl -DCMAKE_CXX_COMPILER=g++ -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON
  if ldd "$root/build-nosdl/tesselimbra" | grep -qi sdl; then
    echo "test: the build without SDL links SDL"; return 1
  fi
}
clang_build() {
  run_build build-sanitize -DCMAKE_CXX_COMPILER=clang++ -DTESSELIMBRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
}
# The two compilers build side by side, each writing to its own log, shown in turn when both are done.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
gcc_builds >"$logs/gcc" 2>&1 &
gcc_pid=$!
clang_build >"$logs/clang" 2>&1 &
clang_pid=$!
failed=()
wait $gcc_pid || failed+=("the GCC builds")
wait $clang_pid || failed+=("the Clang sanitizer build")
cat "$logs/gcc" "$logs/clang"
if [ ${#failed[@]} -gt 0 ]; then
  printf -v which '%s and ' "${failed[@]}"
  echo "test: ${which% and } failed (see above)"; exit 1
fi
