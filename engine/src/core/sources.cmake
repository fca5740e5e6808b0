target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream_container.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parallel.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core/stream_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core/stream_container_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core/parallel_test.cpp)
