# Thumbnail pages: the pipeline over a folder, plain decoding for comparison,
# and the maker of the photo-like test pictures (see thumbs/run.sh).
add_executable(zolt_thumbs_bench ${CMAKE_CURRENT_LIST_DIR}/thumbs/thumbs_bench.cpp)
target_link_libraries(zolt_thumbs_bench PRIVATE zolt_thumbs Qt6::Gui)
zolt_warnings(zolt_thumbs_bench)
