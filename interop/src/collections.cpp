#include "vemora/interop/collections.hpp"

#include <map>
#include <mutex>

namespace vemora::interop {

const TypeInfo& array_type_info(const std::string& element_full_name) {
    // One TypeInfo per array type, made on first use and kept for the
    // process (the names they point to live in the map's keys).
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<TypeInfo>> infos;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = infos[element_full_name + "[]"];
    if (!slot) {
        auto it = infos.find(element_full_name + "[]");
        slot = std::make_unique<TypeInfo>(it->first.c_str(), TypeInfo::Kind::Class, &kArrayType);
    }
    return *slot;
}

const TypeInfo kArrayType("System.Array", TypeInfo::Kind::Class, &kObjectType);

}  // namespace vemora::interop
