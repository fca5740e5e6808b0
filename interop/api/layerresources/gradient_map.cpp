// The gradient map over the engine's grdm record.
#include "api/layerresources/gradient_map.hpp"

#include "api/effects/descriptor_site.hpp"
#include "api/image/stream_container.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/interpolation_method_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/gradient/gradient_kind_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/grdm_resource_model.hpp"
#include "gen/interop/psd/fileformats/psd/core/rawcolor/raw_color_model.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/interop/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;
namespace fs = ::vemora::interop::api::fileformats::psd::layers::fillsettings;
namespace gr = ::vemora::interop::api::fileformats::psd::layers::gradient;

namespace {

constexpr epsd::FourCC kGrdm = epsd::fourcc("grdm");
constexpr std::uint32_t kClassic = 0x47636C73;  // 'Gcls'

const bool registered = register_layer_resource_kind(kGrdm, &make_layer_resource<GrdmResource>);

epsd::GradientMapBlock map_of(const AdjustmentLayerResourceModel& r) {
    return r.record(epsd::parse_gradient_map);
}

// Edits go back through the settings records' one writer: the block's
// framing follows a change of length, and what shows the map is drawn
// anew.
void edit_map(AdjustmentLayerResourceModel& r, const std::function<void(epsd::GradientMapBlock&)>& edit) {
    r.edit(epsd::parse_gradient_map, edit);
}

// Photoshop's new gradient map: black to white, of stops, blended the
// classic way.
epsd::GradientMapBlock default_map() {
    epsd::GradientMapBlock g;
    g.name = u"Custom";
    g.name.push_back(u'\0');
    epsd::GradientMapBlock::ColorStop black;
    black.location = 0;
    epsd::GradientMapBlock::ColorStop white;
    white.location = 4096;
    white.color = {0xFFFF, 0xFFFF, 0xFFFF, 0};
    g.color_stops = {black, white};
    epsd::GradientMapBlock::TransparencyStop opaque;
    opaque.opacity = 0xFF;
    epsd::GradientMapBlock::TransparencyStop end = opaque;
    end.location = 4096;
    g.transparency_stops = {opaque, end};
    g.maximum_color = {0x8000, 0x8000, 0x8000, 0x8000};
    g.roughness = 2048;
    g.color_model = 3;
    return g;
}

}  // namespace

std::shared_ptr<GrdmResource> GrdmResource::ctor_000_GrdmResource(int32_t psd_version) {
    if (psd_version != 1 && psd_version != 2)
        throw engine::ArgumentOutOfRangeException("The PSD version is 1 (PSD) or 2 (PSB), not " +
                                                  std::to_string(psd_version) + ". (Parameter 'psdVersion')");
    auto r = std::make_shared<GrdmResource>();
    epsd::TaggedBlock block;
    block.key = kGrdm;
    block.data = epsd::encode(default_map());
    block.keep_layout = false;
    r->reset(std::move(block), psd_version);
    return r;
}
void GrdmResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
// Records older than version 3 blend the classic way; another method needs
// the version-3 layout, which the record takes on.
fs::InterpolationMethod GrdmResource::get_InterpolationMethod() {
    return static_cast<fs::InterpolationMethod>(map_of(*this).interpolation_method);
}
void GrdmResource::set_InterpolationMethod(fs::InterpolationMethod v) {
    edit_map(*this, [&](epsd::GradientMapBlock& g) {
        g.interpolation_method = static_cast<std::uint32_t>(v);
        if (g.version < 3 && g.interpolation_method != kClassic) g.version = 3;
    });
}
// The name without the terminating NUL the record stores.
String GrdmResource::get_GradientName() {
    std::u16string name = map_of(*this).name;
    if (!name.empty() && name.back() == u'\0') name.pop_back();
    return utf16_to_utf8(name);
}
void GrdmResource::set_GradientName(const String& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    edit_map(*this, [&](epsd::GradientMapBlock& g) {
        g.name = utf8_to_utf16(*v);
        g.name.push_back(u'\0');
    });
}
// The mode as the record holds it, known to the enumeration or not.
// The noise limits, stored as 0..32768 of each component's range, as raw
// colours of the record's colour model.
namespace {
std::shared_ptr<core::rawcolor::RawColor> limits(const epsd::GradientMapBlock& g,
                                                 const std::array<std::uint16_t, 4>& v) {
    std::array<double, 4> f{};
    for (std::size_t i = 0; i < 4; ++i) f[i] = std::min(1.0, v[i] / 32768.0);
    return std::make_shared<core::rawcolor::RawColor>(::vemora::interop::api::styling::limits_color(f, g.color_model));
}
void set_limits(AdjustmentLayerResourceModel& r, bool maximum, const std::shared_ptr<core::rawcolor::RawColor>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    edit_map(r, [&](epsd::GradientMapBlock& g) {
        const auto given = ::vemora::interop::api::styling::limits_of(*v->object, g.color_model);
        auto& into = maximum ? g.maximum_color : g.minimum_color;
        for (std::size_t i = 0; i < 4; ++i)
            if (given[i]) into[i] = static_cast<std::uint16_t>(std::lround(*given[i] * 32768));
    });
}
}  // namespace
std::shared_ptr<core::rawcolor::RawColor> GrdmResource::get_MinimumColor() {
    const epsd::GradientMapBlock g = map_of(*this);
    return limits(g, g.minimum_color);
}
void GrdmResource::set_MinimumColor(const std::shared_ptr<core::rawcolor::RawColor>& v) {
    set_limits(*this, false, v);
}
std::shared_ptr<core::rawcolor::RawColor> GrdmResource::get_MaximumColor() {
    const epsd::GradientMapBlock g = map_of(*this);
    return limits(g, g.maximum_color);
}
void GrdmResource::set_MaximumColor(const std::shared_ptr<core::rawcolor::RawColor>& v) {
    set_limits(*this, true, v);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
