// vemora.tennic: the cast-result type. A cast result is what a casting
// builtin of vemora.psd answers: the .NET answer code (0: not castable)
// and the converted object, or None.
#include "common/python_support.h"
#include "common/version.h"

namespace vemora::siblings {
namespace {

struct CastResultObject {
    PyObject_HEAD
    int code;
    PyObject* value;  // owned, never null
};

CastResultObject* as_result(PyObject* self) { return reinterpret_cast<CastResultObject*>(self); }

PyObject* get_code(PyObject* self, void*) { return PyLong_FromLong(as_result(self)->code); }

PyObject* get_value(PyObject* self, void*) {
    PyObject* value = as_result(self)->value;
    Py_INCREF(value);
    return value;
}

PyGetSetDef cast_result_getset[] = {
    getset_entry("code", get_code, nullptr, "The .NET answer: 0 when the object is not castable."),
    getset_entry("value", get_value, nullptr, "The converted object, or None."),
    kGetSetEnd,
};

int cast_result_traverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(as_result(self)->value);
    return 0;
}

int cast_result_clear(PyObject* self) {
    Py_CLEAR(as_result(self)->value);
    return 0;
}

void cast_result_dealloc(PyObject* self) {
    PyObject_GC_UnTrack(self);
    cast_result_clear(self);
    Py_TYPE(self)->tp_free(self);
}

PyObject* cast_result_repr(PyObject* self) {
    // value is null only while the collector breaks a cycle through it.
    PyObject* value = as_result(self)->value ? as_result(self)->value : Py_None;
    return PyUnicode_FromFormat("CastResult(code=%d, value=%R)", as_result(self)->code, value);
}

int cast_result_bool(PyObject* self) { return as_result(self)->code != 0; }

PyNumberMethods cast_result_number = [] {
    PyNumberMethods methods{};
    methods.nb_bool = cast_result_bool;
    return methods;
}();

PyTypeObject cast_result_type = [] {
    PyTypeObject type = static_type("vemora.tennic.CastResult", sizeof(CastResultObject),
                                    "The result of a cast: code (0 when not castable) and value.\n"
                                    "True when the cast happened.");
    type.tp_flags |= Py_TPFLAGS_HAVE_GC;
    type.tp_dealloc = cast_result_dealloc;
    type.tp_traverse = cast_result_traverse;
    type.tp_clear = cast_result_clear;
    type.tp_repr = cast_result_repr;
    type.tp_as_number = &cast_result_number;
    type.tp_getset = cast_result_getset;
    return type;
}();

// Capsule element 0. Takes its own reference to value; the caller keeps
// the one it passed.
PyObject* cast_result_new(int code, PyObject* value) {
    CastResultObject* result = PyObject_GC_New(CastResultObject, &cast_result_type);
    if (!result) {
        return nullptr;
    }
    result->code = code;
    result->value = value ? value : Py_None;
    Py_INCREF(result->value);
    PyObject_GC_Track(reinterpret_cast<PyObject*>(result));
    return reinterpret_cast<PyObject*>(result);
}

const VemoraCapsuleSlot kCastApi[] = {capsule_slot<VemoraCastResultNew>(&cast_result_new)};

PyTypeObject version = version_type("vemora.tennic._ModuleVersionType");

PyModuleDef tennic_module = module_definition("vemora.tennic", "Cast results of the vemora family.");

}  // namespace
}  // namespace vemora::siblings

VEMORA_SIBLING_INIT(tennic) {
    using namespace vemora::siblings;
    PyRef module{create_module(&tennic_module, &version)};
    if (!module || add_type(module.get(), &cast_result_type) < 0 ||
        add_capsule(module.get(), "vemora.tennic._C_APIF", kCastApi) < 0) {
        return nullptr;
    }
    return module.release();
}
