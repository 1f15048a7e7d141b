# Debian's own hardening flags, as a Debian package is built with (the package
# preset turns this on). Without dpkg-buildflags the configure stops.
option(KRT_DEBIAN_FLAGS "Build with the flags of dpkg-buildflags (hardening=+all)" OFF)
if(KRT_DEBIAN_FLAGS)
  find_program(KRT_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(_kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${KRT_DPKG_BUILDFLAGS} --get ${_kind}
                    OUTPUT_VARIABLE _deb_${_kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  string(APPEND CMAKE_CXX_FLAGS " ${_deb_CPPFLAGS} ${_deb_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${_deb_LDFLAGS}")
endif()
