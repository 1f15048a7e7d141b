#!/usr/bin/env bash
# Cross-builds the Windows programs into build-win/bin/ with Debian's mingw-w64,
# statically linked. The dependencies are built once into build-win/deps/ from
# what Debian ships: libzip and libxlsxwriter from their source packages, GoogleTest from
# /usr/src/googletest, the fmt headers copied (header-only use).
# Usage: scripts/build-windows.sh [cmake --build arguments, e.g. --target krt-n56-cli]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root/build-win
deps=$out/deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64.cmake
jobs=$(nproc)
triple=x86_64-w64-mingw32

scripts/deps.sh windows

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# A deb-src twin of every Debian entry already configured, so that apt-get
# source finds libzip on the same mirror.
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

build_libzip() {
  [ -f "$prefix/lib/libzip.a" ] && return
  echo "== libzip for Windows (build-win/deps/)"
  mkdir -p "$deps/src"
  if [ -z "$(find "$deps/src" -maxdepth 1 -name 'libzip-*' -type d)" ]; then
    apt-cache showsrc libzip 2>/dev/null | grep -q '^Package:' || add_deb_src
    (cd "$deps/src" && apt-get source -qq libzip >/dev/null)
  fi
  local src
  src=$(find "$deps/src" -maxdepth 1 -name 'libzip-*' -type d | head -n1)
  cmake -S "$src" -B "$deps/libzip-build" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKRT_WIN_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF >/dev/null
  cmake --build "$deps/libzip-build" -j "$jobs"
  cmake --install "$deps/libzip-build" >/dev/null
}

# libxlsxwriter from its source package, with the minizip it bundles; zlib is
# mingw-w64's, as for libzip.
build_libxlsxwriter() {
  [ -f "$prefix/lib/libxlsxwriter.a" ] && return
  echo "== libxlsxwriter for Windows (build-win/deps/)"
  mkdir -p "$deps/src"
  if [ -z "$(find "$deps/src" -maxdepth 1 -name 'libxlsxwriter-*' -type d)" ]; then
    apt-cache showsrc libxlsxwriter 2>/dev/null | grep -q '^Package:' || add_deb_src
    (cd "$deps/src" && apt-get source -qq libxlsxwriter >/dev/null)
  fi
  local src
  src=$(find "$deps/src" -maxdepth 1 -name 'libxlsxwriter-*' -type d | head -n1)
  cmake -S "$src" -B "$deps/libxlsxwriter-build" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKRT_WIN_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$deps/libxlsxwriter-build" -j "$jobs"
  cmake --install "$deps/libxlsxwriter-build" >/dev/null
}

build_gtest() {
  [ -f "$prefix/lib/libgtest.a" ] && return
  echo "== GoogleTest for Windows (build-win/deps/)"
  cmake -S /usr/src/googletest -B "$deps/gtest-build" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKRT_WIN_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF >/dev/null
  cmake --build "$deps/gtest-build" -j "$jobs"
  cmake --install "$deps/gtest-build" >/dev/null
}

# Header-only: the build machine's include folder never goes on the cross
# compiler's path, only this copy of the fmt headers.
install_fmt() {
  [ -f "$prefix/lib/cmake/fmt/fmt-config.cmake" ] && return
  mkdir -p "$prefix/include" "$prefix/lib/cmake/fmt"
  cp -r /usr/include/fmt "$prefix/include/"
  cp "$root/cmake/fmt-header-only-config.cmake" "$prefix/lib/cmake/fmt/fmt-config.cmake"
}

build_libzip
build_libxlsxwriter
build_gtest
install_fmt

echo "== Windows build (build-win/)"
cmake -S . -B "$out" -G Ninja "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKRT_WIN_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRT_BUILD_UI=OFF >/dev/null
cmake --build "$out" -j "$jobs" "$@"

# Statically linked: an exe may import nothing but Windows' own DLLs.
bad=0
for exe in "$out"/bin/*.exe; do
  [ -e "$exe" ] || continue
  while read -r dll; do
    case "${dll,,}" in
      kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | setupapi.dll | \
        ws2_32.dll | msvcrt.dll | ucrtbase.dll | bcrypt.dll | comctl32.dll | comdlg32.dll | \
        api-ms-win-*) ;;
      *)
        echo "$(basename "$exe") imports $dll, which Windows does not ship" >&2
        bad=1
        ;;
    esac
  done < <($triple-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
done
[ "$bad" -eq 0 ]
