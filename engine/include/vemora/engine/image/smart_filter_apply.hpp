// The filters of a smart-object layer (the 'filterFX' object of its
// smart-object record) drawn over its placed contents.
#pragma once

#include "vemora/engine/imaging/resample.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/layer.hpp"
#include "vemora/engine/raster.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vemora::engine::image {

// The filter mask of a smart-object layer: where the filters' result shows
// over the unfiltered contents, in document pixels.
struct SmartFilterMask {
    psd::Rect bounds;           // where `levels` lie
    std::vector<float> levels;  // row by row over `bounds`: 0 hides the filters, 1 shows them
    float outside = 1;          // the level beyond `bounds`
    // The document's plane the levels are read from, when not yet read.
    std::shared_ptr<const psd::FilterEffectPlane> plane;

    float at(int x, int y) const;
    // The mask with the plane's levels read over the part of it within
    // `area` alone, decoded a row at a time; itself when it has no plane.
    SmartFilterMask over(const psd::Rect& area) const;
};

// The filter mask of the smart object that `smart_object` (the layer's
// smart-object descriptor) describes, when its filters have one switched
// on: the plane of the document's filter-effects record whose id is the
// placed layer's id. Beyond the plane it is white when the filters say to
// extend it with white, else black. None when the mask is switched off or
// the document keeps no plane for it. The plane is kept as stored, to be
// read over the pixels it weighs (`over`); a record of another layer that
// does not fit its block is passed over.
std::optional<SmartFilterMask> smart_filter_mask_of(const psd::Document& document,
                                                    const psd::descriptor::Descriptor& smart_object);

// Applies the enabled filters of `filter_fx` to `placed` (RGBA 8-bit,
// document pixels), in the order the list holds them, each blended over
// what was there in its blend mode (any mode the layer compositor draws)
// at its opacity. A blur grows the pixels by the reach of its kernel.
// With `mask`, the filtered pixels show over the unfiltered ones as far as
// its levels say. Gaussian blur ('GsnB'), curves ('Crvs'), sharpen
// ('Shrp'), add noise ('AdNs') and displace ('Dspl') are drawn; any other
// filter or blend mode throws NotImplementedException naming it, and
// nothing is changed.
void apply_smart_filters(const psd::descriptor::Descriptor& filter_fx, imaging::Placed& placed,
                         const SmartFilterMask* mask = nullptr);

// Applies one entry of a filter list to all of `rgba` (RGBA 8-bit), whose
// pixel (0, 0) lies at (left, top) of the document, blended by the entry's
// mode and opacity; the pixels keep their size. Throws as above, leaving
// `rgba` unchanged.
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
