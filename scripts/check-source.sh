#!/usr/bin/env bash
# Keeps the layers apart and the code formatted: no SDL outside the window host, and no direct clock,
# random, file, exit or sleep calls in the game, which goes through the platform for all of them.
# The build enforces the same walls (src/platform/forbidden.h); this check names every offending line at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
status=0

# The sources of some folders, tracked or new (not ignored); folders that do not exist yet hold none.
sources() { git ls-files --cached --others --exclude-standard -- "$@" | grep -E '\.(cpp|h)$' || true; }

# Prints the lines of the files that match; true when there are some. Any grep failure ends the check.
matches() {
  local pattern=$1; shift
  [ $# -gt 0 ] || return 1
  local rc=0
  grep -nHE -- "$pattern" "$@" || rc=$?
  case $rc in
    0) return 0 ;;
    1) return 1 ;;
    *) echo "check-source: grep failed (status $rc)" >&2; exit 2 ;;
  esac
}

mapfile -t game < <(sources src/shell src/mouse src/puzzle src/picture src/files)
# forbidden.h names the calls it takes away, so it is left out of the searches for them.
mapfile -t platform < <(sources src/platform | grep -v '^src/platform/forbidden\.h$')
mapfile -t headless < <(sources src/host/common src/host/headless src/host/png src/host/quiet)
if [ ${#game[@]} -eq 0 ] || [ ${#platform[@]} -eq 0 ]; then
  echo "check-source: found no game or platform sources"; exit 2
fi

if matches '#include *[<"](SDL2/)?SDL' "${game[@]}" "${platform[@]}" "${headless[@]}"; then
  echo "check-source: SDL is used outside the window host"; status=1
fi
forbidden='\b(std::)?(time|localtime|gmtime|rand|srand|fopen|freopen|exit|_Exit|quick_exit|abort|sleep|usleep|nanosleep|sleep_for|sleep_until|system|getenv)\s*\('
if matches "$forbidden" "${game[@]}"; then
  echo "check-source: the game calls the C library directly; use the platform"; status=1
fi
if matches '\b(system_clock|steady_clock|high_resolution_clock)\b' "${game[@]}" "${platform[@]}"; then
  echo "check-source: a clock of <chrono> is read past the host; ask the platform for the time"; status=1
fi
if matches '#include *<(chrono|thread|ctime|time\.h|cstdlib|stdlib\.h|fstream|iostream|filesystem|random|unistd\.h)>' \
  "${game[@]}"; then
  echo "check-source: the game includes a header it must reach through the platform"; status=1
fi

# The code follows the project's .clang-format.
if ! command -v clang-format >/dev/null; then
  echo "check-source: clang-format is missing (scripts/install-deps.sh installs it)"; exit 2
fi
unformatted=()
while IFS= read -r file; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(sources src tests bench tools)
if [ ${#unformatted[@]} -gt 0 ]; then
  printf '%s\n' "${unformatted[@]}"
  echo "check-source: these files are not formatted; run clang-format -i on them"; status=1
fi
exit $status
