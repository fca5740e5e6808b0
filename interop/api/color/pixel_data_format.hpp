// PixelDataFormat: the layout of raw pixel data. Formats compare by layout.
#pragma once

#include "gen/interop/color/pixel_data_format_base.hpp"
#include "gen/interop/color/pixel_format_model.hpp"
#include "vemora/engine/drawing/pixel_data_format.hpp"

namespace vemora::interop::api {

class PixelDataFormatModel
    : public EngineEquatable<PixelDataFormat, gen::PixelDataFormatBase, engine::drawing::PixelDataFormat> {
public:
    using EngineEquatable::EngineEquatable;
};

}  // namespace vemora::interop::api
