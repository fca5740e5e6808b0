#include "host_environment.hpp"

#include "pal.hpp"
#include "trace.hpp"

#include <cinttypes>
#include <cstdio>

extern "C" {
const char* VemoraDomainName = "VemoraCLRHostDomain";
const char* HostNotReady = "CLR Host is not ready";
}

namespace {

std::string env_name(const char* prefix, const char* family_key) {
    return std::string(prefix) + "_" + (family_key ? family_key : "");
}

template <class F>
F bind_entry(const DynamicLibrary& library, const char* name) {
    if (!library.handle()) throw std::logic_error("Library was not opened!");
    void* symbol = pal::get_symbol(library.handle(), name);
    if (!symbol) throw std::runtime_error(std::string("No such symbol: ") + name);
    return reinterpret_cast<F>(symbol);
}

}  // namespace

CoreClrInitException::CoreClrInitException(int32_t code, const std::string& exe_path, const char* domain_name,
                                           int property_count, const char* const* keys, const char* const* values) {
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%x", static_cast<uint32_t>(code));
    text_ = std::string("coreclr_initialize failed (0x") + hex + ") [<APP_DOMAIN_NAME>='" + domain_name +
            "',<HOST_EXE_PATH>='" + exe_path + "'";
    for (int i = 0; i < property_count; ++i) text_ += std::string(",<") + keys[i] + ">='" + values[i] + "'";
    text_ += "]";
}

HostEnvironment& HostEnvironment::instance(const char* first_text, bool debug, const char* family_key,
                                           const char* product_text, const char* runtime_directory,
                                           const char* assembly_directory) {
    static HostEnvironment host;
    if (host.started_) return host;
    // A start-up that failed after the wrapper library was loaded cannot be
    // redone (the library stays loaded); report the same failure again
    // rather than hand out a host that is half set up.
    if (host.library_.handle()) throw std::runtime_error(host.failure_);
    try {
        trace::initialize();
        host.initialize(first_text, debug, family_key, product_text, runtime_directory, assembly_directory);
        if (host.library_.is_first_load())
            host.create_default_app_domain();
        else
            host.domain_ready_ = host.coreclr_wrap_is_domain_initialized_() != 0;
    } catch (const std::exception& e) {
        host.failure_ = e.what();
        throw;
    }
    host.started_ = true;
    return host;
}

HostEnvironment::~HostEnvironment() {
    try_shutdown_default_app_domain();
}

std::string HostEnvironment::resolve_runtime_directory(const char* explicit_directory, const char* family_key,
                                                       const std::string& exe_directory) {
    if (explicit_directory) return explicit_directory;
    pal::string_t root;
    if (pal::getenv(env_name("NETCORE_WRAPPER_NETCORE_DIR", family_key).c_str(), root)) {
        // The variable is searched, never used as the directory itself; the
        // probe looks for the release file name also in debug mode.
        pal::string_t found;
        if (pal::get_major_netcore_path(root, "libvemora.clrbridge.so", found)) return found;
    }
    return exe_directory;
}

std::vector<std::string> HostEnvironment::resolve_assembly_folders(const char* explicit_directory,
                                                                   const char* family_key, bool debug,
                                                                   const std::string& exe_directory) {
    if (explicit_directory) return {explicit_directory};
    pal::string_t root;
    if (pal::getenv(env_name("NETCORE_WRAPPER_ASSEMBLY_DIR", family_key).c_str(), root)) {
        std::vector<std::string> folders;
        pal::get_app_folders(root, debug, folders);
        return folders;
    }
    return {exe_directory};
}

void HostEnvironment::complete_app_folders(std::vector<std::string>& folders, const std::string& runtime_directory) {
    for (const auto& f : folders)
        if (f == runtime_directory) return;
    folders.push_back(runtime_directory);
}

