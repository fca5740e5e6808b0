// The records of placed and smart-object layers: the placed layer (PlLd,
// plLd: fixed fields, then the warp descriptor) and the smart-object
// layer data (SoLd, SoLE: one descriptor). Each keeps the bytes it does
// not model, so an unedited record writes back unchanged.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/types.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::psd {

class Document;
class Layer;

// Four corners, x then y of each: top-left, top-right, bottom-right,
// bottom-left.
using Corners = std::array<double, 8>;

struct PlacedLayerRecord {
    FourCC type = fourcc("plcL");
    std::uint32_t version = 3;
    std::string unique_id;
    std::uint32_t page_number = 1;
    std::uint32_t total_pages = 1;
    std::uint32_t anti_alias = 16;
    std::uint32_t layer_type = 2;  // 0 unknown, 1 vector, 2 raster, 3 image stack
    Corners transform{};
    std::uint32_t warp_version = 0;
    descriptor::Descriptor warp;
    std::vector<std::uint8_t> tail;  // padding and anything after the warp
};

struct SmartObjectRecord {
    FourCC tag = fourcc("soLD");
    std::uint32_t version = 4;
    descriptor::Descriptor descriptor;
    std::vector<std::uint8_t> tail;
};

// Throw ImageLoadException (or FormatException for a damaged descriptor)
// when the bytes do not hold a record.
PlacedLayerRecord parse_placed_layer(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_placed_layer(const PlacedLayerRecord& record);
SmartObjectRecord parse_smart_object(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_smart_object(const SmartObjectRecord& record);

bool is_placed_layer_key(FourCC key);  // PlLd, plLd
bool is_smart_object_key(FourCC key);  // SoLd, SoLE

// A descriptor list of doubles ('Trnf', 'nonAffineTransform') as corners;
// nullopt when absent or not eight numbers.
std::optional<Corners> corners_of(const descriptor::Descriptor& d, std::string_view key);
void set_corners(descriptor::Descriptor& d, std::string_view key, const Corners& corners);

// The placed id of a smart-object descriptor ('placed'), which names its
// filter-effect record, non-ASCII characters as '?'; none when absent.
std::optional<std::string> placed_id_of(const descriptor::Descriptor& smart_object);

// Moves the placement a smart-object or placed layer keeps by whole
// pixels, as a move of the layer carries it: the corners of its records
// (SoLd, SoLE: 'Trnf' and 'nonAffineTransform'; PlLd, plLd: the
// transform). Gives the placed id the records name, which names the
// layer's filter mask (move_filter_mask); none when they name none. A
// record this reader cannot follow stays as read.
std::optional<std::string> move_placement(Layer& layer, std::int32_t dx, std::int32_t dy);
// Moves the bounds of the filter mask of placed id `placed_id`, the
// document's filter-effect records (FEid, FXid) of that id, by whole
// pixels; only the bytes of the bounds change. Several layers may name one
// placed id: the mask is one, and is moved once for them.
void move_filter_mask(Document& document, std::string_view placed_id, std::int32_t dx, std::int32_t dy);

// A new smart-object descriptor as Photoshop writes one for contents of
// `width` x `height` pixels at `resolution` placed on `corners`, linked to
// the linked-file record `unique_id`.
descriptor::Descriptor new_smart_object_descriptor(const std::string& unique_id, const std::string& placed_id,
                                                   double width, double height, double resolution,
                                                   const Corners& corners);

}  // namespace vemora::engine::psd
