# Completes a version's package tree <build>/python/<X.Y>/vemora so that it
# stands on its own, wherever it is copied or installed:
#   vemora/_platform/...   the platform stand-ins (runtime and assemblies),
#                          hard links to the files built once for every
#                          version (copies where a link cannot be made)
#   vemora/psd/**.pyi      the type stubs, and vemora/py.typed
#
#   cmake -DTREE=<tree>/vemora -DPLATFORM=<build>/platform -DSTUBS=<stubs>
#         -P VemoraPackageTree.cmake

foreach(var TREE PLATFORM STUBS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "VemoraPackageTree.cmake needs -D${var}=...")
  endif()
endforeach()

# The platform, linked anew: the linker may have replaced a file by a new
# one, which an old hard link does not see. A symbolic link left by an
# older build is replaced too, as it breaks a copied tree.
set(platform "${TREE}/_platform")
if(IS_SYMLINK "${platform}")
  file(REMOVE "${platform}")
endif()
file(REMOVE_RECURSE "${platform}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${PLATFORM}" "${PLATFORM}/*")
foreach(f IN LISTS files)
  get_filename_component(dir "${platform}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(CREATE_LINK "${PLATFORM}/${f}" "${platform}/${f}" COPY_ON_ERROR)
endforeach()

# The stubs, replacing the previous ones (a submodule may have gone).
file(GLOB_RECURSE old LIST_DIRECTORIES false "${TREE}/psd/*.pyi")
if(old)
  file(REMOVE ${old})
endif()
file(COPY "${STUBS}/" DESTINATION "${TREE}")
