// The filters of a smart-object layer (the 'filterFX' object of its
// smart-object record) drawn over its placed contents.
#pragma once

#include "vemora/engine/imaging/resample.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/layer.hpp"
#include "vemora/engine/raster.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace vemora::engine::image {

// Applies the enabled filters of `filter_fx` to `placed` (RGBA 8-bit,
// document pixels), in the order the list holds them, each mixed with what
// was there by its opacity. A blur grows the pixels by the reach of its
// kernel. Gaussian blur ('GsnB'), curves ('Crvs'), sharpen ('Shrp'), add
// noise ('AdNs') and displace ('Dspl') are drawn; any other filter, or a
// blend mode other than normal, throws NotImplementedException naming it,
// and nothing is changed.
void apply_smart_filters(const psd::descriptor::Descriptor& filter_fx, imaging::Placed& placed);

// Applies one entry of a filter list to all of `rgba` (RGBA 8-bit), whose
// pixel (0, 0) lies at (left, top) of the document, mixed by the entry's
// opacity; the pixels keep their size. Throws as above, leaving `rgba`
// unchanged.
void apply_smart_filter(const psd::descriptor::Descriptor& filter, Raster& rgba, int left = 0, int top = 0);

// Applies one entry of a filter list to the layer's user mask, as grey
// pixels at the mask's place. InvalidOperationException when the layer
// has no user mask, NotSupportedException for masks deeper than 8 bits;
// otherwise throws as above, leaving the mask unchanged.
void apply_smart_filter_to_mask(const psd::descriptor::Descriptor& filter, psd::Layer& layer);

// The kind of a filter-list entry: its settings' class where that names a
// kind drawn here, else its 'filterID' as four characters.
std::string smart_filter_kind(const psd::descriptor::Descriptor& filter);

// Add noise ('AdNs': 'Nose' percent, 'Dstr' 'Unfr'/'Gsn ', 'Mnch', seed 'FlRs').
struct NoiseSettings {
    double amount = 12.5;  // percent, 0 to 400
    bool gaussian = false;
    bool monochromatic = false;
    std::uint32_t seed = 0;
};
NoiseSettings noise_settings_of(const psd::descriptor::Descriptor& settings);
// Moves the colour of every pixel that is not transparent by noise drawn
// from the seed and the pixel's document position (rgba(0, 0) at (left,
// top)): repeatable, and the same for any part of a layer.
void add_noise(Raster& rgba, int left, int top, const NoiseSettings& settings);

// Displace ('Dspl': 'HrzS', 'VrtS' percent, 'DspM' 'StrF'/'Tile', 'UndA'
// 'WrpA'/'RptE'); the map's file is embedded under kDisplacementMapKey.
inline constexpr const char* kDisplacementMapKey = "DspD";
struct DisplaceSettings {
    double horizontal_scale = 10;  // percent: 100 moves the map's ends 128 pixels
    double vertical_scale = 10;
    bool tile = false;  // else the map is stretched over the pixels
    bool wrap = false;  // else pixels from beyond the edges repeat the edge
};
DisplaceSettings displace_settings_of(const psd::descriptor::Descriptor& settings);
// The map's pixels (RGBA 8-bit) decoded from its file with any decoder
// the engine has; throws for no bytes or no raster image.
Raster displacement_map_of(std::span<const std::uint8_t> bytes);
// Each pixel takes the one its map sample points at: red across, green
// down, mid-grey staying.
void displace(Raster& rgba, const Raster& map, const DisplaceSettings& settings);

}  // namespace vemora::engine::image
