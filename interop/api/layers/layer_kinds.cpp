// Groups, artboards, section dividers, shape and fill layers over the
// document's records: the structure lives in the engine's record list, and
// every member finds its record there again.
#include "api/layers/layer_kinds.hpp"

#include "gen/interop/color/color_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/artboard_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/filllayers/fill_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_group_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/section_divider_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/shape_layer_model.hpp"
#include "gen/interop/psd/fileformats/core/blending/blend_mode_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vemora::interop::api::fileformats::psd::layers {

namespace eimg = engine::image;
namespace epsd = engine::psd;

namespace {

// The records of a document come back as the model of their kind.
const bool kinds_registered = [] {
    LayerModel::add_maker([](const std::shared_ptr<eimg::LayerImage>& image) -> std::shared_ptr<Layer> {
        const epsd::Layer& r = *image->record_ref();
        if (r.is_group()) {
            if (epsd::artboard_key(r)) return std::make_shared<ArtboardLayer>(image);
            return std::make_shared<LayerGroup>(image);
        }
        if (r.is_section_divider()) return std::make_shared<SectionDividerLayer>(image);
        if (epsd::is_shape_layer(r)) return std::make_shared<ShapeLayer>(image);
        if (epsd::is_fill_layer(r)) return std::make_shared<filllayers::FillLayer>(image);
        return nullptr;
    });
    return true;
}();

epsd::LayerList& records_of(const LayerModel& layer) {
    return layer.document()->layers();
}

}  // namespace

std::size_t record_index(const LayerModel& layer) {
    auto i = layer.layer_image().find_index();
    if (!i) throw engine::InvalidOperationException("The layer is not part of its document.");
    return *i;
}

std::shared_ptr<Layer> record_model(const LayerModel& layer, std::size_t index) {
    const std::shared_ptr<epsd::Layer>& record = records_of(layer).share(index);
    if (auto owner = layer.owner()) {
        const std::shared_ptr<eimg::LayerImage> image = owner->psd().layer(record);
        image->seen_at(index);
        return owner->layer_model(image);
    }
    auto image = std::make_shared<eimg::LayerImage>(layer.document_ref(), record);
    image->seen_at(index);
    return LayerModel::of(image);
}

void structure_changed(const LayerModel& layer) {
    if (auto owner = layer.owner()) owner->psd().layers_changed();
}

// ---------------------------------------------------------------- groups

// An existing layer goes on top of the group: a layer or group of the
// same document moves there with everything it holds; a layer of no
// document moves in, and one of another document is copied in.
void LayerGroup::call_000_AddLayer(const std::shared_ptr<Layer>& layer) {
    if (!layer) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'layer')");
    epsd::LayerList& list = records_of(*this);
    const std::size_t start = record_index(*this);
    std::size_t count = epsd::group_children(list, start).size();
    if (layer->document_ref() == document_ref()) {
        if (auto at = list.index_of(*layer->record_ref())) {
            if (epsd::parent_group(list, *at) == start) --count;
            epsd::move_into_group(list, *at, start, count);
            structure_changed(*this);
            return;
        }
    }
    auto owner = this->owner();
    if (!owner) throw engine::InvalidOperationException("The group is not part of a document image.");
    // Refused before the layer moves in and brings what it paints with.
    epsd::refuse_lone_group_record(*layer->record_ref());
    const std::shared_ptr<eimg::LayerImage> image = owner->psd().adopt(layer->layer_image_ref());
    epsd::insert_child(list, record_index(*this), count, image->record_ref());
    if (image == layer->layer_image_ref()) layer->set_owner(owner);
    structure_changed(*this);
}

std::shared_ptr<LayerGroup> LayerGroup::call_000_AddLayerGroup(const String& group_name, int32_t index) {
    if (index < 0) throw engine::ArgumentOutOfRangeException("The index is outside the group's layers.");
    const std::size_t at = epsd::insert_child_group(
        records_of(*this), record_index(*this), static_cast<std::size_t>(index), group_name.value_or(""), true,
        document()->depth(), engine::psd::color_channel_count(document()->color_mode(), document()->header().channels));
    structure_changed(*this);
    return std::dynamic_pointer_cast<LayerGroup>(record_model(*this, at));
}

