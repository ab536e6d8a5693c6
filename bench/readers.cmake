# Readers of outside bytes on the inputs that hurt: picture bombs and big JSON.
add_executable(zolt_readers_bench ${CMAKE_CURRENT_LIST_DIR}/readers_bench.cpp)
target_include_directories(zolt_readers_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/jpeg)
target_link_libraries(zolt_readers_bench PRIVATE zolt_model_json zolt_jpeg benchmark::benchmark)
zolt_warnings(zolt_readers_bench)
