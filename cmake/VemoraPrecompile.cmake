# vemora_precompile_generated(<target> HEADERS <header>... SKIP <source>...)
# Precompiles the headers every generated unit of <target> starts with; the
# SKIP sources (hand-written, with their own include order) go without. ccache
# leaves compiles with a precompiled header uncached unless told the header
# is its to hash, so the target's launcher says so.
function(vemora_precompile_generated target)
  cmake_parse_arguments(ARG "" "" "HEADERS;SKIP" ${ARGN})
  target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
  if(ARG_SKIP)
    set_source_files_properties(${ARG_SKIP} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND}" -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime" ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endfunction()
