// The stops of a gradient map as the stop classes see them: each stop of
// the grdm record is shown as the descriptor of a gradient stop (location,
// midpoint, opacity in percent), so one stop class serves descriptor
// gradients and this binary record alike.
#include "api/effects/descriptor_site.hpp"
#include "api/effects/fill_settings_kinds.hpp"
#include "api/layerresources/gradient_map.hpp"

#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_color_point_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_transparency_point_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/grdm_resource_model.hpp"
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace {

namespace epsd = engine::psd;
namespace desc = engine::psd::descriptor;
namespace fs = ::vemora::interop::api::fileformats::psd::layers::fillsettings;
namespace st = ::vemora::interop::api::styling;

// Every call decodes the record afresh and hands back a separate value, so a change to it takes
// effect only once store_map has written it.
epsd::GradientMapBlock map_of(const AdjustmentLayerResourceModel& r) {
    return r.record(epsd::parse_gradient_map);
}

// Encodes the whole record, not just the stops. Callers therefore start from map_of and alter only
// their part, or the name, limits and other fields would be lost.
void store_map(AdjustmentLayerResourceModel& r, const epsd::GradientMapBlock& g) {
    r.store(epsd::encode(g));
}

// Rounds to the nearest whole number and lifts negatives to 0, because the record's fields are
// unsigned: 2047.6 gives 2048 and -3 gives 0. There is no upper bound here.
std::uint32_t unsigned_of(const desc::Descriptor& d, std::string_view key, double when_absent) {
    return static_cast<std::uint32_t>(std::max(0L, std::lround(st::number_of(d, key, when_absent))));
}

// The record keeps opacities as 0..255.
double percent_of(std::uint16_t opacity) {
    // A stored 128 shows as about 50.2 percent. The fraction is kept so that opacity_of can find
    // the same byte again.
    return opacity * 100.0 / 255;
}
std::uint16_t opacity_of(double percent) {
    // Rounding makes this the inverse of percent_of for every value from 0 to 255. 50 percent is
    // 127.5 and becomes 128; 150 percent would be 383 and is held at 255.
    return static_cast<std::uint16_t>(std::clamp(std::lround(percent * 255 / 100), 0L, 255L));
}

desc::Descriptor color_stop_descriptor(const epsd::GradientMapBlock::ColorStop& s) {
    desc::Descriptor d;
    d.class_id = "Clrt";
    d.items.push_back(
        {"Clr ", desc::Value::of_object(engine::composite::stop_color_descriptor(s.color_space, s.color))});
    // Location and midpoint pass through unscaled, in the record's own units, where the default
    // map's last stop sits at 4096.
    d.items.push_back({"Lctn", desc::Value::of_integer(static_cast<std::int32_t>(s.location))});
    d.items.push_back({"Mdpn", desc::Value::of_integer(static_cast<std::int32_t>(s.midpoint))});
    return d;
}
// The keys written here are the ones apply_transparency_stop reads back, so the two must change
// together.
desc::Descriptor transparency_stop_descriptor(const epsd::GradientMapBlock::TransparencyStop& s) {
    desc::Descriptor d;
    d.class_id = "TrnS";
    d.items.push_back({"Opct", desc::Value::of_unit_float(epsd::fourcc("#Prc"), percent_of(s.opacity))});
    d.items.push_back({"Lctn", desc::Value::of_integer(static_cast<std::int32_t>(s.location))});
    d.items.push_back({"Mdpn", desc::Value::of_integer(static_cast<std::int32_t>(s.midpoint))});
    return d;
}

// A colour stop from a stop's descriptor: the colour it holds becomes the
// record's colour in its own space; a stop without one keeps the colour it
// had.
void apply_color_stop(const desc::Descriptor& d, epsd::GradientMapBlock::ColorStop& s) {
    // The stop's present value is the fallback, so a descriptor that lacks the key leaves the
    // field as it was.
    s.location = unsigned_of(d, "Lctn", s.location);
    s.midpoint = unsigned_of(d, "Mdpn", s.midpoint);
    if (const desc::Descriptor* c = d.object("Clr ")) engine::composite::set_stop_color(*c, s.color_space, s.color);
}
void apply_transparency_stop(const desc::Descriptor& d, epsd::GradientMapBlock::TransparencyStop& s) {
    s.location = unsigned_of(d, "Lctn", s.location);
    s.midpoint = unsigned_of(d, "Mdpn", s.midpoint);
    // The fallback goes through percent and back, which returns the same byte for a stored opacity
    // of 0 to 255.
    s.opacity = opacity_of(st::number_of(d, "Opct", percent_of(s.opacity)));
}

// Ties a stop object to a place in the record instead of to a copy of the stop. Reads and edits go
// to the resource as it stands at that moment, so after the list is replaced the same object shows
// whatever stop now has its index.
class GrdmStopSite : public st::DescriptorSite {
public:
    GrdmStopSite(std::shared_ptr<AdjustmentLayerResourceModel> r, bool color, std::size_t index)
        : r_(std::move(r)), color_(color), index_(index) {}
    desc::Descriptor read() const override {
        const epsd::GradientMapBlock g = map_of(*r_);
        check(g);
        return color_ ? color_stop_descriptor(g.color_stops[index_])
                      : transparency_stop_descriptor(g.transparency_stops[index_]);
    }
    // Shows the stop as a descriptor, lets the caller change that, and folds the result back into
    // the decoded record. Storing comes last, so an exception from the change leaves the resource
    // untouched.
    void edit(const std::function<void(desc::Descriptor&)>& change) override {
        epsd::GradientMapBlock g = map_of(*r_);
        check(g);
        desc::Descriptor d = read();
        change(d);
        if (color_)
            apply_color_stop(d, g.color_stops[index_]);
        else
            apply_transparency_stop(d, g.transparency_stops[index_]);
        store_map(*r_, g);
    }

private:
    // Must run before the vectors are indexed, as operator[] does no checking. A site for index 2
    // throws once the gradient has been cut to two stops, since 2 >= 2.
    void check(const epsd::GradientMapBlock& g) const {
        if (index_ >= (color_ ? g.color_stops.size() : g.transparency_stops.size()))
            throw engine::InvalidOperationException("The gradient stop is no longer part of its gradient.");
    }
    std::shared_ptr<AdjustmentLayerResourceModel> r_;
    bool color_;
    std::size_t index_;
};

// Makes one stop object per stop of the record. The record is decoded here only for the count;
// each object reads its own values later through its site.
template <class Point, class Interface>
std::shared_ptr<Array<std::shared_ptr<Interface>>> stops(GrdmResource& r, bool color) {
    // The sites share ownership, so the resource lives as long as any stop taken from it. This
    // needs a resource that is itself held by a shared_ptr.
    auto self = std::dynamic_pointer_cast<AdjustmentLayerResourceModel>(r.shared_from_this());
    const epsd::GradientMapBlock g = map_of(r);
    const std::size_t n = color ? g.color_stops.size() : g.transparency_stops.size();
    std::vector<std::shared_ptr<Interface>> out;
    for (std::size_t i = 0; i < n; ++i) {
        auto p = std::make_shared<Point>();
        p->site = std::make_shared<GrdmStopSite>(self, color, i);
        out.push_back(std::move(p));
    }
    return std::make_shared<Array<std::shared_ptr<Interface>>>(std::move(out));
}

// Turns the given stops into plain descriptors before the setters touch the record, since the
// stops may be views of that same record. A null array or null element is refused; an empty array
// is accepted and yields no stops.
template <class Interface>
std::vector<desc::Descriptor> stop_descriptors(const std::shared_ptr<Array<std::shared_ptr<Interface>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<desc::Descriptor> out;
    for (const auto& p : v->items) {
        if (!p) throw engine::ArgumentNullException("A gradient stop is null. (Parameter 'value')");
        // Only a stop with a StopView behind it has a site to read from, so other implementations
        // of the interface are turned away.
        const auto* view = dynamic_cast<const fs::StopView*>(p.get());
        if (!view)
            throw engine::ArgumentException("The gradient stop is not one the library made. (Parameter 'value')");
        out.push_back(view->site->read());
    }
    return out;
}

}  // namespace

