krt_add_gtest(settings_tests ${CMAKE_CURRENT_LIST_DIR}/ini_file_test.cpp)
target_link_libraries(settings_tests PRIVATE krt_settings krt_log)
