// Graphics: drawing onto an image.
#pragma once

#include "gen/interop/drawing/graphics_base.hpp"

namespace vemora::interop::api {

class GraphicsModel : public gen::GraphicsBase {};

}  // namespace vemora::interop::api
