#!/usr/bin/env bash
# Packs the Windows programs: dist/krt-n56-setup-<version>-win64.zip (the
# window, the command line, a README in Russian and English) and an installer
# dist/krt-n56-setup-<version>-win64-setup.exe made with Debian's NSIS.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/deps.sh windows-package

version=$(sed -nE 's/^project\([^)]*VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
scripts/build-windows.sh --target krt-n56-setup --target krt-n56-cli

name=krt-n56-setup-$version-win64
stage=$root/build-win/package/$name
rm -rf "$stage"
mkdir -p "$stage" dist
cp build-win/bin/krt-n56-setup.exe build-win/bin/krt-n56-cli.exe "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe
# Notepad reads UTF-8 with a byte-order mark and CR LF line ends.
{
  printf '\xef\xbb\xbf'
  sed -e "s/@VERSION@/$version/" -e 's/$/\r/' packaging/windows/README.txt
} >"$stage/README.txt"

rm -f "dist/$name.zip"
(cd "$stage/.." && zip -qr -X "$root/dist/$name.zip" "$name")
makensis -V2 -DVERSION="$version" -DSRCDIR="$stage" -DOUTFILE="$root/dist/$name-setup.exe" \
  packaging/windows/installer.nsi
echo "dist/$name.zip"
echo "dist/$name-setup.exe"
