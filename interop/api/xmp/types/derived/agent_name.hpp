// XmpAgentName: a text value of its own XMP kind.
#pragma once

#include "gen/interop/xmp/types/derived/xmp/types/derived/xmp_agent_name_base.hpp"

namespace vemora::interop::api::xmp::types::derived {

class XmpAgentNameModel : public gen::XmpAgentNameBase {};

}  // namespace vemora::interop::api::xmp::types::derived
