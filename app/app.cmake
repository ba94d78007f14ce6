# The window and its text routines form a library, so tests drive the very
# window the program shows; Project1 is the program block around it.
add_library(player_text STATIC app/SongText.cpp)
target_link_libraries(player_text PUBLIC platform_base)

add_library(player_window STATIC
  app/Unit1.cpp
  app/Unit1.h
  app/Unit1.ui
  app/Pictures.cpp
)
set_target_properties(player_window PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/app)
# The window's class carries the generated component fields, so its users
# see the generated header too.
target_include_directories(player_window PUBLIC ${CMAKE_BINARY_DIR}/player_window_autogen/include)
target_link_libraries(player_window PUBLIC
  player_text platform_data platform_docking platform_media components_volume components_seek)

add_executable(Project1 app/Project1.cpp)
target_link_libraries(Project1 PRIVATE player_window)
