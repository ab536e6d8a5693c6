# Setup-file benchmark: enumerating every item of a large setup file.
add_executable(rigup_setup_file_bench ${CMAKE_CURRENT_LIST_DIR}/setup_file_bench.cpp)
target_link_libraries(rigup_setup_file_bench PRIVATE rigup_engine benchmark::benchmark)
zolt_warnings(rigup_setup_file_bench)
