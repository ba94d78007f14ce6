add_executable(bench_media bench/bench_media.cpp tests/fixtures/Mp3Fixtures.cpp)
target_include_directories(bench_media PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_media PRIVATE platform_media Qt6::Test)
