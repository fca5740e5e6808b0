#include "vemora/engine/image/image.hpp"

#include "vemora/engine/image/ai_image.hpp"

#include "vemora/engine/image/codecs.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/xmp.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/imaging/raw_data.hpp"
#include "vemora/engine/parallel.hpp"
#include "vemora/engine/psd/animation.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/layer_hash.hpp"
#include "vemora/engine/psd/text_engine_data.hpp"
#include "vemora/engine/psd/text_render.hpp"
#include "vemora/engine/image/transform.hpp"
#include "vemora/engine/psd/type_tool.hpp"
#include "vemora/engine/psd/warp.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace vemora::engine::image {

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

drawing::Color color_of(const Rgba& c) {
    return drawing::Color::from_argb(c.a, c.r, c.g, c.b);
}

std::shared_ptr<drawing::IColorPalette> palette_of(const std::vector<Rgba>& entries) {
    if (entries.empty()) return nullptr;
    std::vector<std::int32_t> argb;
    argb.reserve(entries.size());
    for (const Rgba& c : entries) argb.push_back(color_of(c).to_argb());
    return std::make_shared<drawing::ColorPalette>(std::span<const std::int32_t>(argb));
}

std::vector<Rgba> entries_of(const drawing::IColorPalette& palette) {
    std::vector<Rgba> out;
    for (std::int32_t argb : palette.argb_32_entries()) {
        auto v = static_cast<std::uint32_t>(argb);
        out.push_back({static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 24)});
    }
    return out;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<RasterImage::Clock::time_point> file_time(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    return RasterImage::Clock::time_point(std::chrono::duration_cast<RasterImage::Clock::duration>(since));
}

// Replaces what a stream holds with `bytes`, from its start.
void replace_contents(Stream& target, std::span<const std::uint8_t> bytes) {
    if (!target.can_write()) throw NotSupportedException("The image's container stream cannot be written.");
    if (!target.can_seek()) throw NotSupportedException("The image's container stream cannot seek to its start.");
    target.seek(0, SeekOrigin::Begin);
    target.write(bytes.data(), bytes.size());
    target.set_length(static_cast<std::int64_t>(bytes.size()));
    target.flush();
}

SampleType sample_type_of_depth(int depth) {
    return depth == 16 ? SampleType::UInt16 : depth == 32 ? SampleType::Float32 : SampleType::UInt8;
}

// Rows of a rectangle of a raster the caller keeps alive.
class CropRows final : public RowSource {
public:
    CropRows(const Raster& raster, const drawing::Rectangle& r) : raster_(raster), r_(r) {}
    int width() const override { return r_.width(); }
    int height() const override { return r_.height(); }
    PixelFormat format() const override { return raster_.format(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) override {
        if (y < 0 || count < 0 || y + count > r_.height())
            throw ArgumentOutOfRangeException("The rows asked for lie outside the image.");
        std::size_t px = raster_.format().pixel_size();
        for (int i = 0; i < count; ++i)
            std::copy_n(raster_.row(r_.y() + y + i) + static_cast<std::size_t>(r_.x()) * px,
                        static_cast<std::size_t>(r_.width()) * px, dst + static_cast<std::size_t>(i) * dst_stride);
    }
    bool reads_concurrently() const override { return true; }

private:
    const Raster& raster_;
    drawing::Rectangle r_;
};

// CropRows over a raster of its own (a vector page drawn for one save).
class KeptCropRows final : public RowSource {
public:
    KeptCropRows(Raster raster, const drawing::Rectangle& r) : raster_(std::move(raster)), rows_(raster_, r) {}
    int width() const override { return rows_.width(); }
    int height() const override { return rows_.height(); }
    PixelFormat format() const override { return rows_.format(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) override {
        rows_.read_rows(y, count, dst, dst_stride);
    }
    bool reads_concurrently() const override { return true; }

private:
    Raster raster_;
    CropRows rows_;
};

// The composite of a document, band by band; owns its compositor.
class CompositeRows final : public RowSource {
public:
    // The document's appearance, or one layer's alone.
    CompositeRows(std::shared_ptr<const psd::Document> document, SampleType type, std::optional<psd::Rect> region,
                  std::optional<std::size_t> layer = std::nullopt)
        : document_(std::move(document)),
          compositor_(*document_),
          rows_(layer ? compositor_.layer_rows(*layer, type, region) : compositor_.rows(type, region)) {}
    int width() const override { return rows_->width(); }
    int height() const override { return rows_->height(); }
    PixelFormat format() const override { return rows_->format(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) override {
        rows_->read_rows(y, count, dst, dst_stride);
    }

private:
    std::shared_ptr<const psd::Document> document_;
    composite::Compositor compositor_;
    std::unique_ptr<RowSource> rows_;
};

}  // namespace

void check_psd_options(const PsdOptions& o) {
    auto refuse = [](const std::string& what) { throw ImageSaveException("Cannot save as PSD: " + what + "."); };
    if (o.version && *o.version != psd::PsdVersion::Psd && *o.version != psd::PsdVersion::Psb)
        refuse("version " + std::to_string(static_cast<int>(*o.version)) + " is neither 1 (PSD) nor 2 (PSB)");
    if (o.compression && (static_cast<int>(*o.compression) < 0 || static_cast<int>(*o.compression) > 3))
        refuse("compression " + std::to_string(static_cast<int>(*o.compression)) + " is unknown");
    const int mode = static_cast<int>(o.color_mode);
    if (!psd::is_known_color_mode(mode)) refuse("colour mode " + std::to_string(mode) + " is unknown");
    const int bits = o.channel_bits_count;
    if (bits != 1 && bits != 8 && bits != 16 && bits != 32)
        refuse(std::to_string(bits) + " bits per channel is not 1, 8, 16 or 32");
    if (o.channels_count < 1 || o.channels_count > 56)
        refuse("channel count " + std::to_string(o.channels_count) + " is not 1 to 56");
    const int colors = psd::color_channel_count(o.color_mode, o.channels_count);
    if (o.channels_count < colors)
        refuse("colour mode " + std::to_string(mode) + " needs " + std::to_string(colors) +
               " channels, the options give " + std::to_string(o.channels_count));
}

namespace {

// Resolution, metadata and palette that a save carries over when the
// options leave them unset.
// What the image carries is kept only where the format has a place for it:
// a file that cannot hold the image's resolution or XMP packet is still
// written, while the same values set on the options are refused by the
// encoder.
template <class O>
O completed(O options, const formats::ResolutionSetting& resolution, const formats::ImageMetadata& metadata) {
    constexpr bool resolution_stored =
        !std::is_same_v<O, formats::GifOptions> && !std::is_same_v<O, formats::Jpeg2000Options>;
    bool xmp_stored = !std::is_same_v<O, formats::BmpOptions>;
    if constexpr (std::is_same_v<O, formats::Jpeg2000Options>)
        xmp_stored = options.codec == formats::Jpeg2000Codec::Jp2;
    if constexpr (std::is_same_v<O, formats::PdfOptions>)
        xmp_stored = options.pdf_core_options.pdf_compliance == formats::PdfComplianceVersion::Pdf15;
    if (resolution_stored && options.resolution_settings.empty()) options.resolution_settings = resolution;
    if (xmp_stored && options.xmp_data.empty()) options.xmp_data = metadata.xmp_data;
    if constexpr (std::is_same_v<O, formats::JpegOptions>)
        if (options.keep_image_exif && options.exif_data.empty()) options.exif_data = metadata.exif_data;
    if constexpr (std::is_same_v<O, formats::TiffOptions>)
        if (options.exif_data.empty()) options.exif_data = metadata.exif_data;
    return options;
}

// The XMP packet a PSD save writes: the given one, stamped with the time
// of the save when the options ask for it.
std::vector<std::uint8_t> saved_xmp(const PsdOptions& o, const std::vector<std::uint8_t>& xmp) {
    if (!o.update_metadata) return xmp;
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return formats::xmp::stamp_modify_dates(xmp, now.count());
}

// A document of one merged image: the raster in RGB or grey at 8 or 16 bits,
// and a layer of it when it has transparency or `layer` asks for one.
psd::Document psd_document(RowSource& rows, const PsdOptions& o, const formats::ResolutionSetting& resolution,
                           const formats::ImageMetadata& metadata, bool layer) {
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
    bool alpha = o.channels_count > colors;
    PixelFormat format{model, alpha, o.channel_bits_count == 16 ? SampleType::UInt16 : SampleType::UInt8};
    imaging::ConvertedRowSource converted(rows, format);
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
        if (model == ColorModel::Gray) matte[0] = 0.299 * matte[0] + 0.587 * matte[1] + 0.114 * matte[2];
    }
    // Plane c of the pixels; `matted` blends colour onto the matte by the
    // alpha, as the merged image of a document with transparency stores it.
    auto plane_of = [&](int c, bool matted) {
        const double level = matte[static_cast<std::size_t>(std::min(c, 2))];
        const auto matte8 = static_cast<std::uint32_t>(std::lround(level * 255.0));
        const auto matte16 = static_cast<std::uint64_t>(std::lround(level * 65535.0));
        std::vector<std::uint8_t> bytes(plane.plane_bytes());
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* src = raster.row(y);
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* px = src + static_cast<std::size_t>(x) * channels * sample;
                std::size_t at = (static_cast<std::size_t>(y) * w + x) * sample;
                if (sample == 1) {
                    std::uint32_t v = px[c];
                    if (matted) v = (v * px[channels - 1] + matte8 * (255u - px[channels - 1]) + 127u) / 255u;
                    bytes[at] = static_cast<std::uint8_t>(v);
                } else {
                    const auto* s16 = reinterpret_cast<const std::uint16_t*>(px);
                    std::uint64_t v = s16[c];
                    if (matted) {
                        std::uint64_t a = s16[channels - 1];
                        v = (v * a + matte16 * (65535u - a) + 32767u) / 65535u;
                    }
                    auto out = static_cast<std::uint16_t>(v);
                    std::memcpy(bytes.data() + at, &out, 2);
                }
            }
        }
        return bytes;
    };
    std::vector<psd::Channel>& merged = doc.merged_mutable();
    for (int c = 0; c < channels; ++c)
        merged[static_cast<std::size_t>(c)].set_pixels(plane, plane_of(c, alpha && c < colors));
    if (alpha || layer) {
        // Only a layer keeps the pixels' transparency: the merged image of a
        // document without layers has no transparency of its own.
        psd::Layer& added = doc.add_layer("Layer 1", psd::Rect{0, 0, h, w});
        for (int c = 0; c < colors; ++c) added.set_channel(static_cast<std::int16_t>(c), plane, plane_of(c, false));
        if (alpha) added.set_channel(psd::channel_id::transparency, plane, plane_of(colors, false));
    }
    doc.set_merged_alpha(alpha);
    if (!resolution.empty()) {
        psd::ResolutionInfo info;
        info.h_dpi = psd::FixedPoint::from_double(resolution.horizontal_resolution);
        info.v_dpi = psd::FixedPoint::from_double(resolution.vertical_resolution);
        doc.resources().set(info);
    }
    const std::vector<std::uint8_t> xmp = saved_xmp(o, o.xmp_data.empty() ? metadata.xmp_data : o.xmp_data);
    if (!xmp.empty()) doc.resources().set_data(psd::resource_id::xmp, xmp);
    if (!metadata.icc_profile.empty()) doc.resources().set_data(psd::resource_id::icc_profile, metadata.icc_profile);
    return doc;
}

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
    explicit CancellableRows(RowSource& rows) : rows_(rows) {}
    int width() const override { return rows_.width(); }
    int height() const override { return rows_.height(); }
    PixelFormat format() const override { return rows_.format(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) override {
        check_cancelled();
        rows_.read_rows(y, count, dst, dst_stride);
    }
    bool reads_concurrently() const override { return rows_.reads_concurrently(); }

private:
    RowSource& rows_;
};

