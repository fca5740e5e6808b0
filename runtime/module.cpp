// The module's single entry point and its start-up sequence.
#include "module.hpp"

#include "errors.hpp"
#include "identifiers.hpp"
#include "services.hpp"
#include "sibling_capsules.hpp"
#include "version.hpp"

namespace {

const char kModuleName[] = "vemora.psd";
const int kTennicReference[4] = {24, 5, 3, 0};

PyModuleDef wrpPy_mlds_FFFFFFFF_drelon = fn_module_def("vemora.psd._drelon", nullptr);

PyObject* fail(int code, PyObject* release = nullptr) {
    Py_XDECREF(release);
    PyShlErr_ModulePyInitError(kModuleName, code);
    return nullptr;
}

// Adds a child module to its parent: 0, or -1 with the child released.
int add_child(PyObject* parent, const char* attribute, PyObject* child) {
    const char* parent_name = PyModule_GetName(parent);
    const char* child_name = PyModule_GetName(child);
    if (PyModule_AddObject(parent, attribute, child) < 0) {
        PyShlErr_ModuleInitializationInternalError(kInitErrAddModule, parent_name, child_name);
        Py_DECREF(child);
        return -1;
    }
    return 0;
}

// Stores a version object under `name`; false when it could not be made or
// stored (the object is released).
bool add_version(PyObject* root, const char* name, int major, int minor, int patch, int sub, const char* text) {
    PyObject* version = PyShVersionAttr_Create(major, minor, patch, sub, text);
    if (!version) return false;
    if (PyModule_AddObject(root, name, version) < 0) {
        Py_DECREF(version);
        return false;
    }
    return true;
}

}  // namespace

PyObject* wrpPye_mlit_FFFFFFFF_common_wrappers(PyObject* root) {
    PyObject* package = PyModule_Create2(&wrpPy_mlds_FFFFFFFF_drelon, 1013);
    if (!package) {
        PyShlErr_ModuleInitializationInternalError(kInitErrCreateModule, wrpPy_mlds_FFFFFFFF_drelon.m_name);
        return nullptr;
    }
    if (PyModule_AddObject(root, "_drelon", package) < 0) {
        PyShlErr_ModuleInitializationInternalError(kInitErrAddModule, wrpPy_mlds_AFE8B5DB_psd.m_name,
                                                   wrpPy_mlds_FFFFFFFF_drelon.m_name);
        Py_DECREF(package);
        return nullptr;
    }
    // From here on the root module owns the package.
    PyObject* interop = wrpPye_mlit_FFFFFFFF_interop_wrappers();
    if (!interop || add_child(package, "_interop", interop) < 0) return nullptr;
    PyObject* generic = wrpPygn_mlit_FFFFFFFF_generic_wrappers();
    if (!generic || add_child(package, "_generic", generic) < 0) return nullptr;
    return package;
}

VEMORA_PYINIT_FUNC PyInit_psd() {
    if (fn_intern_identifiers() < 0) return fail(kInitErrRootModule);
    if (wrpPyl_ciap_AFE8B5DB_psd() < 0) return fail(kInitErrSiblings);

    {
        PyObject* tennic = PyShImport_ImportRefModule(kModuleName, "vemora.tennic", kTennicReference);
        if (!tennic) return fail(kInitErrTennic);
        auto* api = static_cast<void**>(PyCapsule_Import("vemora.tennic._C_APIF", 0));
        if (!api) {
            Py_DECREF(tennic);
            PyShlErr_CapsuleImportError("vemora.tennic._C_APIF");
            return fail(kInitErrTennic);
        }
        PyShCastOpResult_New = reinterpret_cast<PyShCastOpResultNew>(api[0]);
        Py_DECREF(tennic);  // stays loaded in sys.modules
    }

    if (initialize_clr_host("", "Pontexa.Vemora.PSD", false, "vemora", "psd") < 0) return fail(kInitErrHost);

    PyObject* root = wrpPy_mlit_AFE8B5DB_psd();
    if (!root) return fail(kInitErrRootModule);
    if (!wrpPye_mlit_FFFFFFFF_common_wrappers(root)) return fail(kInitErrCommonWrappers, root);
    fn_setup_version_type();
    if (PyShModule_AddType(root, &wrpPy_tyds_FFFFFFFF_ModuleVersionType, "_ModuleVersionType") < 0)
        return fail(kInitErrVersionType, root);
    if (!add_version(root, "VERSION", 26, 8, 0, 0, "26.8.0.0")) return fail(kInitErrVersion, root);
    if (!add_version(root, "_BACKWARD_COMPATIBILITY_THRESHOLD", 22, 6, 0, 0, "22.6.0.0"))
        return fail(kInitErrThreshold, root);
    return root;
}
