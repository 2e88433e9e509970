#!/usr/bin/env bash
# Builds the Debian package of this build tree (its own CPack configuration, so `make package`'s
# rules on this build's binary) into a scratch folder and checks it: the files an install needs and
# nothing else, its control fields and changelog, no path into the build tree, a binary that tells
# its version without a display, a desktop file that desktop-file-validate accepts without a remark
# and a MIME type that shared-mime-info reads.
# Usage: check-package.sh CPackConfig.cmake PACKAGE_VERSION
set -uo pipefail
config=$1 version=$2
upstream=${version%-*}
build=$(cd "$(dirname "$config")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

if ! cpack --config "$config" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
deb="$scratch/out/lumetra_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$scratch/out"; echo "FAIL: no $(basename "$deb")"; exit 1; }

# Exactly what an install needs: regular files and links, directories aside. The readers of PDF,
# Word 97, Word and OpenDocument, the language recogniser, the spell checker and what reaches the
# network are modules beside the binary's folder, where it looks for them.
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -dumpmachine)
expected="./usr/bin/lumetra
./usr/lib/$arch/lumetra/lumetra-language.so
./usr/lib/$arch/lumetra/lumetra-network.so
./usr/lib/$arch/lumetra/lumetra-packages.so
./usr/lib/$arch/lumetra/lumetra-pdf.so
./usr/lib/$arch/lumetra/lumetra-spelling.so
./usr/lib/$arch/lumetra/lumetra-word97.so
./usr/share/applications/lumetra.desktop
./usr/share/doc/lumetra/changelog.Debian.gz
./usr/share/icons/hicolor/scalable/apps/lumetra.svg
./usr/share/icons/hicolor/scalable/mimetypes/application-x-lumetra-project.svg
./usr/share/mime/packages/lumetra.xml"
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -t --no-recursion | grep -v '/$' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "package files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lumetra ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
# Each build its own version, after the release it builds on and before the next one.
dpkg --compare-versions "$version" gt "${upstream%%+*}" || fail "Version $version is not after ${upstream%%+*}"
maintainer=$(field Maintainer)
echo "$maintainer" | grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "Maintainer is not a name and an address: $maintainer"
description=$(field Description)
[ "$(echo "$description" | wc -l)" -ge 2 ] || fail "Description has no long text: $description"
depends=$(field Depends)
# From the binary's libraries (dpkg-shlibdeps), and what the application needs besides.
for package in libqt6widgets6 libqt6network6 libicu72 libharfbuzz0b libfontconfig1 libhunspell-1.7-0 \
               libwv-1.2-4 libpoppler-cpp0v5 libzip4 libqrencode4 libqt6dbus6 \
               fonts-urw-base35 fonts-dejavu-core hunspell-en-us hunspell-fr hunspell-de-de; do
  echo "$depends" | tr ',' '\n' | grep -qE "^ *$package( |$)" || fail "Depends lacks $package: $depends"
done

