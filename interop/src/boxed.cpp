#include "vemora/interop/boxed.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/interop/collections.hpp"
#include "vemora/interop/python.hpp"
#include "vemora/interop/text.hpp"

#include <charconv>
#include <cmath>
#include <functional>

namespace vemora::interop {

#define VEMORA_SCALAR_TYPE(T, name)                                                   \
    template <>                                                                       \
    const TypeInfo& scalar_type_info<T>() {                                           \
        static const TypeInfo info(name, TypeInfo::Kind::ValueType, &kValueTypeType); \
        return info;                                                                  \
    }
VEMORA_SCALAR_TYPE(bool, "System.Boolean")
VEMORA_SCALAR_TYPE(char16_t, "System.Char")
VEMORA_SCALAR_TYPE(std::int8_t, "System.SByte")
VEMORA_SCALAR_TYPE(std::uint8_t, "System.Byte")
VEMORA_SCALAR_TYPE(std::int16_t, "System.Int16")
VEMORA_SCALAR_TYPE(std::uint16_t, "System.UInt16")
VEMORA_SCALAR_TYPE(std::int32_t, "System.Int32")
VEMORA_SCALAR_TYPE(std::uint32_t, "System.UInt32")
VEMORA_SCALAR_TYPE(std::int64_t, "System.Int64")
VEMORA_SCALAR_TYPE(std::uint64_t, "System.UInt64")
VEMORA_SCALAR_TYPE(float, "System.Single")
VEMORA_SCALAR_TYPE(double, "System.Double")
#undef VEMORA_SCALAR_TYPE

const TypeInfo kStringType("System.String", TypeInfo::Kind::Class, &kObjectType);

// -------------------------------------------------------------- Boxed<T>

template <class T>
std::u16string Boxed<T>::to_string() const {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? u"True" : u"False";
    } else if constexpr (std::is_same_v<T, char16_t>) {
        return std::u16string(1, value);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(value)) return u"NaN";
        if (std::isinf(value)) return value > 0 ? u"Infinity" : u"-Infinity";
        char text[64];
        auto r = std::to_chars(text, text + sizeof text, value);  // the shortest text that reads back
        return utf8_to_utf16(std::string_view(text, static_cast<std::size_t>(r.ptr - text)));
    } else {
        return utf8_to_utf16(std::to_string(value));
    }
}

template <class T>
std::int32_t Boxed<T>::hash_code() const {
    auto h = static_cast<std::uint64_t>(std::hash<T>{}(value));
    return static_cast<std::int32_t>(h ^ (h >> 32));
}

template <class T>
bool Boxed<T>::equals(const Object& other) const {
    auto* o = dynamic_cast<const Boxed*>(&other);
    return o && ElementTraits<T>::equals(value, o->value);
}

template <class T>
int Boxed<T>::compare_to(const Object& other) const {
    auto* o = dynamic_cast<const Boxed*>(&other);
    if (!o) throw engine::ArgumentException(std::string("Object must be of type ") + type().full_name() + ".");
    if (ElementTraits<T>::less(value, o->value)) return -1;
    return ElementTraits<T>::less(o->value, value) ? 1 : 0;
}

template class Boxed<bool>;
template class Boxed<char16_t>;
template class Boxed<std::int8_t>;
template class Boxed<std::uint8_t>;
template class Boxed<std::int16_t>;
template class Boxed<std::uint16_t>;
template class Boxed<std::int32_t>;
template class Boxed<std::uint32_t>;
template class Boxed<std::int64_t>;
template class Boxed<std::uint64_t>;
template class Boxed<float>;
template class Boxed<double>;

// ----------------------------------------------------------- BoxedString

std::u16string BoxedString::to_string() const {
    return utf8_to_utf16(value);
}

std::int32_t BoxedString::hash_code() const {
    auto h = static_cast<std::uint64_t>(std::hash<std::string>{}(value));
    return static_cast<std::int32_t>(h ^ (h >> 32));
}

