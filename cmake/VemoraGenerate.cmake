# Runs the generator (tools/vemoragen) over the API description. Its output
# lives in the build tree only:
#   VEMORA_GEN_DIR               <build>/gen-src
#   VEMORA_GEN_MODULE_SOURCES    the module's generated C++ (per CPython)
#   VEMORA_GEN_INTEROP_SOURCES   the interop layer's generated C++
# The list of outputs is taken at configure time; adding a description
# file re-runs CMake.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VEMORA_GEN_DIR "${CMAKE_BINARY_DIR}/gen-src")
set(_gen_args --api "${PROJECT_SOURCE_DIR}/api" --models "${PROJECT_SOURCE_DIR}/interop/api" --out "${VEMORA_GEN_DIR}")
file(GLOB_RECURSE _gen_inputs CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/api/*.api"
  "${PROJECT_SOURCE_DIR}/interop/api/*.hpp"
  "${PROJECT_SOURCE_DIR}/tools/vemoragen/*.py")
execute_process(
  COMMAND "${Python3_EXECUTABLE}" -m vemoragen ${_gen_args} --list
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}/tools"
  RESULT_VARIABLE _gen_rc OUTPUT_VARIABLE _gen_files ERROR_VARIABLE _gen_error
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _gen_rc EQUAL 0)
  message(FATAL_ERROR "The API description does not generate:\n${_gen_error}")
endif()
string(REPLACE "\n" ";" _gen_files "${_gen_files}")

set(VEMORA_GEN_MODULE_SOURCES "")
set(VEMORA_GEN_INTEROP_SOURCES "")
foreach(f IN LISTS _gen_files)
  if(f MATCHES "/gen/module/.*\\.cpp$")
    list(APPEND VEMORA_GEN_MODULE_SOURCES "${f}")
  elseif(f MATCHES "/gen/interop/.*\\.cpp$")
    list(APPEND VEMORA_GEN_INTEROP_SOURCES "${f}")
  endif()
endforeach()

add_custom_command(
  OUTPUT ${_gen_files}
  COMMAND "${Python3_EXECUTABLE}" -m vemoragen ${_gen_args}
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}/tools"
  DEPENDS ${_gen_inputs}
  COMMENT "Generating the API from its description"
  VERBATIM)
add_custom_target(vemora_generate DEPENDS ${_gen_files})
