player_add_test(tst_volume tests/tst_volume.cpp LIBS components_volume platform_mixer_testing)
player_add_test(tst_volume_pulse tests/tst_volume_pulse.cpp LIBS components_volume)
# Changes the null sink's volume and mute (see tests/mixer.cmake).
set_tests_properties(tst_volume_pulse PROPERTIES RESOURCE_LOCK player_null_sink)