bool LayerGroup::get_IsOpen() {
    return epsd::group_is_open(*record_ref());
}
void LayerGroup::set_IsOpen(bool v) {
    epsd::set_group_open(*record_ref(), v);
}

core::blending::BlendMode LayerGroup::get_BlendModeKey() {
    return static_cast<core::blending::BlendMode>(record_ref()->effective_blend_mode());
}
void LayerGroup::set_BlendModeKey(core::blending::BlendMode v) {
    epsd::set_group_blend_mode(*record_ref(), static_cast<epsd::BlendMode>(v));
    appearance_changed();
}

std::shared_ptr<Array<std::shared_ptr<Layer>>> LayerGroup::get_Layers() {
    std::vector<std::shared_ptr<Layer>> out;
    for (std::size_t i : epsd::group_children(records_of(*this), record_index(*this)))
        out.push_back(record_model(*this, i));
    return std::make_shared<Array<std::shared_ptr<Layer>>>(std::move(out));
}

int32_t LayerGroup::get_Width() {
    return static_cast<int32_t>(epsd::group_bounds(records_of(*this), record_index(*this)).width());
}
int32_t LayerGroup::get_Height() {
    return static_cast<int32_t>(epsd::group_bounds(records_of(*this), record_index(*this)).height());
}

// ------------------------------------------------------------- artboards

epsd::Artboard ArtboardLayerModel::artboard() const {
    auto a = epsd::read_artboard(*record_ref());
    if (!a) throw engine::InvalidOperationException("The group has no artboard.");
    return *a;
}

void ArtboardLayerModel::change(const std::function<void(epsd::Artboard&)>& edit) {
    epsd::Artboard a = artboard();
    edit(a);
    epsd::write_artboard(*record_ref(), a);
    appearance_changed();
}

Color ArtboardLayer::get_BackgroundColor() {
    const epsd::Artboard a = artboard();
    using B = epsd::Artboard::Background;
    switch (a.background) {
        case B::White:
            return Color(engine::drawing::Color::from_argb(255, 255, 255, 255));
        case B::Black:
            return Color(engine::drawing::Color::from_argb(255, 0, 0, 0));
        case B::Transparent:
            return Color(engine::drawing::Color::from_argb(0, 0, 0, 0));
        case B::Other:
            break;
    }
    auto channel = [](double v) { return static_cast<int32_t>(std::clamp(std::round(v), 0.0, 255.0)); };
    return Color(engine::drawing::Color::from_argb(255, channel(a.color[0]), channel(a.color[1]), channel(a.color[2])));
}

void ArtboardLayer::set_BackgroundColor(const Color& v) {
    change([&](epsd::Artboard& a) {
        a.background = epsd::Artboard::Background::Other;
        a.color = {double(v.value.r()), double(v.value.g()), double(v.value.b())};
    });
}

bool ArtboardLayer::get_HasBackgroundColor() {
    return artboard().background != epsd::Artboard::Background::Transparent;
}

void ArtboardLayer::set_HasBackgroundColor(bool v) {
    change([&](epsd::Artboard& a) {
        using B = epsd::Artboard::Background;
        if (!v) a.background = B::Transparent;
        // Turning the background on again gives it its stored colour.
        else if (a.background == B::Transparent)
            a.background = B::Other;
    });
}

