// The image resources section, and the registry of typed resources keyed
// by id, each with its reader and writer side by side.
#include "layout.hpp"
#include "sections.hpp"
#include "vemora/engine/color/convert.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::engine::psd {

using detail::ByteReader;
using detail::ByteWriter;

// Rounds to 1/65536 before splitting, so a fraction that rounds up carries into the whole part.
// 72.5 becomes 4751360, split into 72 and 32768. The whole part is rounded down and the fraction
// counts upwards from it: -0.25 becomes -1 and 49152, that is -1 + 0.75.
FixedPoint FixedPoint::from_double(double v) {
    const auto raw = static_cast<std::int64_t>(std::llround(v * 65536.0));
    return {static_cast<std::int32_t>(raw >> 16), static_cast<std::int32_t>(raw & 0xFFFF)};
}

using detail::Ref;

// ---- layouts: each resource's fields once, for reading and writing -------

template <>
struct detail::Layout<ColorStructure> {
    // The record takes 10 bytes whatever the colour space: the space and four components, also
    // where the space uses fewer.
    template <class IO>
    static void fields(IO& io, Ref<IO, ColorStructure> c) {
        io.u16(c.space);
        for (auto& v : c.components) io.u16(v);
    }
};

template <>
struct detail::Layout<ResolutionInfo> {
    // The two units follow each resolution directly, so horizontal and vertical values can't be
    // grouped by type.
    template <class IO>
    static void fields(IO& io, Ref<IO, ResolutionInfo> v) {
        io.fixed(v.h_dpi);
        io.u16(v.h_res_unit);
        io.u16(v.width_unit);
        io.fixed(v.v_dpi);
        io.u16(v.v_res_unit);
        io.u16(v.height_unit);
    }
};

template <>
struct detail::Layout<PixelAspectRatio> {
    template <class IO>
    static void fields(IO& io, Ref<IO, PixelAspectRatio> v) {
        io.u32(v.version);
        io.f64(v.aspect_ratio);
    }
};

template <>
struct detail::Layout<Thumbnail> {
    // 28 bytes of fixed fields, then the image. The image takes what is left of the payload, so it
    // has to stay last, and compressed_size doesn't bound it.
    template <class IO>
    static void fields(IO& io, Ref<IO, Thumbnail> v) {
        io.u32(v.format);
        io.u32(v.width);
        io.u32(v.height);
        io.u32(v.width_bytes);
        io.u32(v.total_size);
        io.u32(v.compressed_size);
        io.u16(v.bits_per_pixel);
        io.u16(v.planes);
        io.rest(v.image);
    }
};

template <>
struct detail::Layout<GridAndGuides> {
    template <class IO>
    static void fields(IO& io, Ref<IO, GridAndGuides> v) {
        io.u32(v.version);
        io.u32(v.grid_cycle_x);
        io.u32(v.grid_cycle_y);
        // The 5 is the size of one guide, a 4-byte location and a 1-byte direction, and has to
        // follow the fields listed in the lambda.
        io.template counted<std::uint32_t>(v.guides, 5, "guides", [](auto& f, auto& g) {
            f.i32(g.location);
            f.u8(g.direction);
        });
    }
};

template <>
struct detail::Layout<PrintFlagsInfo> {
    template <class IO>
    static void fields(IO& io, Ref<IO, PrintFlagsInfo> v) {
        io.u16(v.version);
        io.u8(v.center_crop_marks);
        io.u8(v.reserved);
        io.u32(v.bleed_width);
        io.u16(v.bleed_scale);
    }
};

template <>
struct detail::Layout<PrintFlags> {
    // Kept as raw bytes, so a payload of another length than usual is still carried through.
    template <class IO>
    static void fields(IO& io, Ref<IO, PrintFlags> v) {
        io.rest(v.flags);
    }
};

template <>
struct detail::Layout<PrintScale> {
    template <class IO>
    static void fields(IO& io, Ref<IO, PrintScale> v) {
        io.u16(v.style);
        io.f32(v.x);
        io.f32(v.y);
        io.f32(v.scale);
    }
};

