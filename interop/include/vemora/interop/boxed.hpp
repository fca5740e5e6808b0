// Boxed .NET values: the objects that scalars and strings become where an
// untyped collection or an object parameter holds them, and the variants
// in which untyped values cross from Python and back.
#pragma once

#include "vemora/interop/object.hpp"
#include "vemora/interop/records.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace vemora::interop {

// Objects with a natural order (what Array.Sort compares).
class Comparable {
public:
    virtual ~Comparable() = default;
    // <0, 0, >0; throws when `other` is not of the same type.
    virtual int compare_to(const Object& other) const = 0;
};

// System.Int32 and the other scalars.
template <class T>
const TypeInfo& scalar_type_info();

template <class T>
class Boxed final : public ValueObject, public Comparable {
public:
    static_assert(std::is_arithmetic_v<T>);
    explicit Boxed(T value) : value(value) {}
    const TypeInfo& type() const override { return scalar_type_info<T>(); }
    ObjectRef clone() const override { return std::make_shared<Boxed>(value); }
    std::u16string to_string() const override;
    std::int32_t hash_code() const override;
    bool equals(const Object& other) const override;
    int compare_to(const Object& other) const override;
    T value;
};

extern const TypeInfo kStringType;  // System.String

class BoxedString final : public Object, public Comparable {
public:
    explicit BoxedString(std::string value) : value(std::move(value)) {}
    const TypeInfo& type() const override { return kStringType; }
    Custody custody() const override { return Custody::Own; }
    std::u16string to_string() const override;
    std::int32_t hash_code() const override;
    bool equals(const Object& other) const override;
    int compare_to(const Object& other) const override;
    std::string value;  // UTF-8
};

// Equality and order of untyped elements: null equals null; otherwise the
// objects' own Equals and CompareTo.
bool object_equals(const ObjectRef& a, const ObjectRef& b);
int object_compare(const ObjectRef& a, const ObjectRef& b);

// An untyped (object) argument: the tags of variant_tags::Object. A list
// or tuple becomes a live view of the Python object.
ObjectRef variant_arg(const VariantArg* arg);
ObjectRef variant_value(const VariantArg& arg);
// The Python object of an untyped value: a new reference. Arrays and lists
// come back as the interop wrappers, other objects as their registered
// wrapper type, Python objects as themselves.
PyRef variant_result(const ObjectRef& value);

}  // namespace vemora::interop
