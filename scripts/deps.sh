#!/usr/bin/env bash
# Installs the Debian packages this project needs that are missing.
# Usage: scripts/deps.sh [build|package|test|windows|windows-package|screenshot]
# (package adds what the .deb is built and checked with; test adds that and what
# the tests use; windows: the cross compiler, the Windows zlib, Wine, what
# building the Windows dependencies from Debian's sources needs (with deb-src
# entries for apt-get source) and the Linux simulator the Windows tests talk to;
# windows-package: the Windows zip and installer; screenshot: X on no screen and
# its capture)
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-translations-l10n libzip-dev libxlsxwriter-dev libfmt-dev libspdlog-dev libpq-dev
            libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core fonts-dejavu-extra)
test_pkgs=(clang libclang-rt-14-dev python3 python3-pymodbus python3-openpyxl python3-serial-asyncio mbpoll ser2net
           zip unzip xvfb xauth postgresql-15)
package_pkgs=(dpkg-dev file lintian appstream)
windows_package_pkgs=(nsis zip)
screenshot_pkgs=(xvfb x11-utils imagemagick)
windows_pkgs=(cmake ninja-build pkg-config g++ libzip-dev mingw-w64 g++-mingw-w64-x86-64-posix
              libz-mingw-w64-dev libfmt-dev googletest dpkg-dev make perl wine wine64 fonts-wine
              xvfb x11-utils xdotool openbox postgresql-15 locales)

case "${1:-build}" in
  package) pkgs=("${build_pkgs[@]}" "${package_pkgs[@]}") ;;
  test) pkgs=("${build_pkgs[@]}" "${package_pkgs[@]}" "${test_pkgs[@]}" "${windows_pkgs[@]}"
              "${windows_package_pkgs[@]}") ;;
  windows) pkgs=("${windows_pkgs[@]}") ;;
  windows-package) pkgs=("${windows_package_pkgs[@]}") ;;
  screenshot) pkgs=("${screenshot_pkgs[@]}") ;;
  *) pkgs=("${build_pkgs[@]}") ;;
esac

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

# A deb-src twin of every Debian entry already configured, so that apt-get
# source (cmake/windows-deps/) finds the sources on the same mirror.
add_deb_src() {
  local list=/etc/apt/sources.list.d/krt-n56-deb-src
  local f stanzas=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$list.sources" ] || continue
    stanzas+=$(sed -E 's/^Types:.*/Types: deb-src/' "$f")$'\n\n'
  done
  [ -n "$stanzas" ] && printf '%s' "$stanzas" | $SUDO tee "$list.sources" >/dev/null
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee "$list.list" >/dev/null
  fi
  $SUDO apt-get update -qq
}
case "${1:-build}" in
  windows | test) apt-cache showsrc libzip 2>/dev/null | grep -q '^Package:' || add_deb_src ;;
esac

# Wine takes the Windows user's display language from the Linux locale, and
# the Windows tests run where it is Russian: that locale must exist.
russian_locale() {
  locale -a 2>/dev/null | grep -qix 'ru_RU.utf8' || $SUDO localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
}

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  case "${1:-build}" in windows | test) russian_locale ;; esac
  exit 0
fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
case "${1:-build}" in windows | test) russian_locale ;; esac