template <>
struct detail::Layout<BorderInfo> {
    template <class IO>
    static void fields(IO& io, Ref<IO, BorderInfo> v) {
        io.fixed(v.width);
        io.u16(v.unit);
    }
};

template <>
struct detail::Layout<BackgroundColor> {
    // Reuses the layout of ColorStructure, so a change there changes this resource as well.
    template <class IO>
    static void fields(IO& io, Ref<IO, BackgroundColor> v) {
        io.record(v.color);
    }
};

template <>
struct detail::Layout<Int32Resource> {
    // Ids 1037, 1044 and 1049 share this type. The payload doesn't say which one it is, so
    // read_as() stores the id in the value.
    template <class IO>
    static void fields(IO& io, Ref<IO, Int32Resource> v) {
        io.i32(v.value);
    }
};

template <>
struct detail::Layout<Int16ListResource> {
    // No count is stored: entries of 2 bytes run to the end of the payload.
    template <class IO>
    static void fields(IO& io, Ref<IO, Int16ListResource> v) {
        io.repeated(v.values, 2, [](auto& f, auto& x) { f.u16(x); });
    }
};

template <>
struct detail::Layout<ByteListResource> {
    template <class IO>
    static void fields(IO& io, Ref<IO, ByteListResource> v) {
        io.rest(v.values);
    }
};

template <>
struct detail::Layout<LayerSelectionIds> {
    // The count here is 16 bits wide, unlike the 32-bit counts of the guides and URLs.
    template <class IO>
    static void fields(IO& io, Ref<IO, LayerSelectionIds> v) {
        io.template counted<std::uint16_t>(v.ids, 4, "layer ids", [](auto& f, auto& id) { f.u32(id); });
    }
};

template <>
struct detail::Layout<UnicodeAlphaNames> {
    // The names follow one another without a count. The 4 is the least one can take, the length
    // field of an empty string.
    template <class IO>
    static void fields(IO& io, Ref<IO, UnicodeAlphaNames> v) {
        io.repeated(v.names, 4, [](auto& f, auto& name) { f.unicode(name); });
    }
};

template <>
struct detail::Layout<QuickMaskInfo> {
    template <class IO>
    static void fields(IO& io, Ref<IO, QuickMaskInfo> v) {
        io.u16(v.channel_id);
        io.u8(v.mask_empty);
    }
};

template <>
struct detail::Layout<PathResource> {
    template <class IO>
    static void fields(IO& io, Ref<IO, PathResource> v) {
        io.path_records(v.records, v.tail);
    }
};

template <>
struct detail::Layout<UrlList> {
    // The 12 is the least an entry can take: kind, id and the length field of an empty URL, 4
    // bytes each.
    template <class IO>
    static void fields(IO& io, Ref<IO, UrlList> v) {
        io.template counted<std::uint32_t>(v.entries, 12, "URLs", [](auto& f, auto& e) {
            f.u32(e.kind);
            f.u32(e.id);
            f.unicode(e.url);
        });
    }
};

template <>
struct detail::Layout<VersionInfo> {
    template <class IO>
    static void fields(IO& io, Ref<IO, VersionInfo> v) {
        io.u32(v.version);
        io.flag(v.has_real_merged_data);
        io.unicode(v.writer_name);
        io.unicode(v.reader_name);
        io.u32(v.file_version);
    }
};

// The key is absent from payloads too short to hold one; a zero key is
// not written.
template <>
struct detail::Layout<PluginResource> {
    // The first argument of present() decides when writing and the second when reading. A payload
    // of 3 bytes therefore has no key and goes whole into payload.
    template <class IO>
    static void fields(IO& io, Ref<IO, PluginResource> v) {
        if (io.present(v.key != 0, 4)) io.u32(v.key);
        io.rest(v.payload);
    }
};

template <>
struct detail::Layout<OpaqueResource> {
    template <class IO>
    static void fields(IO& io, Ref<IO, OpaqueResource> v) {
        io.rest(v.data);
    }
};

