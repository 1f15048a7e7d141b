# The Windows build's libraries in KRT_WIN_PREFIX: built first by the
# "windows-deps" workflow when they are missing or its table changed since, so
# that `cmake --workflow --preset windows` runs on its own. Their failure stops
# the configure with the dependency build's own messages above it.
set(_stamp ${KRT_WIN_PREFIX}/krt-deps.stamp)
include(${CMAKE_SOURCE_DIR}/cmake/windows-deps/table-hash.cmake)
krt_windows_deps_hash(_table)
set(_built "")
if(EXISTS ${_stamp})
  file(READ ${_stamp} _built)
endif()
if(NOT _built STREQUAL _table)
  message(STATUS "Windows dependencies missing or changed: cmake --workflow --preset windows-deps")
  execute_process(COMMAND ${CMAKE_COMMAND} --workflow --preset windows-deps
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "the Windows dependencies did not build (${_rc})")
  endif()
endif()
