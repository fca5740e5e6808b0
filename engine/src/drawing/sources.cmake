target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmyk_color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icc.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/geometry_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/color_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/cmyk_test.cpp)
