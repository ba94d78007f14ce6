# player_add_test(name source... LIBS lib...): one QtTest executable per area,
# run headless by ctest.
function(player_add_test name)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_NO_GLIB=1;PLAYER_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 300)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/base.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/data.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/docking.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/media.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/mixer.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/volume.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/app.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/playlist.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/lyrics.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/playback.cmake OPTIONAL)
