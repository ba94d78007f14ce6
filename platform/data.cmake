# The in-memory table and its grid, the folder tree, the folder search and the
# caption formatting.
add_library(platform_data STATIC
  platform/MemData.cpp
  platform/DBGrid.cpp
  platform/ShellTreeView.cpp
  platform/FileSearch.cpp
  platform/Format.cpp
)
target_link_libraries(platform_data PUBLIC platform_base Qt6::Widgets)
