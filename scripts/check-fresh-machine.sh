#!/usr/bin/env bash
# README's two commands on a fresh machine, as a newcomer meets them: a minimal Debian 12 made by
# debootstrap from this machine's apt sources, with git and sudo added and nothing else, and a user
# who may use sudo without a password but has no terminal (standard input is /dev/null). In one
# such system the user clones the checkout and runs README's test command; in a second one, README's
# play command under a virtual X server, ends the game with Ctrl+Q, checks that it played in the
# player's folder, and converts a photo into that folder with README's own-photo command. Any
# question asked, any failure or any missing program fails the check. Needs root, the network to a
# Debian mirror and some ten to twenty minutes; it is not part of the test suite.
#
#   sudo scripts/check-fresh-machine.sh [--mirror URL] [--base DIR] [--out DIR]
#
# --mirror URL   the Debian mirror for debootstrap (default: the first bookworm one in apt's sources)
# --base DIR     copy this minimal bookworm instead of making one (it is left as it is)
# --out DIR      where the logs are kept (default: a new folder under /tmp)
#
# The clone is of the checkout's committed HEAD. TEST_JOBS is passed on to the test command.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/debian-root.sh"
mirror="" base="" out=""
while [ $# -gt 0 ]; do
  case $1 in
    --mirror) mirror=$2; shift 2 ;;
    --base) base=$(realpath "$2"); shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) sed -n '11,15p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "check-fresh-machine: run it as root (debootstrap, chroot, mount)"; exit 2; }
for tool in debootstrap git Xvfb xdotool pnmtojpeg setsid timeout; do
  command -v "$tool" >/dev/null ||
    { echo "check-fresh-machine: $tool is missing (apt-get install debootstrap git xvfb xdotool netpbm)"; exit 2; }
done

step() { echo; echo "=== $(date +%H:%M:%S) $*"; }
die() { echo "check-fresh-machine: FAILED: $*"; exit 1; }

# README's own commands, so that the check follows what a newcomer reads.
test_command=$(grep -m 1 -E '^    \./scripts/test\.sh$' "$root/README.md" | sed 's/^ *//') ||
  die "README.md names no test command ./scripts/test.sh"
play_command=$(grep -m 1 -E '^    \./scripts/play\.sh$' "$root/README.md" | sed 's/^ *//') ||
  die "README.md names no play command ./scripts/play.sh"
convert_line=$(grep -m 1 -E '^    build/tools/convert/tesselimbra-convert [A-Za-z.]+$' "$root/README.md" | sed 's/^ *//') ||
  die "README.md names no own-photo command build/tools/convert/tesselimbra-convert PHOTO"
if [ -z "$mirror" ]; then
  mirror=$(find_mirror | head -n 1)
  [ -n "$mirror" ] || die "no $suite mirror in apt's sources; give one with --mirror URL"
fi

