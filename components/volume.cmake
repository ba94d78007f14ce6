# The volume controller component over the speakers' mixer.
add_library(components_volume STATIC
  components/KXVolumeController.cpp
)
target_include_directories(components_volume PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(components_volume PUBLIC platform_mixer Qt6::Core)
