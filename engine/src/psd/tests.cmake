# The corpus conformance program (its own executable: it prints one line
# per case and the "N passed, N failed" summary).
add_executable(engine_corpus_test
  ${PROJECT_SOURCE_DIR}/engine/tests/psd/corpus_test.cpp
  ${PROJECT_SOURCE_DIR}/engine/tests/psd/support/json.cpp
  ${PROJECT_SOURCE_DIR}/engine/tests/psd/support/png.cpp
  ${PROJECT_SOURCE_DIR}/engine/tests/psd/support/compare.cpp)
target_link_libraries(engine_corpus_test PRIVATE vemora_engine)
target_compile_definitions(engine_corpus_test PRIVATE VEMORA_DEFAULT_CORPUS="${VEMORA_CORPUS}")
vemora_warnings(engine_corpus_test)
add_test(NAME engine_corpus COMMAND engine_corpus_test)
set_tests_properties(engine_corpus PROPERTIES LABELS engine TIMEOUT 600)

# Every text layer of the corpus laid out again and compared with its stored
# pixels line by line: line breaks, baselines, alignment edges, widths.
add_executable(engine_text_layout_test
  ${PROJECT_SOURCE_DIR}/engine/tests/psd/text_layout_corpus_test.cpp)
target_link_libraries(engine_text_layout_test PRIVATE vemora_engine)
target_include_directories(engine_text_layout_test PRIVATE "${PROJECT_SOURCE_DIR}/engine/tests/psd")
target_compile_definitions(engine_text_layout_test PRIVATE VEMORA_DEFAULT_CORPUS="${VEMORA_CORPUS}")
vemora_warnings(engine_text_layout_test)
add_test(NAME engine_text_layout COMMAND engine_text_layout_test)
set_tests_properties(engine_text_layout PROPERTIES LABELS engine TIMEOUT 300)
