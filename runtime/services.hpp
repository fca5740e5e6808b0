// The exchange and object services, delegate binding and host start-up.
#pragma once

#include "pysh.hpp"
#include "records.hpp"

#include <string>

// A forward declaration is enough here, as the binder holds just a reference; the source file that
// calls the host includes the definition.
class HostEnvironment;

// The one binding-failure text of every proxy.
std::string missing_method_error_message(const char* assembly, const char* type_key, const char* member_key,
                                         int32_t code);

// Validity of one wrapper type, built on its first checked use.
struct PyHostState {
    // True when the type cannot be used; message then holds the reason.
    bool not_valid = false;
    // Set when the fault lies in a type this one depends on, so that raising the state adds a
    // second error on top of message.
    bool chained = false;
    std::string message;
};

// Binds members of one type key in order, stopping at the first that is
// missing; the error text then names it.
class PyShMemberBinder {
public:
    // Keeps both pointers without copying the text, so the strings must outlive the binder.
    PyShMemberBinder(const char* assembly, const char* type_key);
    // Binds one member unless an earlier one failed; false when missing.
    bool bind(const char* member_key, void** slot);
    // Takes a function pointer variable of whatever signature and passes its address on as void**.
    // The compiler cannot compare that signature with the .NET member, so the declared type of the
    // slot has to match it by hand.
    template <class F>
    bool bind(const char* member_key, F& slot) {
        return bind(member_key, reinterpret_cast<void**>(&slot));
    }
    bool failed() const { return failed_; }
    const std::string& error_msg() const { return error_; }

private:
    // Refers to the shared host environment; the binder does not own it.
    const HostEnvironment& host_;
    const char* assembly_;
    const char* type_key_;
    // Once true it stays true for the life of the binder, which makes later bind() calls return
    // false at once.
    bool failed_ = false;
    std::string error_;
};

// Process-wide access to the .NET members that register callbacks, release handles and start the
// services. The forwarding methods call their slot without a null check, so initialize() must have
// returned true before they are used.
class ExchangeHost {
public:
    static ExchangeHost& get_instance();
    // Returns false when a member is missing, and error_msg() then names it. The pointer is kept
    // as it is, so its text must live for as long as proxies may still bind.
    bool initialize(const char* assembly_name);
    const char* get_assembly_name() const { return assembly_name_; }
    const std::string& error_msg() const { return error_; }

    // A new UTF-16 text the caller owns (delete), or null.
    std::u16string* get_type_name(void* handle) const { return static_cast<std::u16string*>(get_type_name_(handle)); }
    // The setters pass a bare function pointer with no context argument, so a callback has to find
    // its state in globals.
    void set_exception_callback(void (*f)(PyObject*, PyObject*)) const { set_exception_callback_(f); }
    void set_catch_and_clear_error_callback(int32_t (*f)(PyObject**, PyStringArg*)) const {
        set_catch_and_clear_error_callback_(f);
    }
    void set_u16_bytes_builder_callback(void* (*f)(const char16_t*, int32_t)) const {
        set_u16_bytes_builder_callback_(f);
    }
    void set_py_unraisable_str_builder(PyObject* (*f)(const char16_t*, int32_t)) const {
        set_py_unraisable_str_builder_(f);
    }
    void set_py_str_builder_callback(PyObject* (*f)(const char16_t*, int32_t)) const {
        set_py_str_builder_callback_(f);
    }
    void set_py_bytes_builder_callback(PyObject* (*f)(const uint8_t*, int32_t)) const {
        set_py_bytes_builder_callback_(f);
    }
    // No length travels with the table, so the order and number of its entries must match what
    // .NET reads.
    void set_py_obj_api_callbacks(void* const* table) const { set_py_obj_api_callbacks_(table); }
    void set_py_static_callbacks(void* const* tables) const { set_py_static_callbacks_(tables); }
    void set_py_generic_callbacks(void* const* tables) const { set_py_generic_callbacks_(tables); }
    void free_pending_args(VariantArg* args, int32_t count) const { free_pending_args_(args, count); }
    // The callers in template.cpp test the handle for null before they come here.
    void free_instance(void* handle) const { free_instance_(handle); }
    void free_struct(void* handle) const { free_struct_(handle); }
    void init_services() const { init_services_(); }
    void* box_stc_target(void* handle) const { return box_stc_target_(handle); }

private:
    // Private, so that get_instance() holds the single object.
    ExchangeHost() = default;

