// Typed arrays of the sibling drawing module's values and objects. A value
// element is its record of vemora/sketra/records.h, which crosses as itself
// (the module's reader hands its address in, a read writes it through the
// caller's pointer); an object element is a drawing object of one type,
// crossing by handle. The sibling's converters read both.
#pragma once

#include "vemora/interop/collections.hpp"
#include "vemora/interop/drawing.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace vemora::interop {

// Field by field: float fields compare as numbers.
inline bool record_equals(const ShlColorObject& a, const ShlColorObject& b) { return a.argb == b.argb; }
inline bool record_equals(const ShlPointFObject& a, const ShlPointFObject& b) { return a.x == b.x && a.y == b.y; }
inline bool record_equals(const ShlRectangleObject& a, const ShlRectangleObject& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool record_equals(const ShlRectangleFObject& a, const ShlRectangleFObject& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A boxed drawing value: what an untyped view of its array holds.
template <class Record, const TypeInfo& Type>
class DrawingValue final : public ValueObject {
public:
    explicit DrawingValue(const Record& value) : value(value) {}
    const TypeInfo& type() const override { return Type; }
    ObjectRef clone() const override { return std::make_shared<DrawingValue>(value); }
    bool equals(const Object& other) const override {
        auto* v = dynamic_cast<const DrawingValue*>(&other);
        return v && record_equals(value, v->value);
    }
    std::int32_t hash_code() const override {
        unsigned char bytes[sizeof(Record)];
        std::memcpy(bytes, &value, sizeof bytes);
        std::uint32_t h = 2166136261u;
        for (unsigned char b : bytes) h = (h ^ b) * 16777619u;
        return static_cast<std::int32_t>(h);
    }
    Record value;
};

template <class Record, const TypeInfo& Type>
struct DrawingRecordElement : std::true_type {
    using Boxed = DrawingValue<Record, Type>;
    using Arg = const Record*;
    using Holder = Record;
    using Out = Record;
    static constexpr bool kOutPointer = true;
    static const char* full_name() { return Type.full_name(); }
    static void preset(Holder& h) { h = Record{}; }
    static Record from_arg(Arg a) {
        if (!a) throw engine::InvalidCastException("Null object cannot be converted to a value type.");
        return *a;
    }
    static Record from_holder(Holder& h) { return h; }
    static void to_out(const Record& v, Out* out) { *out = v; }
    static ObjectRef box(const Record& v) { return std::make_shared<Boxed>(v); }
    static Record unbox(const ObjectRef& o) {
        if (!o) throw engine::InvalidCastException("Null object cannot be converted to a value type.");
        if (auto* b = dynamic_cast<const Boxed*>(o.get())) return b->value;
        invalid_cast(Type, *o);
    }
    static bool equals(const Record& a, const Record& b) { return record_equals(a, b); }
    static bool less(const Record&, const Record&) { throw_no_order(); }
};

template <>
struct SiblingElement<ShlColorObject> : DrawingRecordElement<ShlColorObject, kDrawingColorType> {};
template <>
struct SiblingElement<ShlPointFObject> : DrawingRecordElement<ShlPointFObject, kDrawingPointFType> {};
template <>
struct SiblingElement<ShlRectangleObject> : DrawingRecordElement<ShlRectangleObject, kDrawingRectangleType> {};
template <>
struct SiblingElement<ShlRectangleFObject> : DrawingRecordElement<ShlRectangleFObject, kDrawingRectangleFType> {};

// An element of an array of drawing objects of one type: null or an
// object of that type (or a derived one).
template <const TypeInfo& Type>
struct DrawingElement {
    ObjectRef object;
};

template <const TypeInfo& Type>
struct SiblingElement<DrawingElement<Type>> : std::true_type {
    using T = DrawingElement<Type>;
    using Arg = void*;
    using Holder = void*;
    using Out = void*;
    static constexpr bool kOutPointer = false;
    static const char* full_name() { return Type.full_name(); }
    static void preset(Holder& h) { h = nullptr; }
    static T from_arg(Arg a) { return unbox(handle_target(a)); }
    static T from_holder(Holder& h) { return unbox(handle_target(h)); }
    // A new handle, which the sibling's wrapper takes over.
    static void to_out(const T& v, Out* out) { *out = make_handle(v.object); }
    static ObjectRef box(const T& v) { return v.object; }
    static T unbox(const ObjectRef& o) {
        if (o && !Type.is_assignable_from(o->type())) invalid_cast(Type, *o);
        return T{o};
    }
    static bool equals(const T& a, const T& b) { return object_equals(a.object, b.object); }
    static bool less(const T&, const T&) { throw_no_order(); }
};

}  // namespace vemora::interop
