# fmt for the Windows build: Debian ships no Windows library of it, so its
# headers are used alone (cmake/windows-deps/ copies them into the prefix).
if(NOT TARGET fmt::fmt)
  get_filename_component(_fmt_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
  add_library(fmt::fmt INTERFACE IMPORTED)
  set_target_properties(fmt::fmt PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_fmt_prefix}/include"
    INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
  unset(_fmt_prefix)
endif()
set(fmt_FOUND TRUE)
