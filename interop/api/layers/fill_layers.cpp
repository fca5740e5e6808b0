// The fill of fill layers and shape layers, and the stops of gradient
// fill resources. A layer's fill is a view over the record's fill block
// (SoCo, GdFl or PtFl, or the vscg block of newer shape layers), so that
// edits land in the block the file keeps and the compositor paints from.
#include "api/effects/descriptor_site.hpp"
#include "api/effects/fill_settings_base.hpp"
#include "api/layers/layer_kinds.hpp"

#include "gen/interop/effects/fileformats/psd/layers/fillsettings/color_fill_settings_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_color_point_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_fill_settings_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_transparency_point_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/pattern_fill_settings_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/gradient/noise_gradient_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/gradient/solid_gradient_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/gd_fl_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/path_shape_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/strokeresources/stroke_settings_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/strokeresources/vstk_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vector_path_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/filllayers/fill_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/fillsettings/fill_type_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/shape_layer_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/layer.hpp"
#include "vemora/engine/psd/layer_groups.hpp"
#include "vemora/engine/psd/stroke_style.hpp"
#include "vemora/engine/psd/vector_blocks.hpp"

#include <functional>

namespace vemora::interop::api::fileformats::psd::layers {

namespace {

namespace epsd = engine::psd;
namespace desc = engine::psd::descriptor;
namespace fs = ::vemora::interop::api::fileformats::psd::layers::fillsettings;
namespace st = ::vemora::interop::api::styling;

// The record's fill as a view over its fill block; `wrap`, when given,
// makes the site the view edits through from the block's own.
std::shared_ptr<fs::IFillSettings> fill_settings(const std::shared_ptr<engine::image::LayerImage>& image,
                                                 const std::function<st::Site(st::Site)>& wrap = {}) {
    const std::optional<epsd::FillBlock> fill = epsd::fill_block(image->record());
    if (!fill) return nullptr;
    st::Site site = st::layer_block_site(image, fill->key, [] { return desc::Descriptor(); }, fill->offset);
    if (wrap) site = wrap(std::move(site));
    return fs::BaseFillSettingsModel::over(static_cast<fs::FillType>(fill->kind), std::move(site));
}

// The record's fill becomes a copy of the given one, in the block the
// record keeps its fill in; a fill of another kind takes the old one's
// place.
void set_fill_settings(const std::shared_ptr<engine::image::LayerImage>& image,
                       const std::shared_ptr<fs::IFillSettings>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const auto* fill = dynamic_cast<const fs::BaseFillSettingsModel*>(v.get());
    if (!fill) throw engine::ArgumentException("The fill is not one the library made. (Parameter 'value')");
    epsd::DescriptorBlock block;
    block.body.class_id = "null";
    fill->copy_into(fill->site->read(), block.body);
    epsd::write_fill(image->record(), static_cast<epsd::FillKind>(fill->kind()), st::padded(epsd::encode(block)))
        .padding = 0;
    const std::optional<epsd::FillBlock> written = epsd::fill_block(image->record());
    st::Site target = st::layer_block_site(image, written->key, [] { return desc::Descriptor(); }, written->offset);
    fill->carry_into(*image->document(), target);
    image->appearance_changed();
}

// A record whose pixels were drawn anew: the image shows them, and so
// will the merged image a save writes, which pictures the old ones.
void redrawn(const std::shared_ptr<engine::image::LayerImage>& image) {
    image->record_changed();
    if (auto owner = image->owner(); owner && owner->document() == image->document()) owner->layers_redrawn();
}

// The pixels the file stored were painted from the settings as they were:
// dropping them makes the compositor draw the layer from its fill block,
// its outline and its stroke as they are now.
void draw_from_settings(const std::shared_ptr<engine::image::LayerImage>& image) {
    if (!epsd::drop_stored_fill_pixels(image->record()))
        throw engine::InvalidOperationException("The layer has no fill settings to be drawn from.");
    redrawn(image);
}

// The fill of a fill layer that kept pixels painted from its settings as
// they were: after an edit they are painted anew from the settings as
// they are now, so that the edit shows at once and a save writes them.
void redraw_edited_fill(const std::shared_ptr<engine::image::LayerImage>& image) {
    epsd::Layer& record = image->record();
    if (record.bounds().empty() || !epsd::fill_kind(record)) return;
    if (!engine::image::repaint_fill_pixels(*image->document(), record)) return;
    redrawn(image);
}

// A fill layer's fill block whose edits redraw the layer.
class RedrawnFillSite : public st::DescriptorSite {
public:
    RedrawnFillSite(st::Site inner, std::shared_ptr<engine::image::LayerImage> image)
        : inner_(std::move(inner)), image_(std::move(image)) {}
    desc::Descriptor read() const override { return inner_->read(); }
    void edit(const std::function<void(desc::Descriptor&)>& change) override {
        inner_->edit(change);
        redraw_edited_fill(image_);
    }
    std::shared_ptr<engine::psd::Document> document() const override { return inner_->document(); }
    void document_changed() override {
        inner_->document_changed();
        redraw_edited_fill(image_);
    }
    std::optional<std::int16_t> expansion_count() const override { return inner_->expansion_count(); }
    bool set_expansion_count(std::int16_t v) override { return inner_->set_expansion_count(v); }
    engine::psd::TaggedBlocks* layer_blocks() const override { return inner_->layer_blocks(); }

private:
    st::Site inner_;
    std::shared_ptr<engine::image::LayerImage> image_;
};

}  // namespace

// The layer's pixels are painted anew from its fill, outline and stroke
// as they are now, and the file stores them. A layer on its own has no
// canvas for its outline yet: it is drawn from its settings until a
// document takes it.
void ShapeLayer::call_000_Update() {
    const std::shared_ptr<engine::image::LayerImage> image = layer_image_ref();
    if (image->is_standalone() || !engine::image::paint_shape_pixels(*image->document(), image->record())) {
        draw_from_settings(image);
        return;
    }
    redrawn(image);
}

// The outline itself: its edits, and those of its shapes and knots, are
// written into the layer's vector mask. Null for a layer without one.
std::shared_ptr<layerresources::IPath> ShapeLayer::get_Path() {
    std::shared_ptr<layerresources::PathData> data = layerresources::PathData::of_layer(layer_image_ref(), shared_from_this());
    if (!data) return nullptr;
    auto path = std::make_shared<layerresources::VectorPath>();
    path->data = std::move(data);
    return path;
}

namespace {

constexpr epsd::FourCC kVstk = epsd::fourcc("vstk");

}  // namespace

// The stroke as a view over the layer's stroke style block: its edits
// land in the block the compositor strokes the outline from. Null for a
// layer without a stroke style.
std::shared_ptr<layerresources::strokeresources::IStrokeSettings> ShapeLayer::get_Stroke() {
    std::shared_ptr<engine::image::LayerImage> image = layer_image_ref();
    if (!image->record().blocks().find(kVstk)) return nullptr;
    auto stroke = std::make_shared<layerresources::strokeresources::StrokeSettings>();
    stroke->site = st::layer_block_site(std::move(image), kVstk, &epsd::stroke_style::default_style);
    return stroke;
}
// The layer's stroke style takes the given stroke's values (a stroke of
// another layer is copied); what they do not cover (opacity, blend mode,
// miter limit, dash offset) keeps its value, or a new style's. Null takes
// the stroke away.
void ShapeLayer::set_Stroke(const std::shared_ptr<layerresources::strokeresources::IStrokeSettings>& v) {
    std::shared_ptr<engine::image::LayerImage> image = layer_image_ref();
    if (!v) {
        if (image->record().blocks().find(kVstk)) {
            image->record().blocks().remove(kVstk);
            image->appearance_changed();
        }
        return;
    }
    auto target = std::make_shared<layerresources::strokeresources::StrokeSettings>();
    target->site = st::layer_block_site(image, kVstk, &epsd::stroke_style::default_style);
    // Every value is read before the first is written, so a stroke given
    // back to its own layer stays as it is.
    const auto cap = v->get_LineCap();
    const auto join = v->get_LineJoin();
    const bool enabled = v->get_Enabled();
    const double size = v->get_Size();
    const auto dashes = v->get_LineDashSet();
    const auto fill = v->get_Fill();
    const auto alignment = v->get_LineAlignment();
    std::shared_ptr<fs::IFillSettings> kept_fill;
    if (fill) {
        // The fill may be a view over the style about to change: it is
        // copied into a fill of its own first.
        const auto* model = dynamic_cast<const fs::BaseFillSettingsModel*>(fill.get());
        if (!model)
            throw engine::ArgumentException("The stroke's fill is not one the library made. (Parameter 'value')");
        desc::Descriptor own;
        model->copy_into(model->site->read(), own);
        kept_fill = fs::BaseFillSettingsModel::over(model->kind(), st::own_site(std::move(own)));
        // A pattern's pixels that only the fill holds, or that its own
        // document does, come along: the copy is of no document.
        if (const auto* pattern = dynamic_cast<const fs::PatternFillSettingsModel*>(model)) {
            const std::shared_ptr<epsd::Document> from = pattern->site->document();
            if (pattern->pending || (from && from != image->document()))
                std::dynamic_pointer_cast<fs::PatternFillSettingsModel>(kept_fill)->pending = pattern->pixels();
        }
    }
    target->set_LineCap(cap);
    target->set_LineJoin(join);
    target->set_Enabled(enabled);
    target->set_Size(size);
    target->set_LineDashSet(dashes);
    target->set_LineAlignment(alignment);
    if (kept_fill) target->set_Fill(kept_fill);
}

std::shared_ptr<fs::IFillSettings> ShapeLayer::get_Fill() {
    return fill_settings(layer_image_ref());
}
void ShapeLayer::set_Fill(const std::shared_ptr<fs::IFillSettings>& v) {
    set_fill_settings(layer_image_ref(), v);
}

}  // namespace vemora::interop::api::fileformats::psd::layers

