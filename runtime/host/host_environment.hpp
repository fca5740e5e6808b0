// The process-wide host of the runtime: finds the runtime and the product
// assemblies, loads the family's wrapper library, starts the runtime (first
// loader) or joins the one another family module started, and turns
// (assembly, type key, member key) triples into native function pointers.
#pragma once

#include "dynamic_library.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
// Exported data of the module.
extern __attribute__((visibility("default"))) const char* VemoraDomainName;
extern __attribute__((visibility("default"))) const char* HostNotReady;
}

class CoreClrInitException : public std::exception {
public:
    CoreClrInitException(int32_t code, const std::string& exe_path, const char* domain_name, int property_count,
                         const char* const* keys, const char* const* values);
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

class HostEnvironment {
public:
    using initialize_fn = int32_t (*)(const char*, const char*, int32_t, const char**, const char**);
    using create_delegate_fn = int32_t (*)(const char*, const char*, const char*, void**);
    using shutdown_fn = int32_t (*)();
    using is_domain_initialized_fn = int32_t (*)();
    using load_fn = int32_t (*)(const char*);

    // The first call builds the host; later calls (and every call once the
    // library is held) return it as it is. Throws on start-up failure.
    static HostEnvironment& instance(const char* first_text, bool debug, const char* family_key,
                                     const char* product_text, const char* runtime_directory = nullptr,
                                     const char* assembly_directory = nullptr);
    // The host after start-up (the arguments are ignored then).
    static HostEnvironment& instance() { return instance(nullptr, false, nullptr, nullptr); }

    ~HostEnvironment();
    HostEnvironment(const HostEnvironment&) = delete;
    HostEnvironment& operator=(const HostEnvironment&) = delete;

    void initialize(const char* first_text, bool debug, const char* family_key, const char* product_text,
                    const char* runtime_directory, const char* assembly_directory);
    int create_default_app_domain();
    int try_shutdown_default_app_domain();
    int32_t try_create_delegate(const char* assembly, const char* type_key, const char* member_key, void** out) const;
    const char* get_libcoreclr_wrap_name() const;
    static void complete_app_folders(std::vector<std::string>& folders, const std::string& runtime_directory);

    const std::string& exe_path() const { return exe_path_; }
    const std::string& runtime_directory() const { return runtime_directory_; }
    const std::string& assembly_paths() const { return assembly_paths_; }
    bool is_domain_ready() const { return domain_ready_; }
    bool is_first_load() const { return library_.is_first_load(); }

    // The discovery rules, on their own.
    static std::string resolve_runtime_directory(const char* explicit_directory, const char* family_key,
                                                 const std::string& exe_directory);
    static std::vector<std::string> resolve_assembly_folders(const char* explicit_directory, const char* family_key,
                                                             bool debug, const std::string& exe_directory);

private:
    HostEnvironment() = default;

    std::string exe_path_;
    std::string runtime_directory_;
    std::string assembly_paths_;
    DynamicLibrary library_;
    initialize_fn coreclr_wrap_initialize_ = nullptr;
    create_delegate_fn coreclr_wrap_create_delegate_ = nullptr;
    shutdown_fn coreclr_wrap_shutdown_ = nullptr;
    is_domain_initialized_fn coreclr_wrap_is_domain_initialized_ = nullptr;
    bool domain_ready_ = false;
    bool debug_ = false;
    bool started_ = false;
    std::string failure_;  // why a start-up that loaded the library failed
};
