# The Debian package: the package preset packs it with CPack's DEB generator
# and checks it with the test "package_checks" (label package).
# The programs install themselves (bin/); this adds what a desktop and dpkg
# expect beside them. Linux only: Windows has no use for these files.
if(NOT UNIX OR APPLE)
  return()
endif()

include(GNUInstallDirs)

set(_pkg krt-n56-setup)
set(_src ${CMAKE_SOURCE_DIR}/packaging)
set(_gz ${CMAKE_BINARY_DIR}/packaging)

# The changelog's newest entry names the version the package says it is.
file(STRINGS ${_src}/changelog _top LIMIT_COUNT 1)
if(NOT _top MATCHES "^${_pkg} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry is not version ${PROJECT_VERSION}: ${_top}")
endif()

# Debian wants the changelog and the manual pages compressed without a name or
# time stamp (gzip -9n), so the package is the same on every build.
find_program(KRT_GZIP gzip REQUIRED)
set(_gz_files)
foreach(_f changelog man/krt-n56-setup.1 man/krt-n56-cli.1 man/krt-n56-sim.1)
  set(_out ${_gz}/${_f}.gz)
  get_filename_component(_dir ${_out} DIRECTORY)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${KRT_GZIP} -9nc ${_src}/${_f} > ${_out}
    DEPENDS ${_src}/${_f} VERBATIM)
  list(APPEND _gz_files ${_out})
endforeach()
add_custom_target(krt_package_files ALL DEPENDS ${_gz_files})

# The licence of LICENSE as Debian's copyright file wants it: the text after
# its title and copyright lines, each line indented, an empty one as " .".
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE _licence)
list(SUBLIST _licence 4 -1 _licence)
set(_copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: krt-n56-setup

Files: *
Copyright: 2026 KRT-N56 setup tool developers
License: Expat
")
foreach(_line IN LISTS _licence)
  if(_line STREQUAL "")
    string(APPEND _copyright " .\n")
  else()
    string(APPEND _copyright " ${_line}\n")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${_gz}/copyright CONTENT "${_copyright}")

# AppStream: the release of the changelog's newest entry, dated as it is; a
# home page, and with it the screenshot, only where one is given.
set(KRT_HOMEPAGE "" CACHE STRING "Home page of the project; its docs/window.png is the screenshot")
file(STRINGS ${_src}/changelog _trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH "([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9])" _ "${_trailer}")
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _months "${CMAKE_MATCH_2}" _month)
math(EXPR _month "${_month} + 1")
string(LENGTH "${_month}" _len)
if(_len EQUAL 1)
  set(_month "0${_month}")
endif()
string(LENGTH "${CMAKE_MATCH_1}" _len)
set(_day ${CMAKE_MATCH_1})
if(_len EQUAL 1)
  set(_day "0${_day}")
endif()
set(KRT_RELEASE_DATE "${CMAKE_MATCH_3}-${_month}-${_day}")
set(KRT_METAINFO_WEB "")
if(KRT_HOMEPAGE)
  set(KRT_METAINFO_WEB "  <url type=\"homepage\">${KRT_HOMEPAGE}</url>
  <screenshots>
    <screenshot type=\"default\">
      <caption>The window after a commissioning</caption>
      <image>${KRT_HOMEPAGE}/docs/window.png</image>
    </screenshot>
  </screenshots>
")
endif()
configure_file(${_src}/${_pkg}.metainfo.xml.in ${_gz}/io.github.krt_n56.setup.metainfo.xml @ONLY)

install(FILES ${_src}/${_pkg}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_src}/${_pkg}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_gz}/copyright ${_gz}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_pkg})
install(FILES ${_gz}/io.github.krt_n56.setup.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_gz}/man/krt-n56-setup.1.gz ${_gz}/man/krt-n56-cli.1.gz ${_gz}/man/krt-n56-sim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# A stripped install (the package's) also drops the sections strip keeps by
# default that no one reads, as Debian's own packages do.
install(CODE "set(KRT_STRIP \"${CMAKE_STRIP}\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(_p krt-n56-setup krt-n56-cli krt-n56-sim)
      set(_f "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/${_p}")
      if(EXISTS "${_f}")
        execute_process(COMMAND "${KRT_STRIP}" --remove-section=.comment --remove-section=.note "${_f}"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${_pkg})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set-up tool for KRT-N56 displacement sensors")
# The synopsis above goes first; CPack indents these lines and turns the empty
# one into Debian's paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A technician reads a KRT-N56 displacement sensor over a serial line (Modbus
RTU, 9600 8N1, through a USB to RS-485 adapter): displacement, temperature,
firmware version, serial number and bus address; gives it a new bus address,
makes it store its settings and restarts it. Every frame, value and failure
is logged.

The package holds the window (krt-n56-setup), the same operations on the
command line (krt-n56-cli) and a simulated sensor on a pseudo-terminal
(krt-n56-sim) for trying the tool without hardware.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # name_version_arch.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "KRT-N56 setup tool developers <maintainers@users.noreply.c-seed-de360e73.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, as dpkg-shlibdeps finds them (needs dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs of the window in Russian: a file the window loads, no library.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")

include(CPack)

# What the package holds and how its programs run (scripts/test-package.sh):
# as root, since the programs run as user nobody. In the package's build alone
# (Debian's flags): the others pack no .deb to check.
if(NOT KRT_DEBIAN_FLAGS)
  return()
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE _arch OUTPUT_STRIP_TRAILING_WHITESPACE)
add_test(NAME package_checks
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/test-package.sh
                 ${CPACK_PACKAGE_DIRECTORY}/${_pkg}_${PROJECT_VERSION}_${_arch}.deb ${PROJECT_VERSION})
set_tests_properties(package_checks PROPERTIES LABELS package TIMEOUT 600)
