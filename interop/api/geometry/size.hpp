// Size and SizeF: a width and a height, in 32-bit integers and in single
// precision.
#pragma once

#include "gen/interop/geometry/size_base.hpp"
#include "gen/interop/geometry/size_f_base.hpp"
#include "vemora/engine/drawing/geometry.hpp"

namespace vemora::interop::api {

class SizeModel : public EngineValue<Size, gen::SizeBase, engine::drawing::Size> {
public:
    using EngineValue::EngineValue;
};

class SizeFModel : public EngineValue<SizeF, gen::SizeFBase, engine::drawing::SizeF> {
public:
    using EngineValue::EngineValue;
};

}  // namespace vemora::interop::api
