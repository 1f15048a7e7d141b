# The Windows zip and installer (package preset "windows": CPack's ZIP and NSIS
# generators), and the checks of the Windows build that are not unit tests.
# Windows only.
if(NOT WIN32)
  return()
endif()

set(_pkg krt-n56-setup)
set(_src ${CMAKE_SOURCE_DIR}/packaging/windows)

# What the package holds, side by side in its folder: the window, the command
# line, and a README that Notepad reads (UTF-8 with a byte-order mark, CR LF).
install(TARGETS krt-n56-setup krt-n56-cli RUNTIME DESTINATION . COMPONENT windows)
file(READ ${_src}/README.txt _readme)
string(REPLACE "@VERSION@" "${PROJECT_VERSION}" _readme "${_readme}")
string(REPLACE "\n" "\r\n" _readme "${_readme}")
string(ASCII 239 187 191 _bom)
file(WRITE ${CMAKE_BINARY_DIR}/packaging/README.txt "${_bom}${_readme}")
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION . COMPONENT windows)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME ${_pkg})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(_file_name ${_pkg}-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_FILE_NAME ${_file_name})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};windows;/")
set(CPACK_STRIP_FILES ON)
# The installer is packaging/windows/NSIS.template.in, named ...-win64-setup.exe.
set(CPACK_MODULE_PATH ${_src})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/packaging-windows-generator.cmake)
include(CPack)

# Statically linked: an exe may import nothing but Windows' own DLLs.
add_test(NAME windows_imports
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DBIN=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                 -P ${CMAKE_CURRENT_LIST_DIR}/windows-imports.cmake)
set_tests_properties(windows_imports PROPERTIES LABELS windows-imports)

# The zip and the installer, once the package preset has made them.
add_test(NAME windows_package_files
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/test-package-windows.sh
                 ${CMAKE_BINARY_DIR}/package/${_file_name} ${PROJECT_VERSION})
set_tests_properties(windows_package_files PROPERTIES LABELS package-windows)
