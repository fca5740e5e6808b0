// What the generated delegates and the hand-written models share: the
// model-side forms of arguments and results, unpacking records into them
// and packing results back.
//
// A model class implements the behaviour of one exposed type. The generator
// writes the class: it declares one member per member key (ctor_000_Point,
// call_001_Offset, get_X, set_X, getsa_Empty) above the hand-written part
// <Name>Model, which holds the state. A key is defined by hand, as a
// generated forward to the engine, or by a generated default that raises
// NotImplementedException naming the member.
#pragma once

#include "vemora/engine/error.hpp"
#include "vemora/engine/stream.hpp"
#include "vemora/interop/callbacks.hpp"
#include "vemora/interop/document_guard.hpp"
#include "vemora/interop/enums.hpp"
#include "vemora/interop/object.hpp"
#include "vemora/interop/records.hpp"
#include "vemora/interop/streams.hpp"
#include "vemora/interop/text.hpp"
#include "vemora/sketra/records.h"  // the sibling drawing module's value records

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vemora::interop {

// A .NET string: UTF-8 text, or null.
using String = std::optional<std::string>;
// Checks a range of a byte array of `length` bytes (negative: null) as
// .NET's own argument checks do.
void check_array_range(std::int32_t length, std::int32_t offset, std::int32_t count, const char* offset_name);

// A .NET byte array argument viewed in place, or null.
struct Bytes {
    const std::uint8_t* data = nullptr;
    std::int32_t length = -1;
    bool is_null() const { return length < 0; }
    void check_range(std::int32_t offset, std::int32_t count, const char* offset_name = "offset") const {
        check_array_range(length, offset, count, offset_name);
    }
};
// A .NET byte array that the callee fills: a writable view, or null.
struct Buffer {
    std::uint8_t* data = nullptr;
    std::int32_t length = -1;
    bool is_null() const { return length < 0; }
    void check_range(std::int32_t offset, std::int32_t count, const char* offset_name = "offset") const {
        check_array_range(length, offset, count, offset_name);
    }
};
// A .NET byte array result: a copy, or null.
using ByteArray = std::optional<std::vector<std::uint8_t>>;

// A .NET DateTime: 100-nanosecond ticks since 0001-01-01 and its kind
// (a local time carries its zone's offset).
struct DateTimeValue {
    enum class Kind : std::uint8_t { Unspecified = 0, Utc = 1, Local = 2 };
    std::int64_t ticks = 0;
    Kind kind = Kind::Unspecified;
    std::int64_t offset_ticks = 0;
    // 0001-01-01 to 1970-01-01 in ticks.
    static constexpr std::int64_t unix_epoch_ticks = 621355968000000000;
    // The ticks of a calendar date at midnight (proleptic Gregorian).
    static std::int64_t date_ticks(int year, int month, int day);
    // The UTC time of a clock reading.
    static DateTimeValue utc(std::chrono::system_clock::time_point when);
};
// Writes a DateTime result in its wire form: the ticks with the kind in
// the top two bits, then the offset.
void datetime_result(const DateTimeValue& value, std::int64_t* out);
// A DateTime argument from its wire form: the ticks with the kind in the
// top two bits (an argument carries no offset).
DateTimeValue datetime_arg(std::int64_t wire);

// A .NET Guid: its 16 bytes in .NET's order (the first three groups
// little-endian, as Python's UUID.bytes_le).
using GuidValue = std::array<std::uint8_t, 16>;
inline GuidValue guid_arg(const std::uint8_t* bytes) {
    GuidValue g{};
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = bytes[i];
    return g;
}
inline void guid_result(const GuidValue& value, std::uint8_t* out) {
    for (std::size_t i = 0; i < value.size(); ++i) out[i] = value[i];
}

// A value record of the sibling drawing module, written into the caller's.
template <class Record>
void record_result(const Record& value, Record* out) {
    *out = value;
}

template <class Derived>
class ValueModel : public ValueObject {
public:
    ObjectRef clone() const override { return std::make_shared<Derived>(static_cast<const Derived&>(*this)); }
};

// A value model whose equality, hash and text are those of the engine value
// it holds (Base is the generated model base).
template <class Derived, class Base, class Value>
class EngineValue : public Base {
public:
    EngineValue() = default;
    EngineValue(const Value& v) : value(v) {}  // NOLINT: models convert from engine values
    using Engine = Value;
    Value value{};

    std::u16string to_string() const override { return utf8_to_utf16(value.to_string()); }
    std::int32_t hash_code() const override { return value.hash_code(); }
    bool equals(const Object& other) const override {
        auto* that = dynamic_cast<const Derived*>(&other);
        return that && that->value == value;
    }
};

// A reference model over the engine object it stands for (Base is the
// generated model base). Several models may share one engine object.
template <class Base, class E>
class EngineObject : public Base {
public:
    using Engine = E;
    explicit EngineObject(std::shared_ptr<E> object) : object(std::move(object)) {}
    std::shared_ptr<E> object;  // never null
};

// A reference model whose equality, hash and text are those of its engine
// object, for the types whose objects compare by content.
template <class Derived, class Base, class E>
class EngineEquatable : public EngineObject<Base, E> {
public:
    using EngineObject<Base, E>::EngineObject;

    std::u16string to_string() const override { return utf8_to_utf16(this->object->to_string()); }
    std::int32_t hash_code() const override { return this->object->hash_code(); }
    bool equals(const Object& other) const override {
        auto* that = dynamic_cast<const Derived*>(&other);
        return that && this->object->equals(*that->object);
    }
};

[[noreturn]] void not_implemented(const char* member);
// A value outside an enumeration's members, in the runtime's words:
// InvalidEnumArgumentException naming the argument, or the ArgumentException
// of a value converted to the enumeration.
[[noreturn]] void invalid_enum_argument(const char* argument, std::int64_t value, const char* enum_name);
[[noreturn]] void undefined_enum_value(std::int64_t value, const char* enum_name, const char* parameter = "value");
[[noreturn]] void invalid_cast(const TypeInfo& expected, const Object& actual);

// The model of a handle, which must be a T (or derive from it), whether
// disposed or not: only what stays answerable after Dispose uses it.
template <class T>
T& any_self_of(void* handle) {
    Object& object = deref_handle(handle);
    auto* model = dynamic_cast<T*>(&object);
    if (!model) invalid_cast(T::type_info, object);
    return *model;
}

// The call is made on `object` (or it arrives as an argument): the call's
// frame refuses it once its document is disposed and takes the document's
// lock (vemora/interop/document_guard.hpp).
inline void enter_member(const Object& object, CallFrame::Entry entry = CallFrame::Entry::Member) {
    if (CallFrame* frame = CallFrame::current()) frame->enter(object, entry);
}
inline void enter_argument(const Object& object) {
    if (CallFrame* frame = CallFrame::current()) frame->argument(object);
}

// The model of a handle for a member call: a disposed object, or one whose
// document is disposed, refuses every member, so no member of any type
// reaches what Dispose released; the member runs under its document's lock.
template <class T>
T& self_of(void* handle, CallFrame::Entry entry = CallFrame::Entry::Member) {
    T& model = any_self_of<T>(handle);
    if (model.is_disposed()) object_disposed(model);
    enter_member(model, entry);
    return model;
}

// An interface view of a handle's object (refused once disposed).
template <class I>
I& interface_self(void* handle) {
    Object& object = deref_handle(handle);
    auto* view = dynamic_cast<I*>(&object);
    if (!view) invalid_cast(I::type_info, object);
    if (object.is_disposed()) object_disposed(object);
    enter_member(object);
    return *view;
}

template <class T>
const T& value_arg(const VariantArg* arg) {
    if (!arg) throw engine::ArgumentNullException("Value cannot be null.");
    return any_self_of<T>(arg->value);  // a value: never disposed, of no document
}

template <class T>
std::shared_ptr<T> class_arg(void* handle) {
    const ObjectRef& object = handle_target(handle);
    if (!object) return nullptr;
    auto model = std::dynamic_pointer_cast<T>(object);
    if (!model) invalid_cast(T::type_info, *object);
    enter_argument(*object);
    return model;
}

template <class I>
std::shared_ptr<I> interface_arg(const VariantArg* arg) {
    if (!arg) return nullptr;
    const ObjectRef& object = handle_target(arg->value);
    if (!object) return nullptr;
    auto view = std::dynamic_pointer_cast<I>(object);
    if (!view) invalid_cast(I::type_info, *object);
    enter_argument(*object);
    return view;
}

String string_arg(const PyStringArg* arg);
Bytes bytes_arg(const PyBytesArg* arg);
Buffer buffer_arg(const PyBytesArg* arg);

template <class T>
void* box(T&& value) {
    return make_handle(std::make_shared<std::decay_t<T>>(std::forward<T>(value)));
}

template <class T>
void* class_result(const std::shared_ptr<T>& object) {
    return make_handle(std::static_pointer_cast<Object>(object));
}

template <class I>
void interface_result(const std::shared_ptr<I>& view, PyObjectOutArg* out) {
    out->handle = nullptr;
    out->type_identity = 0;
    if (!view) return;
    auto object = std::dynamic_pointer_cast<Object>(view);
    if (!object) throw engine::InvalidOperationException("An interface result is not an object.");
    out->type_identity = object->type().identity();
    out->handle = make_handle(std::move(object));
}

PyRef string_result(const String& text);
PyRef bytes_result(const ByteArray& bytes);

// The root of the generated interfaces, whose own member functions are the
// .NET interface's: they raise.
struct GeneratedInterface {
    virtual ~GeneratedInterface() = default;
};

// The casting builtins every class and value type shares.
namespace builtins {
std::int32_t type_of(const TypeInfo& type, void** out);
std::int32_t cast_to(const TypeInfo& type, const VariantArg* source, void** out);
std::int32_t cast_as(const TypeInfo& type, void* handle, void** out);
std::int32_t cast_as(const TypeInfo& type, const VariantArg* source, void** out);
std::int32_t reinterpret(const TypeInfo& type, void* object, void** out);
std::int32_t is_assignable(const TypeInfo& type, void* handle);
std::int32_t is_assignable(const TypeInfo& type, const VariantArg* source);
std::int32_t cast_from(void* self, void* type_handle, void** out);
}  // namespace builtins

// Coverage of the generated delegates: which member keys have behaviour.
struct MemberCoverage {
    const char* type_key;
    const char* member_key;
    bool implemented;
};
void register_coverage(const MemberCoverage* members, std::size_t count);
struct CoverageRegistrar {
    CoverageRegistrar(const MemberCoverage* members, std::size_t count) { register_coverage(members, count); }
};

}  // namespace vemora::interop

// Arrays, lists and collections, which use the forms above.
#include "vemora/interop/collections.hpp"
