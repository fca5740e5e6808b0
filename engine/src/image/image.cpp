/*
 * Keeps an image's pixels in a store that can compute them on demand, and passes them as rows to
 * the encoder that the save options select. Reads go through the store's load step, which runs the
 * loader or reuses what is held. Changes go through edit_pixels() or set_pixels(), which update
 * the store first and then call touch(), so the change time and the pixels_touched() hook follow
 * the new pixels. A save picks one of three routes: selected pages, a vector page drawn for this
 * save, or rows of the stored pixels. The small functions at the top translate between option
 * types, formats and palettes.
 */
#include "vemora/engine/image/image.hpp"

#include "image/image_parts.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::engine::image {

namespace {

drawing::Color color_of(const Rgba& c) {
    return drawing::Color::from_argb(c.a, c.r, c.g, c.b);
}

// An empty list gives null rather than a palette without entries, so an image made from options
// without a palette has none.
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
        // Unpacks alpha from the top byte down to blue in the lowest; each cast to a byte drops
        // the higher bits. For example 0xFF102030 gives r 0x10, g 0x20, b 0x30, a 0xFF.
        auto v = static_cast<std::uint32_t>(argb);
        out.push_back({static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 24)});
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- options

FileFormat format_of(const SaveOptions& options) {
    // There is no catch-all lambda, so a new alternative in SaveOptions fails to compile until it
    // gets a format here. PDF options report Custom, which default_options() does not map back.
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
    // The explicit return type makes the lambda yield a reference into the variant. With a deduced
    // type it would return a copy cut down to the base. The reference holds only while the options
    // live and keep the same alternative.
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
    // Reached by a value that matches no case above; it is named by its number in decimal.
    return std::to_string(static_cast<std::uint64_t>(format));
}


// ------------------------------------------------------------- PixelStore

PixelStore::PixelStore(Raster pixels)
    : width_(pixels.width()), height_(pixels.height()), format_(pixels.format()), pixels_(std::move(pixels)) {}

// The size and format are stated up front and load() holds the loader's result to them. When
// `current` is given, it is asked on later loads whether the held pixels still stand.
PixelStore::PixelStore(int width, int height, PixelFormat format, Loader loader, Current current)
    : width_(width),
      height_(height),
      format_(format),
      loader_(std::move(loader)),
      current_(std::move(current)),
      loaded_(false) {}

PixelStore::PixelStore(Size size, PixelFormat format, Loader loader)
    : size_(std::move(size)), format_(format), loader_(std::move(loader)), loaded_(false) {}

// Caches the size in a const method, then drops the function along with whatever it captured. A
// layer group's store shares one rectangle between its size function, which fills it, and its
// loader, which reads it, so the size must be found before the loader runs.
void PixelStore::find_size() const {
    const auto [width, height] = size_();
    width_ = width;
    height_ = height;
    size_ = nullptr;
}

void PixelStore::load() const {
    settle();
    // Pixels reported as out of date are computed again, but never once they have been edited,
    // since reloading would discard the edit.
    if (loaded_ && current_ && loader_ && !modified_ && !current_()) loaded_ = false;
    if (loaded_) return;
    Raster r = loader_();
    // A mismatch throws before anything is stored, so the store stays unloaded and the next read
    // runs the loader again.
    if (r.width() != width_ || r.height() != height_ || !(r.format() == format_))
        throw InvalidOperationException("The pixels computed for the image differ from its stated size or format.");
    pixels_.set(std::move(r));
    loaded_ = true;
    // Without a `current_` check the pixels are never computed again, so the loader and its
    // captures can go. With one, the loader has to stay for the next reload.
    if (!current_) loader_ = nullptr;
}

const Raster& PixelStore::get() const {
    load();
    return pixels_.get();
}

Raster& PixelStore::edit() {
    // Loading comes before the flag: load() skips the staleness check on modified pixels, so
    // setting it first could start an edit from outdated ones. A load that throws also leaves the
    // store unmodified.
    load();
    modified_ = true;
    return pixels_.edit();
}

void PixelStore::set(Raster pixels) {
    // A size function still pending must go, or it could later overwrite the size of the new
    // pixels.
    size_ = nullptr;
    // Size and format are read before the raster is moved away below.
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

// ------------------------------------------------------------ RasterImage

RasterImage::RasterImage(Raster pixels, std::optional<SaveOptions> options)
    : RasterImage(PixelStore(std::move(pixels)), std::move(options)) {}

RasterImage::RasterImage(PixelStore store, std::optional<SaveOptions> options) : store_(std::move(store)) {
    // Zero means no depth was stated, and bits_per_pixel() then derives it from the store's
    // format.
    bits_per_pixel_ = 0;
    if (options) {
        file_format_ = format_of(*options);
        palette_ = palette_of(base_of(*options).palette);
        resolution_ = base_of(*options).resolution_settings;
    }
    // Moved last, because the format, palette and resolution above are read from the same options.
    original_options_ = std::move(options);
}

int RasterImage::bits_per_pixel() const {
    return bits_per_pixel_ > 0 ? bits_per_pixel_ : raster_bits(store_.format());
}

Raster& RasterImage::edit_pixels() {
    Raster& r = store_.edit();
    // Runs before the caller writes through the returned reference. In a LayerImage this marks the
    // layer dirty, or throws when the layer is a group, so no reference to a group's pixels gets
    // out.
    touch();
    return r;
}

void RasterImage::set_pixels(Raster pixels) {
    // Compared before the store takes the new raster, as its format changes with it. A stated bit
    // depth survives only while the format stays the same.
    if (!(pixels.format() == store_.format())) bits_per_pixel_ = 0;
    store_.set(std::move(pixels));
    touch();
}

void RasterImage::touch() {
    modified_at_ = Clock::now();
    pixels_touched();
}

void RasterImage::set_resolution(double dpi_x, double dpi_y) {
    // Writing the test as !(x > 0) also rejects NaN, which fails every comparison; isfinite()
    // rejects infinity.
    if (!(dpi_x > 0) || !(dpi_y > 0) || !std::isfinite(dpi_x) || !std::isfinite(dpi_y))
        throw ArgumentOutOfRangeException("A resolution must be a positive number of dots per inch.");
    resolution_ = {dpi_x, dpi_y};
}

// Returns the mean alpha on a scale of 0 to 1. Two 8-bit pixels with alpha 255 and 0 sum to 1.0,
// and divided by 2 pixels give 0.5.
float RasterImage::image_opacity() const {
    const Raster& r = pixels();
    PixelFormat f = r.format();
    // Pixels without alpha count as opaque. The empty case also keeps the division at the end from
    // dividing by zero.
    if (!f.alpha || r.empty()) return 1.0f;
    int a = f.channels() - 1;
    double sum = 0;
    for (int y = 0; y < r.height(); ++y) {
        const std::uint8_t* row = r.row(y);
        for (int x = 0; x < r.width(); ++x) {
            // Counts samples, not bytes, since the row is cast to the sample type before indexing.
            // With four channels, alpha of pixel 2 is at 2 * 4 + 3 = 11.
            std::size_t at = (static_cast<std::size_t>(x) * f.channels() + a);
            switch (f.type) {
                case SampleType::UInt8:
                    sum += row[at] / 255.0;
                    break;
                case SampleType::UInt16:
                    sum += reinterpret_cast<const std::uint16_t*>(row)[at] / 65535.0;
                    break;
                case SampleType::Float32:
                    // Float samples can lie outside 0 to 1, and unclamped they would push the mean
                    // out of range.
                    sum += std::clamp(reinterpret_cast<const float*>(row)[at], 0.0f, 1.0f);
                    break;
            }
        }
    }
    // The pixel count is multiplied as double, so a large image does not overflow int.
    return static_cast<float>(sum / (static_cast<double>(r.width()) * r.height()));
}

// A change made in memory wins over the file's time, which is given only when the caller asks for
// it.
std::optional<RasterImage::Clock::time_point> RasterImage::modify_date(bool use_default) const {
    if (modified_at_) return modified_at_;
    if (use_default) return file_time_;
    return std::nullopt;
}

void RasterImage::set_palette(std::shared_ptr<drawing::IColorPalette> palette, bool update_colors) {
    // With a null or empty palette, or without update_colors, the pixels stay as they are and just
    // the palette is replaced.
    if (update_colors && palette && palette->entries_count() > 0) {
        // Every pixel takes the nearest palette entry.
        std::vector<Rgba> entries = entries_of(*palette);
        Raster rgba = imaging::convert(pixels(), PixelFormat::rgba8());
        for (int y = 0; y < rgba.height(); ++y) {
            std::uint8_t* p = rgba.row(y);
            for (int x = 0; x < rgba.width(); ++x, p += 4) {
                std::int32_t argb = drawing::Color::from_argb(p[3], p[0], p[1], p[2]).to_argb();
                // The index comes from the palette itself, so `entries` must list its colours in
                // the same order and number.
                const Rgba& e = entries[static_cast<std::size_t>(palette->get_nearest_color_index(argb))];
                p[0] = e.r;
                p[1] = e.g;
                p[2] = e.b;
                p[3] = e.a;
            }
        }
        // The working copy is 8-bit RGBA. Converting back keeps the store's format, and with it
        // any stated bit depth; when no such conversion exists, the image becomes 8-bit RGBA.
        PixelFormat keep = store_.format();
        set_pixels(imaging::can_convert(PixelFormat::rgba8(), keep) ? imaging::convert(rgba, keep) : std::move(rgba));
    }
    // Moved last, since the loop above still searches through this pointer.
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

// The rows refer to the image's own raster without copying it, so the image must outlive them and
// its pixels must not be replaced meanwhile.
std::unique_ptr<RowSource> RasterImage::rows(const drawing::Rectangle& bounds) const {
    return std::make_unique<CropRows>(pixels(), bounds);
}

std::vector<RasterImage::SavePage> RasterImage::pages(const formats::MultiPageSelection& selection,
                                                      const drawing::Rectangle& bounds) const {
    // This image counts as a single page with an empty title.
    const std::vector<std::size_t> picked = selected_pages(selection, {std::string()});
    std::vector<SavePage> out;
    for (std::size_t page : picked) {
        // The list of settings may be shorter than the page index; such a page has none and is
        // written from the stored pixels.
        const formats::VectorRasterization* how =
            page < selection.page_rasterization.size() ? selection.page_rasterization[page].get() : nullptr;
        if (how)
            if (std::optional<Raster> drawn = vector_page(*how)) {
                const drawing::Rectangle whole(0, 0, drawn->width(), drawn->height());
                // A drawn page has its own size, so the area is worked out from that and not from
                // the caller's bounds. It is computed before the raster moves into KeptCropRows,
                // which owns it because `drawn` ends with this block.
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
            // An empty list gets one slot so that the first page can receive the save's settings.
            // The loop then fills just the null slots: {null, A} with save settings V becomes {V,
            // A}.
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
            // The whole drawn page is written and the bounds are not applied. CropRows only refers
            // to the page, which lives until encode_rows() has returned.
            CropRows source(*page, drawing::Rectangle(0, 0, page->width(), page->height()));
            encode_rows(source, out, options, resolution_, metadata_);
            return;
        }
    }
    std::unique_ptr<RowSource> source = rows(bounds);
    encode_rows(*source, out, options, resolution_, metadata_);
}


// ------------------------------------------------------------ VectorImage

int VectorImage::width() const {
    // Rounds up so that a fractional edge still gets a pixel: 100.2 gives 101, while 100.0 stays
    // 100.
    return static_cast<int>(std::ceil(width_f()));
}

int VectorImage::height() const {
    return static_cast<int>(std::ceil(height_f()));
}

}  // namespace vemora::engine::image
