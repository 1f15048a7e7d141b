# krt_windows_deps_hash(var): one hash of this folder's files (the table and
# the scripts it runs), for the stamp that says which build of them is there.
function(krt_windows_deps_hash var)
  file(GLOB files ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/*)
  list(SORT files)
  set(all "")
  foreach(f IN LISTS files)
    file(MD5 ${f} one)
    string(APPEND all ${one})
  endforeach()
  string(MD5 hash "${all}")
  set(${var} ${hash} PARENT_SCOPE)
endfunction()
