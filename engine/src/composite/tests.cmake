# The compositing conformance program: composites every corpus document and
# compares it with the merged image the file stores.
add_executable(engine_composite_test ${PROJECT_SOURCE_DIR}/engine/tests/composite/composite_corpus.cpp)
target_link_libraries(engine_composite_test PRIVATE vemora_engine)
target_compile_definitions(engine_composite_test PRIVATE VEMORA_DEFAULT_CORPUS="${VEMORA_CORPUS}")
vemora_warnings(engine_composite_test)
add_test(NAME engine_composite COMMAND engine_composite_test)
set_tests_properties(engine_composite PROPERTIES LABELS engine TIMEOUT 300)
