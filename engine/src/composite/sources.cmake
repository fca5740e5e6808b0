target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/blend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_params.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gradient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fill_layer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compositor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adjustment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adjustments_apply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_lookup.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/blend_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/compositor_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/blending_options_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/gradient_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/fill_layer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/effects_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/effect_modes_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/effect_schema_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/fill_schema_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/pattern_modes_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/adjustments_apply_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/color_lookup_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/composite/color_models_test.cpp)
# The blend kernels are loops over rows of floats: let the compiler
# vectorise them whatever the build type. Their values are finite (pixels
# are read as such), which lets min and max become vector instructions.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compositor.cpp
  PROPERTIES COMPILE_OPTIONS "-O3;-ffinite-math-only;-fno-signed-zeros")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/effects.cpp ${CMAKE_CURRENT_LIST_DIR}/gradient.cpp
                            PROPERTIES COMPILE_OPTIONS "-O3")
