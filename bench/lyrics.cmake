# The folder listing and the lyrics, measured through the real window.
add_executable(bench_listing bench/bench_listing.cpp)
target_include_directories(bench_listing PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_listing PRIVATE player_window platform_mixer_testing Qt6::Test)

add_executable(bench_lyrics bench/bench_lyrics.cpp)
target_include_directories(bench_lyrics PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_lyrics PRIVATE player_window platform_mixer_testing media_test_fixtures Qt6::Test)
