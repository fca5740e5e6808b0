// BuildVersionInfo: the facts of this build, as the engine was configured.
#pragma once

#include "gen/interop/image/build_version_info_base.hpp"
#include "vemora/engine/build_info.hpp"

namespace vemora::interop::api {

class BuildVersionInfoModel : public gen::BuildVersionInfoBase {
public:
    using Engine = engine::BuildInfo;
};

}  // namespace vemora::interop::api
