// The image resources section, and the registry of typed resources keyed
// by id, each with its reader and writer side by side.
#include "sections.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::engine::psd {

using detail::ByteReader;
using detail::ByteWriter;

FixedPoint FixedPoint::from_double(double v) {
    const auto raw = static_cast<std::int64_t>(std::llround(v * 65536.0));
    return {static_cast<std::int32_t>(raw >> 16), static_cast<std::int32_t>(raw & 0xFFFF)};
}

namespace {

FixedPoint read_fixed(ByteReader& r) {
    const std::uint32_t v = r.u32();
    return {static_cast<std::int32_t>(v >> 16), static_cast<std::int32_t>(v & 0xFFFF)};
}
void write_fixed(ByteWriter& w, FixedPoint f) {
    w.u32((static_cast<std::uint32_t>(f.integer) << 16) | (static_cast<std::uint32_t>(f.fraction) & 0xFFFF));
}

ColorStructure read_color(ByteReader& r) {
    ColorStructure c;
    c.space = r.u16();
    for (auto& v : c.components) v = r.u16();
    return c;
}
void write_color(ByteWriter& w, const ColorStructure& c) {
    w.u16(c.space);
    for (auto v : c.components) w.u16(v);
}

// ---- handlers -------------------------------------------------------------

ResourceValue read_resolution(ByteReader& r, std::uint16_t) {
    ResolutionInfo v;
    v.h_dpi = read_fixed(r);
    v.h_res_unit = r.u16();
    v.width_unit = r.u16();
    v.v_dpi = read_fixed(r);
    v.v_res_unit = r.u16();
    v.height_unit = r.u16();
    return v;
}
void write_value(ByteWriter& w, const ResolutionInfo& v) {
    write_fixed(w, v.h_dpi);
    w.u16(v.h_res_unit);
    w.u16(v.width_unit);
    write_fixed(w, v.v_dpi);
    w.u16(v.v_res_unit);
    w.u16(v.height_unit);
}

ResourceValue read_aspect(ByteReader& r, std::uint16_t) {
    PixelAspectRatio v;
    v.version = r.u32();
    v.aspect_ratio = r.f64();
    return v;
}
void write_value(ByteWriter& w, const PixelAspectRatio& v) {
    w.u32(v.version);
    w.f64(v.aspect_ratio);
}

ResourceValue read_thumbnail(ByteReader& r, std::uint16_t) {
    Thumbnail v;
    v.format = r.u32();
    v.width = r.u32();
    v.height = r.u32();
    v.width_bytes = r.u32();
    v.total_size = r.u32();
    v.compressed_size = r.u32();
    v.bits_per_pixel = r.u16();
    v.planes = r.u16();
    v.image = r.rest();
    return v;
}
void write_value(ByteWriter& w, const Thumbnail& v) {
    w.u32(v.format);
    w.u32(v.width);
    w.u32(v.height);
    w.u32(v.width_bytes);
    w.u32(v.total_size);
    w.u32(v.compressed_size);
    w.u16(v.bits_per_pixel);
    w.u16(v.planes);
    w.bytes(v.image);
}

ResourceValue read_grid(ByteReader& r, std::uint16_t) {
    GridAndGuides v;
    v.version = r.u32();
    v.grid_cycle_x = r.u32();
    v.grid_cycle_y = r.u32();
    const std::uint32_t n = r.u32();
    if (n > r.remaining() / 5) r.fail(std::to_string(n) + " guides do not fit");
    for (std::uint32_t i = 0; i < n; ++i) {
        Guide g;
        g.location = r.i32();
        g.direction = r.u8();
        v.guides.push_back(g);
    }
    return v;
}
void write_value(ByteWriter& w, const GridAndGuides& v) {
    w.u32(v.version);
    w.u32(v.grid_cycle_x);
    w.u32(v.grid_cycle_y);
    w.u32(static_cast<std::uint32_t>(v.guides.size()));
    for (const Guide& g : v.guides) {
        w.i32(g.location);
        w.u8(g.direction);
    }
}

ResourceValue read_print_flags_info(ByteReader& r, std::uint16_t) {
    PrintFlagsInfo v;
    v.version = r.u16();
    v.center_crop_marks = r.u8();
    v.reserved = r.u8();
    v.bleed_width = r.u32();
    v.bleed_scale = r.u16();
    return v;
}
void write_value(ByteWriter& w, const PrintFlagsInfo& v) {
    w.u16(v.version);
    w.u8(v.center_crop_marks);
    w.u8(v.reserved);
    w.u32(v.bleed_width);
    w.u16(v.bleed_scale);
}

ResourceValue read_print_flags(ByteReader& r, std::uint16_t) { return PrintFlags{r.rest()}; }
void write_value(ByteWriter& w, const PrintFlags& v) { w.bytes(v.flags); }

ResourceValue read_print_scale(ByteReader& r, std::uint16_t) {
    PrintScale v;
    v.style = r.u16();
    v.x = r.f32();
    v.y = r.f32();
    v.scale = r.f32();
    return v;
}
void write_value(ByteWriter& w, const PrintScale& v) {
    w.u16(v.style);
    w.f32(v.x);
    w.f32(v.y);
    w.f32(v.scale);
}

ResourceValue read_border(ByteReader& r, std::uint16_t) {
    BorderInfo v;
    v.width = read_fixed(r);
    v.unit = r.u16();
    return v;
}
void write_value(ByteWriter& w, const BorderInfo& v) {
    write_fixed(w, v.width);
    w.u16(v.unit);
}

ResourceValue read_background(ByteReader& r, std::uint16_t) { return BackgroundColor{read_color(r)}; }
void write_value(ByteWriter& w, const BackgroundColor& v) { write_color(w, v.color); }

ResourceValue read_int32(ByteReader& r, std::uint16_t id) { return Int32Resource{id, r.i32()}; }
void write_value(ByteWriter& w, const Int32Resource& v) { w.i32(v.value); }

ResourceValue read_int16_list(ByteReader& r, std::uint16_t id) {
    Int16ListResource v{id, {}};
    while (r.remaining() >= 2) v.values.push_back(r.u16());
    return v;
}
void write_value(ByteWriter& w, const Int16ListResource& v) {
    for (auto x : v.values) w.u16(x);
}

ResourceValue read_byte_list(ByteReader& r, std::uint16_t id) { return ByteListResource{id, r.rest()}; }
void write_value(ByteWriter& w, const ByteListResource& v) { w.bytes(v.values); }

ResourceValue read_selection_ids(ByteReader& r, std::uint16_t) {
    LayerSelectionIds v;
    const std::uint16_t n = r.u16();
    if (n > r.remaining() / 4) r.fail(std::to_string(n) + " layer ids do not fit");
    for (std::uint16_t i = 0; i < n; ++i) v.ids.push_back(r.u32());
    return v;
}
void write_value(ByteWriter& w, const LayerSelectionIds& v) {
    w.u16(static_cast<std::uint16_t>(v.ids.size()));
    for (auto id : v.ids) w.u32(id);
}

ResourceValue read_alpha_names(ByteReader& r, std::uint16_t) {
    UnicodeAlphaNames v;
    while (r.remaining() >= 4) v.names.push_back(r.unicode());
    return v;
}
void write_value(ByteWriter& w, const UnicodeAlphaNames& v) {
    for (const auto& n : v.names) w.unicode(n);
}

ResourceValue read_quick_mask(ByteReader& r, std::uint16_t) {
    QuickMaskInfo v;
    v.channel_id = r.u16();
    v.mask_empty = r.u8();
    return v;
}
void write_value(ByteWriter& w, const QuickMaskInfo& v) {
    w.u16(v.channel_id);
    w.u8(v.mask_empty);
}

ResourceValue read_path(ByteReader& r, std::uint16_t id) {
    PathResource v;
    v.id = id;
    std::vector<std::uint8_t> bytes = r.rest();
    v.records = read_path_records(bytes, &v.tail);
    return v;
}
void write_value(ByteWriter& w, const PathResource& v) {
    write_path_records(v.records, w.bytes());
    w.bytes(v.tail);
}

ResourceValue read_url_list(ByteReader& r, std::uint16_t) {
    UrlList v;
    const std::uint32_t n = r.u32();
    if (n > r.remaining() / 12) r.fail(std::to_string(n) + " URLs do not fit");
    for (std::uint32_t i = 0; i < n; ++i) {
        UrlList::Entry e;
        e.kind = r.u32();
        e.id = r.u32();
        e.url = r.unicode();
        v.entries.push_back(std::move(e));
    }
    return v;
}
void write_value(ByteWriter& w, const UrlList& v) {
    w.u32(static_cast<std::uint32_t>(v.entries.size()));
    for (const auto& e : v.entries) {
        w.u32(e.kind);
        w.u32(e.id);
        w.unicode(e.url);
    }
}

ResourceValue read_version(ByteReader& r, std::uint16_t) {
    VersionInfo v;
    v.version = r.u32();
    v.has_real_merged_data = r.u8() != 0;
    v.writer_name = r.unicode();
    v.reader_name = r.unicode();
    v.file_version = r.u32();
    return v;
}
void write_value(ByteWriter& w, const VersionInfo& v) {
    w.u32(v.version);
    w.u8(v.has_real_merged_data ? 1 : 0);
    w.unicode(v.writer_name);
    w.unicode(v.reader_name);
    w.u32(v.file_version);
}

ResourceValue read_plugin(ByteReader& r, std::uint16_t id) {
    PluginResource v;
    v.id = id;
    if (r.remaining() >= 4) v.key = r.u32();
    v.payload = r.rest();
    return v;
}
void write_value(ByteWriter& w, const PluginResource& v) {
    if (v.key) w.u32(v.key);
    w.bytes(v.payload);
}

ResourceValue read_opaque(ByteReader& r, std::uint16_t id) { return OpaqueResource{id, r.rest()}; }
void write_value(ByteWriter& w, const OpaqueResource& v) { w.bytes(v.data); }

void write_value(ByteWriter&, const std::monostate&) { throw ArgumentException("No resource value to encode."); }

using ReadFn = ResourceValue (*)(ByteReader&, std::uint16_t);

struct Handler {
    std::uint16_t first, last;
    const char* name;
    ReadFn read;
};

const Handler handlers[] = {
    {1005, 1005, "ResolutionInfo", read_resolution},
    {1009, 1009, "BorderInformation", read_border},
    {1010, 1010, "BackgroundColor", read_background},
    {1011, 1011, "PrintFlags", read_print_flags},
    {1013, 1013, "ColorHalftoneInformation", read_opaque},
    {1016, 1016, "ColorTransferFunctions", read_opaque},
    {1022, 1022, "QuickMaskInformation", read_quick_mask},
    {1024, 1024, "LayerStateInformation", read_int16_list},
    {1025, 1025, "WorkingPath", read_path},
    {1026, 1026, "LayerGroupInformation", read_int16_list},
    {1028, 1028, "IPTC-NAA", read_opaque},
    {1032, 1032, "GridAndGuides", read_grid},
    {1033, 1033, "Thumbnail4", read_thumbnail},
    {1034, 1034, "CopyrightFlag", read_byte_list},
    {1035, 1035, "Url", read_opaque},
    {1036, 1036, "Thumbnail", read_thumbnail},
    {1037, 1037, "GlobalAngle", read_int32},
    {1039, 1039, "IccProfile", read_opaque},
    {1040, 1040, "Watermark", read_byte_list},
    {1041, 1041, "IccUntagged", read_byte_list},
    {1044, 1044, "DocumentSpecificIds", read_int32},
    {1045, 1045, "UnicodeAlphaNames", read_alpha_names},
    {1046, 1046, "IndexedColorTableCount", read_int16_list},
    {1047, 1047, "TransparencyIndex", read_int16_list},
    {1049, 1049, "GlobalAltitude", read_int32},
    {1054, 1054, "UrlList", read_url_list},
    {1057, 1057, "VersionInfo", read_version},
    {1058, 1059, "ExifData", read_opaque},
    {1060, 1060, "XMP", read_opaque},
    {1061, 1061, "CaptionDigest", read_opaque},
    {1062, 1062, "PrintScale", read_print_scale},
    {1064, 1064, "PixelAspectRatio", read_aspect},
    {1069, 1069, "LayerSelectionIds", read_selection_ids},
    {1072, 1072, "LayerGroupsEnabled", read_byte_list},
    {2000, 2997, "SavedPath", read_path},
    {4000, 4999, "PlugIn", read_plugin},
    {10000, 10000, "PrintFlagsInformation", read_print_flags_info},
};

const Handler* find_handler(std::uint16_t id) {
    for (const Handler& h : handlers)
        if (id >= h.first && id <= h.last) return &h;
    return nullptr;
}

}  // namespace

