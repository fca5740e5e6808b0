// The value types of vemora.sketra: Color, PointF, Rectangle and
// RectangleF. Each instance holds its value record inline; the records are
// what crosses the capsules, and all four types share one table-driven
// implementation over the fields of their record.
#include "sketra/sketra.h"
#include "vemora/sketra/records.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace vemora::sketra {
namespace {

using siblings::PyRef;

enum class FieldKind { kInt32, kUInt32, kFloat32 };

struct Field {
    const char* name;
    FieldKind kind;
    size_t offset;  // within the record
};

union ValueRecord {
    ShlColorObject color;
    ShlPointFObject point_f;
    ShlRectangleObject rectangle;
    ShlRectangleFObject rectangle_f;
};

struct ValueObject {
    PyObject_HEAD
    ValueRecord record;
};

constexpr int kMaxFields = 4;

// The type object comes first, so that an instance's type leads to the
// description of its record.
struct ValueType {
    PyTypeObject type;
    size_t record_size;
    const Field* fields;
    int field_count;
    char* keywords[kMaxFields + 1];
    char format[48];  // "|OOOO:<name>" for the constructor
};
static_assert(std::is_standard_layout_v<ValueType>);

const ValueType& description(PyTypeObject* type) { return *reinterpret_cast<const ValueType*>(type); }
ValueObject* as_value(PyObject* self) { return reinterpret_cast<ValueObject*>(self); }
unsigned char* record_of(PyObject* self) { return reinterpret_cast<unsigned char*>(&as_value(self)->record); }

bool is_integer(PyObject* value) { return PyLong_Check(value) && !PyBool_Check(value); }

PyObject* read_field(const unsigned char* record, const Field& field) {
    switch (field.kind) {
    case FieldKind::kInt32: {
        int32_t value;
        std::memcpy(&value, record + field.offset, sizeof value);
        return PyLong_FromLong(value);
    }
    case FieldKind::kUInt32: {
        uint32_t value;
        std::memcpy(&value, record + field.offset, sizeof value);
        return PyLong_FromUnsignedLong(value);
    }
    case FieldKind::kFloat32: {
        float value;
        std::memcpy(&value, record + field.offset, sizeof value);
        return PyFloat_FromDouble(value);
    }
    }
    __builtin_unreachable();
}

// An exact integer within [low, high]; bool is refused, and a value out of
// range raises instead of being cut to fit.
int read_integer(PyObject* value, long long low, long long high, const char* range, long long* result) {
    if (!is_integer(value)) {
        PyErr_Format(PyExc_TypeError, "integer argument expected, got '%s'", Py_TYPE(value)->tp_name);
        return -1;
    }
    const long long wide = PyLong_AsLongLong(value);
    if (wide == -1 && PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) {
            return -1;
        }
        PyErr_Clear();
    } else if (wide >= low && wide <= high) {
        *result = wide;
        return 0;
    }
    PyErr_Format(PyExc_OverflowError, "value %R is out of the %s range", value, range);
    return -1;
}

int write_field(unsigned char* record, const Field& field, PyObject* value) {
    switch (field.kind) {
    case FieldKind::kInt32: {
        long long wide;
        if (read_integer(value, INT32_MIN, INT32_MAX, "INT32", &wide) < 0) {
            return -1;
        }
        const int32_t narrow = static_cast<int32_t>(wide);
        std::memcpy(record + field.offset, &narrow, sizeof narrow);
        return 0;
    }
    case FieldKind::kUInt32: {
        long long wide;
        if (read_integer(value, 0, UINT32_MAX, "UINT32", &wide) < 0) {
            return -1;
        }
        const uint32_t narrow = static_cast<uint32_t>(wide);
        std::memcpy(record + field.offset, &narrow, sizeof narrow);
        return 0;
    }
    case FieldKind::kFloat32: {
        double wide;
        if (PyFloat_Check(value)) {
            wide = PyFloat_AS_DOUBLE(value);
        } else if (is_integer(value)) {
            wide = PyLong_AsDouble(value);
            if (wide == -1.0 && PyErr_Occurred()) {
                return -1;
            }
        } else {
            PyErr_Format(PyExc_TypeError, "numeric argument expected, got '%s'", Py_TYPE(value)->tp_name);
            return -1;
        }
        if (std::isfinite(wide) && std::fabs(wide) > FLT_MAX) {
            PyErr_Format(PyExc_OverflowError, "value %R is out of the Single range", value);
            return -1;
        }
        const float narrow = static_cast<float>(wide);
        std::memcpy(record + field.offset, &narrow, sizeof narrow);
        return 0;
    }
    }
    __builtin_unreachable();
}

