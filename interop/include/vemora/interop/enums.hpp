// Enumerations: their members, and boxed enumeration values.
#pragma once

#include "vemora/interop/object.hpp"
#include "vemora/interop/records.hpp"

#include <cstdint>

namespace vemora::interop {

extern const TypeInfo kEnumType;  // System.Enum

struct EnumInfo {
    const TypeInfo* type;
    const char* const* names;
    const std::uint64_t* values;
    int count;
    int width;  // bytes of the underlying integer
    bool flags;
};

// A boxed enumeration value (what .NET's object form of a member is).
class EnumValue final : public ValueObject {
public:
    EnumValue(const EnumInfo& info, std::uint64_t value) : info_(&info), value_(value) {}
    const TypeInfo& type() const override { return *info_->type; }
    ObjectRef clone() const override { return std::make_shared<EnumValue>(*this); }
    std::u16string to_string() const override;
    std::int32_t hash_code() const override { return static_cast<std::int32_t>(value_ ^ (value_ >> 32)); }
    bool equals(const Object& other) const override;
    std::uint64_t value() const { return value_; }
    const EnumInfo& info() const { return *info_; }

private:
    const EnumInfo* info_;
    std::uint64_t value_;
};

namespace enum_builtins {
template <class T>
std::int32_t cast_to(const EnumInfo& info, const VariantArg* source, T* out);
template <class T>
std::int32_t cast_as(const EnumInfo& info, void* handle, T* out);
template <class T>
std::int32_t reinterpret(const EnumInfo& info, void* handle, T* out);
std::int32_t box(const EnumInfo& info, std::uint64_t value, void** out);
std::int32_t is_assignable(const EnumInfo& info, void* handle);
// The boxed value of a handle when it is a member of `info`'s enumeration.
const EnumValue* member_of(const EnumInfo& info, void* handle);

template <class T>
std::int32_t cast_as(const EnumInfo& info, void* handle, T* out) {
    const EnumValue* v = member_of(info, handle);
    if (!v) return 0;
    *out = static_cast<T>(v->value());
    return 1;
}
template <class T>
std::int32_t cast_to(const EnumInfo& info, const VariantArg* source, T* out) {
    return source ? cast_as(info, source->value, out) : 0;
}
template <class T>
std::int32_t reinterpret(const EnumInfo& info, void* handle, T* out) {
    return cast_as(info, handle, out);
}
}  // namespace enum_builtins

}  // namespace vemora::interop