// Writes rows with any options.
void encode_rows(RowSource& source, Stream& out, const SaveOptions& options,
                 const formats::ResolutionSetting& resolution, const formats::ImageMetadata& metadata) {
    CancellableRows rows(source);
    std::visit(
        Overloaded{
            [&](const PsdOptions& o) { write_psd(rows, out, o, resolution, metadata); },
            [&](const formats::PdfOptions& o) { formats::encode(rows, out, completed(o, resolution, metadata)); },
            [&](const auto& o) { formats::encode(rows, out, completed(o, resolution, metadata)); },
        },
        options);
}

// The indices of the pages a selection picks among pages of these titles,
// in output order.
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
    if (!selection.layer_names.empty())
        std::erase_if(picked, [&](std::size_t i) {
            return std::find(selection.layer_names.begin(), selection.layer_names.end(), titles[i]) ==
                   selection.layer_names.end();
        });
    if (picked.empty()) throw ArgumentException("The multi-page options select no page.");
    return picked;
}

// The area a multi-page save writes: the export area when one is set.
drawing::Rectangle page_area(const formats::MultiPageSelection& selection, const drawing::Rectangle& bounds, int width,
                             int height) {
    const auto& a = selection.export_area;
    if (a.empty()) return bounds;
    if (a.x < 0 || a.y < 0 || std::int64_t(a.x) + a.width > width || std::int64_t(a.y) + a.height > height)
        throw ArgumentOutOfRangeException("The export area (" + std::to_string(a.x) + ", " + std::to_string(a.y) +
                                          ", " + std::to_string(a.width) + " x " + std::to_string(a.height) +
                                          ") must lie within the image.");
    return {a.x, a.y, a.width, a.height};
}

// Writes pages with the options of a multi-page format; a single-page
// format takes a selection of one page only.
void encode_pages(std::vector<RasterImage::SavePage>& pages, Stream& out, const SaveOptions& options,
                  const formats::ResolutionSetting& resolution, const formats::ImageMetadata& metadata) {
    std::vector<RowSource*> sources;
    for (auto& page : pages) sources.push_back(page.rows.get());
    std::visit(Overloaded{
                   [&](const formats::PdfOptions& o) {
                       std::vector<formats::PdfPage> pdf_pages;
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
                       if (pages.size() != 1)
                           throw NotSupportedException(format_name(format_of(options)) +
                                                       " files hold one page; the multi-page options select " +
                                                       std::to_string(pages.size()) + ".");
                       encode_rows(*pages.front().rows, out, options, resolution, metadata);
                   },
               },
               options);
}

