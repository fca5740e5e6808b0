// vemora.psd._drelon._generic: the typed array, list, iterator and
// iterable wrappers of every element type the API uses, registered from
// the generated table in its fixed order.
#include "../runtime/module.hpp"
#include "../runtime/errors.hpp"
#include "../runtime/identifiers.hpp"
#include "../runtime/markers.hpp"
#include "generic_template.hpp"

// The generated registration table and callback table.
extern const gn::TypeEntry wrpPygn_type_entries[];
// The count bounds both loops of the module's start-up below, so it has to agree with the length
// of the entries array.
extern const int wrpPygn_type_entry_count;
// The 100 slots match two readers, one for lists and one for sequences, for each of the 50 element
// kinds that boundary.h counts in kElementKinds.
extern void* const m_all_py_generic_callbacks[100];

namespace {

PyModuleDef wrpPygn_mlds_FFFFFFFF_generic_wrappers = fn_module_def("vemora.psd._drelon._generic", nullptr);

}  // namespace

void* const* get_all_pygn_generic_callbacks() {
    return m_all_py_generic_callbacks;
}

// Returns a new reference to the module, or null once an error has been reported for the step that
// failed. The first failing type ends the work, so a partly filled module is not returned.
PyObject* wrpPygn_mlit_FFFFFFFF_generic_wrappers() {
    const char* module_name = wrpPygn_mlds_FFFFFFFF_generic_wrappers.m_name;
    // 1013 is the C API version handed to PyModule_Create2, which compares it with the running
    // interpreter's.
    PyShRef module(PyModule_Create2(&wrpPygn_mlds_FFFFFFFF_generic_wrappers, 1013));
    if (!module) {
        PyShlErr_ModuleInitializationInternalError(kInitErrCreateModule, module_name);
        return nullptr;
    }
    const gn::TypeEntry* entries = wrpPygn_type_entries;
    // Types are made ready in a pass of their own, so the second loop can refer to any type of the
    // table whatever its position.
    for (int i = 0; i < wrpPygn_type_entry_count; ++i) {
        if (PyType_Ready(entries[i].type) < 0) {
            PyShlErr_TypeInitializationInternalError(kInitErrReadyType, entries[i].type->tp_name);
            return nullptr;
        }
    }
    for (int i = 0; i < wrpPygn_type_entry_count; ++i) {
        const gn::TypeEntry& e = entries[i];
        PyTypeObject* type = e.type;
        if (!fn_set_any_ifcs_markattr(type, PyWrpIdMarkattr_AdditionalInterfaces, e.interface_count, e.interfaces)) {
            PyShlErr_TypeInitializationInternalError(kInitErrAdditionalIfcs, type->tp_name);
            return nullptr;
        }
        if (!fn_set_any_ifcs_markattr(type, PyWrpIdMarkattr_ImplicitInterfaces, e.interface_count, e.interfaces)) {
            PyShlErr_TypeInitializationInternalError(kInitErrImplicitIfcs, type->tp_name);
            return nullptr;
        }
        if (!fn_set_obj_type_host_markattr(type)) {
            PyShlErr_TypeInitializationInternalError(kInitErrHostMarker, type->tp_name);
            return nullptr;
        }
        if (!fn_set_castable_type_markattr(type, Py_None)) {
            PyShlErr_TypeInitializationInternalError(kInitErrCastableMarker, type->tp_name);
            return nullptr;
        }
        // Drops the attribute lookups Python has cached for the type, now that markers have been
        // set on it.
        PyType_Modified(type);
        // PyModule_AddObject takes over a reference only when it succeeds. The extra one is
        // therefore taken first and given back by hand on failure.
        Py_INCREF(type);
        if (PyModule_AddObject(module.get(), e.name, reinterpret_cast<PyObject*>(type)) < 0) {
            PyShlErr_TypeInitializationInternalError(kInitErrAddType, module_name, type->tp_name);
            Py_DECREF(type);
            return nullptr;
        }
    }
    return module.release();
}
