target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/lcms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lookup.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/color/color_test.cpp)
target_sources(vemora_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/single.cpp)
