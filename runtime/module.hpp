// The module tree built at start-up.
#pragma once

#include "pysh.hpp"

extern PyModuleDef wrpPy_mlds_AFE8B5DB_psd;

// The root module with its support types and generated submodules.
PyObject* wrpPy_mlit_AFE8B5DB_psd();
// vemora.psd._drelon with _interop and _generic, attached to the root.
PyObject* wrpPye_mlit_FFFFFFFF_common_wrappers(PyObject* root);
PyObject* wrpPye_mlit_FFFFFFFF_interop_wrappers();
PyObject* wrpPygn_mlit_FFFFFFFF_generic_wrappers();
