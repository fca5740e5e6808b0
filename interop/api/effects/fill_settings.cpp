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

std::int32_t rounded(double v) {
    return static_cast<std::int32_t>(std::lround(v));
}

// The items each kind of fill owns in a descriptor that holds it.
constexpr std::string_view kColorItems[] = {"Clr "};
constexpr std::string_view kGradientItems[] = {
    "Grad", "Angl", "Type", "Rvrs", "Dthr", "Algn", "Scl ", "Ofst", "gradientsInterpolationMethod"};
constexpr std::string_view kPatternItems[] = {"Ptrn", "Scl ", "Lnkd", "Algn", "phase", "Angl"};

template <std::size_t N>
void copy_items(const std::string_view (&keys)[N], const Descriptor& from, Descriptor& to) {
    for (std::string_view key : keys)
        if (const desc::Value* v = from.find(key)) to.set(st::key_of(key), *v);
}

template <class T>
std::shared_ptr<T> fill_over(st::Site site) {
    auto f = std::make_shared<T>();
    f->site = std::move(site);
    return f;
}

String text_item(const Descriptor* d, std::string_view key) {
    const desc::Value* v = d ? d->find(key) : nullptr;
    if (!v) return std::nullopt;
    if (v->type != desc::type::text)
        throw engine::FormatException("The descriptor's '" + std::string(key) + "' item is no text.");
    return utf16_to_utf8(v->plain_text());
}

desc::Value text_value(const String& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    return desc::Value::of_text(utf8_to_utf16(*v));
}

Descriptor& object_of(Descriptor& d, std::string_view key, const char* class_id) {
    if (Descriptor* o = d.object(key)) return *o;
    Descriptor made;
    made.class_id = class_id;
    return *d.set(st::key_of(key), desc::Value::of_object(std::move(made))).object;
}

