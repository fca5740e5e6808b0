// Gradients over their descriptors ('Grdn'): a gradient of stops ('CstS')
// keeps its stops in the 'Clrs' and 'Trns' lists, a noise gradient ('ClNs')
// its seed, roughness and colour limits.
#include "api/effects/fill_settings_kinds.hpp"
#include "api/effects/gradient_base.hpp"
#include "api/effects/gradient_kinds.hpp"
#include "api/layerresources/structures.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/os_type_structure_model.hpp"

#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_color_point_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_transparency_point_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/gradient/gradient_kind_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/gradient/noise_color_model_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/gradient/noise_gradient_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/gradient/solid_gradient_model.hpp"
#include "gen/interop/psd/fileformats/psd/core/rawcolor/raw_color_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/interop/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace vemora::interop::api::fileformats::psd::layers::gradient {

namespace desc = engine::psd::descriptor;
namespace st = ::vemora::interop::api::styling;
namespace fs = ::vemora::interop::api::fileformats::psd::layers::fillsettings;
using Descriptor = desc::Descriptor;

namespace {

namespace fills = engine::psd::fills;

bool is_noise(const Descriptor& g) {
    return fills::Settings(g, FillKind::Gradient).enumeration(FillItem::Form) == fills::gradient_forms[1];
}

// A stop list's key, as the gradient's table names it.
const char* key_of(FillItem list) {
    return fills::spec(FillKind::Gradient, list)->key;
}

template <class T>
std::shared_ptr<T> gradient_over(st::Site site) {
    auto g = std::make_shared<T>();
    g->site = std::move(site);
    return g;
}

// The stops of a list item, as views over their elements.
template <class Point, class Interface>
std::shared_ptr<Array<std::shared_ptr<Interface>>> stops_of(const st::Site& site, const char* key) {
    const Descriptor g = site->read();
    const desc::Value* list = g.find(key);
    std::vector<std::shared_ptr<Interface>> out;
    if (list && list->type == desc::type::list)
        for (std::size_t i = 0; i < list->list.size(); ++i) {
            auto p = std::make_shared<Point>();
            p->site = st::list_element_site(site, key, i);
            out.push_back(std::move(p));
        }
    return std::make_shared<Array<std::shared_ptr<Interface>>>(std::move(out));
}

// The stops' descriptors, read before the list is written (a stop may be
// a view of the very list it is written into).
template <class Interface>
void set_stops(const st::Site& site, FillItem list, const std::shared_ptr<Array<std::shared_ptr<Interface>>>& points) {
    const fills::Spec& row = *fills::spec(FillKind::Gradient, list);
    if (!points) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<desc::Value> items;
    for (const auto& p : points->items) {
        const auto* view = dynamic_cast<const fs::StopView*>(p.get());
        if (!p) throw engine::ArgumentNullException("A gradient stop is null. (Parameter 'value')");
        if (!view)
            throw engine::ArgumentException("The gradient stop is not one the library made. (Parameter 'value')");
        Descriptor d = view->site->read();
        d.class_id = row.enum_type;
        items.push_back(desc::Value::of_object(std::move(d)));
    }
    fills::FillRef(site, FillKind::Gradient).edit([&](engine::psd::schema::Writer<FillItem> w) {
        w.set_list(list, std::move(items));
    });
}

// Appends a stop and hands out its view.
template <class Point>
std::shared_ptr<Point> add_stop(const st::Site& site, const char* key, desc::Value stop) {
    std::size_t index = 0;
    site->edit([&](Descriptor& g) {
        desc::Value* list = g.find(key);
        if (!list || list->type != desc::type::list) list = &g.set(key, desc::Value::of_list({}));
        list->list.push_back(std::move(stop));
        index = list->list.size() - 1;
    });
    auto p = std::make_shared<Point>();
    p->site = st::list_element_site(site, key, index);
    return p;
}

// Removes the first stop equal to the given one; a stop the gradient does
// not hold leaves it as it is.
template <class Interface>
void remove_stop(const st::Site& site, const char* key, const std::shared_ptr<Interface>& point) {
    if (!point) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'point')");
    const auto* view = dynamic_cast<const fs::StopView*>(point.get());
    if (!view) return;
    const Descriptor wanted = view->site->read();
    site->edit([&](Descriptor& g) {
        desc::Value* list = g.find(key);
        if (!list || list->type != desc::type::list) return;
        for (auto it = list->list.begin(); it != list->list.end(); ++it)
            if (it->object && it->object->items == wanted.items) {
                list->list.erase(it);
                return;
            }
    });
}

}  // namespace

std::shared_ptr<BaseGradient> BaseGradientModel::over(st::Site site) {
    if (is_noise(site->read())) return gradient_over<NoiseGradient>(std::move(site));
    return gradient_over<SolidGradient>(std::move(site));
}

GradientKind BaseGradient::get_GradientMode() {
    return is_noise(site->read()) ? GradientKind::NOISE : GradientKind::SOLID;
}

// ------------------------------------------------------------ stops

