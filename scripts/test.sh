#!/usr/bin/env bash
# Installs what is missing, checks the sources, then builds and runs every test three ways: GCC in a
# Release build with warnings as errors (and a short smoke run of the benchmarks), the same without
# SDL (the headless program alone), and Clang with warnings as errors under the address and
# undefined-behaviour sanitizers; then the browser build, tested in Chromium against the GCC build's
# program (skipped, with the reason, without emscripten, Chromium or npm); and, once the GCC build
# is made, its test programs each run once as one process, so that a test that leans on what an
# earlier one left fails. The GCC and the Clang builds run side by side, the one-process run beside
# them; each stage is announced as it starts and ends, a status line every ten seconds while
# anything moves (every minute while nothing does) tells how far each is (the build's percentage,
# the tests finished of the suite and how many failed), and a summary closes the run. Every stage's
# whole output is kept in build-logs/. TEST_JOBS=N builds and tests N at a time in each of the two
# (default: the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
jobs=${TEST_JOBS:-$(nproc)}
logs=$root/build-logs
state=$(mktemp -d)
lanes=()
cleanup() {
  # Only the lanes this script started, each by its id.
  local pid
  for pid in "${lanes[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
rm -rf "$logs"
mkdir -p "$logs"

say() { printf '%s %-6s %s\n' "$(date +%H:%M:%S)" "$1" "$2"; }
# CTest's line of a test that failed, timed out, crashed or could not run (a skipped one is none).
failure='^ *[0-9]+/[0-9]+ Test +#.*(\*\*\*(Failed|Timeout|Exception)|Not Run)'
# "finished/all" of a finished or running CTest log, and how many failed so far.
tests_run() { grep -E '^ *[0-9]+/[0-9]+ Test +#' "$1" 2>/dev/null | tail -n 1 | awk '{ print $1 }'; }
tests_failed() { grep -cE "$failure" "$1" 2>/dev/null || true; }

# Runs one stage with its output in a log of its own; says when it starts and how it ended, and
# notes it for the summary. False when the stage fails.
stage() {
  local lane=$1 name=$2 log=$logs/$3
  shift 3
  say "$lane" "$name: started"
  printf '%s\t%s\n' "$name" "$log" >"$state/$lane.now"
  local begun=$SECONDS status=0
  "$@" >"$log" 2>&1 || status=$?
  local took=$((SECONDS - begun)) result=passed counted=""
  [ $status -eq 0 ] || result=FAILED
  if [ $status -eq 0 ] && grep -q '^skipped: ' "$log"; then
    result=skipped
    counted=$(sed -n 's/^skipped: //p' "$log" | head -n 1)
  elif grep -qE '^# tests [0-9]+' "$log"; then
    # node's test runner: the closing counts of each of its runs, added up.
    counted="$(awk '/^# tests [0-9]+/ { n += $3 } END { print n }' "$log") tests, $(awk '/^# fail [0-9]+/ { n += $3 } END { print n }' "$log") failed"
  elif grep -qE '^\[==========\] [0-9]+ tests? from .* ran' "$log"; then
    # One GoogleTest program: its closing count, and its failures.
    counted="$(sed -nE 's/^\[==========\] ([0-9]+) tests? from .* ran.*/\1/p' "$log" | awk '{ n += $1 } END { print n }') tests, $(grep -cE '^\[  FAILED  \] [^ ]+\.[^ ]+ \([0-9]+ ms\)$' "$log" || true) failed"
  elif grep -qE '^ *[0-9]+/[0-9]+ Test +#' "$log"; then
    counted=$(grep -oE '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 | awk '{ print $6 " tests, " $1 " failed" }')
    [ -n "$counted" ] || counted="$(tests_run "$log") run, $(tests_failed "$log") failed"
  fi
  printf '%s\t%s\t%s\t%s\t%s\n' "$lane" "$name" "$result" "$took" "$counted" >>"$state/summary"
  say "$lane" "$name: $result in ${took} s${counted:+ ($counted)}"
  if [ $status -ne 0 ]; then
    printf '%s\t%s\n' "$name" "$log" >>"$state/failed"
    return 1
  fi
}

# What a lane is doing now, for the status line.
progress() {
  local lane=$1 name log how
  if [ ! -s "$state/$lane.now" ]; then
    case $lane in one | win) printf '%s: waiting for the GCC build' "$lane" ;; esac
    return 0
  fi
  IFS=$'\t' read -r name log <"$state/$lane.now"
  case $name in
    done) printf '%s: done' "$lane"; return ;;
    *" tests")
      how="$(tests_run "$log")"
      printf '%s: %s %s, %s failed' "$lane" "$name" "${how:-starting}" "$(tests_failed "$log")"
      ;;
    *" one process")
      printf '%s: %s %s finished, %s failed' "$lane" "$name" "$(grep -cE '^\[ +(OK|FAILED|SKIPPED) +\] [^ ]+\.[^ ]+ \(' "$log" 2>/dev/null || true)" \
        "$(grep -cE '^\[  FAILED  \] [^ ]+\.[^ ]+ \(' "$log" 2>/dev/null || true)"
      ;;
    *" build")
      how=$(grep -oE '^\[ *[0-9]+%\]' "$log" 2>/dev/null | tail -n 1 | tr -d '[] ')
      printf '%s: %s %s' "$lane" "$name" "${how:-configuring}"
      ;;
    *) printf '%s: %s' "$lane" "$name" ;;
  esac
}

