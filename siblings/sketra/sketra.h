// The parts of vemora.sketra: value types, enumerations and handle holders,
// each adding its types and converter capsules to the module tree.
#pragma once

#include "common/python_support.h"

namespace vemora::sketra {

// Indices into the module tree given to the parts.
enum Submodule { kRoot = 0, kDrawing2D = 1, kImaging = 2, kSubmoduleCount = 3 };

inline constexpr char kModuleName[] = "vemora.sketra";

int add_value_types(PyObject* const* modules);
int add_enumerations(PyObject* const* modules);
int add_handle_types(PyObject* const* modules);

}  // namespace vemora::sketra