bool fields_equal(const unsigned char* a, const unsigned char* b, const Field& field) {
    if (field.kind == FieldKind::kFloat32) {
        float x;
        float y;
        std::memcpy(&x, a + field.offset, sizeof x);
        std::memcpy(&y, b + field.offset, sizeof y);
        return x == y;
    }
    return std::memcmp(a + field.offset, b + field.offset, sizeof(int32_t)) == 0;
}

// Appends the field's text: integers in decimal, ARGB words in hex,
// floats in the shortest form that reads back as the same float32.
void format_field(char* text, size_t size, const unsigned char* record, const Field& field) {
    switch (field.kind) {
    case FieldKind::kInt32: {
        int32_t value;
        std::memcpy(&value, record + field.offset, sizeof value);
        std::snprintf(text, size, "%d", static_cast<int>(value));
        return;
    }
    case FieldKind::kUInt32: {
        uint32_t value;
        std::memcpy(&value, record + field.offset, sizeof value);
        std::snprintf(text, size, "0x%08X", static_cast<unsigned>(value));
        return;
    }
    case FieldKind::kFloat32: {
        float value;
        std::memcpy(&value, record + field.offset, sizeof value);
        for (int digits = 1; digits <= 9; ++digits) {
            std::snprintf(text, size, "%.*g", digits, static_cast<double>(value));
            if (std::strtof(text, nullptr) == value) {
                break;
            }
        }
        if (std::strpbrk(text, ".eni") == nullptr) {
            std::strncat(text, ".0", size - std::strlen(text) - 1);
        }
        return;
    }
    }
}

PyObject* value_new(PyTypeObject* type, PyObject* args, PyObject* kwds) {
    const ValueType& value_type = description(type);
    PyObject* values[kMaxFields] = {};
    if (!PyArg_ParseTupleAndKeywords(args, kwds, value_type.format, const_cast<char**>(value_type.keywords),
                                     &values[0], &values[1], &values[2], &values[3])) {
        return nullptr;
    }
    PyRef self{type->tp_alloc(type, 0)};  // zero-filled
    if (!self) {
        return nullptr;
    }
    for (int i = 0; i < value_type.field_count; ++i) {
        if (values[i] && write_field(record_of(self.get()), value_type.fields[i], values[i]) < 0) {
            return nullptr;
        }
    }
    return self.release();
}

void value_dealloc(PyObject* self) { Py_TYPE(self)->tp_free(self); }

// "PointF(x=1.5, y=-2.0)": at most about 120 characters for these records.
PyObject* value_repr(PyObject* self) {
    const ValueType& value_type = description(Py_TYPE(self));
    char text[256];
    size_t used = 0;
    auto append = [&](const char* separator, const char* name, const char* value) {
        const int written = std::snprintf(text + used, sizeof text - used, "%s%s%s", separator, name, value);
        used = std::min(used + static_cast<size_t>(written), sizeof text - 1);
    };
    append("", siblings::short_name(Py_TYPE(self)), "(");
    for (int i = 0; i < value_type.field_count; ++i) {
        char value[32];
        format_field(value, sizeof value, record_of(self), value_type.fields[i]);
        append(i ? ", " : "", value_type.fields[i].name, "=");
        append("", value, "");
    }
    append("", ")", "");
    return PyUnicode_FromString(text);
}

PyObject* value_richcompare(PyObject* a, PyObject* b, int op) {
    if (Py_TYPE(a) != Py_TYPE(b)) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    const ValueType& value_type = description(Py_TYPE(a));
    bool equal = true;
    for (int i = 0; i < value_type.field_count; ++i) {
        equal = equal && fields_equal(record_of(a), record_of(b), value_type.fields[i]);
    }
    return siblings::equality_result(op, equal);
}

// Only the immutable types hash; equal values hash equal.
Py_hash_t value_hash(PyObject* self) {
    const ValueType& value_type = description(Py_TYPE(self));
    PyRef parts{PyTuple_New(value_type.field_count)};
    if (!parts) {
        return -1;
    }
    for (int i = 0; i < value_type.field_count; ++i) {
        PyObject* part = read_field(record_of(self), value_type.fields[i]);
        if (!part) {
            return -1;
        }
        PyTuple_SET_ITEM(parts.get(), i, part);
    }
    return PyObject_Hash(parts.get());
}

PyObject* get_field(PyObject* self, void* field) {
    return read_field(record_of(self), *static_cast<const Field*>(field));
}

int set_field(PyObject* self, PyObject* value, void* field) {
    if (!value) {
        PyErr_Format(PyExc_AttributeError, "can't delete attribute '%s'", static_cast<const Field*>(field)->name);
        return -1;
    }
    return write_field(record_of(self), *static_cast<const Field*>(field), value);
}

