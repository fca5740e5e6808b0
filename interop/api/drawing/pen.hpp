// Pen: how outlines are stroked.
#pragma once

#include "gen/interop/drawing/pen_base.hpp"

namespace vemora::interop::api {

class PenModel : public gen::PenBase {};

}  // namespace vemora::interop::api
