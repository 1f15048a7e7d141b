# The user's texts in other languages. The code writes them in Russian, the
# source language; po/<language>.po translates them. Each catalogue but the
# source language's own is checked and compiled by msgfmt and embedded in the
# programs as bytes: nothing to ship beside them, no libintl DLL on Windows, and
# the same lookup on both systems. A new po/<language>.po is picked up by the
# next configure.
find_program(KRT_MSGFMT msgfmt REQUIRED)

# krt_embed_catalogues(<cpp> <po>...): <cpp>, generated, defines the table of
# platform/catalogue_data.h with each <po> but ru.po, compiled into <cpp>'s folder.
function(krt_embed_catalogues cpp)
  get_filename_component(folder ${cpp} DIRECTORY)
  set(mo_files)
  foreach(po IN LISTS ARGN)
    get_filename_component(language ${po} NAME_WE)
    if(language STREQUAL "ru")
      continue()  # the code's own texts
    endif()
    set(mo ${folder}/${language}.mo)
    add_custom_command(
      OUTPUT ${mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${KRT_MSGFMT} --check -o ${mo} ${po}
      DEPENDS ${po}
      COMMENT "Compiling the catalogue ${po}"
      VERBATIM)
    list(APPEND mo_files ${mo})
  endforeach()
  string(REPLACE ";" "|" mo_arg "${mo_files}")
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${cpp} -DMO_FILES=${mo_arg}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed-catalogues.cmake
    DEPENDS ${mo_files} ${CMAKE_SOURCE_DIR}/cmake/embed-catalogues.cmake
    COMMENT "Embedding the catalogues in ${cpp}"
    VERBATIM)
endfunction()

file(GLOB KRT_CATALOGUES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(KRT_CATALOGUES_CPP ${CMAKE_BINARY_DIR}/po/catalogues.cpp)
krt_embed_catalogues(${KRT_CATALOGUES_CPP} ${KRT_CATALOGUES})
