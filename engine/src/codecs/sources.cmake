target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/packbits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deflate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prediction.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/codecs/codecs_test.cpp)