const char* resource_name(std::uint16_t id) {
    const Handler* h = find_handler(id);
    return h ? h->name : nullptr;
}

ResourceValue decode_resource(const ImageResource& resource) {
    const Handler* h = find_handler(resource.id);
    if (!h) return std::monostate{};
    ByteReader r(resource.data, std::string("image resource ") + std::to_string(resource.id) + " (" + h->name + ")");
    try {
        return h->read(r, resource.id);
    } catch (const ImageLoadException& e) {
        throw PsdImageResourceException(e.message());
    }
}

std::uint16_t resource_value_id(const ResourceValue& v) {
    return std::visit(
        [](const auto& x) -> std::uint16_t {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return 0;
            else if constexpr (std::is_same_v<T, ResolutionInfo>) return resource_id::resolution_info;
            else if constexpr (std::is_same_v<T, PixelAspectRatio>) return resource_id::pixel_aspect_ratio;
            else if constexpr (std::is_same_v<T, Thumbnail>) return resource_id::thumbnail;
            else if constexpr (std::is_same_v<T, GridAndGuides>) return resource_id::grid_and_guides;
            else if constexpr (std::is_same_v<T, PrintFlagsInfo>) return resource_id::print_flags_info;
            else if constexpr (std::is_same_v<T, PrintFlags>) return resource_id::print_flags;
            else if constexpr (std::is_same_v<T, PrintScale>) return resource_id::print_scale;
            else if constexpr (std::is_same_v<T, BorderInfo>) return resource_id::border_info;
            else if constexpr (std::is_same_v<T, BackgroundColor>) return resource_id::background_color;
            else if constexpr (std::is_same_v<T, LayerSelectionIds>) return resource_id::layer_selection_ids;
            else if constexpr (std::is_same_v<T, UnicodeAlphaNames>) return resource_id::unicode_alpha_names;
            else if constexpr (std::is_same_v<T, QuickMaskInfo>) return resource_id::quick_mask;
            else if constexpr (std::is_same_v<T, UrlList>) return resource_id::url_list;
            else if constexpr (std::is_same_v<T, VersionInfo>) return resource_id::version_info;
            else return x.id;
        },
        v);
}

