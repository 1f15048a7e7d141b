# Log rotation against "zip -q -6" of the same file; run by hand: bin/rotate_bench [folder].
add_executable(rotate_bench ${CMAKE_CURRENT_SOURCE_DIR}/rotate_bench.cpp)
target_link_libraries(rotate_bench PRIVATE krt_log)
