// Cache: the engine's process-wide pixel cache settings and counters.
#pragma once

#include "gen/interop/image/cache_base.hpp"
#include "vemora/engine/cache.hpp"

namespace vemora::interop::api {

class CacheModel : public gen::CacheBase {
public:
    using Engine = engine::Cache;
};

}  // namespace vemora::interop::api
