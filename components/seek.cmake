# The seek slider adds only the two mouse events to the platform slider.
add_library(components_seek STATIC components/velTrackBar.cpp)
target_link_libraries(components_seek PUBLIC platform_base)