constexpr PyGetSetDef field_entry(const Field& field, bool writable) {
    return siblings::getset_entry(field.name, get_field, writable ? set_field : nullptr, nullptr,
                                  const_cast<Field*>(&field));
}

enum class Mutability { kImmutable, kMutable };

template <class Record, size_t FieldCount>
ValueType value_type(const char* name, const char* doc, const std::array<Field, FieldCount>& fields,
                     PyGetSetDef* getset, Mutability mutability, PyMethodDef* methods = nullptr) {
    static_assert(FieldCount <= kMaxFields);
    ValueType result{};
    result.type = siblings::static_type(name, sizeof(ValueObject), doc);
    result.type.tp_new = value_new;
    result.type.tp_dealloc = value_dealloc;
    result.type.tp_repr = value_repr;
    result.type.tp_richcompare = value_richcompare;
    result.type.tp_hash = mutability == Mutability::kImmutable ? value_hash : PyObject_HashNotImplemented;
    result.type.tp_getset = getset;
    result.type.tp_methods = methods;
    result.record_size = sizeof(Record);
    result.fields = fields.data();
    result.field_count = static_cast<int>(FieldCount);
    int used = std::snprintf(result.format, sizeof result.format, "|");
    for (size_t i = 0; i < FieldCount; ++i) {
        result.keywords[i] = const_cast<char*>(fields[i].name);
        result.format[used++] = 'O';
    }
    std::snprintf(result.format + used, sizeof result.format - used, ":%s",
                  siblings::short_name(&result.type));
    return result;
}

// Color: an immutable 32-bit ARGB value.

constexpr std::array<Field, 1> kColorFields{{{"argb", FieldKind::kUInt32, offsetof(ShlColorObject, argb)}}};

PyObject* get_channel(PyObject* self, void* shift) {
    const uint32_t argb = as_value(self)->record.color.argb;
    return PyLong_FromUnsignedLong((argb >> reinterpret_cast<uintptr_t>(shift)) & 0xFFu);
}

void* channel_shift(uintptr_t shift) { return reinterpret_cast<void*>(shift); }

PyGetSetDef color_getset[] = {
    field_entry(kColorFields[0], false),
    siblings::getset_entry("a", get_channel, nullptr, "Alpha, 0 to 255.", channel_shift(24)),
    siblings::getset_entry("r", get_channel, nullptr, "Red, 0 to 255.", channel_shift(16)),
    siblings::getset_entry("g", get_channel, nullptr, "Green, 0 to 255.", channel_shift(8)),
    siblings::getset_entry("b", get_channel, nullptr, "Blue, 0 to 255.", channel_shift(0)),
    siblings::kGetSetEnd,
};

PyObject* color_from_argb(PyObject*, PyObject* args, PyObject* kwds);

PyMethodDef color_methods[] = {
    {"from_argb", siblings::as_cfunction(color_from_argb), METH_VARARGS | METH_KEYWORDS | METH_STATIC,
     "from_argb(alpha, red, green, blue)\n--\n\nThe color of four 8-bit channels."},
    {nullptr, nullptr, 0, nullptr},
};

ValueType color_type = value_type<ShlColorObject>("vemora.sketra.Color", "Color(argb=0)\n--\n\nA 32-bit ARGB color.",
                                                  kColorFields, color_getset, Mutability::kImmutable, color_methods);

PyObject* color_from_argb(PyObject*, PyObject* args, PyObject* kwds) {
    static const char* keywords[] = {"alpha", "red", "green", "blue", nullptr};
    PyObject* channels[4];
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "OOOO:from_argb", const_cast<char**>(keywords), &channels[0],
                                     &channels[1], &channels[2], &channels[3])) {
        return nullptr;
    }
    uint32_t argb = 0;
    for (int i = 0; i < 4; ++i) {
        long long channel;
        if (read_integer(channels[i], 0, 255, "BYTE", &channel) < 0) {
            return nullptr;
        }
        argb = (argb << 8) | static_cast<uint32_t>(channel);
    }
    const ShlColorObject record{argb};
    ValueObject* color = PyObject_New(ValueObject, &color_type.type);
    if (!color) {
        return nullptr;
    }
    color->record.color = record;
    return reinterpret_cast<PyObject*>(color);
}

// PointF, Rectangle, RectangleF: mutable, as their .NET structs are.

