# The user's texts in other languages. The code writes them in Russian, the
# source language; po/<language>.po translates them. Each catalogue but the
# source language's own is checked and compiled by msgfmt and embedded in the
# programs as bytes: nothing to ship beside them, no libintl DLL on Windows, and
# the same lookup on both systems. A new po/<language>.po is picked up by the
# next configure.
find_program(KRT_MSGFMT msgfmt REQUIRED)
file(GLOB _krt_catalogues CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(_krt_mo_files)
foreach(po IN LISTS _krt_catalogues)
  get_filename_component(language ${po} NAME_WE)
  if(language STREQUAL "ru")
    continue()  # the code's own texts
  endif()
  set(mo ${CMAKE_BINARY_DIR}/po/${language}.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/po
    COMMAND ${KRT_MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po}
    COMMENT "Compiling the catalogue ${language}"
    VERBATIM)
  list(APPEND _krt_mo_files ${mo})
endforeach()
string(REPLACE ";" "|" _krt_mo_arg "${_krt_mo_files}")
set(KRT_CATALOGUES_CPP ${CMAKE_BINARY_DIR}/po/catalogues.cpp)
add_custom_command(
  OUTPUT ${KRT_CATALOGUES_CPP}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${KRT_CATALOGUES_CPP} -DMO_FILES=${_krt_mo_arg}
          -P ${CMAKE_SOURCE_DIR}/cmake/embed-catalogues.cmake
  DEPENDS ${_krt_mo_files} ${CMAKE_SOURCE_DIR}/cmake/embed-catalogues.cmake
  COMMENT "Embedding the catalogues"
  VERBATIM)
