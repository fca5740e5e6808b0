// The models of the two layouts of a layer's mask record. Each derives from
// the generated class of LayerMaskData, so this header comes after that
// model's own.

#pragma once

#include "gen/interop/layers/fileformats/psd/layers/layer_mask_data_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_mask_data_full_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_mask_data_short_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers {

class LayerMaskDataFullModel : public gen::LayerMaskDataFullBase {};
class LayerMaskDataShortModel : public gen::LayerMaskDataShortBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers
