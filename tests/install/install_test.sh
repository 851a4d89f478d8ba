#!/usr/bin/env bash
# The installed game: `install` puts every file in place in a fresh prefix and the desktop files
# validate; `package` makes the Debian package and checks what its control file declares.
set -euo pipefail
# PROGRAMS and LIBRARIES: the programs this build installs, the Debian packages of the libraries
# they link.
what=$1 build=$2 id=$3 programs=$4 libraries=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

case $what in
install)
  prefix=$work/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
  expected=(share/tesselimbra/CREDITS share/applications/$id.desktop share/metainfo/$id.metainfo.xml
            share/man/man6/tesselimbra.6.gz)
  for program in $programs; do expected+=("bin/$program"); done
  [[ " $programs " == *" tesselimbra-convert "* ]] && expected+=(share/man/man1/tesselimbra-convert.1.gz)
  for size in 32 64 128 256; do expected+=("share/icons/hicolor/${size}x$size/apps/$id.png"); done
  for file in "${expected[@]}"; do [ -s "$prefix/$file" ] || fail "$file is not installed"; done
  for program in $programs; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
  done
  pictures=$(find "$prefix/share/tesselimbra" -name '*.PCX' | wc -l)
  [ "$pictures" -ge 1 ] || fail "no bundled picture in share/tesselimbra"
  # Each icon is a PNG of its own size.
  for size in 32 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
    file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "$icon: $(file -b "$icon")"
  done
  grep -qx 'Categories=Game;LogicGame;' "$prefix/share/applications/$id.desktop" ||
    fail "the desktop entry's categories are not Game;LogicGame;"
  entry=$prefix/share/applications/$id.desktop
  grep -qx "Exec=tesselimbra %F" "$entry" || fail "the desktop entry runs something else, or takes no files"
  grep -qx "StartupWMClass=$id" "$entry" || fail "the desktop entry's StartupWMClass is not the window's class, $id"
  # Every kind of image the converter reads is declared, so that a file manager offers the game.
  for type in image/png image/jpeg image/bmp image/gif image/x-tga image/vnd.zbrush.pcx image/tiff image/webp \
    image/x-portable-anymap image/x-portable-pixmap image/qoi; do
    grep -q "^MimeType=.*$type;" "$entry" || fail "the desktop entry does not take $type"
  done
  desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
  for page in $(cd "$prefix" && find share/man -name '*.gz'); do
    warnings=$(MANWIDTH=80 man --warnings -l "$prefix/$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
    gzip -dc "$prefix/$page" | grep -q '@[A-Z_]*@' && fail "$page keeps a placeholder"
    # No word or file name is broken across two lines: a line may end in a hyphen only where the
    # page itself writes one between the two parts.
    source=$(gzip -dc "$prefix/$page" | sed -E 's/\\-/-/g; s/\\f[BIRP]//g; s/\\%//g')
    for width in 60 80 100; do
      while read -r broken; do
        grep -qF -- "$broken" <<<"$source" || fail "$page breaks $broken across two lines at $width columns"
      done < <(LC_ALL=C MANWIDTH=$width man -l "$prefix/$page" 2>/dev/null |
               awk '{ if (held != "") { word = $1; sub(/[,.;:)]+$/, "", word); print held word; held = "" } }
                    /[A-Za-z0-9]-$/ { held = $NF }')
    done
  done
  # The installed program finds its pictures beside its bin folder and gives them to a new folder.
  : >"$work/empty.replay"
  "$prefix/bin/tesselimbra" --headless --replay "$work/empty.replay" --dir "$work/player" || fail "the installed game"
  for picture in "$prefix"/share/tesselimbra/*.PCX "$prefix/share/tesselimbra/CREDITS"; do
    cmp -s "$picture" "$work/player/$(basename "$picture")" || fail "$(basename "$picture") was not given to a new folder"
  done
  ;;
package)
  cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
  deb=$(find "$work" -maxdepth 1 -name 'tesselimbra_*.deb' | head -n 1)
  [ -n "$deb" ] || { cat "$work/cpack.log"; fail "cpack made no package"; exit 1; }
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for library in $libraries; do
    [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || fail "Depends does not name $library"
  done
  [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in section games"
  # apt and the package managers show the description in lines of at most 80 columns.
  long=$(dpkg-deb -f "$deb" Description | awk 'length > 80')
  [ -z "$long" ] || fail "description lines over 80 columns: $long"
  # Depends names exactly the packages of the libraries the packaged programs link themselves:
  # none missing, none pulled in for nothing.
  dpkg-deb -x "$deb" "$work/root"
  linked=$(for program in $programs; do
    binary=$work/root/usr/bin/$program
    paths=$(ldd "$binary")
    for library in $(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }'); do
      path=$(awk -v l="$library" '$1 == l && $2 == "=>" { print $3 }' <<<"$paths")
      [ -n "$path" ] || { echo "MISSING:$library"; continue; }
      (dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null || echo "unowned-$path") | head -n 1 | cut -d: -f1
    done
  done | sort -u | tr '\n' ' ')
  declared=$(sed 's/([^)]*)//g; s/,/\n/g' <<<"$depends" | tr -d ' ' | grep -v '^$' | sort -u | tr '\n' ' ')
  [ "$linked" = "$declared" ] || fail "Depends names $declared; the programs link libraries of $linked"
  contents=$(dpkg-deb -c "$deb")
  files=(./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml ./usr/share/tesselimbra/CREDITS
         ./usr/share/icons/hicolor/256x256/apps/$id.png ./usr/share/man/man6/tesselimbra.6.gz)
  for program in $programs; do files+=("./usr/bin/$program"); done
  for file in "${files[@]}"; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
  done
  ;;
*) echo "usage: install_test.sh install|package BUILD APP-ID PROGRAMS LIBRARIES"; exit 2 ;;
esac
exit $failed
