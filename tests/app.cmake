player_add_test(tst_songtext tests/tst_songtext.cpp LIBS player_text)
player_add_test(tst_window tests/tst_window.cpp LIBS player_window platform_mixer_testing)
