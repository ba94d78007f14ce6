include(${CMAKE_CURRENT_LIST_DIR}/volume.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/seek.cmake)
