// The integer enumerations of vemora.sketra, made at import as IntEnum
// classes through the enum module. Values cross the capsules as int32.
#include "sketra/sketra.h"

#include <cstdint>
#include <iterator>

namespace vemora::sketra {
namespace {

using siblings::PyRef;

struct EnumMember {
    const char* name;
    int32_t value;
};

struct EnumType {
    const char* name;
    const EnumMember* members;
    size_t member_count;
    PyObject* cls;  // made at import; the converters hold it for the life of the process
};

constexpr EnumMember kGraphicsUnitMembers[] = {
    {"WORLD", 0}, {"DISPLAY", 1}, {"PIXEL", 2},      {"POINT", 3},
    {"INCH", 4},  {"DOCUMENT", 5}, {"MILLIMETER", 6},
};

// Each rotation-and-flip has two names; the enum module keeps the first
// of a value as the member and the second as its alias.
constexpr EnumMember kRotateFlipTypeMembers[] = {
    {"ROTATE_NONE_FLIP_NONE", 0}, {"ROTATE_90_FLIP_NONE", 1}, {"ROTATE_180_FLIP_NONE", 2},
    {"ROTATE_270_FLIP_NONE", 3},  {"ROTATE_NONE_FLIP_X", 4},  {"ROTATE_90_FLIP_X", 5},
    {"ROTATE_180_FLIP_X", 6},     {"ROTATE_270_FLIP_X", 7},   {"ROTATE_NONE_FLIP_Y", 6},
    {"ROTATE_90_FLIP_Y", 7},      {"ROTATE_180_FLIP_Y", 4},   {"ROTATE_270_FLIP_Y", 5},
    {"ROTATE_NONE_FLIP_XY", 2},   {"ROTATE_90_FLIP_XY", 3},   {"ROTATE_180_FLIP_XY", 0},
    {"ROTATE_270_FLIP_XY", 1},
};

EnumType graphics_unit{"GraphicsUnit", kGraphicsUnitMembers, std::size(kGraphicsUnitMembers), nullptr};
EnumType rotate_flip_type{"RotateFlipType", kRotateFlipTypeMembers, std::size(kRotateFlipTypeMembers), nullptr};

// IntEnum("<name>", (("<member>", value), ...), module="vemora.sketra")
PyObject* make_enum_class(const EnumType& type) {
    PyRef enum_module{PyImport_ImportModule("enum")};
    if (!enum_module) {
        return nullptr;
    }
    PyRef int_enum{PyObject_GetAttrString(enum_module.get(), "IntEnum")};
    PyRef members{PyTuple_New(static_cast<Py_ssize_t>(type.member_count))};
    if (!int_enum || !members) {
        return nullptr;
    }
    for (size_t i = 0; i < type.member_count; ++i) {
        PyObject* member = Py_BuildValue("(si)", type.members[i].name, static_cast<int>(type.members[i].value));
        if (!member) {
            return nullptr;
        }
        PyTuple_SET_ITEM(members.get(), static_cast<Py_ssize_t>(i), member);
    }
    PyRef args{Py_BuildValue("(sO)", type.name, members.get())};
    PyRef kwargs{Py_BuildValue("{ss}", "module", kModuleName)};
    if (!args || !kwargs) {
        return nullptr;
    }
    return PyObject_Call(int_enum.get(), args.get(), kwargs.get());
}

PyObject* enum_class(const EnumType& type) {
    if (!type.cls) {
        PyErr_Format(PyExc_SystemError, "vemora.sketra.%s is not initialized", type.name);
    }
    return type.cls;
}

// Capsule element 0: a member (or an instance of a subclass) gives its
// int32 value; plain ints are refused, even when they name a member.
template <EnumType& Type>
int enum_to_value(PyObject* object, void* value) {
    PyObject* cls = enum_class(Type);
    if (!cls) {
        return 0;
    }
    if (!PyType_IsSubtype(Py_TYPE(object), reinterpret_cast<PyTypeObject*>(cls))) {
        PyErr_Format(PyExc_TypeError, "can't build %s value from '%s'", Type.name, Py_TYPE(object)->tp_name);
        return 0;
    }
    const long wide = PyLong_AsLong(object);
    if (wide == -1 && PyErr_Occurred()) {
        return 0;
    }
    if (wide < INT32_MIN || wide > INT32_MAX) {
        PyErr_Format(PyExc_OverflowError, "value %R is out of the INT32 range", object);
        return 0;
    }
    *static_cast<int32_t*>(value) = static_cast<int32_t>(wide);
    return 1;
}

// Capsule element 1: the member of the value; the enum module's ValueError
// for a value without one.
template <EnumType& Type>
PyObject* enum_from_value(int32_t value) {
    PyObject* cls = enum_class(Type);
    if (!cls) {
        return nullptr;
    }
    PyRef number{PyLong_FromLong(value)};
    if (!number) {
        return nullptr;
    }
    return PyObject_CallFunctionObjArgs(cls, number.get(), nullptr);
}

using siblings::capsule_slot;

const VemoraCapsuleSlot kGraphicsUnitApi[] = {capsule_slot<VemoraPyToClr>(enum_to_value<graphics_unit>), nullptr,
                                              nullptr};
const VemoraCapsuleSlot kRotateFlipTypeApi[] = {
    nullptr, capsule_slot<VemoraEnumToPy>(enum_from_value<rotate_flip_type>), nullptr};

struct EnumExport {
    EnumType* type;
    const char* capsule_name;
    const VemoraCapsuleSlot* table;
};

}  // namespace

int add_enumerations(PyObject* const* modules) {
    const EnumExport exports[] = {
        {&graphics_unit, "vemora.sketra._C_APIT_GraphicsUnit", kGraphicsUnitApi},
        {&rotate_flip_type, "vemora.sketra._C_APIT_RotateFlipType", kRotateFlipTypeApi},
    };
    for (const EnumExport& entry : exports) {
        PyRef cls{make_enum_class(*entry.type)};
        if (!cls) {
            return -1;
        }
        Py_INCREF(cls.get());
        Py_XDECREF(entry.type->cls);
        entry.type->cls = cls.get();
        if (siblings::add_object(modules[kRoot], entry.type->name, cls.release()) < 0 ||
            siblings::add_capsule(modules[kRoot], entry.capsule_name, entry.table) < 0) {
            return -1;
        }
    }
    return 0;
}

}  // namespace vemora::sketra
