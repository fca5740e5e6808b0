#include "vemora/interop/object.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/interop/document_guard.hpp"
#include "vemora/interop/text.hpp"

#include <mutex>
#include <unordered_set>

namespace vemora::interop {

const TypeInfo kObjectType("System.Object", TypeInfo::Kind::Class);
const TypeInfo kValueTypeType("System.ValueType", TypeInfo::Kind::Class, &kObjectType);
const TypeInfo kRuntimeTypeType("System.RuntimeType", TypeInfo::Kind::Class, &kObjectType);

TypeInfo::TypeInfo(const char* full_name, Kind kind, const TypeInfo* base,
                   std::initializer_list<const TypeInfo*> interfaces)
    : full_name_(full_name), identity_(identity_of(full_name)), kind_(kind), base_(base), interfaces_(interfaces) {}

std::int64_t TypeInfo::identity_of(std::string_view full_name) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : full_name) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return static_cast<std::int64_t>(h);
}

namespace {

bool implements(const TypeInfo& candidate, const TypeInfo& interface) {
    for (const TypeInfo* i : candidate.interfaces())
        if (i == &interface || implements(*i, interface)) return true;
    return false;
}

}  // namespace

bool TypeInfo::is_assignable_from(const TypeInfo& other) const {
    if (this == &kObjectType) return true;
    for (const TypeInfo* t = &other; t; t = t->base()) {
        if (t == this) return true;
        if (kind_ == Kind::Interface && implements(*t, *this)) return true;
    }
    return false;
}

// ------------------------------------------------------------------ Object

Object::~Object() = default;

const std::shared_ptr<DocumentGuard> Object::no_guard;

void Object::make_own_guard() {
    take_guard(std::make_shared<DocumentGuard>());
}

void Object::take_guard(const std::shared_ptr<DocumentGuard>& guard) {
    std::uint8_t none = 0;
    if (!guard_set_.compare_exchange_strong(none, 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
    if (movable()) {
        auto own = std::make_shared<DocumentGuard>();
        own->join(guard);
        guard_ = std::move(own);
    } else {
        guard_ = guard;
    }
    guard_set_.store(kGuardSet, std::memory_order_release);
}

void Object::adopted(const std::shared_ptr<DocumentGuard>& owner) {
    if (!owner || custody() != Custody::Part) return;
    if (!movable() || !guard()) {
        take_guard(owner);
        return;
    }
    // Already in that document (the part may be attached within a call on
    // itself or on one of its own parts, whose guards lead to its own):
    // nothing moves, and no guard comes to lead to itself.
    if (&owner->document() != &guard_->document()) guard_->join(owner);
}

std::u16string Object::to_string() const {
    return utf8_to_utf16(type().full_name());
}

std::int32_t Object::hash_code() const {
    auto p = reinterpret_cast<std::uintptr_t>(this);
    return static_cast<std::int32_t>((p >> 4) ^ (p >> 36));
}

bool Object::equals(const Object& other) const {
    return this == &other;
}

std::u16string RuntimeType::to_string() const {
    return utf8_to_utf16(described_->full_name());
}

std::int32_t RuntimeType::hash_code() const {
    auto id = static_cast<std::uint64_t>(described_->identity());
    return static_cast<std::int32_t>(id ^ (id >> 32));
}

bool RuntimeType::equals(const Object& other) const {
    auto* t = dynamic_cast<const RuntimeType*>(&other);
    return t && t->described_ == described_;
}

ObjectRef type_object(const TypeInfo& type) {
    return std::make_shared<RuntimeType>(type);
}

// ----------------------------------------------------------------- handles

namespace {

struct HandleBlock {
    ObjectRef target;
};

// Live handles, so that a pointer that is no handle is refused instead of
// followed, and so that tests can count what is still held.
struct HandleTable {
    std::mutex mutex;
    std::unordered_set<const HandleBlock*> live;
};

HandleTable& handles() {
    static HandleTable* table = new HandleTable;  // outlives every static destructor
    return *table;
}

const ObjectRef kNullRef;

}  // namespace

void* make_handle(ObjectRef object) {
    if (!object) return nullptr;
    const CallFrame* frame = CallFrame::current();
    object->handed_out(frame ? frame->owner() : nullptr);
    auto* block = new HandleBlock{std::move(object)};
    HandleTable& t = handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.live.insert(block);
    return block;
}

void release_handle(void* handle) {
    if (!handle) return;
    auto* block = static_cast<HandleBlock*>(handle);
    {
        HandleTable& t = handles();
        std::lock_guard<std::mutex> lock(t.mutex);
        if (!t.live.erase(block)) throw engine::ArgumentException("The handle is not valid.");
    }
    delete block;
}

const ObjectRef& handle_target(void* handle) {
    if (!handle) return kNullRef;
    auto* block = static_cast<HandleBlock*>(handle);
    HandleTable& t = handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!t.live.count(block)) throw engine::ArgumentException("The handle is not valid.");
    return block->target;
}

Object& deref_handle(void* handle) {
    const ObjectRef& target = handle_target(handle);
    if (!target) throw engine::NullReferenceException("Object reference not set to an instance of an object.");
    return *target;
}

std::size_t live_handle_count() {
    HandleTable& t = handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.live.size();
}

void object_disposed(const Object& object) {
    // The object name is the type's simple name, as the engine's own
    // disposed objects give it.
    std::string_view name = object.type().full_name();
    name = name.substr(name.rfind('.') + 1);
    throw engine::ObjectDisposedException("Cannot access a disposed object.\nObject name: '" + std::string(name) +
                                          "'.");
}

}  // namespace vemora::interop
