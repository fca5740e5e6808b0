// Stand-in for the family's wrapper library: loads the runtime by path,
// creates the one application domain and hands out delegates. The module's
// host reaches it only through the five exported entry points.
#include "hosting.hpp"

#include <dlfcn.h>

#include <mutex>

namespace vemora::clr {
namespace {

// `library` and the three function pointers are set together, so one non-null pointer implies the
// rest. `host_handle` and `domain_id` count only while `domain_ready` is true. `mutex` guards them
// all.
struct Runtime {
    void* library = nullptr;
    coreclr_initialize_fn initialize = nullptr;
    coreclr_create_delegate_fn create_delegate = nullptr;
    coreclr_shutdown_fn shutdown = nullptr;
    void* host_handle = nullptr;
    unsigned int domain_id = 0;
    bool domain_ready = false;
    std::mutex mutex;
};

Runtime& runtime() {
    static Runtime instance;
    return instance;
}

}  // namespace
}  // namespace vemora::clr

using namespace vemora::clr;

#define VEMORA_WRAP_EXPORT extern "C" __attribute__((visibility("default")))

// Non-zero on success.
VEMORA_WRAP_EXPORT int32_t coreclr_wrap_load(const char* coreclr_path) {
    Runtime& r = runtime();
    std::lock_guard<std::mutex> lock(r.mutex);
    standin_trace("clrbridge", "coreclr_wrap_load('%s')", coreclr_path ? coreclr_path : "");
    // Once a runtime is loaded, every further call succeeds and its path is ignored, even a null
    // one.
    if (r.library) return 1;
    if (!coreclr_path) return 0;
    void* lib = dlopen(coreclr_path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        standin_trace("clrbridge", "runtime not loadable: %s", dlerror());
        return 0;
    }
    // The entry points go into locals first, so a library lacking one is closed with `r` untouched
    // and a later call may try another path.
    auto init = reinterpret_cast<coreclr_initialize_fn>(dlsym(lib, "coreclr_initialize"));
    auto create = reinterpret_cast<coreclr_create_delegate_fn>(dlsym(lib, "coreclr_create_delegate"));
    auto shut = reinterpret_cast<coreclr_shutdown_fn>(dlsym(lib, "coreclr_shutdown"));
    if (!init || !create || !shut) {
        standin_trace("clrbridge", "'%s' lacks the hosting entry points", coreclr_path);
        dlclose(lib);
        return 0;
    }
    r.library = lib;
    r.initialize = init;
    r.create_delegate = create;
    r.shutdown = shut;
    return 1;
}

// 0 on success, else the runtime's error code.
VEMORA_WRAP_EXPORT int32_t coreclr_wrap_initialize(const char* exe_path, const char* app_domain_name,
                                                   int32_t property_count, const char** property_keys,
                                                   const char** property_values) {
    Runtime& r = runtime();
    std::lock_guard<std::mutex> lock(r.mutex);
    standin_trace("clrbridge", "coreclr_wrap_initialize('%s', '%s')", exe_path ? exe_path : "",
                  app_domain_name ? app_domain_name : "");
    // Null until coreclr_wrap_load has succeeded, which makes loading the required first step.
    if (!r.initialize) return kFail;
    if (r.domain_ready) return kAlreadyInitialized;
    // The runtime writes the handle and id straight into `r`. On failure `domain_ready` stays
    // false, so they go unused and the call can be repeated.
    int rc = r.initialize(exe_path, app_domain_name, property_count, property_keys, property_values, &r.host_handle,
                          &r.domain_id);
    if (rc == kOk) r.domain_ready = true;
    return rc;
}

// 0 with *out set, else the runtime's error code.
VEMORA_WRAP_EXPORT int32_t coreclr_wrap_create_delegate(const char* assembly_name, const char* type_key,
                                                        const char* member_key, void** out) {
    Runtime& r = runtime();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Null names are passed on, and the runtime answers them with kFail; the "" substitutes below
    // serve only the trace's %s.
    if (!r.domain_ready || !out) return kFail;
    int rc = r.create_delegate(r.host_handle, r.domain_id, assembly_name, type_key, member_key, out);
    if (rc != kOk)
        standin_trace("clrbridge", "no delegate for %s / %s / %s (0x%x)", assembly_name ? assembly_name : "",
                      type_key ? type_key : "", member_key ? member_key : "", static_cast<unsigned>(rc));
    return rc;
}

// 0 on success, kFail when no domain is ready. The library stays loaded, so
// coreclr_wrap_initialize can follow without another load.
VEMORA_WRAP_EXPORT int32_t coreclr_wrap_shutdown() {
    Runtime& r = runtime();
    std::lock_guard<std::mutex> lock(r.mutex);
    standin_trace("clrbridge", "coreclr_wrap_shutdown");
    if (!r.domain_ready) return kFail;
    // Cleared before the runtime answers, so whatever code comes back the domain counts as gone
    // here and a second shutdown gets kFail.
    r.domain_ready = false;
    return r.shutdown(r.host_handle, r.domain_id);
}

// Answers 1 or 0, not a result code: 1 from a successful initialize until the next shutdown, and 0
// while a runtime is merely loaded.
VEMORA_WRAP_EXPORT int32_t coreclr_wrap_is_domain_initialized() {
    Runtime& r = runtime();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.domain_ready ? 1 : 0;
}
