# Runs the generator (tools/vemoragen) over the API description. Its output
# lives in the build tree only:
#   VEMORA_GEN_DIR               <build>/gen-src
#   VEMORA_GEN_MODULE_SOURCES    the module's generated C++ (per CPython)
#   VEMORA_GEN_INTEROP_SOURCES   the interop layer's generated C++
#
#   VEMORA_API_DIRS   the description folders (default: api/); more folders
#                     add their types to the build, for example a synthetic
#                     description made by tools/synth-api
#
# The list of generated files is taken at configure time. Its units follow
# the description files (one per file, one per element kind, whatever they
# hold), so it changes only when a description file comes or goes (the glob
# re-runs CMake) or elements.api changes (a configure dependency). At build
# time the generator rewrites only the files whose text changed and touches
# a stamp, so an unchanged description rebuilds nothing and a touched one
# re-runs the generator once.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VEMORA_API_DIRS "${PROJECT_SOURCE_DIR}/api" CACHE STRING
    "API description folders (the first holds generic/elements.api)")

set(VEMORA_GEN_DIR "${CMAKE_BINARY_DIR}/gen-src")
set(_gen_stamp "${VEMORA_GEN_DIR}/generated.stamp")
set(_gen_args "")
set(_gen_globs "")
foreach(dir IN LISTS VEMORA_API_DIRS)
  get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
  list(APPEND _gen_args --api "${dir}")
  list(APPEND _gen_globs "${dir}/*.api")
endforeach()
list(APPEND _gen_args --models "${PROJECT_SOURCE_DIR}/interop/api" --out "${VEMORA_GEN_DIR}")
file(GLOB_RECURSE _gen_descriptions CONFIGURE_DEPENDS ${_gen_globs})
file(GLOB_RECURSE _gen_inputs CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/interop/api/*.hpp"
  "${PROJECT_SOURCE_DIR}/tools/vemoragen/*.py")
list(GET _gen_args 1 _gen_first_api)
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${_gen_first_api}/generic/elements.api")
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

# The stamp is the command's only output; the generated files are its
# byproducts, rewritten only when their text changes, so what compiles them
# rebuilds only then. (Headers of types added since the last configure are
# missing from the list, which only "clean" reads.)
add_custom_command(
  OUTPUT "${_gen_stamp}"
  BYPRODUCTS ${_gen_files}
  COMMAND "${Python3_EXECUTABLE}" -m vemoragen ${_gen_args} --stamp "${_gen_stamp}"
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}/tools"
  DEPENDS ${_gen_descriptions} ${_gen_inputs}
  COMMENT "Generating the API from its description"
  VERBATIM)
add_custom_target(vemora_generate DEPENDS "${_gen_stamp}")