say test "install: the packages the tests need"
begun=$SECONDS
"$root/scripts/install-deps.sh" || { say test "install: FAILED"; exit 1; }
printf '%s\t%s\t%s\t%s\t\n' test install done $((SECONDS - begun)) >>"$state/summary"
say test "source check"
begun=$SECONDS
"$root/scripts/check-source.sh" || { say test "source check: FAILED"; exit 1; }
printf '%s\t%s\t%s\t%s\t\n' test "source check" passed $((SECONDS - begun)) >>"$state/summary"

launcher=()
if command -v ccache >/dev/null; then
  # Paths are hashed relative to the checkout, so builds in other folders and other clones share the cache.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The sanitizer build's leak check ignores only what the desktop-bus library under SDL keeps.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

configure_and_build() {
  local dir=$1
  shift
  cmake --fresh -S "$root" -B "$root/$dir" -DTESSELIMBRA_WERROR=ON "${launcher[@]}" "$@" || return 1
  cmake --build "$root/$dir" -j"$jobs"
}
run_tests() { ctest --test-dir "$root/$1" -j"$jobs" --output-on-failure; }
no_sdl_linked() {
  ldd "$root/build-nosdl/tesselimbra"
  if ldd "$root/build-nosdl/tesselimbra" | grep -qi sdl; then
    echo "the build without SDL links SDL"
    return 1
  fi
}

