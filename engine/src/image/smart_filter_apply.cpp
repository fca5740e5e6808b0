// Smart filters over placed contents: the blur through the engine's
// convolution, the curves through the one implementation of the curves
// adjustment, so a smart filter and its adjustment-layer twin agree.
#include "vemora/engine/image/smart_filter_apply.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/adjustments_apply.hpp"
#include "vemora/engine/imaging/filters.hpp"
#include "vemora/engine/psd/adjustment_blocks.hpp"
#include "vemora/engine/psd/adjustments.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vemora::engine::image {

namespace {

namespace d = psd::descriptor;
using Step = std::function<void(imaging::Placed&)>;

std::string name_of(const d::Descriptor& filter) {
    const d::Value* v = filter.find("Nm  ");
    std::string out;
    if (v)
        for (char16_t c : v->plain_text()) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out.empty() ? std::string("unnamed") : out;
}

// The curves channel a 'Chnl' reference names: the composite, then red,
// green and blue (the curves record's channel ids).
int channel_id(const d::Value& chnl) {
    const d::Value* v = &chnl;
    if (v->type == d::type::list && !v->list.empty()) v = &v->list.front();
    std::string name;
    if (v->type == d::type::reference && !v->reference.empty())
        name = v->reference.front().value.text;
    else if (v->type == d::type::enumerated)
        name = v->id2.text;
    if (name == "Cmps") return 0;
    if (name == "Rd  ") return 1;
    if (name == "Grn ") return 2;
    if (name == "Bl  ") return 3;
    return -1;
}

// The curves record that the filter's 'Adjs' list describes: every channel
// the identity unless the list gives it points ('Crv ') or a table ('Mpng').
psd::CurvesBlock curves_of(const d::Descriptor& settings, const std::string& name) {
    psd::CurvesBlock block = psd::new_curves(4, false);
    const d::Value* adjs = settings.find("Adjs");
    if (!adjs) return block;
    for (const d::Value& item : adjs->list) {
        if (!item.object) continue;
        const d::Value* chnl = item.object->find("Chnl");
        const int id = chnl ? channel_id(*chnl) : -1;
        if (id < 0) throw NotImplementedException("The smart filter '" + name + "' names a channel not drawn here.");
        psd::CurveChannel channel = block.channels()[static_cast<std::size_t>(id)];
        if (const d::Value* crv = item.object->find("Crv ")) {
            channel.points.clear();
            for (const d::Value& p : crv->list) {
                if (!p.object) continue;
                const double x = std::clamp(p.object->number("Hrzn", 0), 0.0, 255.0);
                const double y = std::clamp(p.object->number("Vrtc", 0), 0.0, 255.0);
                channel.points.push_back(
                    {static_cast<std::uint16_t>(std::lround(x)), static_cast<std::uint16_t>(std::lround(y))});
            }
            psd::check_curve_points(channel.points);
        } else if (const d::Value* map = item.object->find("Mpng")) {
            if (map->list.size() != 256)
                throw FormatException("The smart filter '" + name + "' holds a table of other than 256 levels.");
            block.discrete = 1;
            for (std::size_t k = 0; k < 256; ++k)
                channel.table[k] = static_cast<std::uint8_t>(
                    std::clamp<double>(map->list[k].as_number().value_or(static_cast<double>(k)), 0, 255));
        }
        block.set_channel(static_cast<std::size_t>(id), channel);
    }
    return block;
}

void curves_step(const psd::CurvesBlock& block, imaging::Placed& placed) {
    Raster& r = placed.pixels;
    const imaging::PreparedAdjustment prepared(block, psd::ColorMode::RGB, 8);
    const std::size_t w = static_cast<std::size_t>(r.width());
    std::vector<float> planes(3 * w);
    for (int y = 0; y < r.height(); ++y) {
        std::uint8_t* row = r.row(y);
        for (std::size_t x = 0; x < w; ++x)
            for (std::size_t c = 0; c < 3; ++c) planes[c * w + x] = static_cast<float>(row[4 * x + c] / 255.0);
        imaging::PixelRows rows;
        for (std::size_t c = 0; c < 3; ++c) rows.planes[c] = planes.data() + c * w;
        rows.channels = 3;
        rows.count = w;
        prepared.apply(rows);
        for (std::size_t x = 0; x < w; ++x)
            for (std::size_t c = 0; c < 3; ++c)
                row[4 * x + c] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(planes[c * w + x], 0.0f, 1.0f) * 255));
    }
}

// The pixels with `margin` transparent pixels added on every side.
void grow(imaging::Placed& placed, int margin) {
    const Raster& old = placed.pixels;
    Raster grown(old.width() + 2 * margin, old.height() + 2 * margin, old.format());
    for (int y = 0; y < old.height(); ++y)
        std::memcpy(grown.row(y + margin) + static_cast<std::size_t>(margin) * 4, old.row(y),
                    static_cast<std::size_t>(old.width()) * 4);
    placed.pixels = std::move(grown);
    placed.left -= margin;
    placed.top -= margin;
}

void blur_step(double radius, imaging::Placed& placed) {
    // The radius is the Gaussian's standard deviation; three of them on
    // each side hold all but a negligible part of its weight.
    imaging::GaussianBlurFilter f;
    f.sigma = radius;
    f.radius = std::clamp(static_cast<int>(std::ceil(3.0 * radius)), 1, imaging::kMaxFilterExtent);
    grow(placed, f.radius);
    imaging::apply_filter(placed.pixels, {0, 0, placed.pixels.width(), placed.pixels.height()}, f);
}

// Mixes the filtered pixels with the ones before by `opacity` (0..1), the
// two aligned by their document positions.
void mix(const imaging::Placed& before, imaging::Placed& after, double opacity) {
    if (opacity >= 1) return;
    Raster& r = after.pixels;
    for (int y = 0; y < r.height(); ++y) {
        std::uint8_t* row = r.row(y);
        const int by = y + after.top - before.top;
        for (int x = 0; x < r.width(); ++x) {
            const int bx = x + after.left - before.left;
            std::uint8_t b[4] = {0, 0, 0, 0};
            if (by >= 0 && by < before.pixels.height() && bx >= 0 && bx < before.pixels.width())
                std::memcpy(b, before.pixels.row(by) + static_cast<std::size_t>(bx) * 4, 4);
            std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            // Premultiplied mixing, so a transparent side lends no colour.
            const double a = b[3] + (p[3] - b[3]) * opacity;
            for (int c = 0; c < 3; ++c) {
                const double v = b[c] * b[3] + (p[c] * p[3] - b[c] * b[3]) * opacity;
                p[c] = static_cast<std::uint8_t>(a > 0 ? std::lround(std::clamp(v / a, 0.0, 255.0)) : 0);
            }
            p[3] = static_cast<std::uint8_t>(std::lround(a));
        }
    }
}

}  // namespace

void apply_smart_filters(const d::Descriptor& filter_fx, imaging::Placed& placed) {
    if (!filter_fx.boolean("enab", true)) return;
    const d::Value* list = filter_fx.find("filterFXList");
    if (!list) return;
    // Every filter is understood before any pixel changes.
    struct Planned {
        Step step;
        double opacity = 1;
    };
    std::vector<Planned> plan;
    for (const d::Value& entry : list->list) {
        if (!entry.object || !entry.object->boolean("enab", true)) continue;
        const d::Descriptor& f = *entry.object;
        const std::string name = name_of(f);
        double opacity = 1;
        if (const d::Descriptor* blend = f.object("blendOptions")) {
            opacity = std::clamp(blend->number("Opct", 100) / 100.0, 0.0, 1.0);
            if (const d::Value* mode = blend->find("Md  "); mode && mode->id2.text != "Nrml")
                throw NotImplementedException("The smart filter '" + name + "' blends in a mode not drawn here.");
        }
        const d::Descriptor* settings = f.object("Fltr");
        std::string cls = settings ? settings->class_id.text : std::string();
        if (cls != "GsnB" && cls != "Crvs") {
            // The filter's id names its kind where the settings' class does not.
            const d::Value* id = f.find("filterID");
            if (id && id->type == d::type::integer) cls = psd::fourcc_string(static_cast<psd::FourCC>(id->integer));
        }
        if (cls == "GsnB" && settings) {
            const double radius = settings->number("Rds ", 0);
            if (!(radius > 0 && radius <= 1000))
                throw FormatException("The smart filter '" + name + "' has a radius out of range.");
            plan.push_back({[radius](imaging::Placed& p) { blur_step(radius, p); }, opacity});
        } else if (cls == "Crvs" && settings) {
            psd::CurvesBlock block = curves_of(*settings, name);
            plan.push_back({[block](imaging::Placed& p) { curves_step(block, p); }, opacity});
        } else {
            throw NotImplementedException("The smart filter '" + name + "' is not drawn by the engine.");
        }
    }
    for (const Planned& p : plan) {
        if (p.opacity >= 1) {
            p.step(placed);
            continue;
        }
        const imaging::Placed before = placed;
        p.step(placed);
        mix(before, placed, p.opacity);
    }
}

}  // namespace vemora::engine::image