bool BoxedString::equals(const Object& other) const {
    auto* o = dynamic_cast<const BoxedString*>(&other);
    return o && o->value == value;
}

int BoxedString::compare_to(const Object& other) const {
    auto* o = dynamic_cast<const BoxedString*>(&other);
    if (!o) throw engine::ArgumentException("Object must be of type String.");
    return value.compare(o->value) < 0 ? -1 : value == o->value ? 0 : 1;
}

bool object_equals(const ObjectRef& a, const ObjectRef& b) {
    if (a == b) return true;
    return a && b && a->equals(*b);
}

int object_compare(const ObjectRef& a, const ObjectRef& b) {
    if (!a || !b) return a ? 1 : b ? -1 : 0;  // null first
    auto* c = dynamic_cast<const Comparable*>(a.get());
    if (!c) throw_no_order();
    try {
        return c->compare_to(*b);
    } catch (const engine::ArgumentException&) {
        throw_no_order();
    }
}

// --------------------------------------------------------------- variants

namespace {

[[noreturn]] void not_boxed(const char* what) {
    throw engine::NotImplementedException(std::string("Python ") + what +
                                          " values cannot be held as .NET objects by this interop layer yet.");
}

ObjectRef read_string(PyRef object) {
    auto read = static_entry<std::int32_t (*)(PyRef, PyStringArg*)>(tables::Read, tables::ReadString);
    PyStringArg view{-1, 0, nullptr};
    if (!read(object, &view)) throw_python_error();
    return std::make_shared<BoxedString>(string_arg_to_utf8(view));
}

ObjectRef read_integer(PyRef object) {
    auto read = static_entry<std::int32_t (*)(PyRef, std::int64_t*)>(tables::Read, tables::ReadLong);
    std::int64_t v = 0;
    switch (read(object, &v)) {
        case 1:
            return std::make_shared<Boxed<std::int32_t>>(static_cast<std::int32_t>(v));
        case 2:
            return std::make_shared<Boxed<std::int64_t>>(v);
        case 3:
            return std::make_shared<Boxed<std::uint64_t>>(static_cast<std::uint64_t>(v));
        default:
            throw_python_error();
    }
}

}  // namespace

ObjectRef variant_arg(const VariantArg* arg) {
    if (!arg) return nullptr;
    ObjectRef value = variant_value(*arg);
    // An object given where any value is taken is an argument as a typed
    // one is: refused once its document is disposed, its document locked
    // for the call.
    if (value && arg->tag == variant_tags::RefHandle) enter_argument(*value);
    return value;
}

ObjectRef variant_value(const VariantArg& arg) {
    using namespace variant_tags;
    switch (arg.tag) {
        case None:
            return nullptr;
        case RefHandle:
            return handle_target(arg.value);
        case ValueHandle: {
            const ObjectRef& value = handle_target(arg.value);
            auto* v = dynamic_cast<const ValueObject*>(value.get());
            return v ? v->clone() : value;
        }
        case Str:
            return read_string(arg.value);
        case Bool: {
            auto read = static_entry<std::uint8_t (*)(PyRef)>(tables::Read, tables::ReadBool);
            bool v = read(arg.value) != 0;
            // The answer cannot tell a failed truth test: look for its error.
            throw_if_python_error();
            return std::make_shared<Boxed<bool>>(v);
        }
        case Int:
            return read_integer(arg.value);
        case Float: {
            auto read = static_entry<std::uint8_t (*)(PyRef, double*)>(tables::Read, tables::ReadDouble);
            double v = 0;
            if (!read(arg.value, &v)) throw_python_error();
            return std::make_shared<Boxed<double>>(v);
        }
        case variant_tags::List:
            return std::make_shared<PyListView>(arg.value);
        case Tuple:
            return std::make_shared<PySequenceView>(arg.value);
        case variant_tags::Buffer:
            not_boxed("buffer");
        case Decimal:
        case DecimalTuple:
            not_boxed("decimal");
        case DateTime:
        case Date:
        case Time:
        case TimeDelta:
            not_boxed("date and time");
        case Uuid:
            not_boxed("UUID");
        default:
            throw engine::ArgumentException("Unknown variant kind " + std::to_string(arg.tag) + ".");
    }
}

