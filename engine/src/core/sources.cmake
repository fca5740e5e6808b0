target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream_container.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parallel.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core/error_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core/stream_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core/stream_container_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core/parallel_test.cpp)

# The pixel cache and the build facts.
target_sources(vemora_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/build_info.cpp)
list(APPEND VEMORA_ENGINE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core/cache_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core/build_info_test.cpp)

# The build facts: the project's version and the release date, the day of
# the last commit unless VEMORA_RELEASE_DATE (YYYY-MM-DD) gives one.
set(VEMORA_PRODUCT_NAME "Vemora.PSD")
set(VEMORA_VERSION_PATCH "${PROJECT_VERSION_PATCH}")
set(VEMORA_VERSION_TWEAK "${PROJECT_VERSION_TWEAK}")
if(VEMORA_VERSION_PATCH STREQUAL "")
  set(VEMORA_VERSION_PATCH 0)
endif()
if(VEMORA_VERSION_TWEAK STREQUAL "")
  set(VEMORA_VERSION_TWEAK 0)
endif()
if(NOT VEMORA_RELEASE_DATE)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%cs
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE VEMORA_RELEASE_DATE
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE vemora_git_result)
    if(NOT vemora_git_result EQUAL 0)
      set(VEMORA_RELEASE_DATE "")
    endif()
  endif()
  if(NOT VEMORA_RELEASE_DATE)
    string(TIMESTAMP VEMORA_RELEASE_DATE "%Y-%m-%d" UTC)
  endif()
endif()
if(NOT VEMORA_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "VEMORA_RELEASE_DATE must be YYYY-MM-DD, not '${VEMORA_RELEASE_DATE}'")
endif()
# Without leading zeros, which C would read as octal.
math(EXPR VEMORA_RELEASE_YEAR "${CMAKE_MATCH_1}")
math(EXPR VEMORA_RELEASE_MONTH "${CMAKE_MATCH_2}")
math(EXPR VEMORA_RELEASE_DAY "${CMAKE_MATCH_3}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.hpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/build_config.hpp @ONLY)
target_include_directories(vemora_engine PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
