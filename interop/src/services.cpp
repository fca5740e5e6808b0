// The exchange and object services: the general operations the module
// binds at start-up, before any generated type.
#include "vemora/clr/assembly.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/interop/callbacks.hpp"
#include "vemora/interop/exports.hpp"
#include "vemora/interop/guard.hpp"
#include "vemora/interop/model.hpp"
#include "vemora/interop/object.hpp"
#include "vemora/interop/text.hpp"

#include <string>

namespace vemora::interop {
namespace {

using namespace engine;

// --------------------------------------------------------- exchange service

void* GetTypeName(void* handle) {
    return guarded<void*>(nullptr, [&]() -> void* {
        const ObjectRef& target = handle_target(handle);
        auto build = module_callbacks().u16_builder;
        if (!target || !build) return nullptr;
        std::u16string name = utf8_to_utf16(target->type().full_name());
        return build(name.data(), static_cast<std::int32_t>(name.size()));
    });
}

template <auto Field, class F>
std::int32_t set_callback(F function, const char* member) {
    clr::standin_trace("interop", "%s", member);
    module_callbacks().*Field = function;
    return 1;
}

std::int32_t SetExceptionCallback(void (*f)(PyRef, PyRef)) {
    return set_callback<&ModuleCallbacks::exception>(f, "SetExceptionCallback");
}
std::int32_t SetCatchAndClearErrorCallback(std::int32_t (*f)(PyRef*, PyStringArg*)) {
    return set_callback<&ModuleCallbacks::catch_and_clear>(f, "SetCatchAndClearErrorCallback");
}
std::int32_t SetU16StrBuilderCallback(void* (*f)(const char16_t*, std::int32_t)) {
    return set_callback<&ModuleCallbacks::u16_builder>(f, "SetU16StrBuilderCallback");
}
std::int32_t SetPyUnraisableStrBuilderCallback(PyRef (*f)(const char16_t*, std::int32_t)) {
    return set_callback<&ModuleCallbacks::unraisable_str_builder>(f, "SetPyUnraisableStrBuilderCallback");
}
std::int32_t SetPyStrBuilderCallback(PyRef (*f)(const char16_t*, std::int32_t)) {
    return set_callback<&ModuleCallbacks::str_builder>(f, "SetPyStrBuilderCallback");
}
std::int32_t SetPyBytesBuilderCallback(PyRef (*f)(const std::uint8_t*, std::int32_t)) {
    return set_callback<&ModuleCallbacks::bytes_builder>(f, "SetPyBytesBuilderCallback");
}
std::int32_t SetPyObjApiCallbacks(void* const* table) {
    return set_callback<&ModuleCallbacks::object_api>(table, "SetPyObjApiCallbacks");
}
std::int32_t SetPyStaticCallbacks(void* const* tables) {
    return set_callback<&ModuleCallbacks::static_tables>(tables, "SetPyStaticCallbacks");
}
std::int32_t SetPyGenericCallbacks(void* const* tables) {
    return set_callback<&ModuleCallbacks::generic_tables>(tables, "SetPyGenericCallbacks");
}

// Releases the handles that argument records still carry and resets the
// records to None.
void FreePendingArgs(VariantArg* args, std::int32_t count) {
    guarded_void([&] {
        if (count < 0 || (count && !args)) throw ArgumentException("Invalid argument records.");
        for (std::int32_t i = 0; i < count; ++i) {
            if (args[i].tag == variant_tags::RefHandle || args[i].tag == variant_tags::ValueHandle)
                release_handle(args[i].value);
            args[i] = VariantArg{variant_tags::None, 0, nullptr};
        }
    });
}

void FreeInstance(void* handle) {
    guarded_void([&] { release_handle(handle); });
}

std::int32_t InitServices() {
    return guarded<std::int32_t>(0, [] {
        ModuleCallbacks& cb = module_callbacks();
        if (!cb.exception || !cb.catch_and_clear || !cb.u16_builder || !cb.str_builder || !cb.unraisable_str_builder ||
            !cb.bytes_builder || !cb.object_api || !cb.static_tables || !cb.generic_tables)
            throw InvalidOperationException("The interop services need every callback before they start.");
        cb.services_ready = true;
        clr::standin_trace("interop", "InitServices");
        return 1;
    });
}

void* BoxStcTarget(void* handle) {
    return guarded<void*>(nullptr, [&]() -> void* {
        const ObjectRef& target = handle_target(handle);
        if (!target) return nullptr;
        auto* value = dynamic_cast<const ValueObject*>(target.get());
        return make_handle(value ? value->clone() : target);
    });
}

const MemberExport kExchangeMembers[] = {
    {"GetTypeName", export_fn(&GetTypeName)},
    {"SetExceptionCallback", export_fn(&SetExceptionCallback)},
    {"SetCatchAndClearErrorCallback", export_fn(&SetCatchAndClearErrorCallback)},
    {"SetU16StrBuilderCallback", export_fn(&SetU16StrBuilderCallback)},
    {"SetPyUnraisableStrBuilderCallback", export_fn(&SetPyUnraisableStrBuilderCallback)},
    {"SetPyStrBuilderCallback", export_fn(&SetPyStrBuilderCallback)},
    {"SetPyBytesBuilderCallback", export_fn(&SetPyBytesBuilderCallback)},
    {"SetPyObjApiCallbacks", export_fn(&SetPyObjApiCallbacks)},
    {"SetPyStaticCallbacks", export_fn(&SetPyStaticCallbacks)},
    {"SetPyGenericCallbacks", export_fn(&SetPyGenericCallbacks)},
    {"FreePendingArgs", export_fn(&FreePendingArgs)},
    {"FreeInstance", export_fn(&FreeInstance)},
    {"InitServices", export_fn(&InitServices)},
    {"BoxStcTarget", export_fn(&BoxStcTarget)},
};
const TypeExport kExchangeHost{"Vemora.Drelon.Interop.ExchangeHost", kExchangeMembers, std::size(kExchangeMembers)};
const TypeExportRegistrar kExchangeRegistrar(kExchangeHost);

// ----------------------------------------------------------- object service

// The object of a handle, its document locked for the call: what these
// services answer holds also for a disposed object, so they refuse none.
Object& locked(void* handle) {
    Object& object = deref_handle(handle);
    enter_member(object, CallFrame::Entry::Lock);
    return object;
}

std::int32_t ToString(void* handle, PyRef* out) {
    return guarded<std::int32_t>(0, [&] {
        if (!out) throw ArgumentNullException("Value cannot be null. (Parameter 'out')");
        PyRef text = make_py_str(locked(handle).to_string());
        if (!text) return 0;  // the str builder left its error pending
        *out = text;
        return 1;
    });
}

std::int32_t GetHash(void* handle) {
    return guarded<std::int32_t>(0, [&] { return locked(handle).hash_code(); });
}

// The other operand of an equality test: a reference or a value handle,
// null standing for None.
const ObjectRef& operand(const VariantArg* arg) {
    if (!arg) throw ArgumentNullException("Value cannot be null. (Parameter 'other')");
    if (arg->tag != variant_tags::TypedRef && arg->tag != variant_tags::TypedValue)
        throw ArgumentException("Unexpected argument kind " + std::to_string(arg->tag) + ".");
    return handle_target(arg->value);
}

bool IsEquals(void* handle, const VariantArg* other) {
    return guarded<bool>(false, [&] {
        Object& self = locked(handle);
        const ObjectRef& that = operand(other);
        return that && (that.get() == &self || self.equals(*that));
    });
}

bool IsTypeOf(void* handle, const VariantArg* type) {
    return guarded<bool>(false, [&] {
        Object& self = deref_handle(handle);
        const ObjectRef& that = operand(type);
        auto* rt = dynamic_cast<const RuntimeType*>(that.get());
        if (!rt) throw ArgumentException("The argument is not a type.");
        return rt->described().is_assignable_from(self.type());
    });
}

std::int32_t GetTypeNameOfArg(const VariantArg* arg, PyRef* out) {
    return guarded<std::int32_t>(0, [&] {
        const ObjectRef& that = operand(arg);
        if (!out) throw ArgumentNullException("Value cannot be null. (Parameter 'out')");
        if (!that) throw NullReferenceException("Object reference not set to an instance of an object.");
        PyRef text = make_py_str_utf8(that->type().full_name());
        if (!text) return 0;
        *out = text;
        return 1;
    });
}

std::int32_t GetType(void* handle, void** out) {
    return guarded<std::int32_t>(0, [&] {
        if (!out) throw ArgumentNullException("Value cannot be null. (Parameter 'out')");
        *out = make_handle(type_object(deref_handle(handle).type()));
        return 1;
    });
}

void Dispose(void* handle) {
    guarded_void([&] { locked(handle).dispose(); });
}

const MemberExport kObjectMembers[] = {
    {"ToStringOfObj", export_fn(&ToString)}, {"ToStringOfStc", export_fn(&ToString)},
    {"GetHashOfObj", export_fn(&GetHash)},   {"GetHashOfStc", export_fn(&GetHash)},
    {"IsEqualsOfObj", export_fn(&IsEquals)}, {"IsEqualsOfStc", export_fn(&IsEquals)},
    {"IsTypeOf", export_fn(&IsTypeOf)},      {"GetTypeName", export_fn(&GetTypeNameOfArg)},
    {"GetObjType", export_fn(&GetType)},     {"GetStcType", export_fn(&GetType)},
    {"Dispose", export_fn(&Dispose)},
};
const TypeExport kObjectHost{"Vemora.Drelon.Interop.ObjectHost", kObjectMembers, std::size(kObjectMembers)};
const TypeExportRegistrar kObjectRegistrar(kObjectHost);

}  // namespace
}  // namespace vemora::interop