mkdir -p "$scratch/root"
dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root
# The installed binary finds its libraries where the system keeps them, never in the build tree.
modules=$root/usr/lib/$arch/lumetra
for file in "$root/usr/bin/lumetra" "$modules"/*.so; do
  if readelf -d "$file" | grep -E 'RPATH|RUNPATH'; then fail "$(basename "$file") carries a library path"; fi
done
# Poppler, libwv, libzip, pugixml, CLD2 and Hunspell, and the libraries they bring, load with their
# modules, not at start.
if readelf -d "$root/usr/bin/lumetra" | grep -E 'NEEDED.*(poppler|libwv|libgsf|libzip|pugixml|cld2|hunspell)'; then
  fail "the binary loads a module's libraries at start"
fi
# Nor does it load the network's: Qt's network library (with Kerberos), the QR encoder, libcrypto.
if readelf -d "$root/usr/bin/lumetra" | grep -E 'NEEDED.*(Qt6Network|qrencode|libcrypto|libssl)'; then
  fail "the binary loads the network's libraries at start"
fi
# Each module loads with every library it needs, and belongs to this very build.
for module in "$modules"/*.so; do
  missing=$(ldd "$module" | grep 'not found') && fail "$(basename "$module") lacks $missing"
  grep -qaF "$upstream" "$module" || fail "$(basename "$module") is not of build $upstream"
done

# The changelog where Debian keeps it, compressed at the highest level without a name or a time, its
# one entry for this very version by the package's maintainer.
changelog=$root/usr/share/doc/lumetra/changelog.Debian.gz
[ "$(od -An -tu1 -j3 -N1 "$changelog" | tr -d ' ')" = 0 ] || fail "the changelog's gzip header keeps a name"
[ "$(od -An -tu4 -j4 -N4 "$changelog" | tr -d ' ')" = 0 ] || fail "the changelog's gzip header keeps a time"
[ "$(od -An -tu1 -j8 -N1 "$changelog" | tr -d ' ')" = 2 ] || fail "the changelog is not compressed at the highest level"
zcat "$changelog" >"$scratch/changelog" || fail "the changelog does not decompress"
parsed() { dpkg-parsechangelog -l "$scratch/changelog" -S "$1" 2>"$scratch/parse.log"; }
[ "$(parsed Source)" = lumetra ] || fail "changelog: source $(parsed Source) $(cat "$scratch/parse.log")"
[ "$(parsed Version)" = "$version" ] || fail "changelog: version $(parsed Version), not $version"
[ "$(parsed Maintainer)" = "$maintainer" ] || fail "changelog: by $(parsed Maintainer), not $maintainer"
[ -z "$(cat "$scratch/parse.log")" ] || fail "dpkg-parsechangelog: $(cat "$scratch/parse.log")"

# The binary names the same version, with no display to be had.
if ! out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/lumetra" --version 2>&1); then
  fail "lumetra --version: $out"
fi
[ "$out" = "Lumetra $upstream" ] || fail "lumetra --version says \"$out\", not Lumetra $upstream"

desktop=$root/usr/share/applications/lumetra.desktop
# Not even a hint: two main categories, for one, put the app twice in the menu.
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'Categories=AudioVideo;Video;' "$desktop" || fail "the desktop file's categories: $(grep Categories "$desktop")"
# Plain text and PDF open in their viewers: listing them could make Lumetra the one a double click
# picks on a machine without one. The import takes them from the Open panel.
for type in text/plain application/pdf; do
  grep -q "^MimeType=.*$type;" "$desktop" && fail "the desktop file claims $type"
done
grep -qx 'Exec=lumetra %F' "$desktop" || fail "the desktop file does not start the installed binary"
grep -qx 'Icon=lumetra' "$desktop" || fail "the desktop file names another icon"
grep -q '^MimeType=.*application/x-lumetra-project;' "$desktop" || fail "the desktop file does not open projects"

# shared-mime-info reads the type: no parse error, and a project file is known by its name.
mkdir -p "$scratch/share/mime/packages"
cp "$root/usr/share/mime/packages/lumetra.xml" "$scratch/share/mime/packages/"
xmllint --noout "$scratch/share/mime/packages/lumetra.xml" || fail "the MIME XML is not well-formed"
if ! out=$(XDG_DATA_DIRS="$scratch/share" XDG_DATA_HOME="$scratch/share" update-mime-database "$scratch/share/mime" 2>&1) \
   || [ -n "$out" ]; then
  fail "update-mime-database: $out"
fi
grep -q ':application/x-lumetra-project:\*\.lumetra$' "$scratch/share/mime/globs2" || fail "*.lumetra is not a project"
[ -f "$scratch/share/mime/application/x-lumetra-project.xml" ] || fail "the project type was not registered"

[ $status -eq 0 ] && echo "package $(basename "$deb"): files, fields, desktop file and MIME type as they should be"
exit $status
