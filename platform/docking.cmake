# The docking kit: dock sites, containers, panels, the auto-hide strip and
# the manager that gives them their look.
add_library(platform_docking STATIC
  platform/DockingAutoHide.cpp
  platform/DockingContainers.cpp
  platform/DockingControl.cpp
  platform/DockingManager.cpp
  platform/DockingPanel.cpp
  platform/DockingSites.cpp
)
target_include_directories(platform_docking PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(platform_docking PUBLIC platform_base Qt6::Widgets)
