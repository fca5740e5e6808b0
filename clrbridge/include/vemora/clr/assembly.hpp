// What an assembly and the runtime that loads it agree on: the resolver
// every assembly exports, its answers, and the stand-ins' diagnostics.
#pragma once

namespace vemora::clr {

// Every assembly exports this resolver: 0 bound, 1 unknown type key,
// 2 unknown member key.
constexpr const char* kAssemblyResolver = "vemora_clr_assembly_resolve";
using assembly_resolve_fn = int (*)(const char* type_key, const char* member_key, void** out);

// Diagnostics of the stand-ins, switched on by VEMORA_STANDIN_TRACE.
void standin_trace(const char* component, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vemora::clr
