#!/usr/bin/env bash
# Tests what a Windows player gets, in a fresh Wine prefix of its own (build-windows/install-wine):
# the program holds its icon pictures; the installer, run with /S, puts the programs and the bundled
# pictures into %LOCALAPPDATA%\Programs\TESSELIMBRA, a Start-menu entry, the uninstaller's key and
# "Open with" for image files; the installed game, started headless, makes the player's folder
# %APPDATA%\tesselimbra; the uninstaller, run with /S, takes the program, the entry and the keys
# away and leaves the player's folder as it was. Then the portable zip, unpacked into a folder of a
# name with a space and a non-ASCII letter, plays there with the pictures beside it. Prints the
# sizes and fails when the installer is over 3 MB or tesselimbra.exe over 2 MB.
#   scripts/windows-install-test.sh   (after scripts/windows-build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-windows
installer=$(ls "$out"/tesselimbra-setup-*.exe)
zip=$(ls "$out"/tesselimbra-*-windows.zip)
failed=0
fail() {
  echo "windows-install-test: $*"
  failed=1
}

exe_bytes=$(stat -c %s "$out/tesselimbra.exe")
installer_bytes=$(stat -c %s "$installer")
echo "windows-install-test: tesselimbra.exe $exe_bytes bytes, $(basename "$installer") $installer_bytes bytes," \
  "$(basename "$zip") $(stat -c %s "$zip") bytes"
[ "$exe_bytes" -le 2000000 ] || fail "tesselimbra.exe is over 2 MB"
[ "$installer_bytes" -le 3000000 ] || fail "the installer is over 3 MB"

# The program's icons (resource type 3), in the order of their ids, are the icon maker's pictures
# from the smallest to the largest, byte for byte.
rsrc=$(x86_64-w64-mingw32-objdump -h "$out/tesselimbra.exe" | awk '$2 == ".rsrc" { print $4, $6 }')
read -r rsrc_vma rsrc_offset <<<"$rsrc"
image_base=$(x86_64-w64-mingw32-objdump -p "$out/tesselimbra.exe" | awk '$1 == "ImageBase" { print $2 }')
mapfile -t icon_leaves < <(x86_64-w64-mingw32-objdump -p "$out/tesselimbra.exe" |
  awk '/^[0-9a-f]+   Entry: ID:/ { type = $4 } type == "0x000003," && /Leaf: Addr:/ { print $4, $6 }' | tr -d ,)
