#!/usr/bin/env bash
# Keeps the layers apart and the code formatted: no SDL outside the window host; no direct clock,
# random, file, output, terminal input, thread, exit or wait calls in the game or the platform (the
# names are those of src/platform/forbidden.h, the one table of them), which go through the
# platform's services for all of them (only the platform's file services make host file calls); and
# no include of a file in a layer above the includer's, nor of the platform's host or testing side
# from the game. The build enforces the same walls (src/platform/forbidden.h and the include folders
# of CMakeLists.txt); this check names every offending line at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
status=0

# The sources of some folders, tracked or new (not ignored); folders that do not exist yet hold none.
sources() { git ls-files --cached --others --exclude-standard -- "$@" | grep -E '\.(cpp|h)$' || true; }

# Prints the lines of the files that match, outside // comments; true when there are some.
matches() {
  local pattern=$1; shift
  [ $# -gt 0 ] || return 1
  local found
  found=$(pattern=$pattern awk '{ line = $0; sub(/\/\/.*/, "", line) } line ~ ENVIRON["pattern"] { print FILENAME ":" FNR ": " $0 }' "$@") ||
    { echo "check-source: awk failed" >&2; exit 2; }
  [ -n "$found" ] || return 1
  printf '%s\n' "$found"
}

# Every file of the list but those of the rooms given after "--".
except() {
  local -a files=() skip=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do files+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  skip=("$@")
  local file room keep
  for file in "${files[@]}"; do
    keep=1
    for room in "${skip[@]}"; do
      case $file in "$room"|"$room"/*) keep=0 ;; esac
    done
    [ $keep -eq 0 ] || printf '%s\n' "$file"
  done
}

# ---- The call rules -------------------------------------------------------------------------

mapfile -t game < <(sources src/shell src/mouse src/puzzle src/picture src/files src/main src/keeper)
# forbidden.h names the calls it takes away, so it is left out of the searches for them.
mapfile -t platform < <(sources src/platform | grep -v '^src/platform/forbidden\.h$')
mapfile -t headless < <(sources src/host/common src/host/headless src/host/png src/host/quiet)
if [ ${#game[@]} -eq 0 ] || [ ${#platform[@]} -eq 0 ]; then
  echo "check-source: found no game or platform sources"; exit 2
fi
# The platform's rooms that are there to make the host's file calls (CMakeLists.txt builds the same
# ones with TESSELIMBRA_FILE_SERVICES), and the one that names the process's standard streams.
file_services=(src/platform/files src/platform/plain/atomic_file.cpp src/platform/plain/atomic_file_windows.cpp
  src/platform/plain/windows_calls.cpp)
standard_streams=(src/platform/standard_streams.cpp)
mapfile -t walled < <(printf '%s\n' "${game[@]}" "${platform[@]}")
mapfile -t walled_no_files < <(except "${walled[@]}" -- "${file_services[@]}")
mapfile -t walled_no_streams < <(except "${walled[@]}" -- "${standard_streams[@]}")

if matches '#include *[<"](SDL2/)?SDL' "${game[@]}" "${platform[@]}" "${headless[@]}"; then
  echo "check-source: SDL is used outside the window host"; status=1
fi
# A call of one of the names: not a member (after . or ->), perhaps std:: or :: first.
call() { printf '(^|[^.>:[:alnum:]_])((std)?::)?(%s)[[:space:]]*[(]' "$1"; }
# One of the names as a word.
word() { printf '(^|[^[:alnum:]_])(%s)([^[:alnum:]_]|$)' "$1"; }
# The banned names come from src/platform/forbidden.h, the one table of them (its head says how it
# is read): a row "FAMILY SCOPE KIND NAME" for each, SCOPE being all, files (outside the file
# services only) or streams (outside the standard streams only), KIND call or word.
banned_table() {
  awk '
    function row(family, scope, kind, name) { print family, scope, kind, name }
    { line = $0 }
    # A declaration wrapped over lines is read as one.
    pending != "" { line = pending " " line; pending = "" }
    /^#ifndef TESSELIMBRA_FILE_SERVICES/ { scope = "files"; next }
    /^#endif/ { scope = "" }
    match(line, /^\/\/ complaint: [A-Z_]+ /) { next }
    match(line, /^\/\/ family: [A-Z_]+/) { family = substr(line, 12, RLENGTH - 11); next }
    match(line, /^\/\/ also (calls|words)( outside the (file services|standard streams))?: /) {
      kind = line ~ /^\/\/ also calls/ ? "call" : "word"
      where = line ~ /outside the standard streams/ ? "streams" : line ~ /outside the file services/ ? "files" : "all"
      n = split(substr(line, RLENGTH + 1), part, " ")
      for (i = 2; i <= n; i++) row(part[1], where, kind, part[i])
      next
    }
    line ~ /^TESSELIMBRA_[A-Z]+ / {
      if (line !~ /;/) { pending = line; next }
      macro = line; sub(/ .*/, "", macro)
      if (line ~ /\(/) { kind = "call"; name = line; sub(/[[:space:]]*\(.*/, "", name) }
      else { kind = "word"; name = line; sub(/;.*/, "", name) }
      sub(/.*[^[:alnum:]_]/, "", name)
      row(macro, scope == "" ? "all" : scope, kind, name)
      next
    }
    match(line, /^#define [a-z_]+\(\.\.\.\) TESSELIMBRA_FORBIDDEN/) { name = line; sub(/^#define /, "", name); sub(/\(.*/, "", name); row(family, "all", "call", name); next }
    match(line, /^#define [a-z_]+ tesselimbra_forbidden_/) { name = line; sub(/^#define /, "", name); sub(/ .*/, "", name); row(family, "all", "word", name); next }
  ' src/platform/forbidden.h
}
mapfile -t banned < <(banned_table)
# The names of one family, scope and kind, as NAME|NAME...
banned_names() { printf '%s\n' "${banned[@]}" | awk -v f="$1" -v s="$2" -v k="$3" '$1 == f && $2 == s && $3 == k { print $4 }' | paste -sd'|'; }
families=$(printf '%s\n' "${banned[@]}" | awk '{ print $1 }' | awk '!seen[$0]++')
if [ ${#banned[@]} -lt 100 ] || [ "$(wc -w <<<"$families")" -lt 7 ]; then
  echo "check-source: src/platform/forbidden.h gave only ${#banned[@]} banned names"; exit 2
fi
for family in $families; do
  complaint=$(sed -n "s@^// complaint: $family @@p" src/platform/forbidden.h)
  [ -n "$complaint" ] || { echo "check-source: forbidden.h has no complaint for $family"; exit 2; }
  found=0
  for scope in all files streams; do
    case $scope in
      all) files=("${walled[@]}") ;;
      files) files=("${walled_no_files[@]}") ;;
      streams) files=("${walled_no_streams[@]}") ;;
    esac
    names=$(banned_names "$family" $scope call)
    if [ -n "$names" ] && matches "$(call "$names")" "${files[@]}"; then found=1; fi
    names=$(banned_names "$family" $scope word)
    if [ -n "$names" ] && matches "$(word "$names")" "${files[@]}"; then found=1; fi
  done
  if [ $found -eq 1 ]; then
    echo "check-source: $complaint"; status=1
  fi
done
# What would switch the build's walls off, or go round them.
if matches '(#pragma|_Pragma).*(diagnostic|poison)|__builtin_(printf|puts|putchar|abort|exit|trap)|#undef +(system_clock|steady_clock|high_resolution_clock|file_clock|sleep_for|sleep_until)' \
  "${walled[@]}"; then
  echo "check-source: the game and the platform keep the build's walls as they are"; status=1
fi
banned_headers='chrono|thread|mutex|condition_variable|shared_mutex|future|semaphore|stop_token|latch|barrier|random|fstream|filesystem'
host_headers='ctime|time[.]h|cstdlib|stdlib[.]h|cstdio|stdio[.]h|unistd[.]h|fcntl[.]h|dirent[.]h|poll[.]h|sys/[a-z_]+[.]h'
if matches "#include *<($banned_headers)>" "${walled[@]}" ||
  matches "#include *<($host_headers)>" "${walled_no_files[@]}" ||
  matches '#include *<iostream>' "${walled_no_streams[@]}"; then
  echo "check-source: the game or the platform includes a header it must reach through the platform"; status=1
fi

# ---- The include graph ----------------------------------------------------------------------

# The layers, low to high: a file may include a file of its own layer or of one below. A room is a
# folder of src/ (or one file of it); a room that does not exist yet simply holds no file. Rooms
# marked "walled" are not for the game: no game file includes them, except where the last column
# lets one in. The platform's own sources (.cpp files and the rooms of its services) implement its
# faces and sit with them.
#   room                 layer  walled  may also include
layers="
platform/plain             0    walled
platform/face              1    -
platform/hosting           2    walled
platform/testing           2    walled
platform/desktop.h         2    walled
platform/files_in_place.h  2    walled
platform/sources           2    walled
mouse                      3    -
picture                    3    -
shell                      4    -
files                      5    -
puzzle                     6    -       platform/files_in_place.h
keeper                     7    -       platform/desktop.h platform/files_in_place.h
main                       8    -
app                        9    walled
host                       9    walled
convert                    9    walled
"
game_rooms=" mouse shell files picture puzzle keeper main "
# The converter's headers (tools/convert, included by their bare names) are the room "convert": a
# host's service, which the window host uses and no game or platform file may.
converter_headers=" $(cd tools/convert && ls -- *.h | tr '\n' ' ') "
# Checks every include of the files named on standard input against the layers; the converter's
# files may reach only the platform's plain helpers (and the player's folder code of src/app).
check_graph() {
  layers=$layers game_rooms=$game_rooms converter_headers=$converter_headers awk '
    function room_of(p) {
      if (p ~ /^platform\/plain\//) return "platform/plain"
      if (p ~ /^platform\/hosting\//) return "platform/hosting"
      if (p ~ /^platform\/testing\//) return "platform/testing"
      if (p == "platform/desktop.h") return "platform/desktop.h"
      if (p == "platform/files_in_place.h") return "platform/files_in_place.h"
      if (p ~ /^platform\/[^\/]+\/./) return "platform/sources"
      if (p ~ /^platform\/[^\/]+\.h$/) return "platform/face"
      if (p ~ /^platform\//) return "platform/sources"
      if (p ~ /^[^\/]+\//) { sub(/\/.*/, "", p); return p }
      if (index(ENVIRON["converter_headers"], " " p " ")) return "convert"
      return ""
    }
    BEGIN {
      rows = split(ENVIRON["layers"], row, "\n")
      for (i = 1; i <= rows; i++) {
        if (split(row[i], field, " ") < 3) continue
        layer[field[1]] = field[2]
        walled[field[1]] = field[3] == "walled"
        for (j = 4; j in field; j++) letin[field[1] " " field[j]] = 1
      }
      failed = 0
    }
    function refuse(message) {
      print message
      failed = 1
    }
    FNR == 1 {
      file = FILENAME
      relative = file
      converter = sub(/^tools\/convert\//, "", relative)
      sub(/^src\//, "", relative)
      from = room_of(relative)
    }
    /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
      target = $0
      sub(/^[^<"]*[<"]/, "", target)
      sub(/[>"].*/, "", target)
      if (target ~ /\.\./) { print file ": includes " target " by a relative path; name it from src/"; failed = 1; next }
      to = room_of(target)
      if (!(to in layer)) next
      if (converter) {
        if (to != "platform/plain" && to != "app" && to != "convert") {
          print file ": includes " target "; the converter uses only the platform'"'"'s plain helpers"
          failed = 1
        }
        next
      }
      if (!(from in layer) || (from " " to) in letin) next
      if (layer[to] + 0 > layer[from] + 0)
        refuse(file ": includes " target ", of " to " (layer " layer[to] ") above " from " (layer " layer[from] ")")
      else if (index(ENVIRON["game_rooms"], " " from " ") && walled[to])
        refuse(file ": includes " target ", which is not the game'"'"'s to see")
    }
    END { exit failed }' "$@"
}
mapfile -t graphed < <(sources src; sources tools/convert | grep -v '^tools/convert/tests/')
# Nor does a game file name what the platform's other faces and its inner rooms declare, as its
# own declaration would let it call them: the functions and types declared at the top level of the
# headers of every folder of src/platform (hosting, testing, plain, the file services' inner
# functions) that the game face does not declare as well; but for the keeper's, those of
# platform/desktop.h; and but for the saved game's and the keeper's, those of
# platform/files_in_place.h.
declared() { sed -E 's@//.*@@' "$@" | grep -E '^[A-Za-z]' | grep -oE '\<[A-Z][A-Za-z0-9_]*\>[[:space:]]*[({]|\<(class|struct|enum class|using)[[:space:]]+[A-Z][A-Za-z0-9_]*' |
  grep -oE '[A-Z][A-Za-z0-9_]*' | sort -u; }
mapfile -t face_headers < <(sources src/platform | grep -E '^src/platform/[^/]+\.h$' | grep -v -e forbidden.h -e desktop.h -e files_in_place.h)
mapfile -t other_headers < <(sources src/platform | grep -E '^src/platform/[^/]+/.+\.h$')
# (A name files_in_place.h declares as well is held to that header's own rule below.)
hidden=$(comm -23 <(declared "${other_headers[@]}") <(declared "${face_headers[@]}" src/platform/files_in_place.h) | paste -sd'|')
# The namespaces those headers open (the file services' own) are theirs too.
inner_namespaces=$(sed -nE 's/^namespace ([a-z_]+) \{.*/\1/p' "${other_headers[@]}" | sort -u | paste -sd'|')
[ -z "$inner_namespaces" ] || hidden=${hidden:+$hidden|}$inner_namespaces
desktop=$(comm -23 <(declared src/platform/desktop.h) <(declared "${face_headers[@]}") | paste -sd'|')
in_place=$(comm -23 <(declared src/platform/files_in_place.h) <(declared "${face_headers[@]}") | paste -sd'|')
mapfile -t not_keeper < <(except "${game[@]}" -- src/keeper)
mapfile -t not_keeping < <(except "${game[@]}" -- src/keeper src/puzzle/saved_game.cpp src/puzzle/saved_game.h)
if { [ -n "$hidden" ] && matches "$(word "$hidden")" "${game[@]}"; } ||
  { [ -n "$desktop" ] && matches "$(word "$desktop")" "${not_keeper[@]}"; } ||
  { [ -n "$in_place" ] && matches "$(word "$in_place")" "${not_keeping[@]}"; }; then
  echo "check-source: the game names what only the hosts or the tests may use"; status=1
fi
if ! check_graph "${graphed[@]}"; then
  echo "check-source: an include goes up a layer or through a wall (the layers are at the top of this part)"
  status=1
fi

# ---- Formatting -----------------------------------------------------------------------------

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
