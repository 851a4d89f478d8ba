#!/usr/bin/env bash
# Keeps the layers apart and the code formatted: no SDL outside the hosts, and no direct clock, random, file,
# exit or sleep calls in the game, which goes through the platform for all of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
status=0
if grep -rnE '#include *[<"]SDL' src/shell src/mouse src/puzzle src/picture src/files src/platform; then
  echo "check-source: SDL is used outside src/host"; status=1
fi
forbidden='\b(std::)?(time|localtime|gmtime|rand|srand|fopen|exit|_exit|abort|sleep|usleep|nanosleep|system|getenv)\s*\('
if grep -rnE "$forbidden" src/shell src/mouse src/puzzle src/picture src/files; then
  echo "check-source: the game calls the C library directly; use the platform"; status=1
fi
if grep -rnE '#include *<(chrono|thread|ctime|cstdlib|fstream|filesystem|random)>' src/shell src/mouse src/puzzle src/picture src/files; then
  echo "check-source: the game includes a header it must reach through the platform"; status=1
fi
# The code follows the project's .clang-format.
if command -v clang-format >/dev/null &&
   ! git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror 2>/dev/null; then
  echo "check-source: some files are not formatted; run clang-format -i on them"; status=1
fi
exit $status
