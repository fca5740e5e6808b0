// The document's factories of adjustment layers: a new record on top,
// without pixels of its own, holding the settings record at its defaults
// (the resource classes' new records, so that a layer and a resource made
// from scratch hold the same bytes), named as Photoshop names new
// adjustment layers.
#include "api/layerresources/adjustment_resources.hpp"
#include "api/layers/adjustment_layers.hpp"
#include "api/layers/channel_mixer_layers.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/blnc_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/blwh_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/cg_ed_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/curv_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/expa_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/grdm_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/hue_2_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/levl_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/mixr_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/nvrt_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/post_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vib_a_resource_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/black_white_adjustment_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/brightness_contrast_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/channel_mixer_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/color_balance_adjustment_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/curves_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/exposure_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/gradient_map_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/hue_saturation_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/invert_adjustment_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/levels_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/photo_filter_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/posterize_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/selective_color_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/threshold_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/vibrance_layer_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/adjustment_blocks.hpp"
#include "vemora/engine/psd/document.hpp"

#include <string>

namespace vemora::interop::api::fileformats::psd {

namespace epsd = engine::psd;
namespace lr = layers::layerresources;
namespace adj = layers::adjustmentlayers;
using epsd::fourcc;

namespace {

// Adds the layer "<name> <n>" (n counting the document's layers of the
// kind) holding `settings` as its only settings record, and hands out its
// model.
template <class T>
std::shared_ptr<T> add_adjustment(PsdImage& image, const char* name, epsd::TaggedBlock settings) {
    image.psd().take_written_pixels(true);
    epsd::Document& d = image.document();
    // Starts at 1 because the new layer counts itself. It is a count of layers holding this key,
    // whatever they are called: with two curves layers present the next is "Curves 3", even if
    // those two were renamed.
    std::size_t same = 1;
    for (const epsd::Layer& l : d.layers())
        if (l.blocks().find(settings.key)) ++same;
    // The loop above has to be finished before this line, or the new record could be counted too.
    // The empty rectangle gives the layer no bounds of its own.
    epsd::Layer& added = d.add_layer(std::string(name) + " " + std::to_string(same), epsd::Rect{});
    // The block must be on the record before the model is asked for, because the class of an
    // adjustment layer is chosen from the keys of the blocks its record holds. Only the key and
    // the data of the settings are used.
    added.blocks().set_data(settings.key, std::move(settings.data));
    // Tells the image side that the document has another layer, before layer_at() below looks it
    // up by its index.
    image.psd().layers_changed();
    // The added record is the last in the list, so its index is the size less one, and the list
    // cannot be empty here. The cast gives null if the model made for the record is not a T, which
    // is turned into an exception instead of a null result.
    auto made = std::dynamic_pointer_cast<T>(image.layer_at(d.layers().size() - 1));
    if (!made) throw engine::InvalidOperationException(std::string("The new ") + name + " layer is of another kind.");
    return made;
}

// Wraps the encoded defaults of an engine structure, for the kinds whose factory does not start
// from a resource object. The remaining fields of the block keep their defaults, which
// add_adjustment() does not look at.
epsd::TaggedBlock block_of(epsd::FourCC key, std::vector<std::uint8_t> data) {
    epsd::TaggedBlock b;
    b.key = key;
    b.data = std::move(data);
    return b;
}

}  // namespace

std::shared_ptr<adj::CurvesLayer> PsdImage::call_000_AddCurvesAdjustmentLayer() {
    // A curve for the composite and one per colour channel.
    const int colors = epsd::color_channel_count(document().color_mode(), document().header().channels);
    // With three colour channels this is 4: the composite's curve and three more. With a single
    // channel the composite's curve already covers it, so the count stays 1.
    const int32_t count = colors > 1 ? colors + 1 : 1;
    // The resource is a temporary that serves only to produce the default bytes. add_adjustment()
    // takes the block by value, so the layer does not depend on the resource afterwards; the other
    // factories that call block() rely on the same.
    return add_adjustment<adj::CurvesLayer>(*this, "Curves", lr::CurvResource::ctor_000_CurvResource(count)->block());
}

std::shared_ptr<adj::ExposureLayer> PsdImage::call_000_AddExposureAdjustmentLayer(float exposure, float offset,
                                                                                  float gamma_correction) {
    // The three values go into the record as it is built, so the layer never exists with other
    // settings and no setter has to run afterwards.
    return add_adjustment<adj::ExposureLayer>(
        *this, "Exposure", lr::ExpaResource::ctor_001_ExpaResource(exposure, offset, gamma_correction)->block());
}

std::shared_ptr<adj::HueSaturationLayer> PsdImage::call_000_AddHueSaturationAdjustmentLayer() {
    // The slash is part of the layer's name, so the first such layer is called "Hue/Saturation 1".
    return add_adjustment<adj::HueSaturationLayer>(*this, "Hue/Saturation",
                                                   lr::Hue2Resource::ctor_000_Hue2Resource()->block());
}

std::shared_ptr<adj::VibranceLayer> PsdImage::call_000_AddVibranceAdjustmentLayer() {
    return add_adjustment<adj::VibranceLayer>(*this, "Vibrance", lr::VibAResource::ctor_000_VibAResource()->block());
}

std::shared_ptr<adj::ColorBalanceAdjustmentLayer> PsdImage::call_000_AddColorBalanceAdjustmentLayer() {
    return add_adjustment<adj::ColorBalanceAdjustmentLayer>(*this, "Color Balance",
                                                            lr::BlncResource::ctor_000_BlncResource()->block());
}

std::shared_ptr<adj::LevelsLayer> PsdImage::call_000_AddLevelsAdjustmentLayer() {
    return add_adjustment<adj::LevelsLayer>(*this, "Levels", lr::LevlResource::ctor_001_LevlResource()->block());
}

std::shared_ptr<adj::PhotoFilterLayer> PsdImage::call_000_AddPhotoFilterLayer(const Color& color) {
    // The layer is added with the default filter first and coloured afterwards, so that the
    // conversion of the colour stays in set_Color() and is not repeated here.
    auto layer = add_adjustment<adj::PhotoFilterLayer>(
        *this, "Photo Filter", block_of(fourcc("phfl"), epsd::encode(epsd::PhotoFilterBlock{})));
    layer->set_Color(color);
    return layer;
}

std::shared_ptr<adj::ChannelMixerLayer> PsdImage::call_000_AddChannelMixerAdjustmentLayer() {
    // The base class is asked for on purpose. The maker picks an RGB, CMYK or general mixer class
    // by the document's colour mode, and the cast in add_adjustment() has to hold for whichever it
    // made.
    return add_adjustment<adj::ChannelMixerLayer>(*this, "Channel Mixer",
                                                  lr::MixrResource::ctor_000_MixrResource()->block());
}

std::shared_ptr<adj::BrightnessContrastLayer> PsdImage::call_000_AddBrightnessContrastAdjustmentLayer(
    int32_t brightness, int32_t contrast) {
    // The new layer gets the CgEd record alone, without the legacy brit one. The setters below
    // therefore write only CgEd, and the 16-bit limit they apply for a legacy record does not come
    // into play.
    auto layer = add_adjustment<adj::BrightnessContrastLayer>(*this, "Brightness/Contrast",
                                                              lr::CgEdResource::ctor_000_CgEdResource()->block());
    layer->set_Brightness(brightness);
    layer->set_Contrast(contrast);
    return layer;
}

std::shared_ptr<adj::InvertAdjustmentLayer> PsdImage::call_000_AddInvertAdjustmentLayer() {
    return add_adjustment<adj::InvertAdjustmentLayer>(*this, "Invert",
                                                      lr::NvrtResource::ctor_000_NvrtResource()->block());
}

std::shared_ptr<adj::BlackWhiteAdjustmentLayer> PsdImage::call_000_AddBlackWhiteAdjustmentLayer() {
    return add_adjustment<adj::BlackWhiteAdjustmentLayer>(*this, "Black & White",
                                                          lr::BlwhResource::ctor_000_BlwhResource()->block());
}

std::shared_ptr<adj::SelectiveColorLayer> PsdImage::call_000_AddSelectiveColorAdjustmentLayer() {
    // The defaults come from a default-constructed SelectiveColorBlock, so a change to that
    // structure's initial values also changes what new layers hold. The threshold and photo filter
    // factories work in the same way.
    return add_adjustment<adj::SelectiveColorLayer>(
        *this, "Selective Color", block_of(fourcc("selc"), epsd::encode(epsd::SelectiveColorBlock{})));
}

std::shared_ptr<adj::ThresholdLayer> PsdImage::call_000_AddThresholdAdjustmentLayer() {
    return add_adjustment<adj::ThresholdLayer>(*this, "Threshold",
                                               block_of(fourcc("thrs"), epsd::encode(epsd::ThresholdBlock{})));
}

std::shared_ptr<adj::PosterizeLayer> PsdImage::call_000_AddPosterizeAdjustmentLayer() {
    // The number of levels is whatever a new PostResource holds; a caller who wants another sets
    // it on the returned layer.
    return add_adjustment<adj::PosterizeLayer>(*this, "Posterize", lr::PostResource::ctor_000_PostResource()->block());
}

std::shared_ptr<adj::GradientMapLayer> PsdImage::call_000_AddGradientMapAdjustmentLayer() {
    // The document's version goes into the new record, since the resource's constructor takes it
    // as an argument; the other factories here need no such number.
    return add_adjustment<adj::GradientMapLayer>(
        *this, "Gradient Map",
        lr::GrdmResource::ctor_000_GrdmResource(static_cast<int32_t>(document().version()))->block());
}

}  // namespace vemora::interop::api::fileformats::psd