// One block of the section: the signature (the section's reader looks at
// it first, another word ending the list), the id, the name as a Pascal
// string padded to even, and the data after its length, padded to even.
// A name longer than its length byte can say is refused, never cut.
template <>
struct detail::Layout<ImageResource> {
    // The length counts the data without its padding: 5 bytes are stored with the length 5 and one
    // byte after them. The smallest block is 12 bytes, 4 for the signature, 2 for the id, 2 for an
    // empty padded name and 4 for the length, which is the bound read_image_resources() uses.
    template <class IO>
    static void fields(IO& io, Ref<IO, ImageResource> b) {
        io.u32(b.signature);
        io.u16(b.id);
        io.pascal(b.name, 2, "resource name");
        io.template sized<std::uint32_t>(2, "its data", [&](auto& f) { f.rest(b.data); });
    }
};

// ---- handlers -------------------------------------------------------------

namespace {

// Decodes one payload by the layout of T and wraps it in the variant.
template <class T>
ResourceValue read_as(ByteReader& r, std::uint16_t id) {
    T v;
    // Types that serve several ids have an id member, which the payload can't supply. It is set
    // from the block here, and resource_value_id() gives it back later.
    if constexpr (requires { v.id; }) v.id = id;
    layout::read_into(r, v);
    return v;
}

template <class T>
void write_value(ByteWriter& w, const T& v) {
    layout::write_to(w, v);
}

// Chosen over the template for an empty value, since a plain function wins over an equally good
// template. std::monostate has no layout to write by.
void write_value(ByteWriter&, const std::monostate&) {
    throw ArgumentException("No resource value to encode.");
}

// Each instantiation has the signature of ReadFn, so readers of different types fit in one table.
// A new resource type needs its layout, a line here, a row in handlers and a line in the list of
// VEMORA_DECODE_AS.
constexpr auto read_resolution = read_as<ResolutionInfo>;
constexpr auto read_aspect = read_as<PixelAspectRatio>;
constexpr auto read_thumbnail = read_as<Thumbnail>;
constexpr auto read_grid = read_as<GridAndGuides>;
constexpr auto read_print_flags_info = read_as<PrintFlagsInfo>;
constexpr auto read_print_flags = read_as<PrintFlags>;
constexpr auto read_print_scale = read_as<PrintScale>;
constexpr auto read_border = read_as<BorderInfo>;
constexpr auto read_background = read_as<BackgroundColor>;
constexpr auto read_int32 = read_as<Int32Resource>;
constexpr auto read_int16_list = read_as<Int16ListResource>;
constexpr auto read_byte_list = read_as<ByteListResource>;
constexpr auto read_selection_ids = read_as<LayerSelectionIds>;
constexpr auto read_alpha_names = read_as<UnicodeAlphaNames>;
constexpr auto read_quick_mask = read_as<QuickMaskInfo>;
constexpr auto read_path = read_as<PathResource>;
constexpr auto read_url_list = read_as<UrlList>;
constexpr auto read_version = read_as<VersionInfo>;
constexpr auto read_plugin = read_as<PluginResource>;
constexpr auto read_opaque = read_as<OpaqueResource>;

using ReadFn = ResourceValue (*)(ByteReader&, std::uint16_t);

// Both ends of the range are included, and a single id has first equal to last.
struct Handler {
    std::uint16_t first, last;
    const char* name;
    ReadFn read;
};

// The first matching row wins, so ranges must not overlap. read_opaque keeps the bytes undecoded
// but still gives the resource a name, whereas an id without a row has neither name nor value.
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

// An id of 2500 finds the SavedPath row, while 2998 lies just past its end and finds none.
const Handler* find_handler(std::uint16_t id) {
    for (const Handler& h : handlers)
        if (id >= h.first && id <= h.last) return &h;
    return nullptr;
}

}  // namespace

// Returns null for an id without a handler, so callers test it before building text from it.
const char* resource_name(std::uint16_t id) {
    const Handler* h = find_handler(id);
    return h ? h->name : nullptr;
}