int png_bits(const formats::PngOptions& o) {
    int channels = 1;
    switch (o.color_type) {
        case formats::PngColorType::Truecolor:
            channels = 3;
            break;
        case formats::PngColorType::GrayscaleWithAlpha:
            channels = 2;
            break;
        case formats::PngColorType::TruecolorWithAlpha:
            channels = 4;
            break;
        default:
            break;
    }
    return channels * o.bit_depth;
}

int jpeg_bits(const formats::JpegOptions& o) {
    switch (o.color_type) {
        case formats::JpegCompressionColorMode::Grayscale:
            return 8;
        case formats::JpegCompressionColorMode::Cmyk:
        case formats::JpegCompressionColorMode::Ycck:
            return 32;
        default:
            return 24;
    }
}

int raster_bits(PixelFormat f) {
    return f.channels() * static_cast<int>(sample_size(f.type)) * 8;
}

}  // namespace

// ---------------------------------------------------------------- options

FileFormat format_of(const SaveOptions& options) {
    return std::visit(Overloaded{
                          [](const formats::PngOptions&) { return FileFormat::Png; },
                          [](const formats::JpegOptions&) { return FileFormat::Jpeg; },
                          [](const formats::TiffOptions&) { return FileFormat::Tiff; },
                          [](const formats::BmpOptions&) { return FileFormat::Bmp; },
                          [](const formats::GifOptions&) { return FileFormat::Gif; },
                          [](const formats::Jpeg2000Options&) { return FileFormat::Jpeg2000; },
                          [](const formats::PdfOptions&) { return FileFormat::Custom; },
                          [](const PsdOptions&) { return FileFormat::Psd; },
                      },
                      options);
}

const formats::ImageOptionsBase& base_of(const SaveOptions& options) {
    return std::visit([](const auto& o) -> const formats::ImageOptionsBase& { return o; }, options);
}

formats::ImageOptionsBase& base_of(SaveOptions& options) {
    return std::visit([](auto& o) -> formats::ImageOptionsBase& { return o; }, options);
}

std::optional<SaveOptions> default_options(FileFormat format) {
    switch (format) {
        case FileFormat::Png:
            return formats::PngOptions{};
        case FileFormat::Jpeg:
            return formats::JpegOptions{};
        case FileFormat::Tiff:
            return formats::TiffOptions{};
        case FileFormat::Bmp:
            return formats::BmpOptions{};
        case FileFormat::Gif:
            return formats::GifOptions{};
        case FileFormat::Jpeg2000:
            return formats::Jpeg2000Options{};
        case FileFormat::Psd:
            return PsdOptions{};
        default:
            return std::nullopt;
    }
}

std::string format_name(FileFormat format) {
    switch (format) {
        case FileFormat::Undefined:
            return "Undefined";
        case FileFormat::Custom:
            return "Custom";
        case FileFormat::Bmp:
            return "Bmp";
        case FileFormat::Gif:
            return "Gif";
        case FileFormat::Jpeg:
            return "Jpeg";
        case FileFormat::Png:
            return "Png";
        case FileFormat::Tiff:
            return "Tiff";
        case FileFormat::Psd:
            return "Psd";
        case FileFormat::Jpeg2000:
            return "Jpeg2000";
        case FileFormat::Djvu:
            return "Djvu";
        case FileFormat::Webp:
            return "Webp";
        case FileFormat::Emf:
            return "Emf";
        case FileFormat::Dicom:
            return "Dicom";
        case FileFormat::Svg:
            return "Svg";
        case FileFormat::Wmf:
            return "Wmf";
        case FileFormat::Dng:
            return "Dng";
        case FileFormat::Odg:
            return "Odg";
        case FileFormat::Cdr:
            return "Cdr";
        case FileFormat::Cmx:
            return "Cmx";
        case FileFormat::Otg:
            return "Otg";
        case FileFormat::Ai:
            return "Ai";
        case FileFormat::Html5Canvas:
            return "Html5Canvas";
        case FileFormat::Eps:
            return "Eps";
        case FileFormat::Apng:
            return "Apng";
        case FileFormat::Tga:
            return "Tga";
    }
    return std::to_string(static_cast<std::uint64_t>(format));
}

// ------------------------------------------------------------- PixelStore

PixelStore::PixelStore(Raster pixels)
    : width_(pixels.width()), height_(pixels.height()), format_(pixels.format()), pixels_(std::move(pixels)) {}

PixelStore::PixelStore(int width, int height, PixelFormat format, Loader loader, Current current)
    : width_(width),
      height_(height),
      format_(format),
      loader_(std::move(loader)),
      current_(std::move(current)),
      loaded_(false) {}

void PixelStore::load() const {
    if (loaded_ && current_ && loader_ && !modified_ && !current_()) loaded_ = false;
    if (loaded_) return;
    Raster r = loader_();
    if (r.width() != width_ || r.height() != height_ || !(r.format() == format_))
        throw InvalidOperationException("The pixels computed for the image differ from its stated size or format.");
    pixels_.set(std::move(r));
    loaded_ = true;
    if (!current_) loader_ = nullptr;
}

const Raster& PixelStore::get() const {
    load();
    return pixels_.get();
}

Raster& PixelStore::edit() {
    load();
    modified_ = true;
    return pixels_.edit();
}

void PixelStore::set(Raster pixels) {
    width_ = pixels.width();
    height_ = pixels.height();
    format_ = pixels.format();
    pixels_.set(std::move(pixels));
    loader_ = nullptr;
    loaded_ = true;
    modified_ = true;
}

// ------------------------------------------------------------------ Image

Image::~Image() = default;

void Image::set_palette(std::shared_ptr<drawing::IColorPalette> palette, bool) {
    palette_ = std::move(palette);
}

bool Image::can_save(const SaveOptions&) const {
    // Every options value names an encoder of the engine.
    return true;
}

namespace {

// The exporter that writes `options`: the first registered one that
// accepts them.
std::shared_ptr<ImageExporter> exporter_for(const Image& image, const SaveOptions& options) {
    auto descriptor = find_exporter(&image, &options);
    if (!descriptor)
        throw ImageSaveException("Cannot save an image as " + format_name(format_of(options)) +
                                 ": no registered exporter accepts the options.");
    return descriptor->create_instance();
}

// The area a save writes: the whole image for none or the empty rectangle.
drawing::Rectangle save_area(const Image& image, const std::optional<drawing::Rectangle>& bounds) {
    if (!bounds || (bounds->x() == 0 && bounds->y() == 0 && bounds->width() == 0 && bounds->height() == 0))
        return image.bounds();
    return *bounds;
}

}  // namespace

void Image::save(Stream& out, const SaveOptions& options, std::optional<drawing::Rectangle> bounds) const {
    BufferHintScope hint(buffer_size_hint_);
    // The whole output first: a failure leaves the target untouched.
    exporter_for(*this, options)->export_image(*this, out, options, bounds);
}

void Image::save(const std::string& path, const SaveOptions& options, std::optional<drawing::Rectangle> bounds) const {
    BufferHintScope hint(buffer_size_hint_);
    std::shared_ptr<ImageExporter> exporter = exporter_for(*this, options);
    AtomicFileWriter writer(path);
    exporter->write(*this, writer.stream(), options, bounds);
    writer.commit();
}

void Image::save(Stream& out) const {
    if (!original_options_) {
        MemoryStream buffer;
        if (write_own_format(buffer)) {
            out.write(buffer.bytes().data(), buffer.bytes().size());
            return;
        }
    }
    if (!original_options_)
        throw NotSupportedException("Saving in the image's own format (" + format_name(file_format_) +
                                    ") is not supported.");
    save(out, *original_options_);
}

void Image::save(const std::string& path, bool over_write) const {
    if (!over_write && file_exists(path))
        throw IOException("The file '" + path + "' exists and overwriting it was not asked for.");
    if (!original_options_) {
        MemoryStream buffer;
        if (write_own_format(buffer)) {
            AtomicFileWriter writer(path);
            writer.stream().write(buffer.bytes().data(), buffer.bytes().size());
            writer.commit();
            return;
        }
    }
    if (!original_options_)
        throw NotSupportedException("Saving in the image's own format (" + format_name(file_format_) +
                                    ") is not supported.");
    save(path, *original_options_);
}

void Image::save() {
    if (!source_path_.empty()) {
        save(source_path_, true);
        return;
    }
    if (!container_) throw InvalidOperationException("The image has no container to save to.");
    if (!original_options_) {
        MemoryStream buffer;
        if (write_own_format(buffer)) {
            replace_contents(*container_, buffer.bytes());
            return;
        }
    }
    if (!original_options_)
        throw NotSupportedException("Saving in the image's own format (" + format_name(file_format_) +
                                    ") is not supported.");
    // Everything the image still reads from the container comes in first.
    cache_data();
    MemoryStream buffer;
    exporter_for(*this, *original_options_)->write(*this, buffer, *original_options_, std::nullopt);
    replace_contents(*container_, buffer.bytes());
}

// ------------------------------------------------------------ RasterImage

RasterImage::RasterImage(Raster pixels, std::optional<SaveOptions> options)
    : RasterImage(PixelStore(std::move(pixels)), std::move(options)) {}

RasterImage::RasterImage(PixelStore store, std::optional<SaveOptions> options) : store_(std::move(store)) {
    bits_per_pixel_ = 0;
    if (options) {
        file_format_ = format_of(*options);
        palette_ = palette_of(base_of(*options).palette);
        resolution_ = base_of(*options).resolution_settings;
    }
    original_options_ = std::move(options);
}

int RasterImage::bits_per_pixel() const {
    return bits_per_pixel_ > 0 ? bits_per_pixel_ : raster_bits(store_.format());
}

Raster& RasterImage::edit_pixels() {
    Raster& r = store_.edit();
    touch();
    return r;
}

void RasterImage::set_pixels(Raster pixels) {
    if (!(pixels.format() == store_.format())) bits_per_pixel_ = 0;
    store_.set(std::move(pixels));
    touch();
}

void RasterImage::touch() {
    modified_at_ = Clock::now();
    pixels_touched();
}

void RasterImage::set_resolution(double dpi_x, double dpi_y) {
    if (!(dpi_x > 0) || !(dpi_y > 0) || !std::isfinite(dpi_x) || !std::isfinite(dpi_y))
        throw ArgumentOutOfRangeException("A resolution must be a positive number of dots per inch.");
    resolution_ = {dpi_x, dpi_y};
}

float RasterImage::image_opacity() const {
    const Raster& r = pixels();
    PixelFormat f = r.format();
    if (!f.alpha || r.empty()) return 1.0f;
    int a = f.channels() - 1;
    double sum = 0;
    for (int y = 0; y < r.height(); ++y) {
        const std::uint8_t* row = r.row(y);
        for (int x = 0; x < r.width(); ++x) {
            std::size_t at = (static_cast<std::size_t>(x) * f.channels() + a);
            switch (f.type) {
                case SampleType::UInt8:
                    sum += row[at] / 255.0;
                    break;
                case SampleType::UInt16:
                    sum += reinterpret_cast<const std::uint16_t*>(row)[at] / 65535.0;
                    break;
                case SampleType::Float32:
                    sum += std::clamp(reinterpret_cast<const float*>(row)[at], 0.0f, 1.0f);
                    break;
            }
        }
    }
    return static_cast<float>(sum / (static_cast<double>(r.width()) * r.height()));
}

std::optional<RasterImage::Clock::time_point> RasterImage::modify_date(bool use_default) const {
    if (modified_at_) return modified_at_;
    if (use_default) return file_time_;
    return std::nullopt;
}

void RasterImage::set_palette(std::shared_ptr<drawing::IColorPalette> palette, bool update_colors) {
    if (update_colors && palette && palette->entries_count() > 0) {
        // Every pixel takes the nearest palette entry.
        std::vector<Rgba> entries = entries_of(*palette);
        Raster rgba = imaging::convert(pixels(), PixelFormat::rgba8());
        for (int y = 0; y < rgba.height(); ++y) {
            std::uint8_t* p = rgba.row(y);
            for (int x = 0; x < rgba.width(); ++x, p += 4) {
                std::int32_t argb = drawing::Color::from_argb(p[3], p[0], p[1], p[2]).to_argb();
                const Rgba& e = entries[static_cast<std::size_t>(palette->get_nearest_color_index(argb))];
                p[0] = e.r;
                p[1] = e.g;
                p[2] = e.b;
                p[3] = e.a;
            }
        }
        PixelFormat keep = store_.format();
        set_pixels(imaging::can_convert(PixelFormat::rgba8(), keep) ? imaging::convert(rgba, keep) : std::move(rgba));
    }
    palette_ = std::move(palette);
}

void RasterImage::resize(int new_width, int new_height, imaging::ResizeType type) {
    if (new_width <= 0 || new_height <= 0)
        throw ArgumentOutOfRangeException("The new width and height must be positive.");
    set_pixels(imaging::resize(pixels(), new_width, new_height, type));
}

void RasterImage::rotate_flip(imaging::RotateFlipType type) {
    set_pixels(imaging::rotate_flip(pixels(), type));
}

std::unique_ptr<RowSource> RasterImage::rows(const drawing::Rectangle& bounds) const {
    return std::make_unique<CropRows>(pixels(), bounds);
}

std::vector<RasterImage::SavePage> RasterImage::pages(const formats::MultiPageSelection& selection,
                                                      const drawing::Rectangle& bounds) const {
    const std::vector<std::size_t> picked = selected_pages(selection, {std::string()});
    std::vector<SavePage> out;
    for (std::size_t page : picked) {
        const formats::VectorRasterization* how =
            page < selection.page_rasterization.size() ? selection.page_rasterization[page].get() : nullptr;
        if (how)
            if (std::optional<Raster> drawn = vector_page(*how)) {
                const drawing::Rectangle whole(0, 0, drawn->width(), drawn->height());
                const drawing::Rectangle area = page_area(selection, whole, drawn->width(), drawn->height());
                out.push_back({std::make_unique<KeptCropRows>(std::move(*drawn), area), std::string()});
                continue;
            }
        out.push_back({rows(page_area(selection, bounds, width(), height())), std::string()});
    }
    return out;
}

void RasterImage::encode(Stream& out, const SaveOptions& options, const drawing::Rectangle& bounds) const {
    const formats::ImageOptionsBase& base = base_of(options);
    // A PSD save writes the document, whatever pages are selected.
    if (base.multi_page && !std::holds_alternative<PsdOptions>(options)) {
        // Vector pages without rasterization settings of their own are
        // drawn as the save's settings say.
        formats::MultiPageSelection selection = *base.multi_page;
        if (base.vector_rasterization) {
            if (selection.page_rasterization.empty()) selection.page_rasterization.resize(1);
            for (auto& how : selection.page_rasterization)
                if (!how) how = std::make_shared<const formats::VectorRasterization>(*base.vector_rasterization);
        }
        std::vector<SavePage> selected = pages(selection, bounds);
        encode_pages(selected, out, options, resolution_, metadata_);
        return;
    }
    if (base.vector_rasterization) {
        if (std::optional<Raster> page = vector_page(*base.vector_rasterization)) {
            CropRows source(*page, drawing::Rectangle(0, 0, page->width(), page->height()));
            encode_rows(source, out, options, resolution_, metadata_);
            return;
        }
    }
    std::unique_ptr<RowSource> source = rows(bounds);
    encode_rows(*source, out, options, resolution_, metadata_);
}

// --------------------------------------------------------------- PsdImage

namespace {

// The document's global light as stored (the angle and altitude
// resources, each present or not), which layer effects may follow.
std::vector<std::uint8_t> global_light(const psd::Document& d) {
    std::vector<std::uint8_t> out;
    for (const std::uint16_t id : {psd::resource_id::global_angle, psd::resource_id::global_altitude}) {
        const psd::ImageResource* r = d.resources().find(id);
        out.push_back(r ? 1 : 0);
        if (!r) continue;
        const std::uint64_t size = r->data.size();
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
        out.insert(out.end(), r->data.begin(), r->data.end());
    }
    return out;
}

// The composite of a document, computed on first use (after `prepare`),
// and anew when the global light its effects were drawn with changes.
PixelStore composite_store(const std::shared_ptr<psd::Document>& document, std::function<void()> prepare = {}) {
    auto light = std::make_shared<std::vector<std::uint8_t>>();
    const std::shared_ptr<const psd::Document> doc = document;
    return PixelStore(
        static_cast<int>(document->width()), static_cast<int>(document->height()),
        PixelFormat{ColorModel::RGB, true, sample_type_of_depth(document->depth())},
        [doc, light, prepare = std::move(prepare)] {
            if (prepare) prepare();
            *light = global_light(*doc);
            composite::Compositor compositor(*doc);
            return compositor.render(sample_type_of_depth(doc->depth()));
        },
        [doc, light] { return *light == global_light(*doc); });
}

}  // namespace

PsdImage::PsdImage(std::shared_ptr<psd::Document> document)
    : RasterImage(composite_store(document), std::nullopt), document_(std::move(document)) {
    file_format_ = FileFormat::Psd;
    const psd::Document& d = *document_;
    merged_light_ = global_light(d);
    PsdOptions o;
    o.color_mode = d.color_mode();
    o.channel_bits_count = d.depth();
    o.channels_count = d.header().channels;
    o.version = d.version();
    // A resolution block too short to read leaves the image at no stated
    // resolution rather than refusing the whole document: the block keeps
    // its bytes, and whoever reads it is told what is wrong with it.
    try {
        if (auto info = d.resources().get<psd::ResolutionInfo>(psd::resource_id::resolution_info)) {
            resolution_ = {info->h_dpi.to_double(), info->v_dpi.to_double()};
            o.resolution_settings = resolution_;
        }
    } catch (const PsdImageResourceException&) {
    }
    if (const psd::ImageResource* xmp = d.resources().find(psd::resource_id::xmp)) metadata_.xmp_data = xmp->data;
    metadata_.icc_profile = d.icc_profile();
    original_options_ = o;
}

int PsdImage::bits_per_pixel() const {
    if (pixels_modified()) return RasterImage::bits_per_pixel();
    return document_->header().channels * document_->depth();
}

drawing::PixelDataFormat::Ptr PsdImage::raw_data_format() const {
    const psd::Document& d = *document_;
    const PixelFormat composite = pixel_format();
    if (pixels_modified()) return imaging::raw_format_of(composite);
    const int channels = d.header().channels;
    const SampleType type = composite.type;
    auto of_model = [&](ColorModel model) {
        return imaging::raw_format_of(PixelFormat{model, channels > color_channels(model), type});
    };
    switch (d.color_mode()) {
        case psd::ColorMode::Bitmap:
            return drawing::PixelDataFormat::rgb_indexed_1_bpp();
        case psd::ColorMode::Indexed:
            return drawing::PixelDataFormat::rgb_indexed_8_bpp();
        case psd::ColorMode::Grayscale:
            return of_model(ColorModel::Gray);
        case psd::ColorMode::RGB:
            return of_model(ColorModel::RGB);
        case psd::ColorMode::CMYK:
            return of_model(ColorModel::CMYK);
        case psd::ColorMode::Lab:
            return of_model(ColorModel::Lab);
        default:
            return imaging::raw_format_of(composite);
    }
}

std::shared_ptr<LayerImage> PsdImage::layer(const std::shared_ptr<psd::Layer>& record) {
    if (!record) throw ArgumentNullException("The layer record is null.");
    std::erase_if(layer_views_, [](const std::weak_ptr<LayerImage>& v) { return v.expired(); });
    for (const std::weak_ptr<LayerImage>& held : layer_views_)
        if (auto view = held.lock(); view && view->record_ref() == record) {
            if (view->document() != document_) view->moved_to(document_);
            view->set_owner(weak_from_this());
            return view;
        }
    auto view = std::make_shared<LayerImage>(document_, record);
    view->set_owner(weak_from_this());
    layer_views_.push_back(view);
    return view;
}

void PsdImage::layers_changed() {
    merged_stale_ = true;
    recompose();
}

void PsdImage::layers_redrawn() {
    merged_outdated_ = true;
    layers_changed();
}

void PsdImage::patterns_changed(const std::vector<psd::Pattern>& before) {
    sync_layers();
    const std::vector<std::size_t> users = composite::redraw_pattern_users(*document_, before);
    if (users.empty()) return;
    for (const std::weak_ptr<LayerImage>& held : layer_views_)
        if (auto view = held.lock(); view && view->document() == document_)
            if (const auto at = document_->layers().index_of(*view->record_ref());
                at && std::find(users.begin(), users.end(), *at) != users.end())
                view->record_changed();
    merged_outdated_ = true;
    layers_changed();
}

void PsdImage::recompose() {
    // The composite reads the channels: edited layer pixels go in first.
    store_ = composite_store(document_, [this] { sync_layers(); });
    bits_per_pixel_ = 0;
}

void PsdImage::sync_layers() const {
    for (const std::weak_ptr<LayerImage>& held : layer_views_)
        if (auto view = held.lock(); view && view->document() == document_) view->sync();
    edited_.clear();
}

void PsdImage::hold_edited(std::shared_ptr<LayerImage> layer) {
    merged_stale_ = true;
    if (std::find(edited_.begin(), edited_.end(), layer) == edited_.end()) edited_.push_back(std::move(layer));
}

void PsdImage::cache_data() {
    BufferHintScope hint(buffer_size_hint_);
    sync_layers();
    document_->decode_all();
    RasterImage::cache_data();
}

void PsdImage::resize(int new_width, int new_height, imaging::ResizeType type) {
    sync_layers();
    imaging::ResizeSettings settings;
    settings.mode = type;
    image::resize(*document_, new_width, new_height, settings);
    document_changed();
}

