// The interop layer's object model: every object reachable from the module
// is an Object with a TypeInfo; the module holds it through a handle.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::interop {

// One exposed type: its full name, stable 64-bit identity, base class and
// implemented interfaces.
class TypeInfo {
public:
    enum class Kind : std::uint8_t { Class, ValueType, Interface, StaticClass, Enum };

    TypeInfo(const char* full_name, Kind kind, const TypeInfo* base = nullptr,
             std::initializer_list<const TypeInfo*> interfaces = {});

    const char* full_name() const { return full_name_; }
    std::int64_t identity() const { return identity_; }
    Kind kind() const { return kind_; }
    bool is_value_type() const { return kind_ == Kind::ValueType; }
    const TypeInfo* base() const { return base_; }
    const std::vector<const TypeInfo*>& interfaces() const { return interfaces_; }

    // True when a value of type `other` can be used where this type is
    // expected: same type, a derived class, or a type implementing this
    // interface (directly, through a base or through a base interface).
    bool is_assignable_from(const TypeInfo& other) const;

    // The identity of a full name: 64-bit FNV-1a of its UTF-8 bytes.
    static std::int64_t identity_of(std::string_view full_name);

private:
    const char* full_name_;
    std::int64_t identity_;
    Kind kind_;
    const TypeInfo* base_;
    std::vector<const TypeInfo*> interfaces_;
};

// The root of every exposed type.
extern const TypeInfo kObjectType;       // System.Object
extern const TypeInfo kValueTypeType;    // System.ValueType
extern const TypeInfo kRuntimeTypeType;  // System.RuntimeType

class DocumentGuard;  // vemora/interop/document_guard.hpp

class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    // A copy (a boxed value's) is a new object: it belongs to no document
    // and has not been handed out.
    Object(const Object&) : std::enable_shared_from_this<Object>() {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();
    virtual const TypeInfo& type() const = 0;
    // Defaults follow the usual object semantics: the type's full name,
    // a hash of the object's identity, reference equality.
    virtual std::u16string to_string() const;
    virtual std::int32_t hash_code() const;
    virtual bool equals(const Object& other) const;
    virtual void dispose() {}
    // True once dispose() released what the object owns: its members then
    // refuse it (ObjectDisposedException), all but the question itself.
    virtual bool is_disposed() const { return false; }

    // What the object is to the document whose member first handed it out.
    enum class Custody : std::uint8_t {
        // It belongs to that document: it takes the guard of the object
        // whose member handed it out, and its members go through it.
        Part,
        // An array, list or enumerator: a container of its own, whose
        // members take no lock, but what they hand out belongs to the
        // document the container came from.
        Carrier,
        // It lives a life of its own: values, reflected types, and the
        // objects that are disposed by themselves (images, which have a
        // guard of their own, options, streams, brushes) or that other
        // threads use while a document is busy (interrupt monitors).
        Own,
    };
    virtual Custody custody() const { return Custody::Part; }
    // A carrier's objects (an array's or list's elements; a nested array
    // as itself), each given to `visit` in order: a call given the carrier
    // enters their documents as it enters an object given on its own.
    using CarriedVisitor = void (*)(void* context, const Object& carried);
    virtual void visit_carried(CarriedVisitor /*visit*/, void* /*context*/) const {}
    // The guard of the document the object belongs to (null: none). It is
    // set once and kept for the object's life.
    const std::shared_ptr<DocumentGuard>& guard() const {
        return guard_set_.load(std::memory_order_acquire) == kGuardSet ? guard_ : no_guard;
    }
    // The object crosses to Python (a handle is made for it) inside a call
    // whose frame hands out objects with `owner`'s guard: the first time,
    // a part or carrier without a guard takes it.
    void handed_out(const std::shared_ptr<DocumentGuard>& owner) {
        if (handed_out_.exchange(true, std::memory_order_acq_rel) || !owner) return;
        if (custody() != Custody::Own) take_guard(owner);
    }
    // The part is attached to an object of `owner`'s document (a resource
    // its own constructor made, given to a layer): a part of no document
    // belongs to that one from then on, and a movable part of another
    // document moves to this one.
    void adopted(const std::shared_ptr<DocumentGuard>& owner);
    // True for a part that can be attached to an object of another
    // document after it was handed out (a layer's resource given to a
    // layer of another document): its guard is a guard of its own, in the
    // document of the object it was last attached to, so that it follows
    // the part from one document to another.
    virtual bool movable() const { return false; }

protected:
    // The object is a document of its own (an image): a guard of its own,
    // made before the object is shared.
    void make_own_guard();

private:
    static const std::shared_ptr<DocumentGuard> no_guard;
    static constexpr std::uint8_t kGuardSet = 2;
    // The first guard offered is kept (a movable part's joins it); guard_
    // is written once, before guard_set_ says so (0 none, 1 being set, 2
    // set).
    void take_guard(const std::shared_ptr<DocumentGuard>& guard);

    std::shared_ptr<DocumentGuard> guard_;
    std::atomic<std::uint8_t> guard_set_{0};
    std::atomic<bool> handed_out_{false};
};

using ObjectRef = std::shared_ptr<Object>;

// Boxed values (value types) copy on boxing; the copy is a new object.
class ValueObject : public Object {
public:
    virtual ObjectRef clone() const = 0;
    Custody custody() const override { return Custody::Own; }
};

// A reflected type (the result of GetType and typeof).
class RuntimeType final : public Object {
public:
    explicit RuntimeType(const TypeInfo& described) : described_(&described) {}
    const TypeInfo& type() const override { return kRuntimeTypeType; }
    Custody custody() const override { return Custody::Own; }
    const TypeInfo& described() const { return *described_; }
    std::u16string to_string() const override;
    std::int32_t hash_code() const override;
    bool equals(const Object& other) const override;

private:
    const TypeInfo* described_;
};

ObjectRef type_object(const TypeInfo& type);

// Handles: opaque pointers to a control block owning one reference.
void* make_handle(ObjectRef object);  // null for a null object
void release_handle(void* handle);    // null-tolerant
// The object of a handle; null for a null handle. Throws
// ArgumentException for a pointer that is not a live handle.
const ObjectRef& handle_target(void* handle);
// The object of a handle that must not be null (NullReferenceException).
Object& deref_handle(void* handle);
// ObjectDisposedException naming the object's type.
[[noreturn]] void object_disposed(const Object& object);
std::size_t live_handle_count();

}  // namespace vemora::interop
