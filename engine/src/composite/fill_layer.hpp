// Fill layers that keep no pixels, drawn from their settings: gradient
// fills through the gradient renderer, pattern fills through the tiler.
#pragma once

#include "plan.hpp"
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/drawing/stroke.hpp"
#include "vemora/engine/psd/descriptor.hpp"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace vemora::engine::composite::detail {

// A colour descriptor (RGBC, HSBC, CMYC, LbCl, Grsc) in the document's
// colour space, `channels` values as the compositor keeps them. A colour
// in the document's own model keeps its values; others go through RGB.
// None for another class of colour (a book colour, say).
std::optional<std::array<float, 16>> color_in_document(const psd::descriptor::Descriptor& color,
                                                       const psd::Document& document, int channels);

// The bounds of a shape layer's outline points in whole pixels: rounded,
// as Photoshop places a fill layer's gradient or pattern, or `outward` to
// the pixels the bounds touch, as versions since CS6 place a layer
// effect's. None for a layer without a vector mask.
std::optional<psd::Rect> shape_box(const psd::Document& document, const psd::Layer& layer, bool outward);

// The bounds of the outline a shape layer's vector mask draws, the extremes
// of its curves rather than their control points (which may stand well
// outside them), each rounded to the nearest pixel. None for a layer
// without a vector mask or with an empty outline.
std::optional<psd::Rect> outline_box(const psd::Document& document, const psd::Layer& layer);

// A gradient sampled into `n` entries in the document's colour space of
// `channels` colour channels, mixed there as the document mixes its
// gradients (stops in the document's own model keep their values).
GradientTable gradient_in_document(const Gradient& gradient, const psd::Document& document, int channels,
                                   std::size_t n);

// A pattern's pixels in the document's colour space of `channels` colour
// channels: a gray pattern in a gray document keeps its values, others are
// taken from their RGB pixels through the colour module.
PatternImage pattern_in_document(const psd::Pattern& pattern, const psd::Document& document, int channels);

// Content for a gradient (GdFl) or pattern (PtFl) fill layer, over the
// whole plane (its masks give it its shape), in the document's colour
// space of `channels` colour channels. Null when the layer is neither or
// cannot be drawn; `why` then says what is missing.
std::shared_ptr<const LayerContent> fill_layer_content(const psd::Document& document, const psd::Layer& layer,
                                                       int channels, std::string& why);

// Whether a fill layer's fill (GdFl, PtFl, SoCo) has no transparency of
// its own: a colour, a gradient whose stops are all opaque, a pattern
// without transparent pixels. False for a layer that is no fill layer, or
// whose fill cannot be read.
bool fill_is_opaque(const psd::Document& document, const psd::Layer& layer);

// What a layer paints with: `content` when set (a gradient or a pattern,
// with its own transparency), otherwise the opaque `color` (document
// colour space).
struct Paint {
    std::array<float, 16> color{};
    std::shared_ptr<const LayerContent> content;
};

// How a stroke style (a vstk block's descriptor) strokes: whether it does,
// the pen, its opacity and blend mode, and whether the shape is filled.
struct StrokeParams {
    bool enabled = false;
    drawing::StrokeStyle pen;
    float opacity = 1;
    BlendMode mode = BlendMode::Normal;
    bool fill_on = true;
};
StrokeParams stroke_params(const psd::descriptor::Descriptor& style);

// A shape layer without pixels drawn whole from its outline: `fill`
// inside it (left out when the layer's fill is off) and its vector stroke
// (vstk) over it, with the stroke's width, alignment, caps, joins, dashes
// and content (a colour, gradient or pattern), blended over the fill with
// the stroke's blend mode and opacity. Null when the layer has no enabled
// stroke or it cannot be drawn (`why` says then).
std::shared_ptr<const LayerContent> shape_layer_content(const psd::Document& document, const psd::Layer& layer,
                                                        int channels, const Paint& fill, std::string& why);

}  // namespace vemora::engine::composite::detail