std::shared_ptr<SolidGradient> SolidGradient::ctor_000_SolidGradient() {
    return gradient_over<SolidGradient>(st::own_site(fills::new_gradient()));
}
std::shared_ptr<fs::GradientColorPoint> SolidGradient::call_000_AddColorPoint() {
    return add_stop<fs::GradientColorPoint>(site, key_of(FillItem::ColorStops), fills::color_stop(0, 0, 0, 0, 50));
}
std::shared_ptr<fs::GradientTransparencyPoint> SolidGradient::call_000_AddTransparencyPoint() {
    return add_stop<fs::GradientTransparencyPoint>(site, key_of(FillItem::TransparencyStops),
                                                   fills::transparency_stop(100, 0, 50));
}
void SolidGradient::call_000_RemoveTransparencyPoint(const std::shared_ptr<fs::IGradientTransparencyPoint>& point) {
    remove_stop(site, key_of(FillItem::TransparencyStops), point);
}
void SolidGradient::call_000_RemoveColorPoint(const std::shared_ptr<layers::IGradientColorPoint>& point) {
    remove_stop(site, key_of(FillItem::ColorStops), point);
}
std::shared_ptr<Array<std::shared_ptr<layers::IGradientColorPoint>>> SolidGradient::get_ColorPoints() {
    return stops_of<fs::GradientColorPoint, layers::IGradientColorPoint>(site, key_of(FillItem::ColorStops));
}
void SolidGradient::set_ColorPoints(const std::shared_ptr<Array<std::shared_ptr<layers::IGradientColorPoint>>>& v) {
    set_stops(site, FillItem::ColorStops, v);
}
std::shared_ptr<Array<std::shared_ptr<fs::IGradientTransparencyPoint>>> SolidGradient::get_TransparencyPoints() {
    return stops_of<fs::GradientTransparencyPoint, fs::IGradientTransparencyPoint>(site,
                                                                                   key_of(FillItem::TransparencyStops));
}
void SolidGradient::set_TransparencyPoints(
    const std::shared_ptr<Array<std::shared_ptr<fs::IGradientTransparencyPoint>>>& v) {
    set_stops(site, FillItem::TransparencyStops, v);
}
// ------------------------------------------------------------ noise

namespace {

// The noise colour models in the order of the engine's list of them.
constexpr NoiseColorModel kColorModels[] = {NoiseColorModel::RGB, NoiseColorModel::HSB, NoiseColorModel::LAB};

}  // namespace

// A new noise gradient: RGB, full range, half rough, as Photoshop makes one.
std::shared_ptr<NoiseGradient> NoiseGradient::ctor_000_NoiseGradient() {
    return gradient_over<NoiseGradient>(st::own_site(fills::new_noise_gradient()));
}
NoiseColorModel NoiseGradient::get_ColorModel() {
    return kColorModels[gradient().choice(FillItem::ColorModel, fills::noise_models)];
}
void NoiseGradient::set_ColorModel(NoiseColorModel v) {
    for (std::size_t i = 0; i < std::size(kColorModels); ++i)
        if (kColorModels[i] == v) return gradient().set_choice(FillItem::ColorModel, fills::noise_models, i);
    invalid_enum_argument("value", static_cast<int>(v), "NoiseColorModel");
}

namespace {

int model_code(NoiseColorModel m) {
    return m == NoiseColorModel::LAB ? 6 : m == NoiseColorModel::HSB ? 4 : 3;
}

// A limit list (four percentages) as a raw colour.
std::shared_ptr<core::rawcolor::RawColor> limit_color(const Descriptor& g, FillItem item, NoiseColorModel model) {
    std::array<double, 4> f = fills::limits(g, item);
    for (double& v : f) v /= 100;
    return std::make_shared<core::rawcolor::RawColor>(st::limits_color(f, model_code(model)));
}

// Writes a raw colour's components into a limit list as whole percentages;
// a limit whose component the colour lacks keeps its value.
void set_limit_color(const st::Site& site, FillItem item, NoiseColorModel model,
                     const std::shared_ptr<core::rawcolor::RawColor>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const auto given = st::limits_of(*v->object, model_code(model));
    site->edit([&](Descriptor& g) {
        std::array<double, 4> now = fills::limits(g, item);
        for (std::size_t i = 0; i < 4; ++i)
            if (given[i]) now[i] = *given[i] * 100;
        fills::set_limits(g, item, now);
    });
}

}  // namespace

// The expansion count is a field of the gradient map's binary record (the
// count of the field groups after the stops); a gradient kept as a
// descriptor, in a fill, an effect or on its own, stores none.
namespace {

[[noreturn]] void no_expansion_count() {
    throw engine::NotSupportedException(
        "The gradient is kept in a descriptor, which stores no expansion count; a gradient map's record has one.");
}

}  // namespace

int16_t NoiseGradient::get_ExpansionCount() {
    if (const std::optional<std::int16_t> n = site->expansion_count()) return *n;
    no_expansion_count();
}
void NoiseGradient::set_ExpansionCount(int16_t v) {
    if (!site->set_expansion_count(v)) no_expansion_count();
}

std::shared_ptr<core::rawcolor::RawColor> NoiseGradient::get_MinimumColor() {
    return limit_color(site->read(), FillItem::Minimum, get_ColorModel());
}
void NoiseGradient::set_MinimumColor(const std::shared_ptr<core::rawcolor::RawColor>& v) {
    set_limit_color(site, FillItem::Minimum, get_ColorModel(), v);
}
std::shared_ptr<core::rawcolor::RawColor> NoiseGradient::get_MaximumColor() {
    return limit_color(site->read(), FillItem::Maximum, get_ColorModel());
}
void NoiseGradient::set_MaximumColor(const std::shared_ptr<core::rawcolor::RawColor>& v) {
    set_limit_color(site, FillItem::Maximum, get_ColorModel(), v);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::gradient

namespace vemora::interop::api::fileformats::psd::layers::gradient {

// The items of a new gradient of stops (black to white), as the structures
// an effects descriptor takes.
std::shared_ptr<Array<std::shared_ptr<layerresources::OSTypeStructure>>>
SolidGradient::call_000_GenerateLfx2ResourceNodes() {
    return st::structures_of(fills::new_gradient());
}

}  // namespace vemora::interop::api::fileformats::psd::layers::gradient
