#include "gen/interop/image/cache_model.hpp"

namespace vemora::interop::api {

void Cache::call_000_SetDefaults() {
    Engine::set_defaults();
}

bool Cache::getsa_ExactReallocateOnly() {
    return Engine::exact_reallocate_only();
}

void Cache::setsa_ExactReallocateOnly(bool v) {
    Engine::set_exact_reallocate_only(v);
}

String Cache::getsa_CacheFolder() {
    return Engine::cache_folder();
}

void Cache::setsa_CacheFolder(const String& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    Engine::set_cache_folder(*v);
}

std::int64_t Cache::getsa_AllocatedMemoryBytesCount() {
    return Engine::allocated_memory_bytes_count();
}

std::int64_t Cache::getsa_AllocatedDiskBytesCount() {
    return Engine::allocated_disk_bytes_count();
}

std::int32_t Cache::getsa_MaxMemoryForCache() {
    return Engine::max_memory_for_cache();
}

void Cache::setsa_MaxMemoryForCache(std::int32_t v) {
    Engine::set_max_memory_for_cache(v);
}

std::int32_t Cache::getsa_MaxDiskSpaceForCache() {
    return Engine::max_disk_space_for_cache();
}

void Cache::setsa_MaxDiskSpaceForCache(std::int32_t v) {
    Engine::set_max_disk_space_for_cache(v);
}

CacheType Cache::getsa_CacheType() {
    return static_cast<CacheType>(Engine::cache_type());
}

void Cache::setsa_CacheType(CacheType v) {
    Engine::set_cache_type(static_cast<engine::CacheType>(v));
}

}  // namespace vemora::interop::api