int32_t ArtboardLayer::get_Left() {
    return artboard().rect().left;
}
void ArtboardLayer::set_Left(int32_t v) {
    change([&](epsd::Artboard& a) { a.left = v; });
}
int32_t ArtboardLayer::get_Top() {
    return artboard().rect().top;
}
void ArtboardLayer::set_Top(int32_t v) {
    change([&](epsd::Artboard& a) { a.top = v; });
}
int32_t ArtboardLayer::get_Right() {
    return artboard().rect().right;
}
void ArtboardLayer::set_Right(int32_t v) {
    change([&](epsd::Artboard& a) { a.right = v; });
}
int32_t ArtboardLayer::get_Bottom() {
    return artboard().rect().bottom;
}
void ArtboardLayer::set_Bottom(int32_t v) {
    change([&](epsd::Artboard& a) { a.bottom = v; });
}
int32_t ArtboardLayer::get_Width() {
    return static_cast<int32_t>(artboard().rect().width());
}
int32_t ArtboardLayer::get_Height() {
    return static_cast<int32_t>(artboard().rect().height());
}

// ------------------------------------------------------ section dividers

std::shared_ptr<LayerGroup> SectionDividerLayer::call_000_GetRelatedLayerGroup() {
    auto group = epsd::divider_group(records_of(*this), record_index(*this));
    if (!group) return nullptr;
    return std::dynamic_pointer_cast<LayerGroup>(record_model(*this, *group));
}

// A divider is drawn as part of its group: it is visible there when its
// group and every group around it are.
bool SectionDividerLayer::get_IsVisibleInGroup() {
    const epsd::LayerList& list = records_of(*this);
    const std::size_t at = record_index(*this);
    return list[at].is_section_divider() ? epsd::visible_in_groups(list, at) : list[at].visible();
}

// ----------------------------------------------------------------- shapes

std::shared_ptr<ShapeLayer> ShapeLayer::ctor_000_ShapeLayer() {
    return std::make_shared<ShapeLayer>(eimg::LayerImage::standalone(epsd::make_shape_layer(8)));
}

std::shared_ptr<ShapeLayer> ShapeLayer::call_000_CreateInstance() {
    return ctor_000_ShapeLayer();
}

}  // namespace vemora::interop::api::fileformats::psd::layers

namespace vemora::interop::api::fileformats::psd::layers::filllayers {

std::shared_ptr<FillLayer> FillLayer::call_000_CreateInstance(fillsettings::FillType fill_type) {
    return std::make_shared<FillLayer>(engine::image::LayerImage::standalone(
        engine::psd::make_fill_layer(static_cast<engine::psd::FillKind>(fill_type), 8)));
}

// The layer's pixels are repainted as any raster image's: the ARGB form
// and the Color form the inherited attempt offers do the same.
void FillLayer::call_000_ReplaceNonTransparentColors(int32_t new_color_argb) {
    RasterImage::call_001_ReplaceNonTransparentColors(new_color_argb);
}

fillsettings::FillType FillLayer::get_FillType() {
    auto kind = engine::psd::fill_kind(*record_ref());
    if (!kind) throw engine::InvalidOperationException("The layer has no fill.");
    return static_cast<fillsettings::FillType>(*kind);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::filllayers

namespace vemora::interop::api::fileformats::psd {

// ---------------------------------------------------------- the document

std::shared_ptr<layers::LayerGroup> PsdImage::call_000_AddLayerGroup(const String& group_name, int32_t index,
                                                                     bool start_behaviour) {
    engine::psd::Document& doc = document();
    if (index < 0 || static_cast<std::size_t>(index) > doc.layers().size())
        throw engine::ArgumentOutOfRangeException("The index is outside the document's layers.");
    // The index counts the layers as the caller saw them: a layer that
    // takes the pixels written over the document goes below them.
    const std::size_t seen = doc.layers().size();
    psd().take_written_pixels(true);
    const std::size_t place = static_cast<std::size_t>(index) + (doc.layers().size() - seen);
    const std::size_t at = doc.add_group(group_name.value_or(""), place, start_behaviour);
    psd().layers_changed();
    return std::dynamic_pointer_cast<layers::LayerGroup>(layer_at(at));
}

}  // namespace vemora::interop::api::fileformats::psd
