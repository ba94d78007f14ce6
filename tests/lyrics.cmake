player_add_test(tst_lyrics tests/tst_lyrics.cpp
  LIBS player_window platform_mixer_testing media_test_fixtures)
