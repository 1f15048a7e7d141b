# TLog against spdlog's asynchronous logger; run by hand: bin/log_bench [--help].
find_package(spdlog REQUIRED)
add_executable(log_bench ${CMAKE_CURRENT_SOURCE_DIR}/log_bench.cpp)
target_link_libraries(log_bench PRIVATE krt_log spdlog::spdlog Threads::Threads)
