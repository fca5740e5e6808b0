# Installs one version's package tree, when the build has completed it
# (`cmake --install` runs it once per version):
#   VEMORA_TREE_STAMP    the stamp the build writes once the tree is complete
#   VEMORA_TREE          <build>/python/<X.Y>/vemora
#   VEMORA_TREE_DEST     the folder the tree goes into
#   VEMORA_TREE_VERSION  X.Y
#   VEMORA_TREE_TARGET   the target that builds the tree
# A tree the build has not completed (`scripts/main` builds the newest
# version's alone) would be a package without its modules: it is skipped,
# and refused when its component is asked for by name.

foreach(var VEMORA_TREE_STAMP VEMORA_TREE VEMORA_TREE_DEST VEMORA_TREE_VERSION VEMORA_TREE_TARGET)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "VemoraInstallTree.cmake needs ${var}")
  endif()
endforeach()

if(EXISTS "${VEMORA_TREE_STAMP}")
  file(INSTALL DESTINATION "${VEMORA_TREE_DEST}" TYPE DIRECTORY FILES "${VEMORA_TREE}" USE_SOURCE_PERMISSIONS
       PATTERN "__pycache__" EXCLUDE)
elseif(CMAKE_INSTALL_COMPONENT)
  message(FATAL_ERROR "The package tree of CPython ${VEMORA_TREE_VERSION} is not built: "
                      "build the target ${VEMORA_TREE_TARGET} first.")
else()
  message(STATUS "Skipping CPython ${VEMORA_TREE_VERSION}: its package tree is not built "
                 "(target ${VEMORA_TREE_TARGET}).")
endif()