# The browser build and its tests: Debian's Chromium driven by playwright-core from the lockfile
# (no browser download), the page served on 127.0.0.1, the native program of build-gcc beside it.
web_suite() {
  local why=""
  command -v em++ >/dev/null || why="no emscripten (em++)"
  [ -n "$why" ] || command -v chromium >/dev/null || command -v chromium-browser >/dev/null || why="no Chromium"
  [ -n "$why" ] || command -v npm >/dev/null || why="no npm"
  if [ -n "$why" ]; then
    echo "skipped: $why"
    return 0
  fi
  "$root/scripts/web-build.sh" || return 1
  (cd "$root/tests/web" && npm ci --no-audit --no-fund) || return 1
  # One file at a time, as they share the machine's Chromium; Debian 12's node (18) has no
  # --test-concurrency. Every file runs, and any failure fails the stage.
  local file failed=0
  for file in "$root"/tests/web/*.test.js; do
    (cd "$root/tests/web" && TESSELIMBRA_NATIVE="$root/build-gcc/tesselimbra" node --test "$file") || failed=1
  done
  return $failed
}

# The Windows build under Wine (scripts/windows-test.sh): its test program, and the replays giving
# the native program's files; skipped where the cross-compiler or Wine cannot be had.
windows_suite() {
  local why=""
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || why="no mingw-w64 (x86_64-w64-mingw32-g++-posix)"
  [ -n "$why" ] || command -v wine >/dev/null || why="no Wine"
  [ -n "$why" ] || [ -f /usr/src/googletest/CMakeLists.txt ] || why="no GoogleTest sources in /usr/src/googletest"
  [ -n "$why" ] || command -v makensis >/dev/null || why="no NSIS (makensis)"
  if [ -n "$why" ]; then
    echo "skipped: $why"
    return 0
  fi
  WINDOWS_JOBS=$jobs "$root/scripts/windows-test.sh" "$root/build-gcc/tesselimbra"
}

# The GCC build's test programs (the game's, then the converter's) each run once as one process,
# every test after the one before it, as a developer runs them: state one test leaves behind for the
# next fails here (CTest gives each its own). Output is written a line at a time, for the status line.
one_process() {
  local status=0
  timeout 900 stdbuf -oL "$root/build-gcc/tesselimbra_tests" || status=1
  timeout 300 stdbuf -oL "$root/build-gcc/tools/convert/tesselimbra_convert_tests" || status=1
  return $status
}

gcc_lane() {
  if ! stage gcc "build-gcc build" build-gcc.build.log configure_and_build build-gcc -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_BUILD_TYPE=Release -DTESSELIMBRA_BENCH=ON; then
    : >"$state/gcc.unbuilt"
    return 1
  fi
  : >"$state/gcc.built"
  stage gcc "build-gcc tests" build-gcc.tests.log run_tests build-gcc || return 1
  stage gcc "benchmarks (smoke run, not timed)" build-gcc.bench.log \
    "$root/build-gcc/tesselimbra_bench" --benchmark_min_time=0 --benchmark_format=console || return 1
  # The same sources again without SDL: the objects come from the cache, only the program and tests differ.
  stage gcc "build-nosdl build" build-nosdl.build.log configure_and_build build-nosdl -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON || return 1
  stage gcc "build-nosdl tests" build-nosdl.tests.log run_tests build-nosdl || return 1
  stage gcc "no SDL linked without SDL" build-nosdl.ldd.log no_sdl_linked || return 1
  stage gcc "web site and browser suite" web.log web_suite || return 1
}
# Waits for the GCC build, then runs its test program as one process beside the GCC lane's stages.
one_lane() {
  while [ ! -e "$state/gcc.built" ]; do
    [ ! -e "$state/gcc.unbuilt" ] || return 1
    sleep 1
  done
  stage one "build-gcc tests in one process" build-gcc.one-process.log one_process
}
clang_lane() {
  stage clang "build-sanitize build" build-sanitize.build.log configure_and_build build-sanitize \
    -DCMAKE_CXX_COMPILER=clang++ -DTESSELIMBRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug || return 1
  stage clang "build-sanitize tests" build-sanitize.tests.log run_tests build-sanitize || return 1
}
# Waits for the GCC build, whose program the Windows one is compared with, then builds and tests that.
win_lane() {
  while [ ! -e "$state/gcc.built" ]; do
    [ ! -e "$state/gcc.unbuilt" ] || return 1
    sleep 1
  done
  stage win "Windows build under Wine" windows.log windows_suite
}
# Each lane ends by saying so, whether it passed or not.
run_lane() {
  local lane=$1 status=0
  "${lane}_lane" || status=$?
  printf 'done\t\n' >"$state/$lane.now"
  return $status
}

say test "GCC and Clang build side by side, $jobs jobs each, the GCC tests in one process beside them; whole logs in build-logs/"
run_lane gcc &
gcc_pid=$!
lanes+=("$gcc_pid")
run_lane clang &
clang_pid=$!
lanes+=("$clang_pid")
run_lane one &
one_pid=$!
lanes+=("$one_pid")
run_lane win &
win_pid=$!
lanes+=("$win_pid")
ticks=0 shown=""
while kill -0 "$gcc_pid" 2>/dev/null || kill -0 "$clang_pid" 2>/dev/null || kill -0 "$one_pid" 2>/dev/null ||
  kill -0 "$win_pid" 2>/dev/null; do
  sleep 1
  ticks=$((ticks + 1))
  [ $((ticks % 10)) -eq 0 ] || continue
  line="$(progress gcc) | $(progress one) | $(progress clang) | $(progress win)"
  # A line when something moved, and one a minute while nothing does.
  if [ "$line" != "$shown" ] || [ $((ticks % 60)) -eq 0 ]; then
    say status "$line"
    shown=$line
  fi
done
failed=()
wait "$gcc_pid" || failed+=("the GCC lane")
wait "$clang_pid" || failed+=("the Clang lane")
wait "$one_pid" || failed+=("the one-process lane")
wait "$win_pid" || failed+=("the Windows lane")
lanes=()

# What failed, from its log: the failing tests with their output, or the end of a build.
if [ -s "$state/failed" ]; then
  while IFS=$'\t' read -r name log; do
    echo
    echo "=== $name failed; the whole log is $log"
    if grep -qE '^ *[0-9]+/[0-9]+ Test +#' "$log"; then
      failure=$failure awk '/^ *[0-9]+\/[0-9]+ Test +#/ { shown = ($0 ~ ENVIRON["failure"]) }
                             /^ *Start +[0-9]+:/ { shown = 0 } shown' "$log"
      sed -n '/^The following tests FAILED:/,$p' "$log"
    elif grep -qE '^\[ RUN      \]' "$log"; then
      # One GoogleTest program: each failing test's output, then its list of failures.
      awk '/^\[ RUN      \]/ { n = 0 } { block[++n] = $0 }
           /^\[  FAILED  \] [^ ]+\.[^ ]+ \(/ { for (i = 1; i <= n; i++) print block[i]; n = 0 }' "$log"
      sed -n '/^\[==========\]/,$p' "$log" | tail -n +2
    elif grep -q '^ *not ok ' "$log"; then
      # node's test runner: each failing test's block, up to the end of its report.
      awk '/^ *not ok / { shown = 1 } shown { print } shown && /^ *\.\.\.$/ { shown = 0 }' "$log"
    else
      tail -n 60 "$log"
    fi
  done <"$state/failed"
fi

echo
echo "Summary"
for lane in test gcc one clang win; do
  while IFS=$'\t' read -r from name result took counted; do
    if [ "$from" = "$lane" ]; then
      printf '  %-6s %-36s %-7s %5s s  %s\n' "$lane" "$name" "$result" "$took" "$counted"
    fi
  done <"$state/summary"
done
elapsed=$((SECONDS - started))
if [ ${#failed[@]} -gt 0 ]; then
  # The stages that failed, by their names in the summary; a lane's name only when none of its
  # stages was noted.
  stages=()
  if [ -s "$state/failed" ]; then
    while IFS=$'\t' read -r name log; do stages+=("\"$name\""); done <"$state/failed"
  fi
  [ ${#stages[@]} -gt 0 ] || stages=("${failed[@]}")
  which=${stages[-1]}
  if [ ${#stages[@]} -gt 1 ]; then
    printf -v which '%s, ' "${stages[@]:0:${#stages[@]}-1}"
    which="the stages ${which%, } and ${stages[-1]}"
  elif [ -s "$state/failed" ]; then
    which="the stage $which"
  fi
  echo "test: $which failed (see above) after $((elapsed / 60)) min $((elapsed % 60)) s"
  exit 1
fi
echo "test: everything passed in $((elapsed / 60)) min $((elapsed % 60)) s"
