// Native entry points of the assembly, registered by type key and member
// key. The wrapper library resolves a (type key, member key) pair through
// vemora_clr_assembly_resolve; members are registered by static tables in
// the files that implement them.
#pragma once

#include <cstddef>

namespace vemora::interop {

struct MemberExport {
    const char* member_key;
    void* function;
};

struct TypeExport {
    const char* type_key;
    const MemberExport* members;
    std::size_t member_count;
};

// Registers a type's members; called by static registrars at load time.
void register_type_exports(const TypeExport& type);

struct TypeExportRegistrar {
    explicit TypeExportRegistrar(const TypeExport& type) { register_type_exports(type); }
};

template <class F>
void* export_fn(F* f) {
    return reinterpret_cast<void*>(f);
}

}  // namespace vemora::interop
