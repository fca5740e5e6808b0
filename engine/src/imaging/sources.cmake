target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pixels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quantize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raw_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adjust.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deconvolution.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/feather.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/imaging/quantize_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/imaging/geometry_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/imaging/pixel_access_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/imaging/raw_data_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/imaging/adjust_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/imaging/rotate_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/imaging/filters_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/imaging/adjustment_kinds_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/imaging/resample_test.cpp)
# The median's histogram loops only vectorise at -O3.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/filters.cpp PROPERTIES COMPILE_OPTIONS "-O3")
