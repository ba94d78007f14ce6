add_library(media_test_fixtures STATIC tests/fixtures/Mp3Fixtures.cpp)
target_include_directories(media_test_fixtures PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(media_test_fixtures PUBLIC Qt6::Core)

player_add_test(tst_media tests/tst_media.cpp LIBS platform_media media_test_fixtures)
