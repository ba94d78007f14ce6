# Playback on the real window: play and stop, the seek slider and its timer,
# pause, previous and next, the idle pass. Songs go to the null output.
player_add_test(tst_playback tests/tst_playback.cpp
  LIBS player_window platform_mixer_testing media_test_fixtures)

# The same road once through ALSA "default" to the shared null sink, whose
# monitor it records and whose volume it sets.
player_add_test(tst_playback_alsa tests/tst_playback_alsa.cpp
  LIBS player_window platform_mixer_testing media_test_fixtures)
set_tests_properties(tst_playback_alsa PROPERTIES RESOURCE_LOCK player_null_sink)