std::vector<std::uint8_t> encode_resource(const ResourceValue& value) {
    ByteWriter w;
    std::visit([&](const auto& v) { write_value(w, v); }, value);
    return std::move(w.bytes());
}

ImageResource& ImageResources::set_data(std::uint16_t id, std::vector<std::uint8_t> data) {
    ImageResource& r = find_or_add(id);
    r.data = std::move(data);
    return r;
}

// ---- the section ----------------------------------------------------------

namespace detail {

namespace {
bool is_resource_signature(FourCC s) {
    return s == fourcc("8BIM") || s == fourcc("MeSa") || s == fourcc("AgHg") || s == fourcc("PHUT") ||
           s == fourcc("DCSR");
}
}  // namespace

void read_image_resources(Reader& r, ImageResources& out) {
    const std::uint32_t length = r.u32("image resources length");
    r.require(length, "the image resources section");
    const std::int64_t end = r.pos() + length;
    const std::int64_t outer = r.push_limit(end, "the image resources section");
    while (r.remaining() >= 12) {
        std::uint8_t sig[4];
        r.peek(sig, 4);
        const FourCC s = fourcc(std::string_view(reinterpret_cast<char*>(sig), 4));
        if (!is_resource_signature(s)) break;
        const std::int64_t start = r.pos();
        r.skip(4, "resource signature");
        ImageResource res;
        res.signature = s;
        res.id = r.u16("resource id");
        const std::uint8_t name_len = r.u8("resource name");
        res.name = r.bytes(name_len, "resource name");
        if ((1 + name_len) % 2) r.skip(1, "resource name padding");
        const std::uint32_t size = r.u32("resource size");
        if (size > static_cast<std::uint64_t>(r.remaining()))
            fail_at(start, "image resource " + std::to_string(res.id) + " claims " + std::to_string(size) +
                               " bytes but only " + std::to_string(r.remaining()) + " remain in its section");
        res.data = r.bytes(size, "resource data");
        if (size % 2 && r.remaining() > 0) r.skip(1, "resource padding");
        out.items().push_back(std::move(res));
    }
    out.trailing = r.bytes(static_cast<std::uint64_t>(r.remaining()), "image resources");
    r.pop_limit(outer);
}

void write_image_resources(ByteWriter& w, const ImageResources& res) {
    const std::size_t at = w.placeholder(false);
    for (const ImageResource& r : res.items()) {
        w.u32(r.signature);
        w.u16(r.id);
        w.pascal(r.name, 2);
        w.u32(static_cast<std::uint32_t>(r.data.size()));
        w.bytes(r.data);
        if (r.data.size() % 2) w.u8(0);
    }
    w.bytes(res.trailing);
    w.patch(at, w.size() - at - 4, false);
}

}  // namespace detail

}  // namespace vemora::engine::psd
