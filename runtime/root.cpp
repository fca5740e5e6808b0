// The root module vemora.psd: its definition, its one function and the
// support types it holds. The tables of its types and submodules are
// generated from the API description.
#include "descriptors.hpp"
#include "errors.hpp"
#include "module.hpp"
#include "sibling_capsules.hpp"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
PyMethodDef wrpPy_mlmd_AFE8B5DB_psd[] = {
    {"get_pyinstaller_hook_dirs", wrpPy_bltp_FFFFFFFF_get_pyinstaller_hook_dirs, METH_NOARGS,
     wrpPy_bltp_FFFFFFFF_get_pyinstaller_hook_dirs_doc},
    {nullptr},
};
#pragma GCC diagnostic pop

}  // namespace

PyModuleDef wrpPy_mlds_AFE8B5DB_psd = fn_module_def("vemora.psd", wrpPy_mlmd_AFE8B5DB_psd);

PyObject* wrpPy_bltp_FFFFFFFF_get_pyinstaller_hook_dirs(PyObject*, PyObject*) {
    static const char* const names[] = {"psd", "sketra", "mirvane", "tennic", "baskel"};
    return fn_get_pyinstaller_hook_dirs(&wrpPy_mlds_AFE8B5DB_psd, names, 5, "__pyinstaller");
}

// The root's own step before its submodules: the support types.
int fn_add_root_support_types(PyObject* root) {
    fn_setup_descriptor_types();
    if (PyShModule_AddType(root, &wrpPy_tyds_FFFFFFFF_FieldDescrType, "_FieldDescrType") < 0) return -1;
    return PyShModule_AddType(root, &wrpPy_tyds_FFFFFFFF_MixMethodDescrType, "_MixMethodDescrType");
}
