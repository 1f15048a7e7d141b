# Cross-build for 64-bit Windows with Debian's mingw-w64 (the posix thread model,
# for std::thread). Everything is linked statically, so an exe needs only the
# DLLs of Windows itself. Tests run under Wine through scripts/wine-run.sh.
#
# KRT_WIN_PREFIX: where cmake/windows-deps/ installed libzip, GoogleTest
# and the fmt headers (searched before the mingw-w64 sysroot).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-gcc-ranlib-posix CACHE FILEPATH "")

set(KRT_WIN_PREFIX "" CACHE PATH "Prefix of the Windows builds of the dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KRT_WIN_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${KRT_WIN_PREFIX} /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must never hand out the build machine's own libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${KRT_WIN_PREFIX}/lib/pkgconfig:/usr/${_triple}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# libgcc, libstdc++ and winpthread inside the exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# The build's own Wine prefix, where the tests' COM ports live too.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
