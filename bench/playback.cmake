# The whole program playing a song in its window, against mpg123.
add_executable(bench_player bench/bench_player.cpp tests/fixtures/Mp3Fixtures.cpp)
target_include_directories(bench_player PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_player PRIVATE player_window platform_mixer_testing Qt6::Test)
