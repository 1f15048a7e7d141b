# Rotation tests. They check the archives with Python's zipfile, which a
# Windows test under Wine cannot start: Linux only.
if(WIN32)
  return()
endif()
# The writer puts its archives beside the test binary, so the
# tests of this binary take one lock and never run side by side.
krt_add_gtest(rotate_tests ${CMAKE_CURRENT_LIST_DIR}/rotate_test.cpp LABELS threads)
target_link_libraries(rotate_tests PRIVATE krt_log)
set(_rotate_props ${CMAKE_CURRENT_BINARY_DIR}/rotate_tests_props.cmake)
file(WRITE ${_rotate_props} "if(rotate_tests_TESTS)\n  set_tests_properties(\${rotate_tests_TESTS} PROPERTIES RESOURCE_LOCK rotate_archives)\nendif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_rotate_props})
