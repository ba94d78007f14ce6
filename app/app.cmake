add_library(player_text STATIC app/SongText.cpp)
target_link_libraries(player_text PUBLIC platform_base)
