// Region: an area of the drawing surface.
#pragma once

#include "gen/interop/drawing/region_base.hpp"

namespace vemora::interop::api {

class RegionModel : public gen::RegionBase {};

}  // namespace vemora::interop::api
