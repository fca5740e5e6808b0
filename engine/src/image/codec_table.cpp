#include "vemora/engine/image/codecs.hpp"

#include "image/image_parts.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/ai_image.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/image/transform.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/parallel.hpp"

#include <sys/stat.h>

#include <type_traits>

namespace vemora::engine::image {

namespace {

std::optional<RasterImage::Clock::time_point> file_time(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    return RasterImage::Clock::time_point(std::chrono::duration_cast<RasterImage::Clock::duration>(since));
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

// The area a save writes: the whole image for none or the empty rectangle.
drawing::Rectangle save_area(const Image& image, const std::optional<drawing::Rectangle>& bounds) {
    if (!bounds || (bounds->x() == 0 && bounds->y() == 0 && bounds->width() == 0 && bounds->height() == 0))
        return image.bounds();
    return *bounds;
}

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
    // A stream left at its end (one just written, say) holds no image from
    // there on, however much it holds before.
    if (bytes.empty() && stream->can_seek()) {
        const std::int64_t at = stream->position();
        if (at > 0)
            throw ImageLoadException("Cannot open the stream: it holds no bytes after its position " +
                                     std::to_string(at) + ", where an image is read from.");
    }
    return std::make_shared<MemoryStream>(std::move(bytes), false);
}

std::shared_ptr<Image> load_with(const Codec& codec, std::shared_ptr<Stream> container, const LoadOptions& options) {
    check_cancelled();
    std::shared_ptr<Stream> source = decodable(container);
    std::shared_ptr<Image> image = codec.decode(source, options);
    Loader::place(*image, std::move(container), {});
    return image;
}

void place(Image& image, std::shared_ptr<Stream> container, const std::string& path) {
    Loader::place(image, std::move(container), path);
}

}  // namespace vemora::engine::image
