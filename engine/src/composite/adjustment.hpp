// Adjustment layers as the compositor applies them: the layer's settings
// record, made ready once for the document's colour mode and depth.
#pragma once

#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/composite/adjustments_apply.hpp"

#include <memory>
#include <string>

namespace vemora::engine::composite::detail {

// What the adjustments of `doc` take from the document (its tone curve).
composite::AdjustmentContext adjustment_context(const psd::Document& doc);

// The content of an adjustment layer; null when its adjustment is not one
// the engine applies, or not in this colour mode (`why` then says so).
// `approximation` names what the result only approximates.
std::shared_ptr<const LayerContent> adjustment_content(const psd::Layer& layer, psd::ColorMode mode, int depth,
                                                       const composite::AdjustmentContext& context, std::string& why,
                                                       std::string& approximation);

// One content applying adjustment content `first` and then `then` (the
// colour on the depth's grid between them), or null when the two do not
// fold into one.
std::shared_ptr<const LayerContent> fold_adjustments(const LayerContent& first, const LayerContent& then);

}  // namespace vemora::engine::composite::detail
