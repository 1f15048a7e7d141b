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
# A mirror may list a version whose files it no longer (or not yet) holds: then
# the other versions the deb-src entries list, newest first.
if(NOT _rc EQUAL 0)
  execute_process(COMMAND apt-cache showsrc ${PACKAGE} OUTPUT_VARIABLE _showsrc RESULT_VARIABLE _ignored)
  string(REGEX MATCHALL "\nVersion: [^\n]+" _versions "\n${_showsrc}")
  list(TRANSFORM _versions REPLACE "\nVersion: " "")
  list(REMOVE_DUPLICATES _versions)
  list(SORT _versions COMPARE NATURAL ORDER DESCENDING)
  foreach(_version IN LISTS _versions)
    file(REMOVE_RECURSE ${_work})
    file(MAKE_DIRECTORY ${_work})
    execute_process(COMMAND apt-get source -qq ${PACKAGE}=${_version} WORKING_DIRECTORY ${_work}
                    OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE _rc)
    if(_rc EQUAL 0)
      message(STATUS "apt-get source ${PACKAGE}: the newest failed, took ${_version}")
      break()
    endif()
  endforeach()
endif()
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