// An id without a handler is no error and gives std::monostate. A payload that can't be decoded
// throws.
ResourceValue decode_resource(const ImageResource& resource) {
    const Handler* h = find_handler(resource.id);
    if (!h) return std::monostate{};
    // The label goes into the reader so that its messages can name the block, as in "image
    // resource 1005 (ResolutionInfo)".
    ByteReader r(resource.data, std::string("image resource ") + std::to_string(resource.id) + " (" + h->name + ")");
    try {
        return h->read(r, resource.id);
    } catch (const ImageLoadException& e) {
        // Rethrown under another type, so callers can tell a bad resource from other load failures
        // while the message stays the same.
        throw PsdImageResourceException(e.message());
    }
}

// Gives the id under which a value is to be stored, and 0 for an empty one. A thumbnail answers
// resource_id::thumbnail whichever of 1033 and 1036 it was read from. The last branch needs an id
// member, so a new type with neither a branch nor an id fails to compile.
std::uint16_t resource_value_id(const ResourceValue& v) {
    return std::visit(
        [](const auto& x) -> std::uint16_t {
            using T = std::decay_t<decltype(x)>;
            // These tests must be constexpr: with an ordinary if, x.id would have to compile for
            // types that have no such member.
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, ResolutionInfo>)
                return resource_id::resolution_info;
            else if constexpr (std::is_same_v<T, PixelAspectRatio>)
                return resource_id::pixel_aspect_ratio;
            else if constexpr (std::is_same_v<T, Thumbnail>)
                return resource_id::thumbnail;
            else if constexpr (std::is_same_v<T, GridAndGuides>)
                return resource_id::grid_and_guides;
            else if constexpr (std::is_same_v<T, PrintFlagsInfo>)
                return resource_id::print_flags_info;
            else if constexpr (std::is_same_v<T, PrintFlags>)
                return resource_id::print_flags;
            else if constexpr (std::is_same_v<T, PrintScale>)
                return resource_id::print_scale;
            else if constexpr (std::is_same_v<T, BorderInfo>)
                return resource_id::border_info;
            else if constexpr (std::is_same_v<T, BackgroundColor>)
                return resource_id::background_color;
            else if constexpr (std::is_same_v<T, LayerSelectionIds>)
                return resource_id::layer_selection_ids;
            else if constexpr (std::is_same_v<T, UnicodeAlphaNames>)
                return resource_id::unicode_alpha_names;
            else if constexpr (std::is_same_v<T, QuickMaskInfo>)
                return resource_id::quick_mask;
            else if constexpr (std::is_same_v<T, UrlList>)
                return resource_id::url_list;
            else if constexpr (std::is_same_v<T, VersionInfo>)
                return resource_id::version_info;
            else
                return x.id;
        },
        v);
}

// Gives the payload alone, without signature, id, name or length; encode_resource_block() adds
// those. An empty value throws ArgumentException from write_value().
std::vector<std::uint8_t> encode_resource(const ResourceValue& value) {
    ByteWriter w;
    std::visit([&](const auto& v) { write_value(w, v); }, value);
    return std::move(w.bytes());
}

// Decodes as the type the caller names and doesn't consult the handler's reader, so it also works
// for ids that have no handler. Choosing a type that suits the id is up to the caller.
template <class T>
T decode_resource_as(const ImageResource& resource) {
    const char* name = resource_name(resource.id);
    ByteReader r(resource.data, std::string("image resource ") + std::to_string(resource.id) +
                                    (name ? std::string(" (") + name + ")" : std::string()));
    try {
        // read_as<T>() has just stored a T, so std::get finds that alternative.
        ResourceValue v = read_as<T>(r, resource.id);
        return std::move(std::get<T>(v));
    } catch (const ImageLoadException& e) {
        throw PsdImageResourceException(e.message());
    }
}

