// The assembly's resolver: the runtime asks it for the native entry point
// of a (type key, member key) pair.
//
// Test hook: VEMORA_STANDIN_HIDE is a comma-separated list of member keys,
// or of "type key::member key" pairs, that the resolver pretends not to
// have, so that the module's binding failures can be provoked for real.
#include "vemora/interop/exports.hpp"

#include "vemora/clr/assembly.hpp"
#include "vemora/interop/object.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace vemora::interop {

namespace {

struct Registry {
    std::vector<const TypeExport*> types;
    std::unordered_map<std::string_view, const TypeExport*> by_key;
    std::mutex mutex;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

bool hidden_by_test_hook(std::string_view type_key, std::string_view member_key) {
    const char* list = std::getenv("VEMORA_STANDIN_HIDE");
    if (!list || !*list) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        std::size_t sep = item.find("::");
        if (sep == std::string_view::npos ? item == member_key
                                          : item.substr(0, sep) == type_key && item.substr(sep + 2) == member_key)
            return true;
    }
    return false;
}

}  // namespace

void register_type_exports(const TypeExport& type) {
    registry().types.push_back(&type);
}

}  // namespace vemora::interop

using namespace vemora::interop;

// 0 bound, 1 unknown type key, 2 unknown member key.
extern "C" __attribute__((visibility("default"))) int vemora_clr_assembly_resolve(const char* type_key,
                                                                                  const char* member_key, void** out) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.by_key.size() != r.types.size()) {
        r.by_key.clear();
        for (const TypeExport* t : r.types) r.by_key.emplace(t->type_key, t);
    }
    auto it = r.by_key.find(type_key);
    if (it == r.by_key.end()) return 1;
    if (hidden_by_test_hook(type_key, member_key)) return 2;
    const TypeExport& type = *it->second;
    for (std::size_t i = 0; i < type.member_count; ++i) {
        if (std::strcmp(type.members[i].member_key, member_key) == 0) {
            *out = type.members[i].function;
            return 0;
        }
    }
    return 2;
}
static_assert(std::is_same_v<decltype(&vemora_clr_assembly_resolve), vemora::clr::assembly_resolve_fn>,
              "the resolver the runtime looks up has the signature it calls");

// For tests: how many handles the module still holds.
extern "C" __attribute__((visibility("default"))) std::size_t vemora_standin_live_handles() {
    return live_handle_count();
}