namespace {

template <class T>
PyRef write_scalar(int entry, T value) {
    auto write = static_entry<PyRef (*)(T)>(tables::Write, entry);
    PyRef r = write(value);
    if (!r) throw_python_error();
    return r;
}

// The Python form of a Boxed<T> through write entry `entry`, taking W; null
// when `value` is no Boxed<T>.
template <class T, class W>
PyRef as_scalar(const Object& value, int entry) {
    auto* b = dynamic_cast<const Boxed<T>*>(&value);
    return b ? write_scalar<W>(entry, static_cast<W>(b->value)) : nullptr;
}

// A boxed scalar's Python form, or null when `value` is no boxed scalar.
PyRef scalar_result(const Object& v) {
    using namespace tables;
    PyRef r = nullptr;
    (r = as_scalar<bool, std::uint8_t>(v, WriteBool)) || (r = as_scalar<char16_t, std::uint16_t>(v, WriteChar)) ||
        (r = as_scalar<std::int8_t, std::int32_t>(v, WriteLong)) ||
        (r = as_scalar<std::uint8_t, std::int32_t>(v, WriteLong)) ||
        (r = as_scalar<std::int16_t, std::int32_t>(v, WriteLong)) ||
        (r = as_scalar<std::uint16_t, std::int32_t>(v, WriteLong)) ||
        (r = as_scalar<std::int32_t, std::int32_t>(v, WriteLong)) ||
        (r = as_scalar<std::uint32_t, std::uint32_t>(v, WriteULong)) ||
        (r = as_scalar<std::int64_t, std::int64_t>(v, WriteLongLong)) ||
        (r = as_scalar<std::uint64_t, std::uint64_t>(v, WriteULongLong)) ||
        (r = as_scalar<float, double>(v, WriteDouble)) || (r = as_scalar<double, double>(v, WriteDouble));
    return r;
}

// A new wrapper made by the module from a new handle of the object.
PyRef wrapper_result(const ObjectRef& value) {
    const TypeInfo* t = &value->type();
    int entry = -1;
    if (kArrayType.is_assignable_from(*t))
        entry = tables::WriteClrArray;
    else if (kArrayListType.is_assignable_from(*t))
        entry = tables::WriteClrArrayList;
    else if (kIListType.is_assignable_from(*t))
        entry = tables::WriteClrIList;
    if (entry >= 0) {
        auto write = static_entry<PyRef (*)(void*)>(tables::ObjectList, entry);
        PyRef r = write(make_handle(value));  // the wrapper owns the handle; released if it cannot be made
        if (!r) throw_python_error();
        return r;
    }
    auto write = static_entry<std::int32_t (*)(void*, std::int64_t, PyRef*)>(tables::TypeObject, 0);
    PyRef out = nullptr;
    std::int32_t found = write(make_handle(value), t->identity(), &out);
    if (found == 1) return out;
    if (found < 0) throw_python_error();
    throw engine::NotSupportedException(std::string("No Python type is registered for '") + t->full_name() + "'.");
}

}  // namespace

PyRef variant_result(const ObjectRef& value) {
    if (!value) {
        PyRef none = py_none();
        if (!none) throw engine::InvalidOperationException("The module handed over no object API.");
        return none;
    }
    if (PyRef python = python_object_of(*value)) {
        py_incref(python);
        return python;
    }
    if (auto* s = dynamic_cast<const BoxedString*>(value.get())) {
        PyRef r = make_py_str_utf8(s->value);
        if (!r) throw_python_error();
        return r;
    }
    if (PyRef r = scalar_result(*value)) return r;
    return wrapper_result(value);
}

}  // namespace vemora::interop
