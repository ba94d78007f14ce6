# The speakers' mixer on the ALSA simple mixer.
add_library(platform_mixer STATIC
  platform/Mixer.cpp
  platform/AlsaMixer.cpp
)
target_include_directories(platform_mixer PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(platform_mixer PUBLIC platform_base PRIVATE PkgConfig::ALSA)

# A mixer device that reports back what was written; linked by tests only.
add_library(platform_mixer_testing STATIC
  platform/TestMixer.cpp
)
target_link_libraries(platform_mixer_testing PUBLIC platform_mixer)