namespace vemora::interop::api::fileformats::psd::layers::filllayers {

void FillLayer::call_000_Update() {
    layers::draw_from_settings(layer_image_ref());
}

std::shared_ptr<fillsettings::IFillSettings> FillLayer::get_FillSettings() {
    std::shared_ptr<engine::image::LayerImage> image = layer_image_ref();
    return layers::fill_settings(image, [image](styling::Site site) -> styling::Site {
        return std::make_shared<layers::RedrawnFillSite>(std::move(site), image);
    });
}
void FillLayer::set_FillSettings(const std::shared_ptr<fillsettings::IFillSettings>& v) {
    std::shared_ptr<engine::image::LayerImage> image = layer_image_ref();
    layers::set_fill_settings(image, v);
    layers::redraw_edited_fill(image);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::filllayers

// ------------------------------------------------------------ GdFl stops

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace {

namespace epsd = engine::psd;
namespace desc = engine::psd::descriptor;
namespace st = ::vemora::interop::api::styling;
namespace gr = ::vemora::interop::api::fileformats::psd::layers::gradient;

// The fill's gradient, as the gradient classes see it.
template <class G>
std::shared_ptr<G> gradient_of(GdFlResource& r) {
    auto g = std::make_shared<G>();
    g->site = r.gradient().ref();
    return g;
}

}  // namespace

namespace {

// The colour stop the gradient starts from: the one nearest location 0,
// the first of them in the list on a tie. Refused for a noise gradient,
// whose colours are its limits, and for a gradient without stops.
std::size_t starting_stop(const desc::Descriptor& g) {
    const epsd::fills::Settings gradient(g, FillKind::Gradient);
    if (gradient.enumeration(FillItem::Form) == epsd::fills::gradient_forms[1])
        throw engine::InvalidOperationException(
            "A noise gradient has no colour stops; its colours are its minimum and maximum colours.");
    const desc::Value* list = gradient.list(FillItem::ColorStops);
    std::optional<std::size_t> best;
    double at = 0;
    if (list)
        for (std::size_t i = 0; i < list->list.size(); ++i) {
            const desc::Value& stop = list->list[i];
            if (!stop.object) continue;
            const epsd::fills::Settings s(*stop.object, FillKind::ColorStop);
            if (!s.object(FillItem::Color)) continue;
            const double location = s.number(FillItem::Location);
            if (!best || location < at) {
                best = i;
                at = location;
            }
        }
    if (!best) throw engine::InvalidOperationException("The gradient has no colour stop.");
    return *best;
}

}  // namespace

// The fill's colour is the colour its gradient starts from, as a gradient
// fill made from the foreground colour starts from it; setting it recolours
// that stop and keeps its place, its midpoint and the other stops.
Color GdFlResource::get_Color() {
    const desc::Descriptor g = gradient().ref()->read();
    const desc::Value* list = epsd::fills::Settings(g, FillKind::Gradient).list(FillItem::ColorStops);
    const epsd::fills::Settings stop(*list->list[starting_stop(g)].object, FillKind::ColorStop);
    return Color(st::color_of(*stop.object(FillItem::Color)));
}
void GdFlResource::set_Color(const Color& v) {
    gradient().ref()->edit([&](desc::Descriptor& g) {
        const std::size_t at = starting_stop(g);
        desc::Value& list = *g.find(epsd::fills::spec(FillKind::Gradient, FillItem::ColorStops)->key);
        auto stop = epsd::fills::writer(*list.list[at].object, FillKind::ColorStop);
        stop.set_object(FillItem::Color, st::rgb_descriptor(v.value));
        stop.set_enumeration(FillItem::StopType, epsd::fills::stop_types[0]);
    });
}

// A noise gradient's limits, as its colour model's components; a gradient
// of stops reads as the limits a new noise gradient has.
std::shared_ptr<core::rawcolor::RawColor> GdFlResource::get_MinimumColor() {
    return gradient_of<gr::NoiseGradient>(*this)->get_MinimumColor();
}
void GdFlResource::set_MinimumColor(const std::shared_ptr<core::rawcolor::RawColor>& v) {
    gradient_of<gr::NoiseGradient>(*this)->set_MinimumColor(v);
}
std::shared_ptr<core::rawcolor::RawColor> GdFlResource::get_MaximumColor() {
    return gradient_of<gr::NoiseGradient>(*this)->get_MaximumColor();
}
void GdFlResource::set_MaximumColor(const std::shared_ptr<core::rawcolor::RawColor>& v) {
    gradient_of<gr::NoiseGradient>(*this)->set_MaximumColor(v);
}

// The stops of a gradient of stops; a noise gradient has none.
std::shared_ptr<Array<std::shared_ptr<IGradientColorPoint>>> GdFlResource::get_ColorPoints() {
    return gradient_of<gr::SolidGradient>(*this)->get_ColorPoints();
}
void GdFlResource::set_ColorPoints(const std::shared_ptr<Array<std::shared_ptr<IGradientColorPoint>>>& v) {
    gradient_of<gr::SolidGradient>(*this)->set_ColorPoints(v);
}
std::shared_ptr<Array<std::shared_ptr<fillsettings::IGradientTransparencyPoint>>>
GdFlResource::get_TransparencyPoints() {
    return gradient_of<gr::SolidGradient>(*this)->get_TransparencyPoints();
}
void GdFlResource::set_TransparencyPoints(
    const std::shared_ptr<Array<std::shared_ptr<fillsettings::IGradientTransparencyPoint>>>& v) {
    gradient_of<gr::SolidGradient>(*this)->set_TransparencyPoints(v);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources

// ------------------------------------------------------------ vstk fill

namespace vemora::interop::api::fileformats::psd::layers::layerresources::strokeresources {

// The stroke is painted by its content, whose class names the kind of
// fill.
std::shared_ptr<fillsettings::IFillSettings> stroke_content_of(const st::Site& style) {
    const desc::Descriptor d = style->read();
    const desc::Descriptor* content = epsd::stroke_style::Settings(d).object(StyleItem::Content);
    if (!content) return nullptr;
    const std::optional<std::size_t> kind =
        epsd::schema::index_of(epsd::stroke_style::content_classes, content->class_id.text);
    if (!kind)
        throw engine::FormatException("The stroke content '" + content->class_id.text +
                                      "' is no fill the library knows.");
    return fillsettings::BaseFillSettingsModel::over(
        static_cast<fillsettings::FillType>(*kind),
        st::item_site(style, epsd::stroke_style::spec(StyleItem::Content)->key,
                      epsd::stroke_style::content_classes[*kind]));
}
// The content becomes a copy of the given fill.
void set_stroke_content(const st::Site& style, const std::shared_ptr<fillsettings::IFillSettings>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const auto* fill = dynamic_cast<const fillsettings::BaseFillSettingsModel*>(v.get());
    if (!fill) throw engine::ArgumentException("The fill is not one the library made. (Parameter 'value')");
    const char* cls = epsd::stroke_style::content_classes[static_cast<std::size_t>(fill->kind())];
    desc::Descriptor content;
    content.class_id = desc::Identifier::string(cls);
    fill->copy_into(fill->site->read(), content);
    StyleRef(style).set_object(StyleItem::Content, std::move(content));
    if (const std::shared_ptr<epsd::Document> doc = style->document()) {
        st::Site target = st::item_site(style, epsd::stroke_style::spec(StyleItem::Content)->key, cls);
        fill->carry_into(*doc, target);
    }
}

std::shared_ptr<fillsettings::IFillSettings> VstkResource::get_FillSettings() {
    return stroke_content_of(stroke().ref());
}
void VstkResource::set_FillSettings(const std::shared_ptr<fillsettings::IFillSettings>& v) {
    set_stroke_content(stroke().ref(), v);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources::strokeresources
