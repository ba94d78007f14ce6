# Benchmarks are built with everything else and run by scripts/bench, never by
# ctest: they measure, they do not pass or fail.
include(${CMAKE_CURRENT_LIST_DIR}/media.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/data.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/app.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/lyrics.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/playback.cmake OPTIONAL)
