// Cache: the engine's process-wide pixel cache settings and counters.
#pragma once

#include "gen/interop/image/cache_base.hpp"
#include "vemora/engine/image/cache.hpp"

namespace vemora::interop::api {

class CacheModel : public gen::CacheBase {
public:
    using Engine = engine::image::Cache;
};

}  // namespace vemora::interop::api