void PsdImage::rotate_flip(imaging::RotateFlipType type) {
    sync_layers();
    image::rotate_flip(*document_, type);
    document_changed();
}

void PsdImage::document_changed() {
    // The layer images read their records again; those whose records left
    // the document go on as layers of their own.
    for (const std::weak_ptr<LayerImage>& held : layer_views_)
        if (auto view = held.lock(); view && view->document() == document_) {
            if (document_->layers().index_of(*view->record_ref()))
                view->record_changed();
            else
                view->detach();
        }
    // Document-wide edits keep the merged image in step themselves.
    recompose();
    touch();
    content_edited_ = true;
    PsdOptions o;
    if (original_options_)
        if (const auto* own = std::get_if<PsdOptions>(&*original_options_)) o = *own;
    const psd::Document& d = *document_;
    o.color_mode = d.color_mode();
    o.channel_bits_count = d.depth();
    o.channels_count = d.header().channels;
    original_options_ = o;
}

std::unique_ptr<RowSource> PsdImage::rows(const drawing::Rectangle& bounds) const {
    sync_layers();
    // Until the pixels are asked for, a save composites band by band.
    if (store_.loaded()) return RasterImage::rows(bounds);
    psd::Rect region{bounds.y(), bounds.x(), bounds.y() + bounds.height(), bounds.x() + bounds.width()};
    return std::make_unique<CompositeRows>(document_, sample_type_of_depth(document_->depth()), region);
}

std::vector<RasterImage::SavePage> PsdImage::pages(const formats::MultiPageSelection& selection,
                                                   const drawing::Rectangle& bounds) const {
    if (pixels_modified())
        throw NotImplementedException(
            "not implemented: the layers of a PSD document whose pixels were edited as pages");
    const psd::LayerList& layers = document_->layers();
    std::vector<std::size_t> records;  // page -> layer record
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].is_section_divider()) continue;
        records.push_back(i);
        titles.push_back(layers[i].name());
    }
    // A document without layers is its composite, as a raster image is.
    if (records.empty()) return RasterImage::pages(selection, bounds);
    const std::vector<std::size_t> picked = selected_pages(selection, titles);
    const drawing::Rectangle area = page_area(selection, bounds, width(), height());
    const psd::Rect region{area.y(), area.x(), area.y() + area.height(), area.x() + area.width()};
    const SampleType type = sample_type_of_depth(document_->depth());
    std::vector<SavePage> out;
    if (selection.merge_layers) {
        // Only the selected layers, the groups that hold them and what
        // selected groups hold take part; every other layer is hidden.
        std::vector<int> parent(layers.size(), -1);
        std::vector<int> open;
        for (std::size_t k = layers.size(); k-- > 0;) {
            parent[k] = open.empty() ? -1 : open.back();
            if (layers[k].is_group())
                open.push_back(static_cast<int>(k));
            else if (layers[k].is_section_divider() && !open.empty())
                open.pop_back();
        }
        // `chosen`: a selected layer; `needed`: one of them or a group
        // holding one.
        std::vector<bool> chosen(layers.size(), false), needed(layers.size(), false);
        for (std::size_t p : picked) {
            chosen[records[p]] = true;
            for (int k = static_cast<int>(records[p]); k >= 0; k = parent[static_cast<std::size_t>(k)])
                needed[static_cast<std::size_t>(k)] = true;
        }
        // Layers asked for show even when the file hides them; all of them
        // merged is the document as it looks.
        const bool asked =
            selection.mode != formats::MultiPageSelection::Mode::AllPages || !selection.layer_names.empty();
        auto merged = std::make_shared<psd::Document>(*document_);
        for (std::size_t k = 0; k < layers.size(); ++k) {
            if (layers[k].is_section_divider()) continue;
            bool inside_chosen = false;
            for (int g = parent[k]; g >= 0 && !inside_chosen; g = parent[static_cast<std::size_t>(g)])
                inside_chosen = chosen[static_cast<std::size_t>(g)];
            // Inside a chosen group a layer shows as the file has it.
            if (inside_chosen) continue;
            if (!needed[k])
                merged->layers()[k].set_visible(false);
            else if (asked)
                merged->layers()[k].set_visible(true);
        }
        std::string title;
        for (std::size_t p : picked) title += (title.empty() ? "" : ", ") + titles[p];
        out.push_back({std::make_unique<CompositeRows>(std::move(merged), type, region), title});
        return out;
    }
    for (std::size_t p : picked)
        out.push_back({std::make_unique<CompositeRows>(document_, type, region, records[p]), titles[p]});
    return out;
}

std::shared_ptr<PsdImage> PsdImage::of_raster(const RasterImage& raster, const PsdOptions& options) {
    const drawing::Rectangle all{0, 0, raster.width(), raster.height()};
    CropRows source(raster.pixels(), all);
    auto doc =
        std::make_shared<psd::Document>(psd_document(source, options, raster.resolution(), raster.metadata(), true));
    auto image = std::make_shared<PsdImage>(std::move(doc));
    PsdOptions o = std::get<PsdOptions>(*image->original_options_);
    o.compression = options.compression;
    image->original_options_ = o;
    return image;
}

void PsdImage::set_original_options(const PsdOptions& options) {
    original_options_ = options;
}

void PsdImage::check_writable() const {
    switch (read_only_) {
        case ReadOnlyMode::None:
            return;
        case ReadOnlyMode::MetadataEdit:
            if (!content_edited()) return;
            throw InvalidOperationException(
                "The document was opened for metadata edits only; its layers or pixels were edited and cannot be "
                "saved.");
        default:
            throw InvalidOperationException("The document was opened read-only and cannot be saved as PSD.");
    }
}

