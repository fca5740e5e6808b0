// vemora.psd._drelon._interop: the wrappers of .NET streams, collections,
// enumerables and disposables.
#include "../module.hpp"
#include "../errors.hpp"

namespace {

PyModuleDef wrpPye_mlds_FFFFFF_interop_wrappers = fn_module_def("vemora.psd._drelon._interop", nullptr);

}  // namespace

PyObject* wrpPye_mlit_FFFFFFFF_interop_wrappers() {
    PyObject* module = PyModule_Create2(&wrpPye_mlds_FFFFFF_interop_wrappers, 1013);
    if (!module)
        PyShlErr_ModuleInitializationInternalError(kInitErrCreateModule, wrpPye_mlds_FFFFFF_interop_wrappers.m_name);
    return module;
}
