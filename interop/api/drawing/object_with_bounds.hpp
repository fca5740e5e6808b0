// ObjectWithBounds: the base of shapes, figures and paths; IOrderedShape is the generated interface.
#pragma once

#include "gen/interop/drawing/i_ordered_shape_base.hpp"
#include "gen/interop/drawing/object_with_bounds_base.hpp"

namespace vemora::interop::api {

class ObjectWithBoundsModel : public gen::ObjectWithBoundsBase {};

}  // namespace vemora::interop::api
