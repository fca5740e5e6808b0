// Kinds of layer known by identity so far.
#pragma once

#include "gen/interop/layers/fileformats/psd/layers/layer_group_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/shape_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/text_layer_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers {

class LayerGroupModel : public gen::LayerGroupBase {};
class TextLayerModel : public gen::TextLayerBase {};
class ShapeLayerModel : public gen::ShapeLayerBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers
