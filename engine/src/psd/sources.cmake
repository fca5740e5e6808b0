target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/types.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_mode_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layer_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channel_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/additional_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/merged_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/descriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/animation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raw_color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vector_shapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layer_groups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layer_mask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layer_links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layer_hash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_blocks.cpp)
  ${CMAKE_CURRENT_LIST_DIR}/layer_metadata.cpp)
  ${CMAKE_CURRENT_LIST_DIR}/pattern_blocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vector_blocks.cpp)
  ${CMAKE_CURRENT_LIST_DIR}/thumbnail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource_sync.cpp)
  ${CMAKE_CURRENT_LIST_DIR}/stroke_style.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/document_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/layer_mask_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/path_records_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/descriptor_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/stroke_style_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/animation_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/raw_color_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/transform_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/layer_groups_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/support/compare.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/effect_blocks_test.cpp)
# Adjustment settings records and what they compute.
target_sources(vemora_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/adjustment_blocks.cpp ${CMAKE_CURRENT_LIST_DIR}/adjustments.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/adjustment_blocks_test.cpp)
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/layer_metadata_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/vector_pattern_blocks_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/image_resources_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/psd/support/compare.cpp)
