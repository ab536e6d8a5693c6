# Readers of outside bytes on the inputs that hurt: picture bombs and big JSON.
add_executable(zolt_readers_bench ${CMAKE_CURRENT_LIST_DIR}/readers_bench.cpp
    ${PROJECT_SOURCE_DIR}/app/zolt-sim/json_reader.cpp)
target_include_directories(zolt_readers_bench PRIVATE ${PROJECT_SOURCE_DIR}/app/zolt-sim ${PROJECT_SOURCE_DIR}/tests/jpeg)
target_link_libraries(zolt_readers_bench PRIVATE zolt_jpeg zolt_documents_codec nlohmann_json::nlohmann_json
    benchmark::benchmark)
zolt_warnings(zolt_readers_bench)
