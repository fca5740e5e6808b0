# The codec registries (kept apart from the image core's own sources.cmake).
target_sources(vemora_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/codecs.cpp ${CMAKE_CURRENT_LIST_DIR}/codec_table.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/image/registry_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/image/codecs_test.cpp)