template <size_t Count>
constexpr std::array<PyGetSetDef, Count + 1> writable_fields(const std::array<Field, Count>& fields) {
    std::array<PyGetSetDef, Count + 1> getset{};
    for (size_t i = 0; i < Count; ++i) {
        getset[i] = field_entry(fields[i], true);
    }
    getset[Count] = siblings::kGetSetEnd;
    return getset;
}

template <class Record>
constexpr std::array<Field, 4> rectangle_fields(FieldKind kind) {
    return {{{"x", kind, offsetof(Record, x)},
             {"y", kind, offsetof(Record, y)},
             {"width", kind, offsetof(Record, width)},
             {"height", kind, offsetof(Record, height)}}};
}

constexpr std::array<Field, 2> kPointFFields{{{"x", FieldKind::kFloat32, offsetof(ShlPointFObject, x)},
                                              {"y", FieldKind::kFloat32, offsetof(ShlPointFObject, y)}}};
constexpr auto kRectangleFields = rectangle_fields<ShlRectangleObject>(FieldKind::kInt32);
constexpr auto kRectangleFFields = rectangle_fields<ShlRectangleFObject>(FieldKind::kFloat32);

auto point_f_getset = writable_fields(kPointFFields);
auto rectangle_getset = writable_fields(kRectangleFields);
auto rectangle_f_getset = writable_fields(kRectangleFFields);

ValueType point_f_type = value_type<ShlPointFObject>(
    "vemora.sketra.PointF", "PointF(x=0.0, y=0.0)\n--\n\nA point of two floats.", kPointFFields,
    point_f_getset.data(), Mutability::kMutable);

ValueType rectangle_type = value_type<ShlRectangleObject>(
    "vemora.sketra.Rectangle", "Rectangle(x=0, y=0, width=0, height=0)\n--\n\nA rectangle of four 32-bit integers.",
    kRectangleFields, rectangle_getset.data(), Mutability::kMutable);

ValueType rectangle_f_type = value_type<ShlRectangleFObject>(
    "vemora.sketra.RectangleF", "RectangleF(x=0.0, y=0.0, width=0.0, height=0.0)\n--\n\nA rectangle of four floats.",
    kRectangleFFields, rectangle_f_getset.data(), Mutability::kMutable);

// Capsule elements: 0 writes the record of an instance through the
// pointer, 1 makes a new instance from the record at the address.

template <ValueType& Type>
int value_to_record(PyObject* object, void* record) {
    if (!PyObject_TypeCheck(object, &Type.type)) {
        PyErr_Format(PyExc_TypeError, "can't build %s value from '%s'", siblings::short_name(&Type.type),
                     Py_TYPE(object)->tp_name);
        return 0;
    }
    std::memcpy(record, &as_value(object)->record, Type.record_size);
    return 1;
}

template <ValueType& Type>
PyObject* value_from_record(void* record) {
    if (!record) {
        PyErr_BadInternalCall();
        return nullptr;
    }
    ValueObject* value = PyObject_New(ValueObject, &Type.type);
    if (!value) {
        return nullptr;
    }
    std::memset(&value->record, 0, sizeof value->record);
    std::memcpy(&value->record, record, Type.record_size);
    return reinterpret_cast<PyObject*>(value);
}

using siblings::capsule_slot;

const VemoraCapsuleSlot kColorApi[] = {capsule_slot<VemoraPyToClr>(value_to_record<color_type>),
                                       capsule_slot<VemoraClrToPy>(value_from_record<color_type>), nullptr};
const VemoraCapsuleSlot kPointFApi[] = {capsule_slot<VemoraPyToClr>(value_to_record<point_f_type>),
                                        capsule_slot<VemoraClrToPy>(value_from_record<point_f_type>), nullptr};
const VemoraCapsuleSlot kRectangleApi[] = {nullptr, capsule_slot<VemoraClrToPy>(value_from_record<rectangle_type>),
                                           nullptr};
const VemoraCapsuleSlot kRectangleFApi[] = {
    nullptr, capsule_slot<VemoraClrToPy>(value_from_record<rectangle_f_type>), nullptr};

}  // namespace

int add_value_types(PyObject* const* modules) {
    const siblings::TypeExport exports[] = {
        {kRoot, &rectangle_type.type, "vemora.sketra._C_APITV1_Rectangle", kRectangleApi},
        {kRoot, &rectangle_f_type.type, "vemora.sketra._C_APITV1_RectangleF", kRectangleFApi},
        {kRoot, &point_f_type.type, "vemora.sketra._C_APITV1_PointF", kPointFApi},
        {kRoot, &color_type.type, "vemora.sketra._C_APITV1_Color", kColorApi},
    };
    return siblings::add_exports(modules, exports);
}

}  // namespace vemora::sketra
