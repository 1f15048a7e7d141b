# One ReadL transaction after another against the simulated sensor.
add_executable(link_bench ${CMAKE_CURRENT_LIST_DIR}/link_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/link_timing.cpp)
if(WIN32)
  target_sources(link_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/link_peers_none.cpp)
else()
  target_sources(link_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/link_peers_pty.cpp)
endif()
target_link_libraries(link_bench PRIVATE krt_device krt_sim fmt::fmt)
