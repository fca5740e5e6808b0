target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/image_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parallel_deflate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deflate_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bmp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiff_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiff_encode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiff_tags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiff_option_tags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiff_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xmp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg_huffman.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg_ls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg_lossless.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg2000.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detect_format.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/tools.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/image_format_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/recovery_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/png_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/parallel_deflate_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/bmp_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/gif_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/tiff_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/tiff_tags_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/exif_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/xmp_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/jpeg_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/jpeg_lossless_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/jpeg_bands_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/jpeg2000_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/pdf_test.cpp)
target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ai/document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ai/render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ai/pdf.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/formats/ai_test.cpp)
# qpdf's headers (JSON.hh) do not compile as C++20 with clang 14: the one
# unit that includes them keeps to C++17, behind a C++17 header.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ai/pdf.cpp PROPERTIES COMPILE_OPTIONS "-std=c++17")
