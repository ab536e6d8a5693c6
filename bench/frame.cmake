# One presented run frame at full HD: composition copy, bones, pointer stamp.
add_executable(zolt_frame_bench ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp)
target_link_libraries(zolt_frame_bench PRIVATE zolt_render zolt_resources benchmark::benchmark)
zolt_warnings(zolt_frame_bench)
