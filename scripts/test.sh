#!/usr/bin/env bash
# Installs what is missing, then builds with GCC and Clang (warnings are errors) and with the
# address and undefined-behaviour sanitizers, and runs every test in each build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-source.sh"
jobs=$(nproc)
# The sanitizer build's leak check ignores only what the desktop-bus library under SDL keeps.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
run_build() {
  local dir=$1; shift
  echo "=== $dir"
  cmake -S "$root" -B "$root/$dir" -DTESSELIMBRA_WERROR=ON "$@" >/dev/null
  cmake --build "$root/$dir" -j"$jobs"
  ctest --test-dir "$root/$dir" -j"$jobs" --output-on-failure
}
run_build build-gcc -DCMAKE_CXX_COMPILER=g++
run_build build-clang -DCMAKE_CXX_COMPILER=clang++
run_build build-sanitize -DCMAKE_CXX_COMPILER=g++ -DTESSELIMBRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
