target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmyk_color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_translator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_data_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_palette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_palette_helper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rasterizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stroke.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boundary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/painter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/region.cpp
  ${CMAKE_CURRENT_LIST_DIR}/brush_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shape_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_shaper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gradient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canvas.cpp
)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/geometry_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/color_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/cmyk_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/color_translator_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/pixel_data_format_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/palette_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/font_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/font_settings_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/rasterizer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/painter_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/path_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/boundary_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/region_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/brush_paint_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/shape_geometry_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/string_outline_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/drawing/canvas_test.cpp
)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/rasterizer.cpp ${CMAKE_CURRENT_LIST_DIR}/gradient.cpp
                            PROPERTIES COMPILE_OPTIONS "-O3")