icon_pngs=()
for size in $(ls "$out/icons" | sort -n); do icon_pngs+=("$(ls "$out/icons/$size"/apps/*.png)"); done
if [ ${#icon_pngs[@]} -eq 0 ] || [ ${#icon_leaves[@]} -ne ${#icon_pngs[@]} ]; then
  fail "tesselimbra.exe holds ${#icon_leaves[@]} icon pictures, the icon maker made ${#icon_pngs[@]}"
else
  for i in "${!icon_pngs[@]}"; do
    read -r address size <<<"${icon_leaves[$i]}"
    at=$((address + 0x$image_base - 0x$rsrc_vma + 0x$rsrc_offset))
    if [ "$((size))" -ne "$(stat -c %s "${icon_pngs[$i]}")" ] ||
      ! cmp -s <(tail -c +$((at + 1)) "$out/tesselimbra.exe" | head -c $((size))) "${icon_pngs[$i]}"; then
      fail "icon picture $((i + 1)) of tesselimbra.exe is not ${icon_pngs[$i]}"
    fi
  done
  [ $failed -ne 0 ] || echo "windows-install-test: tesselimbra.exe holds the ${#icon_pngs[@]} icon pictures"
fi

export WINEPREFIX=$out/install-wine WINEDEBUG=-all
# Without a display Wine asks nothing; every run here is headless.
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
start=$(date +%s)
wineboot -i
wineserver -w
windows_path() { printf 'Z:%s' "$1"; }
# The prefix's folders, as Windows names them and as this machine sees them.
windows_folder() { wine cmd /c echo "%$1%" | tr -d '\r'; }
unix_path() { winepath -u "$1" | sed 's:/$::'; }
local_app_data=$(windows_folder LOCALAPPDATA)
app_data=$(windows_folder APPDATA)
install_win="$local_app_data\\Programs\\TESSELIMBRA"
install_dir=$(unix_path "$install_win")
player_dir=$(unix_path "$app_data\\tesselimbra")
start_menu=$(unix_path "$app_data\\Microsoft\\Windows\\Start Menu\\Programs")
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TESSELIMBRA'
application_key='HKCU\Software\Classes\Applications\tesselimbra.exe'
image_types=(.png .jpg .jpeg .gif .bmp .tif .tiff .webp)
# A value of a key, or nothing when the key or the value is missing.
reg_value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v name="$2" '$1 == name { $1 = $2 = ""; sub(/^  /, ""); print }'; }
reg_default() { wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | awk '$1 == "(Default)" { $1 = $2 = ""; sub(/^  /, ""); print }'; }
has_key() { wine reg query "$1" >/dev/null 2>&1; }

echo "windows-install-test: the installer with /S"
wine "$installer" /S
wineserver -w
for program in tesselimbra.exe tools/convert/tesselimbra-convert.exe; do
  cmp -s "$out/$program" "$install_dir/$(basename "$program")" || fail "$program is not installed in $install_dir"
done
for file in "$root"/pictures/*.PCX "$root"/pictures/CREDITS; do
  cmp -s "$file" "$install_dir/pictures/$(basename "$file")" || fail "pictures\\$(basename "$file") is not installed"
done
[ -s "$install_dir/README.txt" ] || fail "README.txt is not installed"
shortcut=$start_menu/TESSELIMBRA.lnk
if [ ! -s "$shortcut" ]; then
  fail "no Start-menu entry $shortcut"
else
  # The shortcut's target, in its ANSI link information, and its working folder, in UTF-16.
  strings -a "$shortcut" | grep -qxF "$install_win\\tesselimbra.exe" || fail "$shortcut does not start $install_win\\tesselimbra.exe"
  strings -a -el "$shortcut" | folder=$install_win awk 'BEGIN { d = ENVIRON["folder"] }
    substr($0, length($0) - length(d) + 1) == d { found = 1 } END { exit !found }' ||
    fail "$shortcut does not start in $install_win"
fi
[ "$(reg_value "$uninstall_key" UninstallString)" = "\"$install_win\\uninstall.exe\"" ] ||
  fail "the Uninstall key does not name $install_win\\uninstall.exe"
[ -n "$(reg_value "$uninstall_key" DisplayName)" ] || fail "the Uninstall key has no DisplayName"
open_command="\"$install_win\\tesselimbra.exe\" \"%1\""
[ "$(reg_default "$application_key\\shell\\open\\command")" = "$open_command" ] ||
  fail "$application_key opens with \"$(reg_default "$application_key\\shell\\open\\command")\", not $open_command"
progid=TESSELIMBRA.Picture
[ "$(reg_default "HKCU\\Software\\Classes\\$progid\\shell\\open\\command")" = "$open_command" ] ||
  fail "$progid does not open with $open_command"
for type in "${image_types[@]}"; do
  wine reg query "$application_key\\SupportedTypes" /v "$type" >/dev/null 2>&1 || fail "$type is not a SupportedType"
  wine reg query "HKCU\\Software\\Classes\\$type\\OpenWithProgids" /v $progid >/dev/null 2>&1 ||
    fail "$type does not open with $progid"
done
[ $failed -ne 0 ] || echo "windows-install-test: installed in $install_win with its entry and keys"

# The installed game, started headless in the player's folder (a window plays there without
# --dir), makes it with the bundled pictures beside the program. The build's own pictures folder,
# which a program without pictures beside it falls back to, is in Wine's sight: the CREDITS beside
# the program get a line of their own, so that the player's copy shows where it came from.
runs=$out/install-runs
rm -rf "$runs"
mkdir -p "$runs"
printf 'wait 200\nshot menu.png\n' >"$runs/menu.rep"
# Plays the replay in the player's folder with the program $1 (a Windows name), in the folder $2.
play_menu() {
  (cd "$2" && wine "$1" --dir "$app_data\\tesselimbra" --headless --replay "$(windows_path "$runs/menu.rep")")
}
# The player's folder holds the bundled pictures of the folder $1, CREDITS and all.
has_pictures_of() {
  for file in "$1"/*.PCX "$1"/CREDITS; do
    cmp -s "$file" "$player_dir/$(basename "$file")" || fail "the player's folder has no $(basename "$file") of $1"
  done
}
echo "beside the program" >>"$install_dir/pictures/CREDITS"
play_menu "$install_win\\tesselimbra.exe" "$install_dir" || fail "the installed game ended with exit code $?"
has_pictures_of "$install_dir/pictures"
[ -s "$player_dir/menu.png" ] || fail "the installed game wrote no shot into $player_dir"
echo "player's own" >"$player_dir/NOTES.TXT"
player_files=$(cd "$player_dir" && find . -type f -exec md5sum {} + | sort)

echo "windows-install-test: the uninstaller with /S"
# The uninstaller copies itself away and returns at once: its copy is waited for with the server.
wine "$install_win\\uninstall.exe" /S
wineserver -w
[ ! -e "$install_dir" ] || fail "$install_dir is still there: $(cd "$install_dir" && find . | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
for key in "$uninstall_key" "$application_key" "HKCU\\Software\\Classes\\$progid"; do
  ! has_key "$key" || fail "$key is still there"
done
for type in "${image_types[@]}"; do
  ! wine reg query "HKCU\\Software\\Classes\\$type\\OpenWithProgids" /v $progid >/dev/null 2>&1 ||
    fail "$type still opens with $progid"
done
[ "$(cd "$player_dir" 2>/dev/null && find . -type f -exec md5sum {} + | sort)" = "$player_files" ] ||
  fail "the uninstaller changed the player's folder $player_dir"
[ $failed -ne 0 ] || echo "windows-install-test: uninstalled; the player's folder is as it was"

# The portable zip, unpacked into a folder of a name with a space and a non-ASCII letter, plays
# there from its own folder with the pictures beside it, into a new player's folder.
rm -rf "$player_dir"
portable_win="$local_app_data\\Jeux à part"
portable_dir=$(unix_path "$portable_win")
mkdir -p "$portable_dir"
(cd "$portable_dir" && cmake -E tar xf "$zip")
for file in "$root"/pictures/*.PCX "$root"/pictures/CREDITS; do
  cmp -s "$file" "$portable_dir/TESSELIMBRA/pictures/$(basename "$file")" || fail "the zip has no pictures\\$(basename "$file")"
done
[ ! -d "$portable_dir/TESSELIMBRA/pictures" ] || echo "beside the program" >>"$portable_dir/TESSELIMBRA/pictures/CREDITS"
play_menu "$portable_win\\TESSELIMBRA\\tesselimbra.exe" "$portable_dir/TESSELIMBRA" ||
  fail "the portable game ended with exit code $?"
has_pictures_of "$portable_dir/TESSELIMBRA/pictures"
[ -s "$player_dir/menu.png" ] || fail "the portable game wrote no shot into $player_dir"
[ $failed -ne 0 ] || echo "windows-install-test: the portable zip played in $portable_win"
wineserver -w
echo "windows-install-test: $(($(date +%s) - start)) s in the Wine prefix"
[ $failed -eq 0 ] || exit 1
echo "windows-install-test: passed"