// The template's body is in a source file, so other source files can link just the instantiations
// listed here.
#define VEMORA_DECODE_AS(T) template T decode_resource_as<T>(const ImageResource&);
VEMORA_DECODE_AS(ResolutionInfo)
VEMORA_DECODE_AS(PixelAspectRatio)
VEMORA_DECODE_AS(Thumbnail)
VEMORA_DECODE_AS(GridAndGuides)
VEMORA_DECODE_AS(PrintFlagsInfo)
VEMORA_DECODE_AS(PrintFlags)
VEMORA_DECODE_AS(PrintScale)
VEMORA_DECODE_AS(BorderInfo)
VEMORA_DECODE_AS(BackgroundColor)
VEMORA_DECODE_AS(Int32Resource)
VEMORA_DECODE_AS(Int16ListResource)
VEMORA_DECODE_AS(ByteListResource)
VEMORA_DECODE_AS(LayerSelectionIds)
VEMORA_DECODE_AS(UnicodeAlphaNames)
VEMORA_DECODE_AS(QuickMaskInfo)
VEMORA_DECODE_AS(PathResource)
VEMORA_DECODE_AS(UrlList)
VEMORA_DECODE_AS(VersionInfo)
VEMORA_DECODE_AS(PluginResource)
VEMORA_DECODE_AS(OpaqueResource)
#undef VEMORA_DECODE_AS

// The versions the format's own documentation gives each block.
int resource_minimal_version(std::uint16_t id) {
    struct Introduced {
        std::uint16_t id;
        int version;
    };
    // Some ids here, such as 1050, have no handler: this table and handlers are independent of
    // each other.
    static constexpr Introduced introduced[] = {
        {1032, 4}, {1033, 4}, {1034, 4}, {1035, 4}, {1036, 5}, {1037, 5}, {1039, 5},  {1040, 5},  {1041, 5},
        {1044, 5}, {1045, 5}, {1046, 6}, {1047, 6}, {1049, 6}, {1050, 6}, {1053, 6},  {1054, 6},  {1057, 6},
        {1058, 7}, {1059, 7}, {1060, 7}, {1061, 7}, {1062, 7}, {1064, 8}, {1065, 8},  {1066, 8},  {1067, 8},
        {1069, 9}, {1070, 9}, {1071, 9}, {1072, 9}, {1073, 9}, {1074, 9}, {1075, 10}, {1076, 10}, {1077, 10},
    };
    for (const Introduced& i : introduced)
        if (i.id == id) return i.version;
    // Zero means that no version is listed, as for 1005.
    return 0;
}

namespace {

// Clamps before scaling, so values slightly outside 0 to 1 can't wrap round in the byte. 0.5 gives
// 127.5, which rounds to 128.
std::uint8_t unit_byte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Alpha is set to full. Red 1, green 0.5 and blue 0 give 0xFFFF8000.
std::uint32_t argb(double r, double g, double b) {
    return 0xFF000000u | (std::uint32_t(unit_byte(r)) << 16) | (std::uint32_t(unit_byte(g)) << 8) | unit_byte(b);
}

// CMYK and Lab go through the colour module, which knows their profiles.
std::uint32_t converted(color::SourceModel model, const std::array<std::uint16_t, 4>& samples, int planes) {
    color::SourceFormat f;
    f.model = model;
    f.depth = 16;
    f.color_channels = planes;
    color::ConvertOptions o;
    // Set for CMYK alone; a Lab conversion leaves the options as they are.
    if (model == color::SourceModel::CMYK) o.default_cmyk_profile = color::installed_cmyk_profile();
    color::Converter c(std::move(f), std::move(o));
    const std::uint8_t* rows[4];
    // The converter takes one row pointer per plane, and a row here is a single 16-bit sample in
    // native byte order. Four pointers are set even for the three planes of Lab, the last one
    // aiming at the filler.
    for (int i = 0; i < 4; ++i) rows[i] = reinterpret_cast<const std::uint8_t*>(&samples[static_cast<std::size_t>(i)]);
    std::uint8_t px[4];
    c.convert_row(rows, nullptr, 1, px, SampleType::UInt8);
    // Dividing by 255 and rounding again in unit_byte() gives the same bytes back, so argb()
    // merely packs them.
    return argb(px[0] / 255.0, px[1] / 255.0, px[2] / 255.0);
}

}  // namespace

