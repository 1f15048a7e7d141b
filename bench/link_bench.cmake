# One ReadL transaction after another against the simulated sensor.
add_executable(link_bench ${CMAKE_CURRENT_LIST_DIR}/link_bench.cpp)
target_link_libraries(link_bench PRIVATE krt_device krt_sim)
