// Configuration: the engine's process-wide buffer size hint.
#pragma once

#include "gen/interop/memorymanagement/memorymanagement/configuration_base.hpp"
#include "vemora/engine/parallel.hpp"

namespace vemora::interop::api::memorymanagement {

class ConfigurationModel : public gen::ConfigurationBase {};

}  // namespace vemora::interop::api::memorymanagement
