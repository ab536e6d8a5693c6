# Step benchmark: our step beside the plain reference loops.
add_executable(zolt_step_bench ${CMAKE_CURRENT_LIST_DIR}/step_bench.cpp)
target_link_libraries(zolt_step_bench PRIVATE zolt_sim benchmark::benchmark)
target_compile_options(zolt_step_bench PRIVATE -ffp-contract=off)
zolt_warnings(zolt_step_bench)
