// ImageAttributes: how the colours of a drawn image are adjusted. Each
// category of ColorAdjustType keeps its own settings; drawing an image uses
// the bitmap category's where it has any, else the default one's.
#pragma once

#include "api/drawing/color_matrix.hpp"
#include "gen/interop/drawing/color_adjust_type_model.hpp"
#include "gen/interop/drawing/color_channel_flag_model.hpp"
#include "gen/interop/drawing/color_matrix_flag_model.hpp"
#include "gen/interop/drawing/image_attributes_base.hpp"
#include "gen/interop/drawing/wrap_mode_model.hpp"
#include "vemora/engine/raster.hpp"

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace vemora::interop::api {

struct ColorAdjustment {
    bool no_op = false;
    std::optional<std::array<float, 25>> matrix, gray_matrix;
    ColorMatrixFlag matrix_flag = ColorMatrixFlag::DEFAULT;
    std::optional<float> threshold, gamma;
    std::optional<std::pair<engine::drawing::Color, engine::drawing::Color>> color_key;
    std::vector<std::pair<engine::drawing::Color, engine::drawing::Color>> remap;
    // Last of all: the pixels' plain CMYK ink of one channel, as a gray
    // image (more ink darker).
    std::optional<ColorChannelFlag> output_channel;
    // The CMYK profile the output channel's ink comes from (through
    // LittleCMS); empty: the plain ink formula.
    std::vector<std::uint8_t> output_profile;
    bool has_any() const {
        return no_op || matrix || threshold || gamma || color_key || !remap.empty() || output_channel;
    }
};

class ImageAttributesModel : public gen::ImageAttributesBase {
public:
    // By ColorAdjustType: DEFAULT, BITMAP, BRUSH, PEN, TEXT.
    std::array<ColorAdjustment, 5> adjust;
    std::vector<std::pair<engine::drawing::Color, engine::drawing::Color>> brush_remap;
    WrapMode wrap_mode = WrapMode::CLAMP;
    engine::drawing::Color wrap_color;
    bool clamp = false;

    ColorAdjustment& of(ColorAdjustType type);
    // The settings drawing an image applies.
    const ColorAdjustment& for_images() const;
    // Applies them to 8-bit RGBA pixels in place.
    void apply(engine::Raster& rgba) const;
};

}  // namespace vemora::interop::api
