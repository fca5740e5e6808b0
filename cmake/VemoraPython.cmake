# Finds one CPython interpreter per supported minor version (3.5 to 3.12)
# and builds extension modules once per version found.
#
#   VEMORA_PYTHON_VERSIONS  list of minor versions to build ("3.6;3.11"),
#                           empty = every supported version found.
#
# After vemora_find_pythons():
#   VEMORA_PYTHONS                      the chosen versions, ascending
#   VEMORA_PYTHON_<X.Y>_EXECUTABLE      the interpreter
#   VEMORA_PYTHON_<X.Y>_INCLUDE         its C API headers
#   VEMORA_PYTHON_<X.Y>_SUFFIX          its extension-module suffix
#   VEMORA_PYTHON_<X.Y>_TAG             "py36", "py311", ...

set(VEMORA_PYTHON_VERSIONS "" CACHE STRING
    "CPython minor versions to build for (for example 3.6;3.11); empty means all found")
set(VEMORA_PYTHON_SEARCH_ROOTS "" CACHE STRING
    "Extra folders holding interpreter installations (each with bin/python3.X)")

set(_vemora_supported_minors 5 6 7 8 9 10 11 12)

function(_vemora_probe_python exe out_version out_include out_suffix)
  execute_process(
    COMMAND "${exe}" -c
      "import sys, sysconfig, os; v=sys.version_info; inc=sysconfig.get_paths()['include']; print('%d.%d' % (v[0], v[1])); print(inc); print(sysconfig.get_config_var('EXT_SUFFIX') or ''); print(os.path.exists(os.path.join(inc, 'Python.h')))"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out_version} "" PARENT_SCOPE)
  if(NOT rc EQUAL 0)
    return()
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  list(LENGTH lines n)
  if(NOT n EQUAL 4)
    return()
  endif()
  list(GET lines 0 version)
  list(GET lines 1 include)
  list(GET lines 2 suffix)
  list(GET lines 3 has_header)
  if(NOT has_header STREQUAL "True" OR suffix STREQUAL "")
    return()
  endif()
  set(${out_version} "${version}" PARENT_SCOPE)
  set(${out_include} "${include}" PARENT_SCOPE)
  set(${out_suffix} "${suffix}" PARENT_SCOPE)
endfunction()

function(vemora_find_pythons)
  set(candidates "")
  set(roots ${VEMORA_PYTHON_SEARCH_ROOTS})
  if(DEFINED ENV{PYENV_ROOT})
    list(APPEND roots "$ENV{PYENV_ROOT}/versions")
  endif()
  if(DEFINED ENV{HOME})
    list(APPEND roots "$ENV{HOME}/.pyenv/versions")
  endif()
  foreach(root IN LISTS roots)
    file(GLOB found LIST_DIRECTORIES false "${root}/*/bin/python3.[0-9]" "${root}/*/bin/python3.[0-9][0-9]"
                                          "${root}/bin/python3.[0-9]" "${root}/bin/python3.[0-9][0-9]")
    list(SORT found)
    list(APPEND candidates ${found})
  endforeach()
  foreach(minor IN LISTS _vemora_supported_minors)
    find_program(_vemora_path_python_3_${minor} NAMES python3.${minor} NO_CACHE)
    if(_vemora_path_python_3_${minor})
      list(APPEND candidates "${_vemora_path_python_3_${minor}}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES candidates)

  set(chosen "")
  foreach(exe IN LISTS candidates)
    _vemora_probe_python("${exe}" version include suffix)
    if(version STREQUAL "")
      continue()
    endif()
    string(REGEX MATCH "^3\\.([0-9]+)$" _m "${version}")
    if(NOT _m)
      continue()
    endif()
    set(minor "${CMAKE_MATCH_1}")
    if(NOT minor IN_LIST _vemora_supported_minors)
      continue()
    endif()
    if(VEMORA_PYTHON_VERSIONS AND NOT version IN_LIST VEMORA_PYTHON_VERSIONS)
      continue()
    endif()
    if(version IN_LIST chosen)
      continue()
    endif()
    list(APPEND chosen "${version}")
    string(REPLACE "." "" tag "${version}")
    set(_exe_${version} "${exe}")
    set(VEMORA_PYTHON_${version}_EXECUTABLE "${exe}" PARENT_SCOPE)
    set(VEMORA_PYTHON_${version}_INCLUDE "${include}" PARENT_SCOPE)
    set(VEMORA_PYTHON_${version}_SUFFIX "${suffix}" PARENT_SCOPE)
    set(VEMORA_PYTHON_${version}_TAG "py${tag}" PARENT_SCOPE)
  endforeach()

  foreach(wanted IN LISTS VEMORA_PYTHON_VERSIONS)
    if(NOT wanted IN_LIST chosen)
      message(FATAL_ERROR "CPython ${wanted} was asked for in VEMORA_PYTHON_VERSIONS but no interpreter with its headers was found")
    endif()
  endforeach()
  if(NOT chosen)
    message(FATAL_ERROR "No supported CPython (3.5 to 3.12) with its C headers was found")
  endif()
  # ascending by minor number
  set(sorted "")
  foreach(minor IN LISTS _vemora_supported_minors)
    if("3.${minor}" IN_LIST chosen)
      list(APPEND sorted "3.${minor}")
    endif()
  endforeach()
  set(VEMORA_PYTHONS "${sorted}" PARENT_SCOPE)
  foreach(version IN LISTS sorted)
    message(STATUS "CPython ${version}: ${_exe_${version}}")
  endforeach()
endfunction()

# vemora_add_python_extension(<base target> MODULE <dotted name>
#     SOURCES ... [INCLUDES ...] [DEFINITIONS ...] [LIBRARIES ...])
# Adds one target <base target>_<tag> per chosen version, writing the module
# into the package tree <build>/python/<X.Y>/ at the path its dotted name gives.
function(vemora_add_python_extension base)
  cmake_parse_arguments(ARG "" "MODULE" "SOURCES;INCLUDES;DEFINITIONS;LIBRARIES;DEPENDS" ${ARGN})
  string(REPLACE "." ";" parts "${ARG_MODULE}")
  list(POP_BACK parts leaf)
  string(REPLACE ";" "/" subdir "${parts}")
  foreach(version IN LISTS VEMORA_PYTHONS)
    set(tag "${VEMORA_PYTHON_${version}_TAG}")
    set(target "${base}_${tag}")
    add_library(${target} MODULE ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE ${ARG_INCLUDES})
    target_include_directories(${target} SYSTEM PRIVATE "${VEMORA_PYTHON_${version}_INCLUDE}")
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
    if(ARG_DEPENDS)
      add_dependencies(${target} ${ARG_DEPENDS})
    endif()
    set_target_properties(${target} PROPERTIES
      PREFIX ""
      OUTPUT_NAME "${leaf}"
      SUFFIX "${VEMORA_PYTHON_${version}_SUFFIX}"
      LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/python/${version}/${subdir}"
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    vemora_warnings(${target})
    list(APPEND all_targets ${target})
  endforeach()
  set(${base}_TARGETS ${all_targets} PARENT_SCOPE)
endfunction()
