player_add_test(tst_mixer tests/tst_mixer.cpp LIBS platform_mixer_testing)
player_add_test(tst_mixer_pulse tests/tst_mixer_pulse.cpp LIBS platform_mixer_testing)
# Changes the null sink's volume and mute: never alongside another test that
# does, or that records the sink's monitor.
set_tests_properties(tst_mixer_pulse PROPERTIES RESOURCE_LOCK player_null_sink)
