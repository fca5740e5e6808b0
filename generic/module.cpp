// vemora.psd._drelon._generic: the typed array, list, iterator and
// iterable wrappers of every element type the API uses.
#include "../runtime/module.hpp"
#include "../runtime/callbacks.hpp"
#include "../runtime/errors.hpp"

namespace {

PyModuleDef wrpPygn_mlds_FFFFFFFF_generic_wrappers = fn_module_def("vemora.psd._drelon._generic", nullptr);

void* const m_all_pygn_generic_callbacks[1] = {};

}  // namespace

void* const* get_all_pygn_generic_callbacks() {
    return m_all_pygn_generic_callbacks;
}

PyObject* wrpPygn_mlit_FFFFFFFF_generic_wrappers() {
    PyObject* module = PyModule_Create2(&wrpPygn_mlds_FFFFFFFF_generic_wrappers, 1013);
    if (!module)
        PyShlErr_ModuleInitializationInternalError(kInitErrCreateModule, wrpPygn_mlds_FFFFFFFF_generic_wrappers.m_name);
    return module;
}
