add_library(media_test_fixtures STATIC tests/fixtures/Mp3Fixtures.cpp)
target_include_directories(media_test_fixtures PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(media_test_fixtures PUBLIC Qt6::Core)

player_add_test(tst_media tests/tst_media.cpp LIBS platform_media media_test_fixtures)
# Plays through ALSA to PulseAudio servers of its own (scripts/pulse), so it
# takes no lock on the shared null sink.
player_add_test(tst_media_alsa tests/tst_media_alsa.cpp LIBS platform_media media_test_fixtures)

# These tests fork (lame, parec, scripts/pulse) from a process that already has
# threads; ThreadSanitizer would otherwise end the child at its first step
# after the fork.
if(PLAYER_SANITIZE STREQUAL "thread")
  set_property(TEST tst_media tst_media_alsa APPEND PROPERTY ENVIRONMENT "TSAN_OPTIONS=die_after_fork=0")
endif()
