player_add_test(tst_songtext tests/tst_songtext.cpp LIBS player_text)