void PsdImage::encode(Stream& out, const SaveOptions& options, const drawing::Rectangle& bounds) const {
    const auto* o = std::get_if<PsdOptions>(&options);
    if (o) check_psd_options(*o);
    if (o) check_writable();
    sync_layers();
    // Text the default font stood in for is drawn with the options'
    // replacement font, in a copy of the document that this output is
    // written from.
    if (const std::string& font = base_of(options).default_replacement_font; !font.empty() && !pixels_modified()) {
        const bool any = std::any_of(document_->layers().begin(), document_->layers().end(), [](const psd::Layer& l) {
            return l.text_fallback() && *l.text_fallback() == psd::drawn_text_hash(l);
        });
        auto drawn = any ? std::make_shared<psd::Document>(*document_) : nullptr;
        if (drawn && redraw_fallback_text(*drawn, font)) {
            PsdImage output(drawn);
            output.merged_stale_ = true;
            output.resolution_ = resolution_;
            output.metadata_ = metadata_;
            SaveOptions plain = options;
            base_of(plain).default_replacement_font.clear();
            output.encode(out, plain, bounds);
            return;
        }
    }
    bool whole = bounds.x() == 0 && bounds.y() == 0 && bounds.width() == width() && bounds.height() == height();
    // The document itself, with its layers, while its pixels stand.
    if (o && whole && !pixels_modified() && o->color_mode == document_->color_mode() &&
        o->channel_bits_count == document_->depth()) {
        psd::SaveOptions save;
        save.compression = o->compression;
        save.version = o->version;
        // The active frame's stored states say what the records show now.
        psd::animation::store_followed_states(*document_);
        // Readers that show the merged image see the layers as they are now;
        // the stored one pictures the global light as it was.
        if (global_light(*document_) != merged_light_) merged_outdated_ = true;
        if (merged_stale_ || o->refresh_merged || merged_outdated_) {
            refresh_merged(*document_, o->refresh_merged || merged_outdated_);
            merged_stale_ = merged_outdated_ = false;
            merged_light_ = global_light(*document_);
        }
        // What the options leave out or replace is so for this file only.
        std::optional<psd::ImageResources> own_resources;
        std::optional<psd::TaggedBlock> text_engine;
        std::size_t text_engine_at = 0;
        const psd::FourCC txt2 = psd::fourcc("Txt2");
        const bool own_xmp = !o->xmp_data.empty();
        if (o->resources || o->update_metadata || own_xmp) own_resources = document_->resources();
        if (o->resources) document_->resources().items() = *o->resources;
        if (o->update_metadata || own_xmp) {
            // The options' packet, else the document's.
            const psd::ImageResource* xmp = document_->resources().find(psd::resource_id::xmp);
            const std::vector<std::uint8_t> packet =
                own_xmp ? o->xmp_data : xmp ? xmp->data : std::vector<std::uint8_t>{};
            document_->resources().set_data(psd::resource_id::xmp, saved_xmp(*o, packet));
        }
        if (o->drop_text_engine_data)
            if (const psd::TaggedBlock* b = document_->global_blocks().find(txt2)) {
                auto& items = document_->global_blocks().items();
                text_engine_at = static_cast<std::size_t>(b - items.data());
                text_engine = std::move(items[text_engine_at]);
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(text_engine_at));
            }
        struct Restore {
            psd::Document& d;
            std::optional<psd::ImageResources>& resources;
            std::optional<psd::TaggedBlock>& text;
            std::size_t text_at;
            ~Restore() {
                if (resources) d.resources() = std::move(*resources);
                if (text) {
                    auto& items = d.global_blocks().items();
                    items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(text_at, items.size())),
                                 std::move(*text));
                }
            }
        } restore{*document_, own_resources, text_engine, text_engine_at};
        document_->save(out, save);
        return;
    }
    // A document of one flattened image would drop the layers of this one.
    if (o && pixels_modified() && !document_->layers().empty())
        throw NotImplementedException("not implemented: writing edited pixels back into a layered PSD document");
    RasterImage::encode(out, options, bounds);
}

// ------------------------------------------------------------ VectorImage

int VectorImage::width() const {
    return static_cast<int>(std::ceil(width_f()));
}

int VectorImage::height() const {
    return static_cast<int>(std::ceil(height_f()));
}

// ----------------------------------------------------------------- create

std::shared_ptr<RasterImage> create(const SaveOptions& options, int width, int height) {
    auto descriptor = find_creator(&options);
    if (!descriptor)
        throw ImageCreateException("Cannot create an image of the format " + format_name(format_of(options)) +
                                   ": no registered creator accepts the options.");
    auto image =
        std::dynamic_pointer_cast<RasterImage>(descriptor->create_instance()->create(nullptr, options, width, height));
    if (!image) throw ImageCreateException("The creator of " + descriptor->type_name() + " made no raster image.");
    return image;
}

// ------------------------------------------------------------------- load

namespace {

// Every text layer drawn anew from its text, edited or not (warped ones
// only when `warped_too`, and only those whose warp the engine can shape:
// the others keep the pixels they were stored with, and the load goes on);
// true when any was.
// Documents of other modes than RGB and grayscale keep their pixels.
bool repaint_text_layers(psd::Document& doc, bool warped_too) {
    bool any = false;
    for (psd::Layer& l : doc.layers()) any = draw_text_layer(doc, l, warped_too) || any;
    return any;
}

}  // namespace

struct Loader {
    // Fills what every decoded image has.
    template <class O>
    static std::shared_ptr<RasterImage> raster(formats::DecodedImage<O>&& d, int bits, const LoadOptions& options) {
        if (options.use_icc_profile_conversion) to_srgb(d);
        auto image = std::make_shared<RasterImage>(std::move(d.raster), SaveOptions(std::move(d.options)));
        image->resolution_ = d.resolution;
        image->metadata_ = std::move(d.metadata);
        image->load_warnings_ = std::move(d.warnings);
        image->bits_per_pixel_ = bits;
        return image;
    }

    // The pixels through their embedded profile to sRGB, alpha and sample
    // type kept. The converted image carries no profile: the engine takes
    // untagged RGB as sRGB everywhere, and a save then embeds nothing that
    // would describe the pixels as they were. A profile that cannot serve
    // (unreadable, or for another colour model than the pixels) leaves the
    // pixels as stored and says so in the warnings, as the image itself is
    // sound.
    template <class O>
    static void to_srgb(formats::DecodedImage<O>& d) {
        if (d.metadata.icc_profile.empty() || d.raster.empty()) return;
        const PixelFormat from = d.raster.format();
        color::ModelProfiles profiles;
        profiles.source = d.metadata.icc_profile;
        std::string fault;
        try {
            d.raster = imaging::convert_any(d.raster, PixelFormat{ColorModel::RGB, from.alpha, from.type}, profiles);
        } catch (const ArgumentException& e) {
            fault = e.what();
        } catch (const NotSupportedException& e) {
            fault = e.what();
        }
        if (!fault.empty()) {
            d.warnings.push_back("The embedded colour profile was not applied: " + fault);
            return;
        }
        d.metadata.icc_profile.clear();
        // The profile a save with the file's own options would embed for
        // RGB output described the old pixels, not these.
        if constexpr (std::is_same_v<O, formats::JpegOptions>) d.options.rgb_color_profile.clear();
    }

    // What a decoder may allocate, and whether it keeps what a damaged
    // file still holds (either recovery mode does).
    static formats::DecodeLimits limits_of(const LoadOptions& options) {
        formats::DecodeLimits limits = options.limits;
        limits.recover = options.data_recovery_mode != DataRecoveryMode::None;
        if (options.data_background_color) limits.fill = *options.data_background_color;
        return limits;
    }

