#!/usr/bin/env bash
# Installs the Debian package with apt on a clean, minimal Debian 12 made by debootstrap and plays
# it there as a new player would: the run-time libraries it pulls, the desktop entry's command in a
# window on a virtual X server, the player's folder, PATTERNS, the converter, and the removal.
# Needs root, the network to a Debian mirror and a few minutes; it is not part of the test suite.
#
#   sudo scripts/check-debian-install.sh [--deb FILE] [--mirror URL] [--base DIR] [--recommends] [--out DIR]
#
# --deb FILE     the package to check (default: build it with cpack, outside the checkout)
# --mirror URL   the Debian mirror for debootstrap (default: the first bookworm one in apt's sources)
# --base DIR     copy this minimal bookworm instead of making one (it is left as it is)
# --recommends   install as plain `apt-get install` does, with the recommended packages
# --out DIR      where the screenshots and logs are kept (default: a new folder under /tmp)
#
# Everything it writes is outside the checkout, and under sudo the screenshots and logs belong to
# the user who ran it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/debian-root.sh"
deb="" mirror="" base="" recommends=0 out=""
while [ $# -gt 0 ]; do
  case $1 in
    --deb) deb=$(realpath "$2"); shift 2 ;;
    --mirror) mirror=$2; shift 2 ;;
    --base) base=$(realpath "$2"); shift 2 ;;
    --recommends) recommends=1; shift ;;
    --out) out=$2; shift 2 ;;
    *) sed -n '7,13p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "check-debian-install: run it as root (debootstrap, chroot, mount)"; exit 2; }
for tool in debootstrap Xvfb xdotool xwininfo import convert dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "check-debian-install: $tool is missing (apt-get install debootstrap xvfb xdotool x11-utils imagemagick)"; exit 2; }
done

step() { echo; echo "=== $*"; }
die() { echo "check-debian-install: FAILED: $*"; exit 1; }

if [ -z "$mirror" ]; then
  mirror=$(find_mirror | head -n 1)
  [ -n "$mirror" ] || die "no $suite mirror in apt's sources; give one with --mirror URL"
fi

work=$(mktemp -d /tmp/tesselimbra-debcheck.XXXXXX)
chroot=$work/root
[ -n "$out" ] || out=$work/out
mkdir -p "$out"
out=$(realpath "$out")
game_pid=""
cleanup() {
  local status=$?
  set +e
  # Only the two processes this check started, each by its id.
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null; wait "$game_pid" 2>/dev/null; fi
  stop_xvfb
  unmount_all || status=1
  remove_root "$chroot" || status=1
  rm -rf "$work/build"
  # The one who ran it through sudo can read and remove what is kept.
  if [ -n "${SUDO_UID:-}" ]; then chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$out"; fi
  # Of the work folder only the logs stay, when they are kept there; nothing while a mount is left.
  if ! grep -q " $work/" /proc/mounts; then
    find "$work" -mindepth 1 -maxdepth 1 ! -path "$out" -exec rm -rf {} + 2>/dev/null
    rmdir "$work" 2>/dev/null
  fi
  echo "check-debian-install: screenshots and logs in $out"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "$deb" ]; then
  step "Building the package in $work/build"
  cmake -S "$root" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DTESSELIMBRA_TESTS=OFF >"$out/cmake.log" 2>&1 || { cat "$out/cmake.log"; die "cmake"; }
  cmake --build "$work/build" -j"$(nproc)" >"$out/build.log" 2>&1 || { tail -n 30 "$out/build.log"; die "the build"; }
  (cd "$work/build" && cpack -G DEB >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; die "cpack"; }
  built=$(find "$work/build" -maxdepth 1 -name 'tesselimbra_*.deb' | head -n 1)
  [ -n "$built" ] || die "cpack made no package"
  deb=$out/$(basename "$built")
  cp "$built" "$deb"
fi
[ -f "$deb" ] || die "no package $deb"
echo "Package: $deb"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"

if [ -n "$base" ]; then
  step "Copying the minimal $suite in $base"
else
  step "Making a minimal $suite with debootstrap (a few minutes)"
fi
make_debian_root "$chroot" "$mirror" "$base" "$out/debootstrap.log" || die "no minimal $suite"
mount_system "$chroot" || die "cannot mount the system folders in $chroot"
in_root() { as_root_in "$chroot" "$@"; }

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$chroot/root/"
in_root dpkg-query -W -f '${Package}\n' | sort >"$out/packages-before.txt"
in_root apt-get update -q >"$out/apt-update.log" 2>&1 || { cat "$out/apt-update.log"; die "apt-get update"; }
options=(-y)
[ $recommends -eq 1 ] || options+=(--no-install-recommends)
in_root sh -c "cd /root && apt-get install ${options[*]} ./$(basename "$deb")" >"$out/apt-install.log" 2>&1 ||
  { cat "$out/apt-install.log"; die "apt-get install"; }
grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$out/apt-install.log"
grep -E '^(E:|W:|dpkg: (error|warning))' "$out/apt-install.log" && die "apt or dpkg complained (see $out/apt-install.log)"
in_root dpkg-query -W -f '${Package}\n' | sort >"$out/packages-after.txt"
comm -13 "$out/packages-before.txt" "$out/packages-after.txt" >"$out/packages-new.txt"
echo "New packages: $(wc -l <"$out/packages-new.txt")"
status=$(in_root dpkg-query -W -f '${Status}' tesselimbra)
[ "$status" = "install ok installed" ] || die "tesselimbra is \"$status\""
in_root dpkg --verify tesselimbra || die "installed files differ from the package"
in_root dpkg -L tesselimbra >"$out/package-files.txt"

step "The run-time libraries"
# Each library an installed program links is found, and its package is one the control file names;
# each package named is one of those.
declared=$(sed 's/([^)]*)//g; s/,/\n/g' <<<"$depends" | tr -d ' ' | grep -v '^$' | sort -u)
linked=""
for program in $(grep '^/usr/bin/' "$out/package-files.txt"); do
  in_root ldd "$program" | grep -q 'not found' && { in_root ldd "$program"; die "$program misses a library"; }
  for library in $(objdump -p "$chroot$program" | awk '$1 == "NEEDED" { print $2 }'); do
    owner=$(in_root dpkg -S "*/$library" 2>/dev/null | cut -d: -f1 | sort -u | head -n 1)
    [ -n "$owner" ] || die "no package holds $library of $program"
    echo "$program: $library from $owner"
    linked+="$owner"$'\n'
  done
done
linked=$(grep -v '^$' <<<"$linked" | sort -u)
[ "$linked" = "$declared" ] || die "Depends names $(tr '\n' ' ' <<<"$declared"), the programs link $(tr '\n' ' ' <<<"$linked")"
echo "Depends names exactly the packages of the linked libraries: $(tr '\n' ' ' <<<"$declared")"

