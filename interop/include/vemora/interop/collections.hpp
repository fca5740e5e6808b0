// .NET arrays as interop objects, and array arguments.
#pragma once

#include "vemora/interop/model.hpp"
#include "vemora/interop/object.hpp"
#include "vemora/interop/records.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vemora::interop {

// The element types' names, for the array types' full names: a model's
// own full name, or the system type of a scalar or a string.
template <class T>
struct ElementName {
    static const char* full_name() { return T::type_info.full_name(); }
};
template <>
struct ElementName<std::int32_t> {
    static const char* full_name() { return "System.Int32"; }
};
template <>
struct ElementName<float> {
    static const char* full_name() { return "System.Single"; }
};
template <>
struct ElementName<String> {
    static const char* full_name() { return "System.String"; }
};

// A .NET array of T (T a model value, a scalar, String, or a reference).
template <class T>
class Array final : public Object {
public:
    Array() = default;
    explicit Array(std::vector<T> items) : items(std::move(items)) {}
    const TypeInfo& type() const override;
    std::vector<T> items;
};

extern const TypeInfo kArrayType;  // System.Array
const TypeInfo& array_type_info(const std::string& element_full_name);

template <class T>
const TypeInfo& Array<T>::type() const {
    static const TypeInfo& info = array_type_info(ElementName<T>::full_name());
    return info;
}

// An array argument: null, or a handle to an array of that type.
template <class A>
std::shared_ptr<A> array_arg(const VariantArg* arg) {
    if (!arg || (arg->tag == variant_tags::ColHandle && !arg->value)) return nullptr;
    if (arg->tag != variant_tags::ColHandle)
        throw engine::NotSupportedException("Array arguments read from Python sequences are not supported yet.");
    const ObjectRef& object = handle_target(arg->value);
    auto array = std::dynamic_pointer_cast<A>(object);
    if (!array) invalid_cast(object->type() /* the actual type names itself */, *object);
    return array;
}

}  // namespace vemora::interop
