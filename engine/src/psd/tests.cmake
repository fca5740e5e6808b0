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

# Text layers of the corpus drawn again and compared with their stored
# pixels, one line per layer.
add_executable(engine_text_render_test
  ${PROJECT_SOURCE_DIR}/engine/tests/psd/text_render_corpus_test.cpp)
target_link_libraries(engine_text_render_test PRIVATE vemora_engine)
target_include_directories(engine_text_render_test PRIVATE "${PROJECT_SOURCE_DIR}/engine/tests/psd")
target_compile_definitions(engine_text_render_test PRIVATE VEMORA_DEFAULT_CORPUS="${VEMORA_CORPUS}")
vemora_warnings(engine_text_render_test)
add_test(NAME engine_text_render COMMAND engine_text_render_test)
set_tests_properties(engine_text_render PROPERTIES LABELS engine)