// The space decides how the four components are scaled. Spaces without a case throw
// NotSupportedException, so callers with colours from a file need to expect it.
std::uint32_t color_structure_to_argb(const ColorStructure& c) {
    const auto& v = c.components;
    switch (c.space) {
        case 0:  // RGB, 0..65535 each
            return argb(v[0] / 65535.0, v[1] / 65535.0, v[2] / 65535.0);
        case 1: {  // HSB: hue 0..65535 for 0..360 degrees, saturation and brightness 0..65535
            const double h = v[0] / 65535.0 * 6.0, s = v[1] / 65535.0, b = v[2] / 65535.0;
            // A hue of 65535 gives h = 6, which the remainder folds back to sector 0, the same red
            // as hue 0.
            const int sector = static_cast<int>(std::floor(h)) % 6;
            const double f = h - std::floor(h);
            // Over a sector p is the constant low channel, q falls and t rises. Hue 21845 with
            // full saturation and brightness gives h = 2, so sector 2 with f = 0, p = 0 and t = 0,
            // which is pure green.
            const double p = b * (1 - s), q = b * (1 - s * f), t = b * (1 - s * (1 - f));
            switch (sector) {
                case 0:
                    return argb(b, t, p);
                case 1:
                    return argb(q, b, p);
                case 2:
                    return argb(p, b, t);
                case 3:
                    return argb(p, q, b);
                case 4:
                    return argb(t, p, b);
                default:
                    return argb(b, p, q);
            }
        }
        case 2:  // CMYK, 0..65535 with 0 for full ink: the colour module's own convention
            return converted(color::SourceModel::CMYK, v, 4);
        case 7: {  // Lab: L 0..10000, a and b -12800..12700 (signed)
            const double l = std::clamp(v[0] / 10000.0, 0.0, 1.0);
            // The components are stored unsigned, so the cast brings back the sign: 65036 is -500,
            // which stands for -5.
            const double a = static_cast<std::int16_t>(v[1]) / 100.0, bb = static_cast<std::int16_t>(v[2]) / 100.0;
            auto offset = [](double x) {
                // Moves -128..127 to 0..255 and stretches it to 16 bits, 257 being 65535 / 255.
                // For -5 this gives 123 * 257 = 31611, and the neutral 0 gives 32896.
                return static_cast<std::uint16_t>(std::lround(std::clamp(x + 128.0, 0.0, 255.0) * 257.0));
            };
            const std::array<std::uint16_t, 4> samples{static_cast<std::uint16_t>(std::lround(l * 65535.0)), offset(a),
                                                       offset(bb), 0};
            return converted(color::SourceModel::Lab, samples, 3);
        }
        case 8: {  // grayscale: 0..10000 as the amount of black
            // The scale counts ink, so it is turned round: 10000 gives black, and 2500 gives 0.75,
            // the byte 191.
            const double g = 1.0 - std::clamp(v[0] / 10000.0, 0.0, 1.0);
            return argb(g, g, g);
        }
        default:
            throw NotSupportedException("The colour space " + std::to_string(c.space) +
                                        " of a colour structure cannot be converted to RGB.");
    }
}

// Alpha is dropped. Multiplying by 257 repeats the byte in both halves, 0x80 becoming 0x8080, so
// color_structure_to_argb() gives the same red, green and blue back.
ColorStructure color_structure_from_argb(std::uint32_t v) {
    ColorStructure c;
    c.space = 0;
    c.components = {static_cast<std::uint16_t>(((v >> 16) & 0xFF) * 257u),
                    static_cast<std::uint16_t>(((v >> 8) & 0xFF) * 257u), static_cast<std::uint16_t>((v & 0xFF) * 257u),
                    0};
    return c;
}

// Joins the names with a zero character between them and none at the end. One zero at the end of a
// name is its terminator and is taken off first, or the joined text would show an extra empty
// name. "A\0" and "B\0" become "A\0B", which split_alpha_names() turns back.
std::u16string join_alpha_names(const UnicodeAlphaNames& names) {
    std::u16string out;
    for (std::size_t i = 0; i < names.names.size(); ++i) {
        std::u16string_view n = names.names[i];
        if (!n.empty() && n.back() == u'\0') n.remove_suffix(1);
        if (i) out += u'\0';
        out += n;
    }
    return out;
}

