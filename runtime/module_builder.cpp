#include "module_builder.hpp"

#include "errors.hpp"
#include "identifiers.hpp"
#include "markers.hpp"
#include "type_registry.hpp"

namespace {

const char* tp_name(PyTypeObject* type) {
    return type->tp_name;
}

// Builds an enumeration and stores it in `dict` (a module's or a class's
// dictionary) under its name: false after reporting the error.
bool add_enum(PyObject* dict, const char* owner_name, const PyShEnumEntry& e) {
    PyShRef type(e.build());
    if (!type) {
        PyShlErr_TypeInitializationInternalError(kInitErrEnum, e.dotted_name);
        return false;
    }
    if (PyDict_SetItemString(dict, e.name, type.get()) < 0) {
        PyShlErr_TypeInitializationInternalError(kInitErrAddType, owner_name, e.dotted_name);
        return false;
    }
    return true;
}

bool add_class(PyObject* module, const char* module_name, const PyShClassEntry& c) {
    PyWrpTypesMap::get_instance().add(c.clr_name, c.type);
    if (c.interface_count) {
        if (!fn_set_any_ifcs_markattr(c.type, PyWrpIdMarkattr_AdditionalInterfaces, c.interface_count, c.interfaces)) {
            PyShlErr_TypeInitializationInternalError(kInitErrAdditionalIfcs, tp_name(c.type));
            return false;
        }
        if (!fn_set_any_ifcs_markattr(c.type, PyWrpIdMarkattr_ImplicitInterfaces, c.interface_count, c.interfaces)) {
            PyShlErr_TypeInitializationInternalError(kInitErrImplicitIfcs, tp_name(c.type));
            return false;
        }
    }
    if (!(c.value_type ? fn_set_stc_type_host_markattr(c.type) : fn_set_obj_type_host_markattr(c.type))) {
        PyShlErr_TypeInitializationInternalError(kInitErrHostMarker, tp_name(c.type));
        return false;
    }
    if (!fn_set_castable_type_markattr(c.type, Py_None)) {
        PyShlErr_TypeInitializationInternalError(kInitErrCastableMarker, tp_name(c.type));
        return false;
    }
    Py_INCREF(c.type);
    if (PyModule_AddObject(module, c.name, reinterpret_cast<PyObject*>(c.type)) < 0) {
        PyShlErr_TypeInitializationInternalError(kInitErrAddType, module_name, tp_name(c.type));
        Py_DECREF(c.type);
        return false;
    }
    if (c.install_statics && c.install_statics() < 0) return false;
    for (int i = 0; i < c.nested_enum_count; ++i)
        if (!add_enum(c.type->tp_dict, tp_name(c.type), c.nested_enums[i])) return false;
    return true;
}

bool set_package_attributes(PyObject* module, const PyShModuleSpec& spec) {
    const char* name = spec.definition->m_name;
    PyShRef package(PyUnicode_FromString(spec.package_name));
    if (!package || PyObject_SetAttrString(module, "__package__", package.get()) < 0) {
        PyShlErr_ModuleInitializationInternalError(kInitErrPackageAttr, name);
        return false;
    }
    if (spec.is_package) {
        PyShRef path(PyList_New(0));
        if (!path || PyObject_SetAttrString(module, "__path__", path.get()) < 0) {
            PyShlErr_ModuleInitializationInternalError(kInitErrPackageAttr, name);
            return false;
        }
    }
    return true;
}

}  // namespace

PyObject* fn_build_module(const PyShModuleSpec& spec) {
    const char* name = spec.definition->m_name;
    PyShRef module(PyModule_Create2(spec.definition, 1013));
    if (!module) {
        PyShlErr_ModuleInitializationInternalError(kInitErrCreateModule, name);
        return nullptr;
    }
    if (spec.after_create && spec.after_create(module.get()) < 0) return nullptr;
    for (int i = 0; i < spec.child_count; ++i) {
        PyObject* child = spec.children[i].init();
        if (!child) return nullptr;
        const char* child_name = PyModule_GetName(child);
        if (PyModule_AddObject(module.get(), spec.children[i].attribute, child) < 0) {
            PyShlErr_ModuleInitializationInternalError(kInitErrAddModule, name, child_name);
            Py_DECREF(child);
            return nullptr;
        }
    }
    for (int i = 0; i < spec.ready_count; ++i) {
        if (PyType_Ready(spec.ready_types[i]) < 0) {
            PyShlErr_TypeInitializationInternalError(kInitErrReadyType, tp_name(spec.ready_types[i]));
            return nullptr;
        }
    }
    PyObject* dict = PyModule_GetDict(module.get());
    for (int i = 0; i < spec.enum_count; ++i)
        if (!add_enum(dict, name, spec.enums[i])) return nullptr;
    for (int i = 0; i < spec.class_count; ++i)
        if (!add_class(module.get(), name, spec.classes[i])) return nullptr;
    if (!set_package_attributes(module.get(), spec)) return nullptr;
    return module.release();
}
