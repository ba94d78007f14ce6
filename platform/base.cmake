# The application object, events, timer, slider, simple controls and the
# byte-string helpers every other piece stands on.
add_library(platform_base STATIC
  platform/Application.cpp
  platform/ApplicationEvents.cpp
  platform/Buttons.cpp
  platform/CodePage.cpp
  platform/FileNames.cpp
  platform/Forms.cpp
  platform/ImageList.cpp
  platform/Memo.cpp
  platform/Panel.cpp
  platform/TextFile.cpp
  platform/Timer.cpp
  platform/ToolBars.cpp
  platform/TrackBar.cpp
)
target_include_directories(platform_base PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(platform_base PUBLIC Qt6::Widgets)