UnicodeAlphaNames split_alpha_names(std::u16string_view text) {
    UnicodeAlphaNames out;
    // Empty text means no names, not one empty name.
    if (text.empty()) return out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(u'\0', start);
        // After a separator at the very end, start equals the text's length. substr() allows that
        // and gives an empty string, so "A\0" yields two names, the second one empty.
        std::u16string name(text.substr(start, end == std::u16string_view::npos ? end : end - start));
        // The terminator goes back on, in the form join_alpha_names() takes off.
        name += u'\0';
        out.names.push_back(std::move(name));
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// Replaces the data of the block with this id, or of a newly added one. The data is taken as an
// encoded payload and isn't checked against the id.
ImageResource& ImageResources::set_data(std::uint16_t id, std::vector<std::uint8_t> data) {
    ImageResource& r = find_or_add(id);
    r.data = std::move(data);
    return r;
}

// ---- the section ----------------------------------------------------------

namespace detail {

namespace {
// Another word here ends the list of blocks in read_image_resources(), and what follows is then
// kept as trailing bytes, so a signature missing from this test would leave its blocks undecoded.
bool is_resource_signature(FourCC s) {
    return s == fourcc("8BIM") || s == fourcc("MeSa") || s == fourcc("AgHg") || s == fourcc("PHUT") ||
           s == fourcc("DCSR");
}
}  // namespace

void read_image_resources(Reader& r, ImageResources& out) {
    const std::uint32_t length = r.u32("image resources length");
    // The length is checked against what the stream has before it is used as a limit.
    r.require(length, "the image resources section");
    // Keeps the reads below inside the section. The previous limit is returned and has to be put
    // back by pop_limit() at the end.
    const std::int64_t outer = r.push_limit(r.pos() + length, "the image resources section");
    // The blocks are read straight from the stream: the section can hold
    // profiles and thumbnails of megabytes, each then copied once.
    std::uint8_t head[6];
    // Twelve bytes is the smallest block there can be. The head is peeked at, not consumed, so the
    // layout can read the block from its signature on, and a word that isn't a signature stays in
    // place for the trailing bytes.
    while (r.remaining() >= 12 && r.peek(head, sizeof head)) {
        if (!is_resource_signature(fourcc(std::string_view(reinterpret_cast<const char*>(head), 4)))) break;
        // The id follows the signature with its high byte first: 0x03 and 0xED make 1005. It is
        // needed here for the label, before the block itself is read.
        StreamBytes block(r, "image resource " + std::to_string((head[4] << 8) | head[5]));
        layout::read_into(block, out.items().emplace_back());
    }
    // Whatever follows the last block is kept as it is, so that write_image_resources() can put it
    // back. This also leaves the stream at the end of the section.
    out.trailing = r.bytes(static_cast<std::uint64_t>(r.remaining()), "image resources");
    r.pop_limit(outer);
}

// The section's length isn't known until the blocks are written, so room is left for it and filled
// in last.
void write_image_resources(ByteWriter& w, const ImageResources& res) {
    const std::size_t at = w.placeholder(false);
    for (const ImageResource& r : res.items()) layout::write_to(w, r);
    w.bytes(res.trailing);
    // The length doesn't count its own 4 bytes, hence the 4 taken off. The trailing bytes are part
    // of it.
    w.patch(at, w.size() - at - 4, false);
}

}  // namespace detail

// The whole block as it stands in the section, with header and padding, where encode_resource()
// gives just the payload.
std::vector<std::uint8_t> encode_resource_block(const ImageResource& resource) {
    return layout::write(resource);
}

// Goes by the same layout as encode_resource_block(), so it counts the header and the padding too.
std::size_t resource_block_size(const ImageResource& resource) {
    return layout::size(resource);
}

}  // namespace vemora::engine::psd