    // The decoders of the codec table.
    static std::shared_ptr<Image> png(const std::shared_ptr<Stream>& source, const LoadOptions& options) {
        auto d = formats::decode_png(*source, limits_of(options));
        int bits = png_bits(d.options);
        return raster(std::move(d), bits, options);
    }
    static std::shared_ptr<Image> jpeg(const std::shared_ptr<Stream>& source, const LoadOptions& options) {
        auto d = formats::decode_jpeg(*source, limits_of(options));
        int bits = jpeg_bits(d.options);
        return raster(std::move(d), bits, options);
    }
    static std::shared_ptr<Image> bmp(const std::shared_ptr<Stream>& source, const LoadOptions& options) {
        auto d = formats::decode_bmp(*source, limits_of(options));
        int bits = d.options.bits_per_pixel;
        return raster(std::move(d), bits, options);
    }
    static std::shared_ptr<Image> gif(const std::shared_ptr<Stream>& source, const LoadOptions& options) {
        auto frames = formats::decode_gif(*source, limits_of(options));
        if (frames.empty()) throw ImageLoadException("The GIF file holds no image.");
        return raster(std::move(frames.front()), 8, options);
    }
    static std::shared_ptr<Image> tiff(const std::shared_ptr<Stream>& source, const LoadOptions& options) {
        auto pages = formats::decode_tiff(*source, limits_of(options));
        if (pages.empty()) throw ImageLoadException("The TIFF file holds no image.");
        auto& page = pages.front();
        int bits = 0;
        for (std::uint16_t b : page.options.bits_per_sample) bits += b;
        return raster(std::move(page), bits, options);
    }
    static std::shared_ptr<Image> jpeg2000(const std::shared_ptr<Stream>& source, const LoadOptions& options) {
        auto d = formats::decode_jpeg2000(*source, limits_of(options));
        int bits = raster_bits(d.raster.format());
        return raster(std::move(d), bits, options);
    }
    static std::shared_ptr<Image> psd(const std::shared_ptr<Stream>& source, const LoadOptions& options) {
        auto doc = std::make_shared<psd::Document>(psd::Document::open(source));
        if (std::uint64_t(doc->width()) * doc->height() > options.limits.max_pixels)
            throw ImageLoadException("The PSD document of " + std::to_string(doc->width()) + "x" +
                                     std::to_string(doc->height()) + " pixels is larger than allowed.");
        const PsdLoadSettings& settings = options.psd;
        if (settings.ignore_alpha_channel) doc->drop_extra_channels();
        doc->set_effects_loaded(settings.load_effects);
        std::string spill_fault;
        if (settings.effects_on_disk) {
            try {
                doc->spill_effect_blocks(Cache::cache_folder());
            } catch (const IOException& e) {
                spill_fault = e.what();
            }
        }
        doc->set_warp_repaint_allowed(settings.allow_warp_repaint);
        doc->set_text_width_ignored_on_update(settings.ignore_text_layer_width_on_update);
        // The merged image shows the layers as they are drawn now.
        if (settings.allow_non_changed_layer_repaint && repaint_text_layers(*doc, settings.allow_warp_repaint))
            refresh_merged(*doc, true);
        auto image = std::make_shared<PsdImage>(std::move(doc));
        image->set_read_only(settings.effective_read_only());
        if (!spill_fault.empty())
            image->load_warnings_.push_back("The layer effects stay in memory: " + spill_fault);
        return image;
    }

    static void write(const Image& image, Stream& out, const SaveOptions& options,
                      const std::optional<drawing::Rectangle>& bounds) {
        drawing::Rectangle r = save_area(image, bounds);
        if (r.width() <= 0 || r.height() <= 0)
            throw ArgumentException("The bounds rectangle of a save must not be empty.");
        if (r.x() < 0 || r.y() < 0 || std::int64_t(r.x()) + r.width() > image.width() ||
            std::int64_t(r.y()) + r.height() > image.height())
            throw ArgumentOutOfRangeException("The bounds rectangle of a save must lie within the image.");
        image.encode(out, options, r);
    }

    // Where the image came from, for saves without a target.
    static void place(Image& image, std::shared_ptr<Stream> container, const std::string& path) {
        image.container_ = std::move(container);
        image.source_path_ = path;
        if (auto* raster = dynamic_cast<RasterImage*>(&image); raster && !path.empty())
            raster->file_time_ = file_time(path);
    }
};

std::span<const Codec> engine_codecs() {
    // PDF is written only; its options answer Custom, as FileFormat has no
    // flag for it.
    static const Codec table[] = {
        {FileFormat::Psd, "Psd", &Loader::psd, true, true},
        {FileFormat::Png, "Png", &Loader::png, true, true},
        {FileFormat::Jpeg, "Jpeg", &Loader::jpeg, true, true},
        {FileFormat::Tiff, "Tiff", &Loader::tiff, true, true},
        {FileFormat::Bmp, "Bmp", &Loader::bmp, true, true},
        {FileFormat::Gif, "Gif", &Loader::gif, true, true},
        {FileFormat::Jpeg2000, "Jpeg2000", &Loader::jpeg2000, true, true},
        {FileFormat::Ai, "Ai", &load_ai, false, false},
        {FileFormat::Custom, "Pdf", nullptr, true, false},
    };
    return table;
}

void write_image(const Image& image, Stream& out, const SaveOptions& options,
                 const std::optional<drawing::Rectangle>& bounds) {
    Loader::write(image, out, options, bounds);
}

std::shared_ptr<RasterImage> create_image(std::shared_ptr<Stream> container, const SaveOptions& options,
                                          std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) throw ArgumentOutOfRangeException("The width and height must be positive.");
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > formats::DecodeLimits{}.max_pixels)
        throw ImageCreateException("The image of " + std::to_string(width) + "x" + std::to_string(height) +
                                   " pixels is too large to create.");
    auto image = std::make_shared<RasterImage>(Raster(width, height, PixelFormat::rgba8()), options);
    Loader::place(*image, std::move(container), {});
    return image;
}

FileFormat detect(Stream& stream) {
    return formats::detect_format(stream);
}

namespace {

// What a decoder reads: the stream itself when it serves reads from any
// thread, starts the image and nothing may write it; else a copy of its
// bytes from its position on. The image may be saved back into its
// container later while a PSD document still reads its pixels lazily, and
// the parallel decoders read at positions from several threads.
std::shared_ptr<Stream> decodable(const std::shared_ptr<Stream>& stream) {
    if (!stream) throw ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    if (!stream->can_read()) throw NotSupportedException("The stream to load from cannot be read.");
    if (!stream->can_write() && stream->can_seek() && stream->supports_concurrent_reads() && stream->position() == 0)
        return stream;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[1 << 16];
    for (;;) {
        check_cancelled();
        std::size_t n = stream->read(buf, sizeof buf);
        if (n == 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    return std::make_shared<MemoryStream>(std::move(bytes), false);
}

std::shared_ptr<ImageLoader> loader_for(Stream& source, const LoadOptions& options) {
    auto descriptor = find_loader(source, &options);
    if (!descriptor)
        throw ImageLoadException("Cannot open an image of the format " + format_name(detect(source)) +
                                 ": there is no decoder for it.");
    return descriptor->create_instance();
}

}  // namespace

std::shared_ptr<Image> load_with(const Codec& codec, std::shared_ptr<Stream> container, const LoadOptions& options) {
    check_cancelled();
    std::shared_ptr<Stream> source = decodable(container);
    std::shared_ptr<Image> image = codec.decode(source, options);
    Loader::place(*image, std::move(container), {});
    return image;
}

bool can_load(Stream& stream) {
    return find_loader(stream, nullptr) != nullptr;
}

bool can_load(const std::string& path) {
    FileStream file(path, FileMode::Read);
    return can_load(file);
}

std::shared_ptr<Image> load(std::shared_ptr<Stream> stream, const LoadOptions& options) {
    check_cancelled();
    BufferHintScope hint(options.buffer_size_hint);
    std::shared_ptr<Stream> source = decodable(stream);
    std::shared_ptr<Image> image = loader_for(*source, options)->load(source, options);
    Loader::place(*image, std::move(stream), {});
    return image;
}

std::shared_ptr<Image> load(const std::string& path, const LoadOptions& options) {
    check_cancelled();
    BufferHintScope hint(options.buffer_size_hint);
    auto file = std::make_shared<FileStream>(path, FileMode::Read);
    std::shared_ptr<Image> image = loader_for(*file, options)->load(file, options);
    Loader::place(*image, file, path);
    return image;
}

}  // namespace vemora::engine::image
