// Stand-in for the managed runtime: one application domain per process,
// assemblies found by name in the folders of the domain's APP_PATHS
// property, and delegates resolved through each assembly's resolver.
//
// Test hook: VEMORA_STANDIN_INIT_ERROR=<code> makes coreclr_initialize fail
// with that code, so that the host's start-up failure path runs for real.
#include "hosting.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vemora::clr {
namespace {

// An entry enters the domain's map only once dlopen and the resolver lookup have both succeeded,
// so code that finds one can call `resolve` without a null check.
struct Assembly {
    void* library = nullptr;
    assembly_resolve_fn resolve = nullptr;
};

// `mutex` guards every other field. The exported functions hold it from entry to return, so
// load_assembly runs with it already held and must not lock it again.
struct Domain {
    std::string exe_path;
    std::string name;
    std::vector<std::string> app_paths;
    // Map nodes do not move on insertion, so the pointer load_assembly hands out stays valid when
    // further assemblies are added.
    std::map<std::string, Assembly> assemblies;  // by assembly name
    bool alive = false;
    std::mutex mutex;
};

// Built on the first call and never replaced; its address doubles as the host handle that callers
// must pass back.
Domain& domain() {
    static Domain instance;
    return instance;
}

constexpr unsigned int kDomainId = 1;

// Splits at ':' and drops empty items, so "/a::/b:" gives "/a" and "/b". The closing NUL counts as
// a separator too, which is how the last item gets pushed. `list` must not be null.
std::vector<std::string> split_paths(const char* list) {
    std::vector<std::string> out;
    std::string item;
    for (const char* p = list;; ++p) {
        if (*p == ':' || *p == '\0') {
            if (!item.empty()) out.push_back(item);
            item.clear();
            if (*p == '\0') break;
        } else {
            item += *p;
        }
    }
    return out;
}

// Loads an assembly on first use. Returns a result code.
int32_t load_assembly(Domain& d, const std::string& name, Assembly** out) {
    auto it = d.assemblies.find(name);
    if (it != d.assemblies.end()) {
        *out = &it->second;
        return kOk;
    }
    // Folders are tried in order and the first loadable file wins: "Core" with folder "/a" means
    // "/a/Core.so". Failures are not remembered, so a later request searches again.
    for (const auto& dir : d.app_paths) {
        std::string path = dir + "/" + name + ".so";
        // RTLD_NOW makes an unresolved function symbol fail here instead of at some later call;
        // RTLD_LOCAL keeps the resolver name, the same in every assembly, out of global lookup.
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            standin_trace("coreclr", "assembly '%s' not loadable from '%s': %s", name.c_str(), path.c_str(), dlerror());
            continue;
        }
        auto resolve = reinterpret_cast<assembly_resolve_fn>(dlsym(lib, kAssemblyResolver));
        // Unlike a failed dlopen, a library without the resolver ends the search; later folders
        // are not tried.
        if (!resolve) {
            standin_trace("coreclr", "'%s' is not an assembly (no resolver)", path.c_str());
            return kBadImageFormat;
        }
        standin_trace("coreclr", "assembly '%s' loaded from '%s'", name.c_str(), path.c_str());
        Assembly& a = d.assemblies[name];
        a.library = lib;  // assemblies stay loaded for the life of the process
        a.resolve = resolve;
        *out = &a;
        return kOk;
    }
    return kFileNotFound;
}

}  // namespace
}  // namespace vemora::clr

using namespace vemora::clr;

extern "C" __attribute__((visibility("default"))) int coreclr_initialize(const char* exe_path,
                                                                         const char* app_domain_name,
                                                                         int property_count, const char** property_keys,
                                                                         const char** property_values,
                                                                         void** host_handle, unsigned int* domain_id) {
    Domain& d = domain();
    std::lock_guard<std::mutex> lock(d.mutex);
    standin_trace("coreclr", "coreclr_initialize('%s', '%s', %d properties)", exe_path ? exe_path : "",
                  app_domain_name ? app_domain_name : "", property_count);
    // Checked before any state changes, so a forced failure leaves the domain as it was. Base 0
    // accepts decimal and 0x forms; a value that parses to 0, plain words included, has no effect.
    if (const char* forced = std::getenv("VEMORA_STANDIN_INIT_ERROR"); forced && *forced) {
        int code = static_cast<int>(std::strtol(forced, nullptr, 0));
        if (code != 0) return code;
    }
    if (d.alive) return kAlreadyInitialized;
    // The arrays may be null only when the count is 0.
    if (!host_handle || !domain_id || property_count < 0 || (property_count && (!property_keys || !property_values)))
        return kFail;
    d.exe_path = exe_path ? exe_path : "";
    d.name = app_domain_name ? app_domain_name : "";
    // A domain started after a shutdown gets fresh paths, but assemblies already in the map are
    // still found there without a search.
    d.app_paths.clear();
    // If APP_PATHS occurs twice, the last one with a value wins.
    for (int i = 0; i < property_count; ++i) {
        if (property_keys[i] && std::strcmp(property_keys[i], "APP_PATHS") == 0 && property_values[i])
            d.app_paths = split_paths(property_values[i]);
    }
    d.alive = true;
    *host_handle = &d;
    *domain_id = kDomainId;
    return kOk;
}

extern "C" __attribute__((visibility("default"))) int coreclr_create_delegate(void* host_handle, unsigned int domain_id,
                                                                              const char* assembly_name,
                                                                              const char* type_name,
                                                                              const char* method_name,
                                                                              void** delegate) {
    Domain& d = domain();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (host_handle != &d || domain_id != kDomainId || !d.alive || !delegate) return kFail;
    if (!assembly_name || !type_name || !method_name) return kFail;
    Assembly* assembly = nullptr;
    if (int32_t rc = load_assembly(d, assembly_name, &assembly); rc != kOk) return rc;
    void* fn = nullptr;
    // Runs under the domain's mutex, so a resolver must not call back into these functions.
    // `*delegate` is written only on answer 0; any answer but 0 and 1 is reported as a missing
    // member.
    switch (assembly->resolve(type_name, method_name, &fn)) {
        case 0:
            *delegate = fn;
            return kOk;
        case 1:
            return kTypeLoad;
        default:
            return kMissingMethod;
    }
}

extern "C" __attribute__((visibility("default"))) int coreclr_shutdown(void* host_handle, unsigned int domain_id) {
    Domain& d = domain();
    std::lock_guard<std::mutex> lock(d.mutex);
    standin_trace("coreclr", "coreclr_shutdown");
    if (host_handle != &d || domain_id != kDomainId || !d.alive) return kFail;
    // Only the flag changes: libraries stay mapped, so delegates already handed out still point at
    // loaded code, and coreclr_initialize may run again.
    d.alive = false;
    return kOk;
}