// The items a gradient fill and a gradient map share, read and written
// the same way in both.
bool dither_of(st::DescriptorSite& s) {
    return s.read().boolean("Dthr", false);
}
void set_dither(st::DescriptorSite& s, bool v) {
    s.edit([&](Descriptor& d) { d.set("Dthr", desc::Value::of_bool(v)); });
}
bool reverse_of(st::DescriptorSite& s) {
    return s.read().boolean("Rvrs", false);
}
void set_reverse(st::DescriptorSite& s, bool v) {
    s.edit([&](Descriptor& d) { d.set("Rvrs", desc::Value::of_bool(v)); });
}
std::shared_ptr<gr::BaseGradient> gradient_of(const st::Site& s) {
    return gr::BaseGradientModel::over(st::item_site(s, "Grad", "Grdn"));
}
// The gradient's descriptor is copied in: the holder keeps it from then on.
void set_gradient(st::DescriptorSite& s, const std::shared_ptr<gr::BaseGradient>& v) {
    refuse_null(v.get(), "value");
    Descriptor g = v->site->read();
    g.class_id = "Grdn";
    s.edit([&](Descriptor& d) { d.set("Grad", desc::Value::of_object(std::move(g))); });
}
// Files written before the method existed interpolate the classic way.
InterpolationMethod interpolation_of(st::DescriptorSite& s) {
    const std::optional<std::string> m = st::enum_of(s.read(), "gradientsInterpolationMethod");
    if (!m) return InterpolationMethod::CLASSIC;
    return static_cast<InterpolationMethod>(engine::composite::interpolation_method_code(*m));
}
void set_interpolation(st::DescriptorSite& s, InterpolationMethod v) {
    const std::string code = engine::psd::fourcc_string(static_cast<engine::psd::FourCC>(v));
    s.edit([&](Descriptor& d) {
        d.set(
            desc::Identifier::string("gradientsInterpolationMethod"),
            desc::Value::of_enum(desc::Identifier::string("gradientInterpolationMethodType"), desc::Identifier(code)));
    });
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

FillType BaseFillSettings::get_FillType() {
    return kind();
}

void ColorFillSettingsModel::copy_into(const Descriptor& from, Descriptor& to) const {
    copy_items(kColorItems, from, to);
}
void GradientFillSettingsModel::copy_into(const Descriptor& from, Descriptor& to) const {
    copy_items(kGradientItems, from, to);
}
void PatternFillSettingsModel::copy_into(const Descriptor& from, Descriptor& to) const {
    copy_items(kPatternItems, from, to);
}

// ------------------------------------------------------------ colour

// A new colour fill is black.
std::shared_ptr<ColorFillSettings> ColorFillSettings::ctor_000_ColorFillSettings() {
    Descriptor d;
    st::add_color_fill(d, engine::drawing::Color::from_argb(255, 0, 0, 0));
    return fill_over<ColorFillSettings>(st::own_site(std::move(d)));
}
Color ColorFillSettings::get_Color() {
    const Descriptor d = site->read();
    const Descriptor* c = d.object("Clr ");
    if (!c) return Color(engine::drawing::Color::from_argb(255, 0, 0, 0));
    return Color(st::color_of(*c));
}
// Fills have no alpha of their own (the opacities give it): the colour's
// alpha is not kept.
void ColorFillSettings::set_Color(const Color& v) {
    site->edit([&](Descriptor& d) { st::add_color_fill(d, v.value); });
}
FillType ColorFillSettings::get_FillType() {
    return FillType::COLOR;
}

// ------------------------------------------------------------ gradient

std::shared_ptr<GradientFillSettings> GradientFillSettings::ctor_000_GradientFillSettings() {
    Descriptor d;
    st::add_gradient_fill(d);
    return fill_over<GradientFillSettings>(st::own_site(std::move(d)));
}
FillType GradientFillSettings::get_FillType() {
    return FillType::GRADIENT;
}
bool GradientFillSettings::get_AlignWithLayer() {
    return site->read().boolean("Algn", true);
}
void GradientFillSettings::set_AlignWithLayer(bool v) {
    site->edit([&](Descriptor& d) { d.set("Algn", desc::Value::of_bool(v)); });
}
bool GradientFillSettings::get_Dither() {
    return dither_of(*site);
}
void GradientFillSettings::set_Dither(bool v) {
    set_dither(*site, v);
}
bool GradientFillSettings::get_Reverse() {
    return reverse_of(*site);
}
void GradientFillSettings::set_Reverse(bool v) {
    set_reverse(*site, v);
}
double GradientFillSettings::get_Angle() {
    return st::number_of(site->read(), "Angl", 90);
}
void GradientFillSettings::set_Angle(double v) {
    site->edit([&](Descriptor& d) { st::set_number(d, "Angl", v, "#Ang"); });
}
int32_t GradientFillSettings::get_Scale() {
    return rounded(st::number_of(site->read(), "Scl ", 100));
}
void GradientFillSettings::set_Scale(int32_t v) {
    site->edit([&](Descriptor& d) { st::set_number(d, "Scl ", v, "#Prc"); });
}
double GradientFillSettings::get_HorizontalOffset() {
    const Descriptor d = site->read();
    const Descriptor* o = d.object("Ofst");
    return o ? st::number_of(*o, "Hrzn", 0) : 0;
}
void GradientFillSettings::set_HorizontalOffset(double v) {
    site->edit([&](Descriptor& d) { st::set_number(object_of(d, "Ofst", "Pnt "), "Hrzn", v, "#Prc"); });
}
double GradientFillSettings::get_VerticalOffset() {
    const Descriptor d = site->read();
    const Descriptor* o = d.object("Ofst");
    return o ? st::number_of(*o, "Vrtc", 0) : 0;
}
void GradientFillSettings::set_VerticalOffset(double v) {
    site->edit([&](Descriptor& d) { st::set_number(object_of(d, "Ofst", "Pnt "), "Vrtc", v, "#Prc"); });
}
GradientType GradientFillSettings::get_GradientType() {
    const std::optional<std::string> t = st::enum_of(site->read(), "Type");
    if (!t) return GradientType::LINEAR;
    for (std::size_t i = 0; i < std::size(st::kGradientTypes); ++i)
        if (*t == st::kGradientTypes[i]) return static_cast<GradientType>(i);
    throw engine::FormatException("The gradient type '" + *t + "' is not one the library knows.");
}
void GradientFillSettings::set_GradientType(GradientType v) {
    const auto i = static_cast<std::size_t>(v);
    if (i >= std::size(st::kGradientTypes))
        invalid_enum_argument("value", static_cast<int>(v), "GradientType");
    site->edit([&](Descriptor& d) { st::set_enum(d, "Type", "GrdT", st::kGradientTypes[i]); });
}
std::shared_ptr<gr::BaseGradient> GradientFillSettings::get_Gradient() {
    return gradient_of(site);
}
void GradientFillSettings::set_Gradient(const std::shared_ptr<gr::BaseGradient>& v) {
    set_gradient(*site, v);
}
InterpolationMethod GradientFillSettings::get_InterpolationMethod() {
    return interpolation_of(*site);
}
void GradientFillSettings::set_InterpolationMethod(InterpolationMethod v) {
    set_interpolation(*site, v);
}

// ------------------------------------------------------------ gradient map

// A new map runs from black to white, as a new gradient-map layer does.
std::shared_ptr<GradientMapSettings> GradientMapSettings::ctor_000_GradientMapSettings() {
    Descriptor d;
    d.set("Grad", desc::Value::of_object(st::default_gradient()));
    d.set("Rvrs", desc::Value::of_bool(false));
    d.set("Dthr", desc::Value::of_bool(false));
    auto m = std::make_shared<GradientMapSettings>();
    m->site = st::own_site(std::move(d));
    return m;
}
bool GradientMapSettings::get_Dither() {
    return dither_of(*site);
}
void GradientMapSettings::set_Dither(bool v) {
    set_dither(*site, v);
}
bool GradientMapSettings::get_Reverse() {
    return reverse_of(*site);
}
void GradientMapSettings::set_Reverse(bool v) {
    set_reverse(*site, v);
}
InterpolationMethod GradientMapSettings::get_InterpolationMethod() {
    return interpolation_of(*site);
}
void GradientMapSettings::set_InterpolationMethod(InterpolationMethod v) {
    set_interpolation(*site, v);
}
std::shared_ptr<gr::BaseGradient> GradientMapSettings::get_Gradient() {
    return gradient_of(site);
}
void GradientMapSettings::set_Gradient(const std::shared_ptr<gr::BaseGradient>& v) {
    set_gradient(*site, v);
}

// ------------------------------------------------------------ pattern

std::shared_ptr<PatternFillSettings> PatternFillSettings::ctor_000_PatternFillSettings() {
    Descriptor d;
    st::add_pattern_fill(d);
    return fill_over<PatternFillSettings>(st::own_site(std::move(d)));
}
FillType PatternFillSettings::get_FillType() {
    return FillType::PATTERN;
}
// Linked as the tiler links the tiles: by 'Lnkd' and by 'Algn', the key
// Photoshop keeps "link with layer" in.
bool PatternFillSettings::get_Linked() {
    return engine::composite::pattern_linked(site->read());
}
void PatternFillSettings::set_Linked(bool v) {
    site->edit([&](Descriptor& d) {
        d.set("Lnkd", desc::Value::of_bool(v));
        if (v && d.find("Algn")) d.set("Algn", desc::Value::of_bool(true));
    });
}
double PatternFillSettings::get_Scale() {
    return st::number_of(site->read(), "Scl ", 100);
}
void PatternFillSettings::set_Scale(double v) {
    site->edit([&](Descriptor& d) { st::set_number(d, "Scl ", v, "#Prc"); });
}
bool PatternFillSettings::get_AlignWithLayer() {
    return site->read().boolean("Algn", true);
}
void PatternFillSettings::set_AlignWithLayer(bool v) {
    site->edit([&](Descriptor& d) { d.set("Algn", desc::Value::of_bool(v)); });
}
String PatternFillSettings::get_PatternName() {
    const Descriptor d = site->read();
    return text_item(d.object("Ptrn"), "Nm  ");
}
void PatternFillSettings::set_PatternName(const String& v) {
    site->edit([&](Descriptor& d) { object_of(d, "Ptrn", "Ptrn").set("Nm  ", text_value(v)); });
}
String PatternFillSettings::get_PatternId() {
    const Descriptor d = site->read();
    return text_item(d.object("Ptrn"), "Idnt");
}
void PatternFillSettings::set_PatternId(const String& v) {
    site->edit([&](Descriptor& d) { object_of(d, "Ptrn", "Ptrn").set("Idnt", text_value(v)); });
}
int32_t PatternFillSettings::get_HorizontalOffset() {
    const Descriptor d = site->read();
    const Descriptor* p = d.object("phase");
    return p ? rounded(st::number_of(*p, "Hrzn", 0)) : 0;
}
void PatternFillSettings::set_HorizontalOffset(int32_t v) {
    site->edit([&](Descriptor& d) { st::set_number(object_of(d, "phase", "Pnt "), "Hrzn", v, nullptr); });
}
int32_t PatternFillSettings::get_VerticalOffset() {
    const Descriptor d = site->read();
    const Descriptor* p = d.object("phase");
    return p ? rounded(st::number_of(*p, "Vrtc", 0)) : 0;
}
void PatternFillSettings::set_VerticalOffset(int32_t v) {
    site->edit([&](Descriptor& d) { st::set_number(object_of(d, "phase", "Pnt "), "Vrtc", v, nullptr); });
}
// The class of the phase point ("Pnt " when the fill has no phase yet).
String PatternFillSettings::get_PointType() {
    const Descriptor d = site->read();
    const Descriptor* p = d.object("phase");
    return p ? String(p->class_id.text) : String("Pnt ");
}
void PatternFillSettings::set_PointType(const String& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    if (v->empty()) throw engine::ArgumentException("A point type names a class. (Parameter 'value')");
    site->edit([&](Descriptor& d) { object_of(d, "phase", "Pnt ").class_id = st::key_of(*v); });
}
double PatternFillSettings::get_Angle() {
    return st::number_of(site->read(), "Angl", 0);
}
void PatternFillSettings::set_Angle(double v) {
    site->edit([&](Descriptor& d) { st::set_number(d, "Angl", v, "#Ang"); });
}

namespace {

using Pixels = PatternFillSettingsModel::Pixels;

// The pixels of the pattern the fill names: those given to it and not yet
// written, else the document's pattern of its identifier; none (empty and
// of no size) for a fill of no document or one naming no pattern there.
Pixels pixels_of(const PatternFillSettingsModel& f) {
    if (f.pending) return *f.pending;
    const std::shared_ptr<engine::psd::Document> doc = f.site->document();
    if (!doc) return {};
    const std::string id = engine::composite::pattern_id(f.site->read());
    if (id.empty()) return {};
    const std::optional<engine::psd::Pattern> p = engine::composite::find_pattern(*doc, id);
    if (!p) return {};
    return {engine::psd::pattern_argb(*p), p->width, p->height};
}

// The pixels become a new pattern of the document (under the fill's
// pattern name) and the fill names it. A new identifier rather than an
// edit of the named pattern: other fills of the document may name that
// one, and keep their looks.
void store_pattern(engine::psd::Document& doc, st::DescriptorSite& site, const Pixels& px) {
    const String name = text_item(site.read().object("Ptrn"), "Nm  ");
    const std::string id =
        engine::composite::add_pattern(doc, utf8_to_utf16(name.value_or("")), px.argb, px.width, px.height);
    site.edit(
        [&](Descriptor& e) { object_of(e, "Ptrn", "Ptrn").set("Idnt", desc::Value::of_text(utf8_to_utf16(id))); });
    site.document_changed();
}

// Changes the pixels or the size; the document takes them once the pixels
// fill the size (so data and size may be given in either order).
void change_pixels(PatternFillSettingsModel& f, const std::function<void(Pixels&)>& change) {
    Pixels px = pixels_of(f);
    change(px);
    const std::shared_ptr<engine::psd::Document> doc = f.site->document();
    if (doc && px.complete()) {
        store_pattern(*doc, *f.site, px);
        f.pending.reset();
    } else {
        f.pending = std::move(px);
    }
}

std::int32_t pattern_side(std::int32_t v) {
    if (v <= 0 || v > 30000)
        throw engine::ArgumentOutOfRangeException("A pattern side is from 1 to 30000 pixels, not " + std::to_string(v) +
                                                  ". (Parameter 'value')");
    return v;
}

}  // namespace

// A fill copied into a descriptor of another document takes its pattern
// along (the pixels it was given, or its document's pattern).
void PatternFillSettingsModel::carry_into(engine::psd::Document& document, st::Site& target) const {
    if (site->document().get() == &document && !pending) return;
    const Pixels px = pixels_of(*this);
    if (px.complete()) store_pattern(document, *target, px);
}

std::shared_ptr<Array<int32_t>> PatternFillSettings::get_PatternData() {
    const Pixels px = pixels_of(*this);
    return std::make_shared<Array<int32_t>>(std::vector<int32_t>(px.argb.begin(), px.argb.end()));
}
void PatternFillSettings::set_PatternData(const std::shared_ptr<Array<int32_t>>& v) {
    refuse_null(v.get(), "value");
    change_pixels(*this, [&](Pixels& px) { px.argb.assign(v->items.begin(), v->items.end()); });
}
int32_t PatternFillSettings::get_PatternWidth() {
    return pixels_of(*this).width;
}
void PatternFillSettings::set_PatternWidth(int32_t v) {
    pattern_side(v);
    change_pixels(*this, [&](Pixels& px) { px.width = v; });
}
int32_t PatternFillSettings::get_PatternHeight() {
    return pixels_of(*this).height;
}
void PatternFillSettings::set_PatternHeight(int32_t v) {
    pattern_side(v);
    change_pixels(*this, [&](Pixels& px) { px.height = v; });
}
// The colour item the fill's descriptor holds with the pattern (black when
// it holds none, as for a colour fill).
Color PatternFillSettings::get_Color() {
    const Descriptor d = site->read();
    const Descriptor* c = d.object("Clr ");
    if (!c) return Color(engine::drawing::Color::from_argb(255, 0, 0, 0));
    return Color(st::color_of(*c));
}
void PatternFillSettings::set_Color(const Color& v) {
    site->edit([&](Descriptor& d) { st::add_color_fill(d, v.value); });
}

// ------------------------------------------------------------ stops

namespace {

template <class T>
std::shared_ptr<T> stop_over(st::Site site) {
    auto p = std::make_shared<T>();
    p->site = std::move(site);
    return p;
}

std::int32_t integer_item(const Descriptor& d, std::string_view key, std::int32_t when_absent) {
    return rounded(st::number_of(d, key, when_absent));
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
int32_t GradientColorPoint::get_Location() {
    return integer_item(site->read(), "Lctn", 0);
}
void GradientColorPoint::set_Location(int32_t v) {
    site->edit([&](Descriptor& d) { st::set_integer(d, "Lctn", v); });
}
int32_t GradientColorPoint::get_MedianPointLocation() {
    return integer_item(site->read(), "Mdpn", 50);
}
void GradientColorPoint::set_MedianPointLocation(int32_t v) {
    site->edit([&](Descriptor& d) { st::set_integer(d, "Mdpn", v); });
}

// The stop's colour as a raw colour of its own colour mode; a new raw
// colour on each read, whose edits reach the stop only when assigned.
std::shared_ptr<core::rawcolor::RawColor> GradientColorPoint::get_RawColor() {
    const Descriptor d = site->read();
    const Descriptor* c = d.object("Clr ");
    if (!c) return nullptr;
    return std::make_shared<core::rawcolor::RawColor>(st::raw_color_of(*c));
}
void GradientColorPoint::set_RawColor(const std::shared_ptr<core::rawcolor::RawColor>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const Descriptor color = st::color_descriptor_of(*v->object);
    site->edit([&](Descriptor& d) { d.set("Clr ", desc::Value::of_object(color)); });
}
int16_t GradientColorPoint::get_ColorMode() {
    const Descriptor d = site->read();
    const Descriptor* c = d.object("Clr ");
    return c ? st::color_mode_of(*c) : std::int16_t{3};
}
void GradientColorPoint::set_ColorMode(int16_t v) {
    site->edit([&](Descriptor& d) {
        const Descriptor* c = d.object("Clr ");
        const Descriptor color =
            st::color_in_mode(c ? *c : st::rgb_descriptor(engine::drawing::Color::from_argb(255, 0, 0, 0)), v);
        d.set("Clr ", desc::Value::of_object(color));
    });
}

std::shared_ptr<GradientTransparencyPoint> GradientTransparencyPoint::ctor_000_GradientTransparencyPoint() {
    return stop_over<GradientTransparencyPoint>(st::own_site(*st::transparency_stop(100, 0, 50).object));
}
double GradientTransparencyPoint::get_Opacity() {
    return st::number_of(site->read(), "Opct", 100);
}
void GradientTransparencyPoint::set_Opacity(double v) {
    site->edit([&](Descriptor& d) { st::set_number(d, "Opct", v, "#Prc"); });
}
int32_t GradientTransparencyPoint::get_Location() {
    return integer_item(site->read(), "Lctn", 0);
}
void GradientTransparencyPoint::set_Location(int32_t v) {
    site->edit([&](Descriptor& d) { st::set_integer(d, "Lctn", v); });
}
int32_t GradientTransparencyPoint::get_MedianPointLocation() {
    return integer_item(site->read(), "Mdpn", 50);
}
void GradientTransparencyPoint::set_MedianPointLocation(int32_t v) {
    site->edit([&](Descriptor& d) { st::set_integer(d, "Mdpn", v); });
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
// the layer, and the phase (a point of class `point_type`, "Pnt " when
// null).
std::shared_ptr<Array<std::shared_ptr<layerresources::OSTypeStructure>>>
PatternFillSettings::call_000_GenerateLfx2ResourceNodes(const String& point_type, const Color& color,
                                                        const String& pattern_name, const String& identifier,
                                                        double scale, bool linked, const PointF& offset) {
    Descriptor d;
    st::add_color_fill(d, color.value);
    Descriptor pattern;
    pattern.class_id = "Ptrn";
    pattern.items.push_back({"Nm  ", desc::Value::of_text(utf8_to_utf16(pattern_name.value_or("")))});
    pattern.items.push_back({"Idnt", desc::Value::of_text(utf8_to_utf16(identifier.value_or("")))});
    d.items.push_back({"Ptrn", desc::Value::of_object(std::move(pattern))});
    d.items.push_back({"Scl ", desc::Value::of_unit_float(engine::psd::fourcc("#Prc"), scale)});
    d.items.push_back({"Lnkd", desc::Value::of_bool(linked)});
    Descriptor phase;
    phase.class_id = st::key_of(point_type.value_or("Pnt "));
    phase.items.push_back({"Hrzn", desc::Value::of_double(offset.value.x())});
    phase.items.push_back({"Vrtc", desc::Value::of_double(offset.value.y())});
    d.items.push_back({"phase", desc::Value::of_object(std::move(phase))});
    return st::structures_of(std::move(d));
}

}  // namespace vemora::interop::api::fileformats::psd::layers::fillsettings
