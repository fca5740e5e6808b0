// Image resources: the blocks of the image-resources section, kept as
// their bytes, with typed forms for the common ids through one registry
// keyed by id.
#pragma once

#include "vemora/engine/psd/keyed_list.hpp"
#include "vemora/engine/psd/paths.hpp"
#include "vemora/engine/psd/types.hpp"

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vemora::engine::psd {

struct ImageResource {
    FourCC signature = fourcc("8BIM");
    std::uint16_t id = 0;
    std::vector<std::uint8_t> name;  // Pascal string bytes without length and padding
    std::vector<std::uint8_t> data;
};

namespace resource_id {
constexpr std::uint16_t resolution_info = 1005;
constexpr std::uint16_t alpha_names = 1006;
constexpr std::uint16_t border_info = 1009;
constexpr std::uint16_t background_color = 1010;
constexpr std::uint16_t print_flags = 1011;
constexpr std::uint16_t color_halftone = 1013;
constexpr std::uint16_t color_transfer = 1016;
constexpr std::uint16_t quick_mask = 1022;
constexpr std::uint16_t layer_state = 1024;
constexpr std::uint16_t working_path = 1025;
constexpr std::uint16_t layer_group_info = 1026;
constexpr std::uint16_t grid_and_guides = 1032;
constexpr std::uint16_t thumbnail_ps4 = 1033;
constexpr std::uint16_t thumbnail = 1036;
constexpr std::uint16_t global_angle = 1037;
constexpr std::uint16_t icc_profile = 1039;
constexpr std::uint16_t watermark = 1040;
constexpr std::uint16_t icc_untagged = 1041;
constexpr std::uint16_t document_ids_seed = 1044;
constexpr std::uint16_t unicode_alpha_names = 1045;
constexpr std::uint16_t indexed_color_count = 1046;
constexpr std::uint16_t transparency_index = 1047;
constexpr std::uint16_t global_altitude = 1049;
constexpr std::uint16_t alpha_identifiers = 1053;
constexpr std::uint16_t url_list = 1054;
constexpr std::uint16_t version_info = 1057;
constexpr std::uint16_t xmp = 1060;
constexpr std::uint16_t caption_digest = 1061;
constexpr std::uint16_t print_scale = 1062;
constexpr std::uint16_t pixel_aspect_ratio = 1064;
constexpr std::uint16_t layer_selection_ids = 1069;
constexpr std::uint16_t layer_groups_enabled = 1072;
constexpr std::uint16_t first_path = 2000;
constexpr std::uint16_t last_path = 2997;
constexpr std::uint16_t first_plugin = 4000;
constexpr std::uint16_t last_plugin = 4999;
constexpr std::uint16_t print_flags_info = 10000;
}  // namespace resource_id

// A 16.16 fixed-point number as the resolution block stores it.
struct FixedPoint {
    std::int32_t integer = 0;   // high 16 bits
    std::int32_t fraction = 0;  // low 16 bits, in 1/65536
    double to_double() const { return integer + fraction / 65536.0; }
    static FixedPoint from_double(double v);
    friend bool operator==(const FixedPoint&, const FixedPoint&) = default;
};

struct ColorStructure {  // 10 bytes: colour space + four components
    std::uint16_t space = 0;
    std::array<std::uint16_t, 4> components{};
    friend bool operator==(const ColorStructure&, const ColorStructure&) = default;
};

struct ResolutionInfo {  // 1005
    FixedPoint h_dpi, v_dpi;
    std::uint16_t h_res_unit = 1, width_unit = 1, v_res_unit = 1, height_unit = 1;
};
struct PixelAspectRatio {  // 1064
    std::uint32_t version = 2;
    double aspect_ratio = 1.0;
};
struct Thumbnail {             // 1036 (1033: the Photoshop 4 form, BGR JPEG)
    std::uint32_t format = 1;  // 1 JPEG, 0 raw RGB
    std::uint32_t width = 0, height = 0, width_bytes = 0, total_size = 0, compressed_size = 0;
    std::uint16_t bits_per_pixel = 24, planes = 1;
    std::vector<std::uint8_t> image;  // JFIF stream or raw rows
};
struct Guide {
    std::int32_t location = 0;   // 1/32 pixel
    std::uint8_t direction = 0;  // 0 vertical, 1 horizontal
};
struct GridAndGuides {  // 1032
    std::uint32_t version = 1;
    std::uint32_t grid_cycle_x = 576, grid_cycle_y = 576;
    std::vector<Guide> guides;
};
struct PrintFlagsInfo {  // 10000
    std::uint16_t version = 1;
    std::uint8_t center_crop_marks = 0;
    std::uint8_t reserved = 0;
    std::uint32_t bleed_width = 0;
    std::uint16_t bleed_scale = 0;
};
struct PrintFlags {  // 1011: labels, crop marks, colour bars, registration, negative, flip, interpolate, caption, print
                     // flags
    std::vector<std::uint8_t> flags;
};
struct PrintScale {  // 1062
    std::uint16_t style = 0;
    float x = 0, y = 0, scale = 1;
};
struct BorderInfo {  // 1009
    FixedPoint width;
    std::uint16_t unit = 1;
};
struct BackgroundColor {  // 1010
    ColorStructure color;
};
struct Int32Resource {  // 1037 global angle, 1049 global altitude, 1044 document ids seed
    std::uint16_t id = resource_id::global_angle;
    std::int32_t value = 0;
};
struct Int16ListResource {  // 1026 layer group ids (u16 each), 1024 layer state (one u16), 1046, 1047
    std::uint16_t id = resource_id::layer_group_info;
    std::vector<std::uint16_t> values;
};
struct ByteListResource {  // 1072 layer groups enabled, 1034 copyright, 1040 watermark, 1041 icc untagged
    std::uint16_t id = resource_id::layer_groups_enabled;
    std::vector<std::uint8_t> values;
};
struct LayerSelectionIds {  // 1069
    std::vector<std::uint32_t> ids;
};
struct UnicodeAlphaNames {              // 1045
    std::vector<std::u16string> names;  // as stored, a trailing NUL included
};
struct QuickMaskInfo {  // 1022
    std::uint16_t channel_id = 0;
    std::uint8_t mask_empty = 0;
};
struct PathResource {  // 1025 working path, 2000-2997 saved paths
    std::uint16_t id = resource_id::working_path;
    std::vector<PathRecord> records;
    std::vector<std::uint8_t> tail;
};
struct UrlList {  // 1054
    struct Entry {
        FourCC kind = fourcc("slic");
        std::uint32_t id = 0;
        std::u16string url;
    };
    std::vector<Entry> entries;
};
struct VersionInfo {  // 1057
    std::uint32_t version = 1;
    bool has_real_merged_data = true;
    std::u16string writer_name, reader_name;
    std::uint32_t file_version = 1;
};
struct PluginResource {  // 4000-4999 (the animation data is one of them): key + payload
    std::uint16_t id = resource_id::first_plugin;
    FourCC key = 0;
    std::vector<std::uint8_t> payload;
};
struct OpaqueResource {  // caption digest, halftone, transfer functions, ICC profile, XMP, ...
    std::uint16_t id = 0;
    std::vector<std::uint8_t> data;
};

using ResourceValue = std::variant<std::monostate, ResolutionInfo, PixelAspectRatio, Thumbnail, GridAndGuides,
                                   PrintFlagsInfo, PrintFlags, PrintScale, BorderInfo, BackgroundColor, Int32Resource,
                                   Int16ListResource, ByteListResource, LayerSelectionIds, UnicodeAlphaNames,
                                   QuickMaskInfo, PathResource, UrlList, VersionInfo, PluginResource, OpaqueResource>;

// The registry's name of an id ("ResolutionInfo", "XMP", ...), or null.
const char* resource_name(std::uint16_t id);
// Decodes a resource through the handler of its id; monostate when the id
// has no typed form. Throws PsdImageResourceException when the bytes do
// not fit the layout.
ResourceValue decode_resource(const ImageResource& resource);
std::vector<std::uint8_t> encode_resource(const ResourceValue& value);
// The data of a resource read in the layout of T whatever its id: a typed
// block keeps its layout when its id is edited. Throws
// PsdImageResourceException when the bytes do not fit the layout.
template <class T>
T decode_resource_as(const ImageResource& resource);

// The Photoshop version that introduced the block of this id; 0 for the
// blocks of the first versions and for ids the format does not describe.
int resource_minimal_version(std::uint16_t id);

// A colour structure as an opaque 32-bit ARGB colour, converted from its
// colour space (RGB, HSB, CMYK, Lab or grayscale; others throw
// NotSupportedException).
std::uint32_t color_structure_to_argb(const ColorStructure& color);
// The RGB colour structure of a 32-bit ARGB colour (alpha is not stored).
ColorStructure color_structure_from_argb(std::uint32_t argb);

// The alpha names as one text, the names separated by NUL (the NUL that
// ends each stored name is not part of it), and back: every name is
// stored with its terminating NUL, as Photoshop writes them.
std::u16string join_alpha_names(const UnicodeAlphaNames& names);
UnicodeAlphaNames split_alpha_names(std::u16string_view text);
// One block as the section stores it: signature, id, the name as a
// Pascal string padded to even, the data size and the data padded to even.
std::vector<std::uint8_t> encode_resource_block(const ImageResource& resource);
// The length of that (without encoding it).
std::size_t resource_block_size(const ImageResource& resource);

// The id a typed value is written under (0 for monostate).
std::uint16_t resource_value_id(const ResourceValue& value);

class ImageResources : public KeyedList<ImageResource, std::uint16_t, &ImageResource::id> {
public:
    // Replaces the data of the resource with this id, or appends one.
    ImageResource& set_data(std::uint16_t id, std::vector<std::uint8_t> data);

    template <class T>
    std::optional<T> get(std::uint16_t id) const {
        const ImageResource* r = find(id);
        if (!r) return std::nullopt;
        ResourceValue v = decode_resource(*r);
        if (T* t = std::get_if<T>(&v)) return std::move(*t);
        return std::nullopt;
    }
    template <class T>
    void set(const T& value) {
        ResourceValue v(value);
        set_data(resource_value_id(v), encode_resource(v));
    }

    // Bytes after the last block that do not form a block, kept as read.
    std::vector<std::uint8_t> trailing;
};

}  // namespace vemora::engine::psd
