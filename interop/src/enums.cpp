#include "vemora/interop/enums.hpp"

#include "vemora/interop/text.hpp"

#include <string>

namespace vemora::interop {

const TypeInfo kEnumType("System.Enum", TypeInfo::Kind::Class, &kValueTypeType);

// The member's name; for flag sets the names of the set bits joined by
// ", " as .NET prints them; otherwise the number.
std::u16string EnumValue::to_string() const {
    for (int i = 0; i < info_->count; ++i)
        if (info_->values[i] == value_) return utf8_to_utf16(info_->names[i]);
    if (info_->flags && value_) {
        std::string text;
        std::uint64_t rest = value_;
        for (int i = info_->count - 1; i >= 0; --i) {
            std::uint64_t v = info_->values[i];
            if (v && (rest & v) == v) {
                text = text.empty() ? std::string(info_->names[i]) : std::string(info_->names[i]) + ", " + text;
                rest &= ~v;
            }
        }
        if (!rest) return utf8_to_utf16(text);
    }
    bool is_signed = info_->width < 8 && (value_ >> 63);
    return utf8_to_utf16(is_signed ? std::to_string(static_cast<std::int64_t>(value_)) : std::to_string(value_));
}

bool EnumValue::equals(const Object& other) const {
    auto* v = dynamic_cast<const EnumValue*>(&other);
    return v && v->info_ == info_ && v->value_ == value_;
}

namespace enum_builtins {

const EnumValue* member_of(const EnumInfo& info, void* handle) {
    auto* v = dynamic_cast<const EnumValue*>(handle_target(handle).get());
    return v && &v->info() == &info ? v : nullptr;
}

std::int32_t box(const EnumInfo& info, std::uint64_t value, void** out) {
    *out = make_handle(std::make_shared<EnumValue>(info, value));
    return 1;
}

std::int32_t is_assignable(const EnumInfo& info, void* handle) {
    return member_of(info, handle) ? 1 : 0;
}

}  // namespace enum_builtins

}  // namespace vemora::interop