void HostEnvironment::initialize(const char* /*first_text*/, bool debug, const char* family_key,
                                 const char* /*product_text*/, const char* runtime_directory,
                                 const char* assembly_directory) {
    trace::info("Initializing .NET Core host...");
    exe_path_ = pal::get_entry_point_exe();
    debug_ = debug;
    const std::string library_name = get_libcoreclr_wrap_name();
    const std::string exe_directory = pal::path_get_directory(exe_path_);

    runtime_directory_ = resolve_runtime_directory(runtime_directory, family_key, exe_directory);
    trace::info("NETCORE_DIR: '%s'", runtime_directory_.c_str());

    std::vector<std::string> folders = resolve_assembly_folders(assembly_directory, family_key, debug, exe_directory);
    complete_app_folders(folders, runtime_directory_);
    assembly_paths_ = pal::join(folders, ':', false);
    trace::info("PRODUCT_ASSEMBLY_DIR: '%s'", assembly_paths_.c_str());

    const std::string library_path = pal::build_path(runtime_directory_, library_name);
    trace::verbose("Loading: '%s'", library_path.c_str());
    library_ = DynamicLibrary::load(library_path, library_name);
    trace::info("wrap dll loaded");
    library_.set_can_free(false);

    coreclr_wrap_initialize_ = bind_entry<initialize_fn>(library_, "coreclr_wrap_initialize");
    coreclr_wrap_create_delegate_ = bind_entry<create_delegate_fn>(library_, "coreclr_wrap_create_delegate");
    coreclr_wrap_shutdown_ = bind_entry<shutdown_fn>(library_, "coreclr_wrap_shutdown");
    coreclr_wrap_is_domain_initialized_ =
        bind_entry<is_domain_initialized_fn>(library_, "coreclr_wrap_is_domain_initialized");

    if (library_.is_first_load()) {
        auto coreclr_wrap_load = bind_entry<load_fn>(library_, "coreclr_wrap_load");
        const std::string coreclr_path = pal::build_path(runtime_directory_, "libcoreclr.so");
        trace::verbose("Loading2: '%s'", coreclr_path.c_str());
        if (coreclr_wrap_load(coreclr_path.c_str()) == 0) throw std::runtime_error("init coreclr wap");
    }
    trace::info(".NET Core host ready.");
}

int HostEnvironment::create_default_app_domain() {
    if (domain_ready_) return 0;
    trace::info("Creating default AppDomain...");
    const char* keys[] = {"TRUSTED_PLATFORM_ASSEMBLIES", "APP_PATHS", "APP_NI_PATHS", "NATIVE_DLL_SEARCH_DIRECTORIES",
                          "AppDomainCompatSwitch"};
    const char* values[] = {"", assembly_paths_.c_str(), assembly_paths_.c_str(), assembly_paths_.c_str(),
                            "UseLatestBehaviorWhenTFMNotSpecified"};
    // The traced formats keep their historical "%hs", which prints as "%s".
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    trace::verbose("APP_PATH: '%hs'", assembly_paths_.c_str());
    trace::verbose("APP_NI_PATHS: '%hs'", assembly_paths_.c_str());
    trace::verbose("NATIVE_DLL_SEARCH_DIRECTORIES: '%hs'", assembly_paths_.c_str());
    trace::verbose("HOST_EXE_PATH: '%hs'", exe_path_.c_str());
#pragma GCC diagnostic pop
    int32_t rc = coreclr_wrap_initialize_(exe_path_.c_str(), VemoraDomainName, 5, keys, values);
    if (rc != 0) throw CoreClrInitException(rc, exe_path_, VemoraDomainName, 5, keys, values);
    domain_ready_ = true;
    trace::info("Default AppDomain ready.");
    return 1;
}

int HostEnvironment::try_shutdown_default_app_domain() {
    if (!coreclr_wrap_shutdown_ || !domain_ready_) return -1;
    if (library_.handle() && library_.is_first_load()) {
        trace::info("Shutdowning .NET Core host...");
        int32_t rc = coreclr_wrap_shutdown_();
        trace::info(".NET Core host is down: %d", rc);
        domain_ready_ = false;
        return 0;
    }
    domain_ready_ = false;
    return -1;
}

int32_t HostEnvironment::try_create_delegate(const char* assembly, const char* type_key, const char* member_key,
                                             void** out) const {
    return coreclr_wrap_create_delegate_(assembly, type_key, member_key, out);
}

const char* HostEnvironment::get_libcoreclr_wrap_name() const {
    return debug_ ? "libvemora.clrbridge.debug.so" : "libvemora.clrbridge.so";
}
