// The runtime's hosting interface, as the wrapper library calls it. The
// runtime is loaded by path at run time; nothing links against it.
#pragma once

#include "vemora/clr/assembly.hpp"

#include <cstdint>

extern "C" {
using coreclr_initialize_fn = int (*)(const char* exe_path, const char* app_domain_name, int property_count,
                                      const char** property_keys, const char** property_values, void** host_handle,
                                      unsigned int* domain_id);
using coreclr_create_delegate_fn = int (*)(void* host_handle, unsigned int domain_id, const char* assembly_name,
                                           const char* type_name, const char* method_name, void** delegate);
using coreclr_shutdown_fn = int (*)(void* host_handle, unsigned int domain_id);
}

namespace vemora::clr {

// Result codes of the runtime (the usual HRESULT values).
constexpr int32_t kOk = 0;
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);            // no domain / bad call
constexpr int32_t kFileNotFound = static_cast<int32_t>(0x80070002u);    // assembly not found
constexpr int32_t kBadImageFormat = static_cast<int32_t>(0x8007000Bu);  // not an assembly
constexpr int32_t kTypeLoad = static_cast<int32_t>(0x80131522u);        // type key unknown
constexpr int32_t kMissingMethod = static_cast<int32_t>(0x80131513u);   // member key unknown
constexpr int32_t kAlreadyInitialized = static_cast<int32_t>(0x80131022u);

}  // namespace vemora::clr