    // The slots are null until initialize() fills them.
    void* (*get_type_name_)(void*) = nullptr;
    int32_t (*set_exception_callback_)(void (*)(PyObject*, PyObject*)) = nullptr;
    int32_t (*set_catch_and_clear_error_callback_)(int32_t (*)(PyObject**, PyStringArg*)) = nullptr;
    int32_t (*set_u16_bytes_builder_callback_)(void* (*)(const char16_t*, int32_t)) = nullptr;
    int32_t (*set_py_unraisable_str_builder_)(PyObject* (*)(const char16_t*, int32_t)) = nullptr;
    int32_t (*set_py_str_builder_callback_)(PyObject* (*)(const char16_t*, int32_t)) = nullptr;
    int32_t (*set_py_bytes_builder_callback_)(PyObject* (*)(const uint8_t*, int32_t)) = nullptr;
    int32_t (*set_py_obj_api_callbacks_)(void* const*) = nullptr;
    int32_t (*set_py_static_callbacks_)(void* const*) = nullptr;
    int32_t (*set_py_generic_callbacks_)(void* const*) = nullptr;
    void (*free_pending_args_)(VariantArg*, int32_t) = nullptr;
    void (*free_instance_)(void*) = nullptr;
    void (*free_struct_)(void*) = nullptr;
    int32_t (*init_services_)() = nullptr;
    void* (*box_stc_target_)(void*) = nullptr;

    // Borrowed pointer, null until initialize() runs.
    const char* assembly_name_ = nullptr;
    std::string error_;
};

// Text, hash, equality, type and disposal calls on .NET handles. Unlike ExchangeHost it binds in
// its constructor and has no separate start step.
class ObjectHost {
public:
    // The first call constructs and binds the service and later calls return the same object. A
    // failed bind is therefore not tried again, and ExchangeHost::initialize() must come before
    // the first call.
    static ObjectHost& get_instance();
    bool is_not_valid() const { return not_valid_; }
    const std::string& error_msg() const { return error_; }

    // The forwarders make no validity test. Check is_not_valid() first, since a failed bind leaves
    // at least one slot null.
    int32_t to_string_of_obj(void* handle, PyObject** out) const { return to_string_of_obj_(handle, out); }
    int32_t to_string_of_stc(void* handle, PyObject** out) const { return to_string_of_stc_(handle, out); }
    int32_t get_hash_code_of_obj(void* handle) const { return get_hash_code_of_obj_(handle); }
    int32_t get_hash_code_of_stc(void* handle) const { return get_hash_code_of_stc_(handle); }
    bool equals_of_obj(void* handle, const VariantArg* other) const { return equals_of_obj_(handle, other); }
    bool equals_of_stc(void* handle, const VariantArg* other) const { return equals_of_stc_(handle, other); }
    bool is_type_of(void* handle, const VariantArg* type) const { return is_type_of_(handle, type); }
    int32_t get_type_name(const VariantArg* arg, PyObject** out) const { return get_type_name_(arg, out); }
    int32_t get_obj_type(void* handle, void** out) const { return get_obj_type_(handle, out); }
    int32_t get_stc_type(void* handle, void** out) const { return get_stc_type_(handle, out); }
    void dispose(void* handle) const { dispose_(handle); }

private:
    ObjectHost();

    // Declared in the order of the constructor's bind chain; the slots from the first missing
    // member onward stay null.
    int32_t (*to_string_of_obj_)(void*, PyObject**) = nullptr;
    int32_t (*to_string_of_stc_)(void*, PyObject**) = nullptr;
    int32_t (*get_hash_code_of_obj_)(void*) = nullptr;
    int32_t (*get_hash_code_of_stc_)(void*) = nullptr;
    bool (*equals_of_obj_)(void*, const VariantArg*) = nullptr;
    bool (*equals_of_stc_)(void*, const VariantArg*) = nullptr;
    bool (*is_type_of_)(void*, const VariantArg*) = nullptr;
    int32_t (*get_type_name_)(const VariantArg*, PyObject**) = nullptr;
    int32_t (*get_obj_type_)(void*, void**) = nullptr;
    int32_t (*get_stc_type_)(void*, void**) = nullptr;
    void (*dispose_)(void*) = nullptr;

    bool not_valid_ = false;
    std::string error_;
};

// Starts or joins the host, binds the exchange service, hands .NET every
// callback and binds the object service: 0, or -1 with TypeError pending.
int initialize_clr_host(const std::string& first_text, const char* assembly_name, bool debug,
                        const std::string& family_key, const std::string& product_text);

// The nine static callback tables, in contract order.
void* const* get_all_py_wrapper_callbacks();
