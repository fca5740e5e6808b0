// Fills, gradients and stops over their descriptors: every getter reads the
// item as the file holds it (Photoshop's default when it is absent), every
// setter writes the item back where it lives.
#include "api/effects/fill_settings_base.hpp"
#include "api/effects/fill_settings_kinds.hpp"
#include "api/effects/gradient_base.hpp"
#include "api/effects/gradient_kinds.hpp"

#include "api/layerresources/structures.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/color_fill_settings_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_color_point_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_fill_settings_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_map_settings_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_transparency_point_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_type_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/interpolation_method_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/pattern_fill_settings_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/gradient/noise_gradient_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/gradient/solid_gradient_model.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/os_type_structure_model.hpp"
#include "gen/interop/psd/fileformats/psd/core/rawcolor/raw_color_model.hpp"
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/linked_files.hpp"
#include "vemora/engine/psd/pattern_blocks.hpp"
#include "vemora/interop/text.hpp"

#include <cmath>
#include <string_view>

namespace vemora::interop::api::fileformats::psd::layers::fillsettings {

namespace desc = engine::psd::descriptor;
namespace st = ::vemora::interop::api::styling;
namespace gr = ::vemora::interop::api::fileformats::psd::layers::gradient;
using Descriptor = desc::Descriptor;

namespace {

void refuse_null(const void* p, const char* name) {
    if (!p) throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
}

// A fill's own items, as its kind's table names them, copied from the
// descriptor that holds them into another.
void copy_items(FillKind kind, const Descriptor& from, Descriptor& to) {
    for (const engine::psd::fills::Spec& row : engine::psd::fills::table(kind))
        if (const desc::Value* v = from.find(row.key)) to.set(st::key_of(row.key), *v);
}

template <class T>
std::shared_ptr<T> fill_over(st::Site site) {
    auto f = std::make_shared<T>();
    f->site = std::move(site);
    return f;
}

std::shared_ptr<gr::BaseGradient> gradient_of(const st::Site& s) {
    const engine::psd::fills::Spec& row = *engine::psd::fills::spec(FillKind::GradientFill, FillItem::Gradient);
    return gr::BaseGradientModel::over(st::item_site(s, row.key, row.enum_type));
}
// The gradient's descriptor is copied in: the holder keeps it from then on.
void set_gradient(const st::Site& s, const std::shared_ptr<gr::BaseGradient>& v) {
    refuse_null(v.get(), "value");
    Descriptor g = v->site->read();
    g.class_id = engine::psd::fills::spec(FillKind::GradientFill, FillItem::Gradient)->enum_type;
    FillRef(s, FillKind::GradientFill).set_object(FillItem::Gradient, std::move(g));
}

}  // namespace

// ------------------------------------------------------------ the kinds

std::shared_ptr<BaseFillSettings> BaseFillSettingsModel::over(FillType kind, st::Site site) {
    switch (kind) {
        case FillType::COLOR:
            return fill_over<ColorFillSettings>(std::move(site));
        case FillType::GRADIENT:
            return fill_over<GradientFillSettings>(std::move(site));
        case FillType::PATTERN:
            return fill_over<PatternFillSettings>(std::move(site));
    }
    invalid_enum_argument("fillType", static_cast<int>(kind), "FillType");
}

void ColorFillSettingsModel::copy_into(const Descriptor& from, Descriptor& to) const {
    copy_items(FillKind::ColorFill, from, to);
}
void GradientFillSettingsModel::copy_into(const Descriptor& from, Descriptor& to) const {
    copy_items(FillKind::GradientFill, from, to);
}
void PatternFillSettingsModel::copy_into(const Descriptor& from, Descriptor& to) const {
    copy_items(FillKind::PatternFill, from, to);
}

Color BaseFillSettingsModel::color() const {
    const std::optional<Descriptor> c = fill().object(FillItem::Color);
    if (!c) return Color(engine::drawing::Color::from_argb(255, 0, 0, 0));
    return Color(st::color_of(*c));
}
void BaseFillSettingsModel::set_color(const Color& v) {
    fill().set_object(FillItem::Color, st::rgb_descriptor(v.value));
}

InterpolationMethod interpolation_of(const st::Site& site) {
    return static_cast<InterpolationMethod>(
        engine::composite::interpolation_method_code(engine::psd::fills::interpolation(site->read())));
}
void set_interpolation(const st::Site& site, InterpolationMethod v) {
    FillRef(site, FillKind::GradientFill)
        .set_enumeration(FillItem::Interpolation, engine::psd::fourcc_string(static_cast<engine::psd::FourCC>(v)));
}

// ------------------------------------------------------------ colour

// A new colour fill is black.
std::shared_ptr<ColorFillSettings> ColorFillSettings::ctor_000_ColorFillSettings() {
    auto f = fill_over<ColorFillSettings>(st::own_site(Descriptor()));
    f->set_color(Color(engine::drawing::Color::from_argb(255, 0, 0, 0)));
    return f;
}

// ------------------------------------------------------------ gradient

std::shared_ptr<GradientFillSettings> GradientFillSettings::ctor_000_GradientFillSettings() {
    Descriptor d;
    st::add_gradient_fill(d);
    return fill_over<GradientFillSettings>(st::own_site(std::move(d)));
}
std::shared_ptr<gr::BaseGradient> GradientFillSettings::get_Gradient() {
    return gradient_of(site);
}
void GradientFillSettings::set_Gradient(const std::shared_ptr<gr::BaseGradient>& v) {
    set_gradient(site, v);
}

// ------------------------------------------------------------ gradient map

// A new map runs from black to white, as a new gradient-map layer does.
std::shared_ptr<GradientMapSettings> GradientMapSettings::ctor_000_GradientMapSettings() {
    auto m = std::make_shared<GradientMapSettings>();
    m->site = st::own_site(Descriptor());
    FillRef f = m->fill();
    f.set_object(FillItem::Gradient, engine::psd::fills::new_gradient());
    f.set_flag(FillItem::Reverse, false);
    f.set_flag(FillItem::Dither, false);
    return m;
}
std::shared_ptr<gr::BaseGradient> GradientMapSettings::get_Gradient() {
    return gradient_of(site);
}
void GradientMapSettings::set_Gradient(const std::shared_ptr<gr::BaseGradient>& v) {
    set_gradient(site, v);
}

// ------------------------------------------------------------ pattern

std::shared_ptr<PatternFillSettings> PatternFillSettings::ctor_000_PatternFillSettings() {
    Descriptor d;
    st::add_pattern_fill(d);
    return fill_over<PatternFillSettings>(st::own_site(std::move(d)));
}
// The class of the phase point (a plain point's when the fill has no phase
// yet).
String PatternFillSettings::get_PointType() {
    const Descriptor d = site->read();
    const engine::psd::fills::Settings f(d, FillKind::PatternFill);
    const Descriptor* p = f.object(FillItem::Phase);
    return String(p ? p->class_id.text : f.row(FillItem::Phase).enum_type);
}
void PatternFillSettings::set_PointType(const String& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    if (v->empty()) throw engine::ArgumentException("A point type names a class. (Parameter 'value')");
    fill().edit([&](engine::psd::schema::Writer<FillItem> w) {
        w.object(FillItem::Phase, engine::psd::fills::spec(FillKind::PatternFill, FillItem::Phase)->enum_type)
            .class_id = st::key_of(*v);
    });
}

namespace {

using Pixels = PatternFillSettingsModel::Pixels;

// The pixels of the pattern a fill names: the pattern of its identifier
// the layer of its site paints with (its own, or its document's); none
// (empty and of no size) for a fill of no document or one naming no
// pattern there.
Pixels named_pixels(const st::Site& site) {
    const std::shared_ptr<engine::psd::Document> doc = site->document();
    if (!doc) return {};
    const std::string id = engine::psd::fills::pattern_id(site->read());
    if (id.empty()) return {};
    const engine::psd::TaggedBlocks* layer = site->layer_blocks();
    const std::optional<engine::psd::Pattern> p = layer ? engine::composite::find_pattern(*doc, *layer, id)
                                                        : engine::composite::find_pattern(*doc, id);
    if (!p) return {};
    return {engine::psd::pattern_argb(*p), p->width, p->height};
}
// The pixels given to the fill and not yet written, else those it names.
Pixels pixels_of(const PatternFillSettingsModel& f) {
    return f.pending ? *f.pending : named_pixels(f.site);
}

// The pixels become a new pattern of the document (under the fill's
// pattern name) and the fill names it. A new identifier rather than an
// edit of the named pattern: other fills of the document may name that
// one, and keep their looks.
void store_pattern(engine::psd::Document& doc, const st::Site& site, const Pixels& px) {
    const FillRef pattern = FillRef(site, FillKind::PatternFill).part(FillItem::Pattern, FillKind::PatternRef);
    const std::string id =
        engine::composite::add_pattern(doc, pattern.text(FillItem::Name).value_or(u""), px.argb, px.width, px.height);
    FillRef(pattern).set_text(FillItem::Identifier, utf8_to_utf16(id));
    site->document_changed();
}

}  // namespace

Pixels PatternFillSettingsModel::pixels() const {
    return pixels_of(*this);
}
// Changes the pixels or the size; the document takes them once the pixels
// fill the size (so data and size may be given in either order).
void PatternFillSettingsModel::change_pixels(const std::function<void(Pixels&)>& change) {
    Pixels px = pixels_of(*this);
    change(px);
    const std::shared_ptr<engine::psd::Document> doc = site->document();
    if (doc && px.complete()) {
        store_pattern(*doc, site, px);
        pending.reset();
    } else {
        pending = std::move(px);
    }
}

// A fill copied into a descriptor of another document takes its pattern
// along (the pixels it was given, or its document's pattern). So does one
// copied within its document where the copy's identifier would not paint
// the same pixels there: its layer may carry the pattern in a list of its
// own that the target's layer does not.
void PatternFillSettingsModel::carry_into(engine::psd::Document& document, st::Site& target) const {
    Pixels px;
    if (site->document().get() == &document && !pending) {
        try {
            px = named_pixels(site);
        } catch (const engine::Exception&) {
            return;  // pixels not decoded here: the copy names the pattern as it is
        }
        try {
            const Pixels there = named_pixels(target);
            if (there.width == px.width && there.height == px.height && there.argb == px.argb) return;
        } catch (const engine::Exception&) {
            // What the copy's identifier paints there is not decoded: it
            // cannot be the source's pixels, so the copy takes them along.
        }
    } else {
        px = pixels_of(*this);
    }
    if (px.complete()) store_pattern(document, target, px);
}

std::shared_ptr<Array<int32_t>> PatternFillSettings::get_PatternData() {
    const Pixels px = pixels_of(*this);
    return std::make_shared<Array<int32_t>>(std::vector<int32_t>(px.argb.begin(), px.argb.end()));
}
void PatternFillSettings::set_PatternData(const std::shared_ptr<Array<int32_t>>& v) {
    refuse_null(v.get(), "value");
    change_pixels([&](Pixels& px) { px.argb.assign(v->items.begin(), v->items.end()); });
}
// ------------------------------------------------------------ stops

namespace {

template <class T>
std::shared_ptr<T> stop_over(st::Site site) {
    auto p = std::make_shared<T>();
    p->site = std::move(site);
    return p;
}

}  // namespace

std::shared_ptr<GradientColorPoint> GradientColorPoint::ctor_000_GradientColorPoint() {
    return stop_over<GradientColorPoint>(
        st::own_site(*st::color_stop(engine::drawing::Color::from_argb(255, 0, 0, 0), 0, 50).object));
}
std::shared_ptr<GradientColorPoint> GradientColorPoint::ctor_001_GradientColorPoint(const Color& color,
                                                                                    int32_t location,
                                                                                    int32_t median_point_location) {
    return stop_over<GradientColorPoint>(
        st::own_site(*st::color_stop(color.value, location, median_point_location).object));
}
// The stop's colour as a raw colour of its own colour mode; a new raw
// colour on each read, whose edits reach the stop only when assigned.
std::shared_ptr<core::rawcolor::RawColor> GradientColorPoint::get_RawColor() {
    const std::optional<Descriptor> c = stop().object(FillItem::Color);
    if (!c) return nullptr;
    return std::make_shared<core::rawcolor::RawColor>(st::raw_color_of(*c));
}
void GradientColorPoint::set_RawColor(const std::shared_ptr<core::rawcolor::RawColor>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    stop().set_object(FillItem::Color, st::color_descriptor_of(*v->object));
}
int16_t GradientColorPoint::get_ColorMode() {
    const std::optional<Descriptor> c = stop().object(FillItem::Color);
    return c ? st::color_mode_of(*c) : std::int16_t{3};
}
void GradientColorPoint::set_ColorMode(int16_t v) {
    stop().edit([&](engine::psd::schema::Writer<FillItem> w) {
        const Descriptor* c = w.view().object(FillItem::Color);
        w.set_object(
            FillItem::Color,
            st::color_in_mode(c ? *c : st::rgb_descriptor(engine::drawing::Color::from_argb(255, 0, 0, 0)), v));
    });
}

std::shared_ptr<GradientTransparencyPoint> GradientTransparencyPoint::ctor_000_GradientTransparencyPoint() {
    return stop_over<GradientTransparencyPoint>(st::own_site(*st::transparency_stop(100, 0, 50).object));
}
}  // namespace vemora::interop::api::fileformats::psd::layers::fillsettings

