// Layer: one entry of photoshop:TextLayers, a layer's name and its text.
#pragma once

#include "gen/interop/xmp/schemas/xmp/schemas/photoshop/layer_base.hpp"

namespace vemora::interop::api::xmp::schemas::photoshop {

class LayerModel : public gen::LayerBase {
public:
    String name, text;
};

}  // namespace vemora::interop::api::xmp::schemas::photoshop
