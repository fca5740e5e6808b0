#include "vemora/interop/model.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace vemora::interop {

void not_implemented(const char* member) {
    throw engine::NotImplementedException(std::string("not implemented: ") + member);
}

void invalid_enum_argument(const char* argument, std::int64_t value, const char* enum_name) {
    throw engine::InvalidEnumArgumentException(std::string("The value of argument '") + argument + "' (" +
                                               std::to_string(value) + ") is invalid for Enum type '" + enum_name +
                                               "'.");
}

void undefined_enum_value(std::int64_t value, const char* enum_name, const char* parameter) {
    throw engine::ArgumentException("The value (" + std::to_string(value) + ") is invalid for Enum type '" +
                                    enum_name + "'. (Parameter '" + parameter + "')");
}

DateTimeValue DateTimeValue::utc(std::chrono::system_clock::time_point when) {
    auto since = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
        when.time_since_epoch());
    return {unix_epoch_ticks + since.count(), Kind::Utc, 0};
}

void datetime_result(const DateTimeValue& value, std::int64_t* out) {
    constexpr std::uint64_t kTicksMask = (std::uint64_t(1) << 62) - 1;
    out[0] = static_cast<std::int64_t>((static_cast<std::uint64_t>(value.ticks) & kTicksMask) |
                                       (static_cast<std::uint64_t>(value.kind) << 62));
    out[1] = value.offset_ticks;
}

DateTimeValue datetime_arg(std::int64_t wire) {
    constexpr std::uint64_t kTicksMask = (std::uint64_t(1) << 62) - 1;
    DateTimeValue value;
    value.ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(wire) & kTicksMask);
    value.kind = static_cast<DateTimeValue::Kind>(static_cast<std::uint64_t>(wire) >> 62);
    return value;
}

void invalid_cast(const TypeInfo& expected, const Object& actual) {
    throw engine::InvalidCastException(std::string("Unable to cast object of type '") + actual.type().full_name() +
                                       "' to type '" + expected.full_name() + "'.");
}

String string_arg(const PyStringArg* arg) {
    if (!arg || arg->length < 0) return std::nullopt;
    return string_arg_to_utf8(*arg);
}

Bytes bytes_arg(const PyBytesArg* arg) {
    if (!arg || arg->length < 0) return Bytes{};
    if (arg->length > 0 && !arg->data) throw engine::ArgumentException("The byte record has no data.");
    return Bytes{static_cast<const std::uint8_t*>(arg->data), arg->length};
}

Buffer buffer_arg(const PyBytesArg* arg) {
    if (!arg || arg->length < 0) return Buffer{};
    if (arg->length > 0 && !arg->data) throw engine::ArgumentException("The byte record has no data.");
    return Buffer{static_cast<std::uint8_t*>(arg->data), arg->length};
}

void check_array_range(std::int32_t length, std::int32_t offset, std::int32_t count, const char* offset_name) {
    if (length < 0) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'buffer')");
    if (offset < 0)
        throw engine::ArgumentOutOfRangeException(std::string("Non-negative number required. (Parameter '") +
                                                  offset_name + "')");
    if (count < 0) throw engine::ArgumentOutOfRangeException("Non-negative number required. (Parameter 'count')");
    if (offset > length - count)
        throw engine::ArgumentException(
            "Offset and length were out of bounds for the array or count is greater than the number of elements "
            "from index to the end of the source collection.");
}

PyRef string_result(const String& text) {
    if (!text) return nullptr;  // a null string: no object and no error
    PyRef s = make_py_str_utf8(*text);
    if (!s) throw engine::InvalidOperationException("The string result could not be built.");
    return s;
}

std::int64_t DateTimeValue::date_ticks(int year, int month, int day) {
    // Days since 0001-01-01 of the proleptic Gregorian calendar (days from
    // civil, shifted so that March starts the year).
    int y = year - (month <= 2 ? 1 : 0);
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int mp = (month + 9) % 12;
    int doy = (153 * mp + 2) / 5 + day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    std::int64_t days_from_epoch = static_cast<std::int64_t>(era) * 146097 + doe - 719468;  // since 1970-01-01
    constexpr std::int64_t kEpochDays = 719162;                                             // 0001-01-01 to 1970-01-01
    return (days_from_epoch + kEpochDays) * 864000000000LL;
}

PyRef bytes_result(const ByteArray& bytes) {
    if (!bytes) return nullptr;
    auto build = module_callbacks().bytes_builder;
    if (!build) throw engine::InvalidOperationException("No bytes builder was registered.");
    if (bytes->size() > static_cast<std::size_t>(INT32_MAX))
        throw engine::OverflowException("Arrays larger than 2 GB cannot cross.");
    PyRef b = build(bytes->data(), static_cast<std::int32_t>(bytes->size()));
    if (!b) throw engine::InvalidOperationException("The byte array result could not be built.");
    return b;
}

// ----------------------------------------------------------------- builtins

namespace builtins {

namespace {

const ObjectRef& typed_operand(const VariantArg* source) {
    if (!source) throw engine::ArgumentNullException("Value cannot be null.");
    if (source->tag != variant_tags::TypedRef && source->tag != variant_tags::TypedValue)
        throw engine::ArgumentException("Unexpected argument kind " + std::to_string(source->tag) + ".");
    return handle_target(source->value);
}

// A handle to the object as the target type: the same object for
// reference types, a copy for values.
void* retarget(const ObjectRef& object) {
    if (auto* value = dynamic_cast<const ValueObject*>(object.get())) return make_handle(value->clone());
    return make_handle(object);
}

std::int32_t cast(const TypeInfo& type, const ObjectRef& object, void** out) {
    *out = nullptr;
    if (!object) return type.is_value_type() ? 0 : 1;  // null casts to any reference type
    if (!type.is_assignable_from(object->type())) return 0;
    *out = retarget(object);
    return 1;
}

}  // namespace

std::int32_t type_of(const TypeInfo& type, void** out) {
    *out = make_handle(type_object(type));
    return 1;
}

std::int32_t cast_to(const TypeInfo& type, const VariantArg* source, void** out) {
    return cast(type, typed_operand(source), out);
}

std::int32_t cast_as(const TypeInfo& type, void* handle, void** out) {
    return cast(type, handle_target(handle), out);
}

std::int32_t cast_as(const TypeInfo& type, const VariantArg* source, void** out) {
    return cast(type, typed_operand(source), out);
}

std::int32_t reinterpret(const TypeInfo& type, void* object, void** out) {
    const ObjectRef& target = handle_target(object);
    *out = nullptr;
    if (!target) return 1;
    if (!type.is_assignable_from(target->type())) invalid_cast(type, *target);
    *out = retarget(target);
    return 1;
}

std::int32_t is_assignable(const TypeInfo& type, void* handle) {
    const ObjectRef& object = handle_target(handle);
    return object && type.is_assignable_from(object->type()) ? 1 : 0;
}

std::int32_t is_assignable(const TypeInfo& type, const VariantArg* source) {
    const ObjectRef& object = typed_operand(source);
    return object && type.is_assignable_from(object->type()) ? 1 : 0;
}

std::int32_t cast_from(void* self, void* type_handle, void** out) {
    *out = nullptr;
    const ObjectRef& object = handle_target(self);
    auto* target = dynamic_cast<const RuntimeType*>(handle_target(type_handle).get());
    if (!object || !target) return 0;
    if (!target->described().is_assignable_from(object->type())) return 0;
    *out = retarget(object);
    return 1;
}

}  // namespace builtins

// ----------------------------------------------------------------- coverage

namespace {

std::vector<std::pair<const MemberCoverage*, std::size_t>>& coverage_tables() {
    static std::vector<std::pair<const MemberCoverage*, std::size_t>> tables;
    return tables;
}

}  // namespace

void register_coverage(const MemberCoverage* members, std::size_t count) {
    coverage_tables().emplace_back(members, count);
}

}  // namespace vemora::interop

using namespace vemora::interop;

// For the build's coverage report: calls `visit` once per member key.
extern "C" __attribute__((visibility("default"))) void vemora_standin_coverage(
    void (*visit)(const char* type_key, const char* member_key, int implemented, void* context), void* context) {
    for (const auto& [members, count] : coverage_tables())
        for (std::size_t i = 0; i < count; ++i)
            visit(members[i].type_key, members[i].member_key, members[i].implemented ? 1 : 0, context);
}
