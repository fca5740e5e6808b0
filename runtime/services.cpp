/*
 * Looks up .NET members by name through the host environment and keeps them as function pointers
 * in two process-wide services. ExchangeHost has to be initialised first, because the ObjectHost
 * constructor reads the assembly name stored there. Both bind through a PyShMemberBinder, whose
 * first failure sticks and supplies the error text the service reports afterwards.
 */
#include "services.hpp"

#include "host/host_environment.hpp"

#include <exception>

std::string missing_method_error_message(const char* assembly, const char* type_key, const char* member_key,
                                         int32_t code) {
    // For member Foo of type T in assembly A with code 5 the text reads: While initializing the
    // host for the 'T (Assembly=A)' type, an error occurred - Method 'Foo' not found (error=5).
    return std::string("While initializing the host for the '") + type_key + " (Assembly=" + assembly +
           ")' type, an error occurred - Method '" + member_key + "' not found (error=" + std::to_string(code) + ")";
}

PyShMemberBinder::PyShMemberBinder(const char* assembly, const char* type_key)
    : host_(HostEnvironment::instance()), assembly_(assembly), type_key_(type_key) {}

bool PyShMemberBinder::bind(const char* member_key, void** slot) {
    // After one failure later members are not looked up, so error_ keeps naming the first missing
    // one.
    if (failed_) return false;
    int32_t rc = host_.try_create_delegate(assembly_, type_key_, member_key, slot);
    if (rc == 0) return true;
    *slot = nullptr;
    failed_ = true;
    error_ = missing_method_error_message(assembly_, type_key_, member_key, rc);
    return false;
}

// ------------------------------------------------------------ ExchangeHost

ExchangeHost& ExchangeHost::get_instance() {
    static ExchangeHost instance;
    return instance;
}

bool ExchangeHost::initialize(const char* assembly_name) {
    // Stored before binding and whatever the outcome, since other proxies read it back through
    // get_assembly_name().
    assembly_name_ = assembly_name;
    PyShMemberBinder b(assembly_name, "Vemora.Drelon.Interop.ExchangeHost");
    // The && chain ends at the first bind that returns false and leaves the slots after it
    // untouched. FreeInstance is bound twice, so free_instance_ and free_struct_ receive the same
    // member.
    b.bind("GetTypeName", get_type_name_) && b.bind("SetExceptionCallback", set_exception_callback_) &&
        b.bind("SetCatchAndClearErrorCallback", set_catch_and_clear_error_callback_) &&
        b.bind("SetU16StrBuilderCallback", set_u16_bytes_builder_callback_) &&
        b.bind("SetPyUnraisableStrBuilderCallback", set_py_unraisable_str_builder_) &&
        b.bind("SetPyStrBuilderCallback", set_py_str_builder_callback_) &&
        b.bind("SetPyBytesBuilderCallback", set_py_bytes_builder_callback_) &&
        b.bind("SetPyObjApiCallbacks", set_py_obj_api_callbacks_) &&
        b.bind("SetPyStaticCallbacks", set_py_static_callbacks_) &&
        b.bind("SetPyGenericCallbacks", set_py_generic_callbacks_) && b.bind("FreePendingArgs", free_pending_args_) &&
        b.bind("FreeInstance", free_instance_) && b.bind("FreeInstance", free_struct_) &&
        b.bind("InitServices", init_services_) && b.bind("BoxStcTarget", box_stc_target_);
    error_ = b.error_msg();
    return !b.failed();
}

// -------------------------------------------------------------- ObjectHost

ObjectHost& ObjectHost::get_instance() {
    static ObjectHost instance;
    return instance;
}

ObjectHost::ObjectHost() {
    // Runs inside the first get_instance() call. A constructor has no return value, so the outcome
    // stays in not_valid_ and error_.
    PyShMemberBinder b(ExchangeHost::get_instance().get_assembly_name(), "Vemora.Drelon.Interop.ObjectHost");
    b.bind("ToStringOfObj", to_string_of_obj_) && b.bind("ToStringOfStc", to_string_of_stc_) &&
        b.bind("GetHashOfObj", get_hash_code_of_obj_) && b.bind("GetHashOfStc", get_hash_code_of_stc_) &&
        b.bind("IsEqualsOfObj", equals_of_obj_) && b.bind("IsEqualsOfStc", equals_of_stc_) &&
        b.bind("IsTypeOf", is_type_of_) && b.bind("GetTypeName", get_type_name_) &&
        b.bind("GetObjType", get_obj_type_) && b.bind("GetStcType", get_stc_type_) && b.bind("Dispose", dispose_);
    not_valid_ = b.failed();
    error_ = b.error_msg();
}