step "The desktop entry"
desktop=$(grep '^/usr/share/applications/.*\.desktop$' "$out/package-files.txt" | head -n 1)
[ -n "$desktop" ] || die "the package has no desktop entry"
entry() { sed -n "/^\[Desktop Entry\]/,/^\[/s/^$1=//p" "$chroot$desktop" | head -n 1; }
exec_line=$(entry Exec)
icon=$(entry Icon)
echo "Exec=$exec_line  Icon=$icon"
[ -n "$exec_line" ] || die "the desktop entry has no Exec line"
# The field codes stand for files and URLs the launcher would pass; the game takes none.
command_line=$(sed -E 's/(^| )%[fFuUdDnNvmick]//g; s/%%/%/g' <<<"$exec_line")
ls "$chroot"/usr/share/icons/hicolor/*/apps/"$icon".png >/dev/null 2>&1 || die "no icon $icon in the hicolor theme"

step "The game started as the launcher does, by a new player"
in_root useradd --create-home --shell /bin/sh player
home=/home/player
start_xvfb "$work" || die "Xvfb did not start"
bind_into /tmp/.X11-unix "$chroot/tmp/.X11-unix" || die "cannot show the X server's socket in $chroot"
# The shell of this function becomes the chroot, and that the player's command: its id is the game's.
as_player() {
  exec chroot --userspec=player:player "$chroot" /usr/bin/env -i HOME=$home USER=player LOGNAME=player SHELL=/bin/sh \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games DISPLAY="$DISPLAY" sh -c "cd \$HOME && $1"
}
echo "Running \"$command_line\" as player with DISPLAY=$DISPLAY"
(as_player "exec $command_line") >"$out/game.out" 2>"$out/game.err" &
game_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^TESSELIMBRA$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  kill -0 "$game_pid" 2>/dev/null || { cat "$out/game.err"; die "the game ended before its window appeared"; }
  sleep 0.1
done
[ -n "$window" ] || { cat "$out/game.err"; die "no window named TESSELIMBRA appeared"; }
xwininfo -id "$window" | tee "$out/xwininfo.txt" | grep -E '"|Width|Height|Map State'
grep -q 'Map State: IsViewable' "$out/xwininfo.txt" || die "the window is not shown"
sleep 1
import -window root "$out/started.png"

folder=$chroot$home/.local/share/tesselimbra
ls "$chroot"/usr/share/tesselimbra/*.PCX >/dev/null 2>&1 && [ -f "$chroot/usr/share/tesselimbra/CREDITS" ] ||
  die "the package brings no pictures or no CREDITS in /usr/share/tesselimbra"
for picture in "$chroot"/usr/share/tesselimbra/*; do
  cmp -s "$picture" "$folder/$(basename "$picture")" || die "$(basename "$picture") is not in the player's folder"
done
[ "$(stat -c %u "$folder")" = "$(in_root id -u player)" ] || die "the player's folder does not belong to the player"
echo "The player's folder ~/.local/share/tesselimbra holds: $(cd "$folder" && echo *)"

step "tesselimbra-convert on a PNG"
# The largest icon is a PNG the package brings; the converted picture joins the player's folder.
icon_png=$(ls "$chroot"/usr/share/icons/hicolor/256x256/apps/"$icon".png)
(as_player "tesselimbra-convert ${icon_png#"$chroot"} .local/share/tesselimbra/MYICON.PCX") ||
  die "tesselimbra-convert"
head -c 12 "$folder/MYICON.PCX" | od -An -tu1 | tr -s ' ' | grep -q '^ 10 5 1 1 0 0 0 0 231 1 33 1$' ||
  die "MYICON.PCX is not a 488 x 290 PCX: $(head -c 12 "$folder/MYICON.PCX" | od -An -tu1)"

step "PATTERNS clicked"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The 640 x 350 screen is shown in the shape of a 4:3 monitor, centred, with black bars around it.
shown_width=$((WIDTH * 3 <= HEIGHT * 4 ? WIDTH : HEIGHT * 4 / 3))
shown_height=$((shown_width * 3 / 4))
left=$((X + (WIDTH - shown_width) / 2)) top=$((Y + (HEIGHT - shown_height) / 2))
click() {
  xdotool mousemove $((left + ($1 * 2 + 1) * shown_width / 1280)) $((top + ($2 * 2 + 1) * shown_height / 700))
  sleep 0.3
  xdotool click 1
  sleep "$3"
}
white() {
  convert "$1" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage -fill black +opaque white -format '%[fx:mean]' info:
}
click 50 45 1.5
import -window root "$out/patterns.png"
before=$(white "$out/started.png") after=$(white "$out/patterns.png")
echo "White share of the window: $before before, $after with the file selector"
awk -v b="$before" -v a="$after" 'BEGIN { exit !(a - b > 0.05) }' || die "PATTERNS showed no file selector"
click 385 257 0.8  # CANCEL
click 55 205 0     # EXIT
code=""
for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game_pid" 2>/dev/null; then die "EXIT did not end the game"; fi
wait "$game_pid" && code=0 || code=$?
game_pid=""
[ "$code" -eq 0 ] || { cat "$out/game.err"; die "the game ended with $code"; }
[ ! -s "$out/game.err" ] || { cat "$out/game.err"; die "the game wrote to standard error"; }
echo "EXIT ended the game with 0"

step "The desktop entry opened by a launcher (gio launch)"
# After the checks of what the package pulls: GLib's launcher reads the entry as a desktop does.
in_root apt-get install -y --no-install-recommends libglib2.0-bin >"$out/apt-glib.log" 2>&1 ||
  { cat "$out/apt-glib.log"; die "apt-get install libglib2.0-bin"; }
(as_player "gio launch $desktop") >"$out/launch.out" 2>&1 || { cat "$out/launch.out"; die "gio launch"; }
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^TESSELIMBRA$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { cat "$out/launch.out"; die "gio launch opened no window"; }
launched=$(xdotool getwindowpid "$window")
[ "$(stat -c %u "/proc/$launched")" = "$(in_root id -u player)" ] || die "the launched window is not the player's game"
game_pid=$launched
sleep 1
import -window root "$out/launched.png"
# No window manager here: the keys go to the window that has the focus and the pointer.
xdotool mousemove --window "$window" 100 100
xdotool windowfocus --sync "$window"
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$launched" 2>/dev/null || break; sleep 0.1; done
kill -0 "$launched" 2>/dev/null && die "Ctrl+Q did not end the launched game"
game_pid=""
echo "gio launch opened the game's window; Ctrl+Q ended it"

step "apt-get purge tesselimbra"
in_root apt-get purge -y tesselimbra >"$out/apt-purge.log" 2>&1 || { cat "$out/apt-purge.log"; die "apt-get purge"; }
while read -r file; do
  [ -d "$chroot$file" ] || [ ! -e "$chroot$file" ] || die "$file is left after the purge"
done <"$out/package-files.txt"
[ -f "$folder/CHELSEA.PCX" ] && [ -f "$folder/MYICON.PCX" ] || die "the purge touched the player's folder"
echo "Every file of the package is gone; the player's folder is kept"

echo
echo "check-debian-install: PASSED (look at $out/started.png and $out/patterns.png)"
