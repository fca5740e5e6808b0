/*
 * Writes rows of pixels to a stream in the format that the save options name. encode_rows saves
 * one picture: it turns inks or Lab into RGB where the format needs that, adds a cancellation
 * check to each read and dispatches on the type of the options. PSD takes its own path, where
 * psd_document builds a whole document in memory, while the other formats get completed options
 * and go to formats::encode. encode_pages does the same for several pages, and selected_pages and
 * page_area turn multi-page options into page indexes and a rectangle.
 */
#include "image/image_parts.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/xmp.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/parallel.hpp"
#include "vemora/engine/psd/image_resources.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>

namespace vemora::engine::image {

namespace {

// Resolution, metadata and palette that a save carries over when the
// options leave them unset.
// What the image carries is kept only where the format has a place for it:
// a file that cannot hold the image's resolution or XMP packet is still
// written, while the same values set on the options are refused by the
// encoder.
template <class O>
O completed(O options, const formats::ResolutionSetting& resolution, const formats::ImageMetadata& metadata) {
    // For resolution the options type alone decides, while for XMP the values can matter too: JPEG
    // 2000 takes a packet only with the Jp2 codec, PDF only at Pdf15 compliance.
    constexpr bool resolution_stored =
        !std::is_same_v<O, formats::GifOptions> && !std::is_same_v<O, formats::Jpeg2000Options>;
    bool xmp_stored = !std::is_same_v<O, formats::BmpOptions>;
    if constexpr (std::is_same_v<O, formats::Jpeg2000Options>)
        xmp_stored = options.codec == formats::Jpeg2000Codec::Jp2;
    if constexpr (std::is_same_v<O, formats::PdfOptions>)
        xmp_stored = options.pdf_core_options.pdf_compliance == formats::PdfComplianceVersion::Pdf15;
    // These two are plain ifs, compiled for every O, so each options type passed here must have
    // resolution_settings and xmp_data even when the format stores neither.
    if (resolution_stored && options.resolution_settings.empty()) options.resolution_settings = resolution;
    if (xmp_stored && options.xmp_data.empty()) options.xmp_data = metadata.xmp_data;
    // The if constexpr is needed because not every options type has to have these members. JPEG
    // takes the image's EXIF only when keep_image_exif asks for it; TIFF takes it whenever the
    // options bring none.
    if constexpr (std::is_same_v<O, formats::JpegOptions>)
        if (options.keep_image_exif && options.exif_data.empty()) options.exif_data = metadata.exif_data;
    if constexpr (std::is_same_v<O, formats::TiffOptions>)
        if (options.exif_data.empty()) options.exif_data = metadata.exif_data;
    return options;
}

// Passes false for layer, so a plain save gets a layer only when the options ask for an alpha
// channel.
void write_psd(RowSource& rows, Stream& out, const PsdOptions& o, const formats::ResolutionSetting& resolution,
               const formats::ImageMetadata& metadata) {
    psd::Document doc = psd_document(rows, o, resolution, metadata, false);
    psd::SaveOptions save;
    save.compression = o.compression.value_or(psd::Compression::RLE);
    save.version = o.version;
    doc.save(out, save);
}

// The rows an encoder reads, each read first looking whether the operation
// was asked to stop: every encoder stops at its next band that way.
class CancellableRows final : public RowSource {
public:
    // Keeps a reference only, so the wrapped source must outlive this object.
    explicit CancellableRows(RowSource& rows) : rows_(rows) {}
    int width() const override { return rows_.width(); }
    int height() const override { return rows_.height(); }
    PixelFormat format() const override { return rows_.format(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) override {
        check_cancelled();
        rows_.read_rows(y, count, dst, dst_stride);
    }
    // Passed on unchanged: the wrapper has no changing state of its own. With a source that reads
    // concurrently, the check above may run on several threads at once.
    bool reads_concurrently() const override { return rows_.reads_concurrently(); }

private:
    RowSource& rows_;
};

}  // namespace

// Stamps the current time, in whole seconds since the Unix epoch, into the packet given. The
// caller chooses the packet; o.xmp_data is not looked at here.
std::vector<std::uint8_t> saved_xmp(const PsdOptions& o, const std::vector<std::uint8_t>& xmp) {
    if (!o.update_metadata) return xmp;
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return formats::xmp::stamp_modify_dates(xmp, now.count());
}

// Throws at the first value that the PSD format itself does not allow. It is wider than what
// psd_document can write: 1 and 32 bits or a CMYK mode can pass here and are refused there as not
// supported.
void check_psd_options(const PsdOptions& o) {
    auto refuse = [](const std::string& what) { throw ImageSaveException("Cannot save as PSD: " + what + "."); };
    // An unset version or compression passes; the defaults are filled in later.
    if (o.version && *o.version != psd::PsdVersion::Psd && *o.version != psd::PsdVersion::Psb)
        refuse("version " + std::to_string(static_cast<int>(*o.version)) + " is neither 1 (PSD) nor 2 (PSB)");
    if (o.compression && (static_cast<int>(*o.compression) < 0 || static_cast<int>(*o.compression) > 3))
        refuse("compression " + std::to_string(static_cast<int>(*o.compression)) + " is unknown");
    const int mode = static_cast<int>(o.color_mode);
    // The mode must be known before the channel count below is worked out from it.
    if (!psd::is_known_color_mode(mode)) refuse("colour mode " + std::to_string(mode) + " is unknown");
    const int bits = o.channel_bits_count;
    if (bits != 1 && bits != 8 && bits != 16 && bits != 32)
        refuse(std::to_string(bits) + " bits per channel is not 1, 8, 16 or 32");
    if (o.channels_count < 1 || o.channels_count > 56)
        refuse("channel count " + std::to_string(o.channels_count) + " is not 1 to 56");
    // Fewer channels than the mode has colours is an error, such as RGB with a channels_count of
    // 2. More are accepted, and psd_document reads them as a wish for alpha.
    const int colors = psd::color_channel_count(o.color_mode, o.channels_count);
    if (o.channels_count < colors)
        refuse("colour mode " + std::to_string(mode) + " needs " + std::to_string(colors) +
               " channels, the options give " + std::to_string(o.channels_count));
}

// Reads all the pixels, splits them into planes and stores these as the merged image, plus one
// layer when there is alpha or when layer is set. Metadata is added last.
psd::Document psd_document(RowSource& rows, const PsdOptions& o, const formats::ResolutionSetting& resolution,
                           const formats::ImageMetadata& metadata, bool layer) {
    // Checked first, so that impossible values raise ImageSaveException and only valid but
    // unsupported ones reach the NotSupportedException below.
    check_psd_options(o);
    ColorModel model;
    if (o.color_mode == psd::ColorMode::RGB)
        model = ColorModel::RGB;
    else if (o.color_mode == psd::ColorMode::Grayscale)
        model = ColorModel::Gray;
    else
        throw NotSupportedException(
            "Saving pixels as a PSD document supports the RGB and grayscale colour modes only.");
    if (o.channel_bits_count != 8 && o.channel_bits_count != 16)
        throw NotSupportedException("Saving pixels as a PSD document supports 8 and 16 bits per channel only.");
    int colors = color_channels(model);
    // At most one extra channel is kept, as alpha. RGB with a channels_count of 4 or 5 gives four
    // channels either way, and with 3 it gives none beyond the colours.
    bool alpha = o.channels_count > colors;
    PixelFormat format{model, alpha, o.channel_bits_count == 16 ? SampleType::UInt16 : SampleType::UInt8};
    imaging::ConvertedRowSource converted(rows, format);
    // The picture is held whole because the rows come with their channels interleaved, while a
    // document stores one channel after another. Each plane below is a separate pass over this
    // raster.
    Raster raster = read_all(converted);
    int w = raster.width(), h = raster.height();
    psd::Document doc =
        psd::Document::create(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), o.color_mode,
                              o.channel_bits_count, colors + (alpha ? 1 : 0), o.version.value_or(psd::PsdVersion::Psd));
    psd::PlaneFormat plane{w, h, o.channel_bits_count};
    std::size_t sample = sample_size(format.type);
    int channels = format.channels();
    // The level each colour plane is matted onto: the background contents
    // (grey takes their luma), else white.
    std::array<double, 3> matte{1.0, 1.0, 1.0};
    if (o.background_contents) {
        matte = *o.background_contents;
        // The right side is worked out before matte[0] is overwritten. A background of (0.5, 1.0,
        // 0.0) gives 0.1495 + 0.587 = 0.7365.
        if (model == ColorModel::Gray) matte[0] = 0.299 * matte[0] + 0.587 * matte[1] + 0.114 * matte[2];
    }
    // Plane c of the pixels.
    auto plane_of = [&](int c) {
        // Picks one sample out of each pixel into a tightly packed plane. With 16-bit RGB and
        // alpha a pixel is 8 bytes, so plane 2 starts at byte 4 and takes 2 bytes out of every 8.
        std::vector<std::uint8_t> bytes(plane.plane_bytes());
        const std::size_t pixel = static_cast<std::size_t>(channels) * sample;
        for (int y = 0; y < h; ++y) {
            // Each source row is asked for by number, so nothing here depends on the raster's
            // stride; the output rows follow each other without padding.
            const std::uint8_t* src = raster.row(y) + static_cast<std::size_t>(c) * sample;
            std::uint8_t* out = bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * sample;
            for (int x = 0; x < w; ++x)
                std::memcpy(out + static_cast<std::size_t>(x) * sample, src + x * pixel, sample);
        }
        return bytes;
    };
    // The colour blended onto the matte by the alpha, as the merged image of
    // a document with transparency stores it.
    const std::vector<std::uint8_t> alpha_plane = alpha ? plane_of(colors) : std::vector<std::uint8_t>{};
    // For use only when there is alpha, since alpha_plane is empty otherwise. The min keeps the
    // index within the three matte levels; grey uses level 0, which holds the luma.
    auto matted_plane_of = [&](int c) {
        std::vector<std::uint8_t> bytes = plane_of(c);
        imaging::apply_matte(bytes.data(), alpha_plane.data(),
                             static_cast<std::size_t>(w) * static_cast<std::size_t>(h), sample, format.type,
                             static_cast<float>(matte[static_cast<std::size_t>(std::min(c, 2))]));
        return bytes;
    };
    std::vector<psd::Channel>& merged = doc.merged_mutable();
    // Here channels equals the count given to Document::create. Only colour planes are matted; the
    // alpha plane, at index colors, is stored as it is.
    for (int c = 0; c < channels; ++c)
        merged[static_cast<std::size_t>(c)].set_pixels(plane, alpha && c < colors ? matted_plane_of(c) : plane_of(c));
    // With alpha a layer is always added, even if the caller did not ask for one. The layer
    // argument matters only for opaque pixels.
    if (alpha || layer) {
        // Only a layer keeps the pixels' transparency: the merged image of a
        // document without layers has no transparency of its own.
        psd::Layer& added = doc.add_layer("Layer 1", psd::Rect{0, 0, h, w});
        // The layer gets the colours without the matte, unlike the merged image. Its transparency
        // is stored beside them, so matted colours would be blended a second time when the layer
        // is composited.
        for (int c = 0; c < colors; ++c) added.set_channel(static_cast<std::int16_t>(c), plane, plane_of(c));
        // Pixels without transparency make an opaque layer (a new record's
        // transparency plane shows nothing).
        added.set_channel(psd::channel_id::transparency, plane,
                          alpha ? alpha_plane : std::vector<std::uint8_t>(plane.plane_bytes(), 0xFF));
    }
    doc.set_merged_alpha(alpha);
    if (!resolution.empty()) {
        psd::ResolutionInfo info;
        info.h_dpi = psd::FixedPoint::from_double(resolution.horizontal_resolution);
        info.v_dpi = psd::FixedPoint::from_double(resolution.vertical_resolution);
        doc.resources().set(info);
    }
    // A packet on the options wins over the image's own, and whichever is taken has its dates
    // stamped if update_metadata is set.
    const std::vector<std::uint8_t> xmp = saved_xmp(o, o.xmp_data.empty() ? metadata.xmp_data : o.xmp_data);
    if (!xmp.empty()) doc.resources().set_data(psd::resource_id::xmp, xmp);
    // The profile comes from the metadata, so a caller that has changed the colour model must
    // clear it first, as encode_rows does.
    if (!metadata.icc_profile.empty()) doc.resources().set_data(psd::resource_id::icc_profile, metadata.icc_profile);
    return doc;
}

namespace {

// Inks or Lab bound for a format that stores RGB in their place (PDF, TIFF
// and JPEG write them, or convert them with their own options' profiles):
// through the colour module, the image's embedded profile describing them
// where it is one of their model, else as the module takes them unprofiled.
std::optional<color::ModelRowSource> as_rgb(RowSource& source, const SaveOptions& options,
                                            const formats::ImageMetadata& metadata) {
    std::optional<color::ModelRowSource> rgb;
    const PixelFormat from = source.format();
    const bool stored = std::holds_alternative<formats::PdfOptions>(options) ||
                        std::holds_alternative<formats::TiffOptions>(options) ||
                        std::holds_alternative<formats::JpegOptions>(options);
    // An empty result tells encode_rows to use the source as it is: the format takes such pixels
    // itself, or they are neither inks nor Lab.
    if (stored || (from.model != ColorModel::CMYK && from.model != ColorModel::Lab)) return rgb;
    // Only the model changes; alpha and sample type stay, so 16-bit CMYK with alpha becomes 16-bit
    // RGB with alpha.
    const PixelFormat to{ColorModel::RGB, from.alpha, from.type};
    color::ModelProfiles profiles;
    profiles.source = metadata.icc_profile;
    // A profile that cannot be used must not stop the save, so these two exceptions lead to a
    // second try without it. Other exceptions, and a failure of the second try, reach the caller.
    try {
        rgb.emplace(source, to, profiles);
    } catch (const ArgumentException&) {
        rgb.emplace(source, to);
    } catch (const NotSupportedException&) {
        rgb.emplace(source, to);
    }
    return rgb;
}

}  // namespace

// Conversion to RGB comes before the dispatch, so a CMYK image saved as a grayscale PSD goes from
// inks to RGB and then to grey.
void encode_rows(RowSource& source, Stream& out, const SaveOptions& options,
                 const formats::ResolutionSetting& resolution, const formats::ImageMetadata& metadata) {
    // Must be declared before rows, which refers to it when it holds a value, so that it is
    // destroyed after rows.
    std::optional<color::ModelRowSource> rgb = as_rgb(source, options, metadata);
    CancellableRows rows(rgb ? static_cast<RowSource&>(*rgb) : source);
    // Pixels turned to RGB no longer are what a profile of inks or Lab
    // describes: it is not written with them.
    std::optional<formats::ImageMetadata> unprofiled;
    // The metadata is copied only when there is a profile to drop; otherwise the caller's object
    // is used directly.
    if (rgb && !metadata.icc_profile.empty()) {
        unprofiled = metadata;
        unprofiled->icc_profile.clear();
    }
    const formats::ImageMetadata& meta = unprofiled ? *unprofiled : metadata;
    // PSD skips completed because psd_document falls back to the image's resolution and metadata
    // by itself. The exact lambdas win over the generic one in overload resolution.
    std::visit(
        Overloaded{
            [&](const PsdOptions& o) { write_psd(rows, out, o, resolution, meta); },
            [&](const formats::PdfOptions& o) { formats::encode(rows, out, completed(o, resolution, meta)); },
            [&](const auto& o) { formats::encode(rows, out, completed(o, resolution, meta)); },
        },
        options);
}

// Gives indexes into titles, which holds one entry per page. The order and repeats of the
// selection are kept: pages 2, 0, 2 of a three-page image give 2, 0, 2.
std::vector<std::size_t> selected_pages(const formats::MultiPageSelection& selection,
                                        const std::vector<std::string>& titles) {
    using Mode = formats::MultiPageSelection::Mode;
    std::vector<std::size_t> picked;
    switch (selection.mode) {
        case Mode::AllPages:
            for (std::size_t i = 0; i < titles.size(); ++i) picked.push_back(i);
            break;
        case Mode::Pages:
        case Mode::Range:
            // A range is read like a list: each entry of pages is one page, not the start or the
            // length of a span. Pages count from 0, so with three pages 3 is refused and the
            // message names 0 to 2.
            for (std::int32_t page : selection.pages) {
                if (page < 0 || static_cast<std::size_t>(page) >= titles.size())
                    throw ArgumentOutOfRangeException("The page " + std::to_string(page) + " is not one of the " +
                                                      std::to_string(titles.size()) + " pages (0 to " +
                                                      std::to_string(std::int64_t(titles.size()) - 1) + ").");
                picked.push_back(static_cast<std::size_t>(page));
            }
            break;
        case Mode::Titles:
            for (const std::string& title : selection.titles) {
                // The match is exact and stops at the first page with that title, so a later page
                // sharing it cannot be reached by title, only by index.
                auto at = std::find(titles.begin(), titles.end(), title);
                if (at == titles.end()) throw ArgumentException("No page has the title \"" + title + "\".");
                picked.push_back(static_cast<std::size_t>(at - titles.begin()));
            }
            break;
        default:
            throw ArgumentOutOfRangeException("The multi-page mode " +
                                              std::to_string(static_cast<std::int32_t>(selection.mode)) +
                                              " is none of 0 to 3.");
    }
    // A filter on top of every mode, comparing names with page titles. With titles A, B, A and all
    // pages picked, the name A keeps 0 and 2. A name that matches nothing is no error by itself.
    if (!selection.layer_names.empty())
        std::erase_if(picked, [&](std::size_t i) {
            return std::find(selection.layer_names.begin(), selection.layer_names.end(), titles[i]) ==
                   selection.layer_names.end();
        });
    // Tested after the filter, so it covers an empty list, an image without pages and a filter
    // that removed everything. Callers can count on at least one index.
    if (picked.empty()) throw ArgumentException("The multi-page options select no page.");
    return picked;
}

drawing::Rectangle page_area(const formats::MultiPageSelection& selection, const drawing::Rectangle& bounds, int width,
                             int height) {
    const auto& a = selection.export_area;
    // Without an export area the caller's bounds are returned unchecked; with one, the area
    // replaces them and is not intersected with them.
    if (a.empty()) return bounds;
    // The sums are taken in 64 bits, as x plus width could overflow 32 bits and slip past the
    // test. Touching the edge is allowed: in an image 100 wide, x 60 with width 40 fits and width
    // 41 does not.
    if (a.x < 0 || a.y < 0 || std::int64_t(a.x) + a.width > width || std::int64_t(a.y) + a.height > height)
        throw ArgumentOutOfRangeException("The export area (" + std::to_string(a.x) + ", " + std::to_string(a.y) +
                                          ", " + std::to_string(a.width) + " x " + std::to_string(a.height) +
                                          ") must lie within the image.");
    return {a.x, a.y, a.width, a.height};
}

void encode_pages(std::vector<RasterImage::SavePage>& pages, Stream& out, const SaveOptions& options,
                  const formats::ResolutionSetting& resolution, const formats::ImageMetadata& metadata) {
    // Borrowed pointers: pages keeps ownership of the rows and must stay unchanged until the
    // encoder returns.
    std::vector<RowSource*> sources;
    for (auto& page : pages) sources.push_back(page.rows.get());
    std::visit(Overloaded{
                   [&](const formats::PdfOptions& o) {
                       std::vector<formats::PdfPage> pdf_pages;
                       // The PDF encoder takes each page's title along with its rows, which is why
                       // it gets its own list and not sources.
                       for (auto& page : pages) pdf_pages.push_back({page.rows.get(), page.title, {}});
                       formats::encode(std::span<const formats::PdfPage>(pdf_pages), out,
                                       completed(o, resolution, metadata));
                   },
                   [&](const formats::GifOptions& o) {
                       formats::encode(std::span<RowSource* const>(sources), out, completed(o, resolution, metadata));
                   },
                   // TIFF writes one directory per page.
                   [&](const formats::TiffOptions& o) {
                       formats::encode(std::span<RowSource* const>(sources), out, completed(o, resolution, metadata));
                   },
                   [&](const auto&) {
                       // Zero pages are refused as well as several, which makes the front call
                       // below valid.
                       if (pages.size() != 1)
                           throw NotSupportedException(format_name(format_of(options)) +
                                                       " files hold one page; the multi-page options select " +
                                                       std::to_string(pages.size()) + ".");
                       // A single page takes the same path as an ordinary save, with its RGB
                       // conversion and cancellation check.
                       encode_rows(*pages.front().rows, out, options, resolution, metadata);
                   },
               },
               options);
}

// Bits per pixel with alpha counted: 16-bit RGB with alpha gives 4 * 2 * 8 = 64.
int raster_bits(PixelFormat f) {
    return f.channels() * static_cast<int>(sample_size(f.type)) * 8;
}

}  // namespace vemora::engine::image
