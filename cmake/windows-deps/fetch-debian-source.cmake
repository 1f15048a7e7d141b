# Fetches and unpacks Debian's source package PACKAGE into the folder DEST
# (cmake -DPACKAGE=libzip -DDEST=... -P fetch-debian-source.cmake). Fails, with
# apt's own message, when no deb-src entry offers it.
if(NOT PACKAGE OR NOT DEST)
  message(FATAL_ERROR "usage: cmake -DPACKAGE=<source package> -DDEST=<folder> -P fetch-debian-source.cmake")
endif()
set(_work ${DEST}.fetch)
file(REMOVE_RECURSE ${_work} ${DEST})
file(MAKE_DIRECTORY ${_work})
execute_process(COMMAND apt-get source -qq ${PACKAGE} WORKING_DIRECTORY ${_work}
                OUTPUT_QUIET RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "apt-get source ${PACKAGE} failed (${_rc}): is there a deb-src entry? "
                      "scripts/deps.sh windows adds them")
endif()
# The unpacked tree is <package>-<upstream version>/ beside the .dsc and tarballs.
file(GLOB _trees LIST_DIRECTORIES true ${_work}/${PACKAGE}-*)
list(FILTER _trees EXCLUDE REGEX "\\.(dsc|tar\\..*|diff\\..*)$")
list(LENGTH _trees _n)
if(NOT _n EQUAL 1)
  message(FATAL_ERROR "apt-get source ${PACKAGE}: expected one unpacked tree, found: ${_trees}")
endif()
file(RENAME ${_trees} ${DEST})
file(REMOVE_RECURSE ${_work})