// ------------------------------------------------------------ nodes

namespace vemora::interop::api::styling {

namespace lrs = ::vemora::interop::api::fileformats::psd::layers::layerresources;

// The items of a descriptor as the descriptor structures of a tree of
// their own.
std::shared_ptr<Array<std::shared_ptr<lrs::OSTypeStructure>>> structures_of(desc::Descriptor d) {
    auto root = lrs::DescriptorRoot::of_node(lrs::StructureNode{std::nullopt, desc::Value::of_object(std::move(d))});
    return lrs::wrap_children(std::move(root), {});
}

}  // namespace vemora::interop::api::styling

namespace vemora::interop::api::fileformats::psd::layers::fillsettings {

// The items that describe a pattern fill in an effects descriptor: the
// colour, the pattern by name and identifier, the scale, the link with
// the layer, and the phase (a point of class `point_type`, a plain point
// when null).
std::shared_ptr<Array<std::shared_ptr<layerresources::OSTypeStructure>>>
PatternFillSettings::call_000_GenerateLfx2ResourceNodes(const String& point_type, const Color& color,
                                                        const String& pattern_name, const String& identifier,
                                                        double scale, bool linked, const PointF& offset) {
    Descriptor d;
    auto w = engine::psd::fills::writer(d, FillKind::PatternFill);
    w.set_object(FillItem::Color, st::rgb_descriptor(color.value));
    engine::psd::fills::set_pattern(d, utf8_to_utf16(pattern_name.value_or("")),
                                    utf8_to_utf16(identifier.value_or("")));
    w.set_number(FillItem::Scale, scale);
    w.set_flag(FillItem::Linked, linked);
    const char* point = engine::psd::fills::spec(FillKind::PatternFill, FillItem::Phase)->enum_type;
    Descriptor& phase = w.object(FillItem::Phase, point);
    phase.class_id = st::key_of(point_type.value_or(point));
    auto at = engine::psd::fills::writer(phase, FillKind::PatternPhase);
    at.set_number(FillItem::Horizontal, offset.value.x());
    at.set_number(FillItem::Vertical, offset.value.y());
    return st::structures_of(std::move(d));
}

}  // namespace vemora::interop::api::fileformats::psd::layers::fillsettings
