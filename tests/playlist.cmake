player_add_test(tst_playlist tests/tst_playlist.cpp
  LIBS player_window platform_mixer_testing media_test_fixtures)
