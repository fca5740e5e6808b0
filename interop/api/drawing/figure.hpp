// Figure: shapes joined in order.
#pragma once

#include "gen/interop/drawing/figure_base.hpp"

namespace vemora::interop::api {

class FigureModel : public gen::FigureBase {};

}  // namespace vemora::interop::api
