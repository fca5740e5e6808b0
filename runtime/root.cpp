// The root module vemora.psd: its definition, method table and support
// types, and the tables of what it holds.
#include "descriptors.hpp"
#include "errors.hpp"
#include "module.hpp"
#include "module_builder.hpp"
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

int add_support_types(PyObject* root) {
    fn_setup_descriptor_types();
    if (PyShModule_AddType(root, &wrpPy_tyds_FFFFFFFF_FieldDescrType, "_FieldDescrType") < 0) return -1;
    return PyShModule_AddType(root, &wrpPy_tyds_FFFFFFFF_MixMethodDescrType, "_MixMethodDescrType");
}

}  // namespace

PyModuleDef wrpPy_mlds_AFE8B5DB_psd = fn_module_def("vemora.psd", wrpPy_mlmd_AFE8B5DB_psd);

PyObject* wrpPy_mlit_AFE8B5DB_psd() {
    static const PyShModuleSpec spec{&wrpPy_mlds_AFE8B5DB_psd,
                                     "vemora.psd",
                                     true,
                                     add_support_types,
                                     nullptr,
                                     0,
                                     nullptr,
                                     0,
                                     nullptr,
                                     0,
                                     nullptr,
                                     0};
    return fn_build_module(spec);
}
