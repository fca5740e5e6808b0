target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/psd_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layer_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layer_descriptor_ref.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smart_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smart_filter_apply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transform.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/image/image_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/image/operations_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/image/layer_image_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/image/smart_filter_apply_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/image/smart_object_placement_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/image/transform_test.cpp)
target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ai_image.cpp)
