// The adjustment layers, one class per settings record.
#pragma once

#include "api/layers/adjustment_layer.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/black_white_adjustment_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/brightness_contrast_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/channel_mixer_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/color_balance_adjustment_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/curves_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/exposure_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/gradient_map_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/hue_saturation_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/invert_adjustment_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/levels_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/photo_filter_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/posterize_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/selective_color_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/threshold_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/vibrance_layer_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/blnc_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/blwh_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/curv_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/expa_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/hue_2_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/mixr_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/phfl_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/post_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vib_a_resource_model.hpp"
#include "vemora/engine/psd/adjustment_blocks.hpp"

#include <memory>

namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers {

// A model over a document record: the layer kinds' maker and the factories
// make them with the record's image.
#define VEMORA_ADJUSTMENT_LAYER_MODEL(Name)                                               \
    class Name##Model : public gen::Name##Base {                                          \
    public:                                                                               \
        Name##Model() = default;                                                          \
        explicit Name##Model(std::shared_ptr<Engine> image) { attach(std::move(image)); } \
    };
// Each use pastes its argument into two names: CurvesLayer gives a class CurvesLayerModel deriving
// from gen::CurvesLayerBase. The argument must therefore be the exact stem of a declared base,
// which is why ColorBalanceAdjustmentLayer carries the longer ending and LevelsLayer does not. The
// macro already ends with the closing brace and semicolon of the class, so a use takes no
// semicolon of its own. Classes made this way declare two constructors and nothing else; a layer
// kind that needs a further member has to be written out by hand, as SelectiveColorLayerModel is.
VEMORA_ADJUSTMENT_LAYER_MODEL(CurvesLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(ExposureLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(HueSaturationLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(VibranceLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(ColorBalanceAdjustmentLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(LevelsLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(PhotoFilterLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(ChannelMixerLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(BrightnessContrastLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(InvertAdjustmentLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(BlackWhiteAdjustmentLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(ThresholdLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(PosterizeLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(GradientMapLayer)

class SelectiveColorLayerModel : public gen::SelectiveColorLayerBase {
public:
    // Repeats the macro's pair of constructors, since the macro has no room for plate_of; a change
    // to the constructors there has to be made here as well. This one does not call attach, so it
    // gives the new layer no image.
    SelectiveColorLayerModel() = default;
    // explicit keeps a bare pointer to an Engine from turning silently into a layer model, for
    // instance in an argument list. The pointer comes by value and is moved on to attach, so a
    // caller that passes a named pointer keeps its own share. attach runs in the constructor body,
    // when the base part is already constructed.
    explicit SelectiveColorLayerModel(std::shared_ptr<Engine> image) { attach(std::move(image)); }
    // The plate of a colour range (plate 0 of the record is unused).
    static std::size_t plate_of(int32_t selective_colors_type);
};

}  // namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers
