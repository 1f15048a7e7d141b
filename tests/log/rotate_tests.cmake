# The writer puts its archives beside the test binary, so the
# tests of this binary take one lock and never run side by side.
# Archives are read back by Python's zipfile on Linux, by libzip under Wine.
if(WIN32)
  set(_zip_check ${CMAKE_CURRENT_LIST_DIR}/win32/zip_check.cpp)
else()
  set(_zip_check ${CMAKE_CURRENT_LIST_DIR}/posix/zip_check.cpp)
endif()
krt_add_gtest(rotate_tests ${CMAKE_CURRENT_LIST_DIR}/rotate_test.cpp ${_zip_check} LABELS threads)
target_link_libraries(rotate_tests PRIVATE krt_log)
if(WIN32)
  target_link_libraries(rotate_tests PRIVATE krt_libzip)
endif()
set(_rotate_props ${CMAKE_CURRENT_BINARY_DIR}/rotate_tests_props.cmake)
file(WRITE ${_rotate_props} "if(rotate_tests_TESTS)\n  set_tests_properties(\${rotate_tests_TESTS} PROPERTIES RESOURCE_LOCK rotate_archives)\nendif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_rotate_props})
