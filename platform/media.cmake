# The media player: MP3 decoding (libmpg123), sound output (ALSA, or the null
# output in tests) and the control the window drives.
find_package(Threads REQUIRED)
add_library(platform_media STATIC
  platform/AlsaOutput.cpp
  platform/MediaDevice.cpp
  platform/MediaPlayer.cpp
  platform/Mp3Decoder.cpp
  platform/NullOutput.cpp
)
target_link_libraries(platform_media PUBLIC platform_base
  PRIVATE PkgConfig::MPG123 PkgConfig::ALSA Threads::Threads)
