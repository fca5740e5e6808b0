// GraphicsPath: a path of figures with a fill mode.
#pragma once

#include "gen/interop/drawing/graphics_path_base.hpp"

namespace vemora::interop::api {

class GraphicsPathModel : public gen::GraphicsPathBase {};

}  // namespace vemora::interop::api