work=$(mktemp -d /tmp/tesselimbra-fresh.XXXXXX)
[ -n "$out" ] || out=$work/out
mkdir -p "$out"
out=$(realpath "$out")
roots=()
run_pid=""
# Ends the user's command that runs in the background: every process of its session (as_user
# gives it one of its own, whose id is that of the setsid below run_pid), each by its id.
stop_run() {
  [ -n "$run_pid" ] || return 0
  local session pid
  session=$(pgrep -P "$run_pid" | head -n 1)
  if [ -n "$session" ]; then
    for pid in $(ps -o pid= --sid "$session"); do kill "$pid" 2>/dev/null; done
  fi
  kill "$run_pid" 2>/dev/null
  wait "$run_pid" 2>/dev/null
  run_pid=""
}
cleanup() {
  local status=$?
  set +e
  # Only what this check started: the user's command and the X server.
  stop_run
  stop_xvfb
  unmount_all || status=1
  local dir
  for dir in "${roots[@]}"; do remove_root "$dir" || status=1; done
  if [ -n "${SUDO_UID:-}" ]; then chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$out"; fi
  # Of the work folder only the logs stay, when they are kept there; nothing while a mount is left.
  if ! grep -q " $work/" /proc/mounts; then
    find "$work" -mindepth 1 -maxdepth 1 ! -path "$out" -exec rm -rf {} + 2>/dev/null
    rmdir "$work" 2>/dev/null
  fi
  echo "check-fresh-machine: logs in $out"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

user=newcomer
home=/home/$user
# as_user DIR COMMAND: the command in a shell of the user in their home there, in a session of its
# own with no terminal and nothing to read; its output goes where this function's goes.
as_user() {
  setsid -w chroot --userspec=$user:$user "$1" /usr/bin/env -i HOME=$home USER=$user LOGNAME=$user \
    SHELL=/bin/bash LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
    ${TEST_JOBS:+TEST_JOBS=$TEST_JOBS} ${DISPLAY:+DISPLAY=$DISPLAY} \
    $([ -r "$1/etc/ssl/network-ca.crt" ] && echo NODE_EXTRA_CA_CERTS=/etc/ssl/network-ca.crt) \
    /bin/bash -c "cd \$HOME && $2" </dev/null
}
# A question asked of no one, a command the shell did not find, or a sudo that wanted a password.
complaints() {
  grep -nE 'debconf: unable to initialize frontend|falling back to frontend|command not found|sudo: a (terminal|password) is required|\[Y/n\]|\(y/N\)' "$1"
}

base_made=0
if [ -z "$base" ]; then
  step "A minimal $suite by debootstrap from $mirror"
  begun=$SECONDS
  make_debian_root "$work/base" "$mirror" "" "$out/debootstrap.log" || die "debootstrap"
  base_made=$((SECONDS - begun))
  base=$work/base
  roots+=("$work/base")
fi

# A fresh system from the base, with git and sudo, the user, and the checkout cloned by the user.
prepare() {
  local dir=$1 log=$2
  roots+=("$dir")
  make_debian_root "$dir" "$mirror" "$base" "$log" || return 1
  mount_system "$dir" || return 1
  as_root_in "$dir" apt-get update -q >>"$log" 2>&1 || return 1
  as_root_in "$dir" apt-get install -y -q --no-install-recommends git sudo >>"$log" 2>&1 || return 1
  as_root_in "$dir" useradd --create-home --shell /bin/bash "$user" || return 1
  echo "$user ALL=(ALL) NOPASSWD: ALL" >"$dir/etc/sudoers.d/$user"
  chmod 440 "$dir/etc/sudoers.d/$user"
  # A booted system has the X socket folder, owned by root.
  mkdir -p "$dir/tmp/.X11-unix"
  chmod 1777 "$dir/tmp/.X11-unix"
  git clone --quiet --bare --no-local "$root" "$dir/srv/tesselimbra.git" || return 1
  as_root_in "$dir" chown -R "$user:$user" /srv/tesselimbra.git || return 1
  as_user "$dir" "git clone --quiet /srv/tesselimbra.git tesselimbra" >>"$log" 2>&1 || return 1
}

step "The test command: $test_command"
test_root=$work/test-root
prepare "$test_root" "$out/test-root.log" || { tail -n 20 "$out/test-root.log"; die "cannot prepare $test_root"; }
echo "Cloned $(as_user "$test_root" "git -C tesselimbra log --oneline -1")"
begun=$SECONDS
as_user "$test_root" "cd tesselimbra && timeout 3600 $test_command" >"$out/test.log" 2>&1 &
run_pid=$!
while kill -0 "$run_pid" 2>/dev/null; do
  sleep 60
  echo "  $(grep -E '^[0-9:]{8} ' "$out/test.log" | tail -n 1)"
done
status=0
wait "$run_pid" || status=$?
run_pid=""
test_took=$((SECONDS - begun))
sed -n '/^Summary$/,$p' "$out/test.log"
[ $status -eq 0 ] || { tail -n 80 "$out/test.log"; die "the test command ended with $status"; }
complaints "$out/test.log" && die "the test command met a question or a missing program (see $out/test.log)"
test_install=$(awk '$1 == "test" && $2 == "install" { print $(NF - 1) }' "$out/test.log")
test_packages=$(grep -m 1 -oE '^[0-9]+ upgraded, [0-9]+ newly installed' "$out/test.log" || true)
test_download=$(grep -m 1 -oE '^Need to get [^ ]+ [kMG]?B' "$out/test.log" || true)
unmount_all || die "cannot unmount $test_root"
remove_root "$test_root" || die "cannot remove $test_root"

step "The play command: $play_command, under a virtual X server"
play_root=$work/play-root
prepare "$play_root" "$out/play-root.log" || { tail -n 20 "$out/play-root.log"; die "cannot prepare $play_root"; }
start_xvfb "$work" || die "Xvfb did not start"
bind_into /tmp/.X11-unix "$play_root/tmp/.X11-unix" || die "cannot show the X server's socket in $play_root"
as_root_in "$play_root" dpkg-query -W -f '${Package}\n' | sort >"$out/play-packages-before.txt"
begun=$SECONDS
as_user "$play_root" "cd tesselimbra && timeout 3600 $play_command" >"$out/play.log" 2>&1 &
run_pid=$!
window=""
while [ -z "$window" ]; do
  kill -0 "$run_pid" 2>/dev/null || { tail -n 40 "$out/play.log"; die "the play command ended before the window showed"; }
  sleep 1
  window=$(shown_window TESSELIMBRA)
done
play_took=$((SECONDS - begun))
echo "The game's window showed $play_took s after the play command started"
sleep 2
# No window manager here: the keys go to the window that has the focus and the pointer.
xdotool mousemove --window "$window" 100 100
xdotool windowfocus --sync "$window"
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$run_pid" 2>/dev/null && die "Ctrl+Q did not end the game"
status=0
wait "$run_pid" || status=$?
run_pid=""
[ $status -eq 0 ] || { tail -n 40 "$out/play.log"; die "the game ended with $status"; }
echo "Ctrl+Q ended the game with exit code 0"
complaints "$out/play.log" && die "the play command met a question or a missing program (see $out/play.log)"
play_packages=$(grep -m 1 -oE '^[0-9]+ upgraded, [0-9]+ newly installed' "$out/play.log" || true)
play_download=$(grep -m 1 -oE '^Need to get [^ ]+ [kMG]?B' "$out/play.log" || true)
as_root_in "$play_root" dpkg-query -W -f '${Package}\n' | sort >"$out/play-packages-after.txt"
# Only what building and running needs: no test tool came with it.
for tool in clang libgtest-dev libbenchmark-dev xvfb llvm; do
  grep -qx "$tool" "$out/play-packages-after.txt" && die "the play command installed $tool, which only the tests need"
done

# The play command's game played in the player's folder, which its first start made.
folder=$play_root$home/.local/share/tesselimbra
[ -d "$folder" ] || die "the play command's game made no $home/.local/share/tesselimbra"
for bundled in "$root"/pictures/*.PCX "$root/pictures/CREDITS"; do
  cmp -s "$bundled" "$folder/$(basename "$bundled")" || die "$(basename "$bundled") is not in the player's folder"
done
[ "$(stat -c %u "$folder")" = "$(as_root_in "$play_root" id -u "$user")" ] || die "the folder does not belong to $user"
[ ! -e "$play_root$home/tesselimbra/play" ] || die "the play command made play/ in the checkout"
echo "The play command played in $home/.local/share/tesselimbra, made with the bundled pictures"

step "A photo converted into the folder the play command played in: $convert_line"
# A photo of a name with a space, as cameras and phones give them: a colour ramp in JPEG.
awk 'BEGIN { w = 640; h = 480; printf "P3\n%d %d\n255\n", w, h
             for (y = 0; y < h; y++) for (x = 0; x < w; x++) printf "%d %d %d\n", x * 255 / w, y * 255 / h, 128 }' |
  pnmtojpeg >"$play_root$home/Holiday photo.jpg" || die "cannot make the photo"
as_root_in "$play_root" chown "$user:$user" "$home/Holiday photo.jpg"
photo_command=${convert_line% *}
as_user "$play_root" "cd tesselimbra && $photo_command ~/'Holiday photo.jpg'" >"$out/convert.log" 2>&1 ||
  { cat "$out/convert.log"; die "the own-photo command"; }
cat "$out/convert.log"
complaints "$out/convert.log" && die "the own-photo command met a question or a missing program"
picture=$folder/HOLIDAYP.PCX
[ -f "$picture" ] || die "no HOLIDAYP.PCX in $home/.local/share/tesselimbra: $(ls "$folder" 2>&1)"
head -c 12 "$picture" | od -An -tu1 | tr -s ' ' | grep -q '^ 10 5 1 1 0 0 0 0 231 1 33 1$' ||
  die "HOLIDAYP.PCX is not a 488 x 290 PCX: $(head -c 12 "$picture" | od -An -tu1)"
grep -qF "$home/.local/share/tesselimbra/HOLIDAYP.PCX" "$out/convert.log" || die "the converter did not say where the picture went"
[ "$(stat -c %u "$picture")" = "$(as_root_in "$play_root" id -u "$user")" ] || die "HOLIDAYP.PCX does not belong to $user"
echo "HOLIDAYP.PCX is in $home/.local/share/tesselimbra beside the bundled pictures"

echo
echo "Times"
[ $base_made -eq 0 ] || printf '  %-44s %5d s\n' "debootstrap of the minimal system" "$base_made"
printf '  %-44s %5d s  (%s; %s)\n' "test command, whole" "$test_took" "${test_packages:-nothing installed}" "${test_download:-nothing downloaded}"
printf '  %-44s %5s s\n' "  of which its install stage" "${test_install:-?}"
printf '  %-44s %5d s  (%s; %s)\n' "play command, install and build to the window" "$play_took" "${play_packages:-nothing installed}" "${play_download:-nothing downloaded}"
echo "check-fresh-machine: PASSED"
