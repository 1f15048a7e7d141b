#!/usr/bin/env bash
# Installs the Debian packages this project needs that are missing.
# Usage: scripts/deps.sh [build|package|test]
# (package adds what the .deb is built and checked with; test adds that and what
# the tests use)
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev libzip-dev libfmt-dev libspdlog-dev
            libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core fonts-dejavu-extra)
test_pkgs=(clang libclang-rt-14-dev python3 python3-pymodbus python3-serial-asyncio mbpoll
           zip unzip xvfb xauth)
package_pkgs=(dpkg-dev file lintian)

pkgs=("${build_pkgs[@]}")
case "${1:-build}" in
  package) pkgs+=("${package_pkgs[@]}") ;;
  test) pkgs+=("${package_pkgs[@]}" "${test_pkgs[@]}") ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