std::shared_ptr<Array<std::shared_ptr<IGradientColorPoint>>> GrdmResource::get_ColorPoints() {
    return stops<fs::GradientColorPoint, IGradientColorPoint>(*this, true);
}
// Stops read from the record itself keep their colours; new ones give
// theirs.
void GrdmResource::set_ColorPoints(const std::shared_ptr<Array<std::shared_ptr<IGradientColorPoint>>>& v) {
    // A stop that can't be read throws here, before anything is stored.
    const std::vector<desc::Descriptor> given = stop_descriptors(v);
    epsd::GradientMapBlock g = map_of(*this);
    std::vector<epsd::GradientMapBlock::ColorStop> made;
    for (std::size_t i = 0; i < given.size(); ++i) {
        // Starts from a default stop, so keys absent from the descriptor take the struct's
        // defaults and not values of the old list.
        epsd::GradientMapBlock::ColorStop s;
        apply_color_stop(given[i], s);
        made.push_back(s);
    }
    // A stop of this record carries no colour item: it is found by its
    // place and keeps its colour.
    for (std::size_t i = 0; i < given.size(); ++i)
        if (!given[i].object("Clr "))
            for (const auto& old : g.color_stops)
                if (old.location == made[i].location && old.midpoint == made[i].midpoint) {
                    // The whole old stop is copied, colour space included. Where several old stops
                    // share location and midpoint, the first one wins.
                    made[i] = old;
                    break;
                }
    // The new list replaces the old one in the order given, without sorting or removing
    // duplicates.
    g.color_stops = std::move(made);
    store_map(*this, g);
}
std::shared_ptr<Array<std::shared_ptr<fillsettings::IGradientTransparencyPoint>>>
GrdmResource::get_TransparencyPoints() {
    return stops<fs::GradientTransparencyPoint, fs::IGradientTransparencyPoint>(*this, false);
}
void GrdmResource::set_TransparencyPoints(
    const std::shared_ptr<Array<std::shared_ptr<fillsettings::IGradientTransparencyPoint>>>& v) {
    const std::vector<desc::Descriptor> given = stop_descriptors(v);
    epsd::GradientMapBlock g = map_of(*this);
    // Clearing is harmless to the given stops, because their values were already read into
    // descriptors above.
    g.transparency_stops.clear();
    for (const desc::Descriptor& d : given) {
        epsd::GradientMapBlock::TransparencyStop s;
        apply_transparency_stop(d, s);
        g.transparency_stops.push_back(s);
    }
    store_map(*this, g);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
