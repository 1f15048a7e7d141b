# cmake -DOUTPUT=<file.cpp> -DMO_FILES=<a.mo|b.mo|...> -P embed-catalogues.cmake
# Writes the compiled catalogues as byte arrays and the table that names them.
string(REPLACE "|" ";" mo_files "${MO_FILES}")
set(arrays "")
set(table "")
set(count 0)
foreach(mo IN LISTS mo_files)
  if(mo STREQUAL "")
    continue()
  endif()
  get_filename_component(language ${mo} NAME_WE)
  file(READ ${mo} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
                       "\\1\n" bytes "${bytes}")
  string(APPEND arrays "alignas(4) const unsigned char kCatalogue_${count}[] = {\n${bytes}};\n")
  string(APPEND table "    {\"${language}\", kCatalogue_${count}, ${size}},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  set(table "    {nullptr, nullptr, 0},\n")
endif()
file(WRITE ${OUTPUT}.tmp
"// Generated from po/*.po at build time; do not edit.
#include \"platform/catalogue_data.h\"

namespace platform {
namespace {
${arrays}}  // namespace

const CatalogueData kCatalogues[] = {
${table}};
const size_t kCatalogueCount = ${count};

}  // namespace platform
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
