/*
 * Exposes a thumbnail block as header fields and as ARGB pixels. Pixels given as integers or as
 * colors both end in store_pixels, which encodes them for the width, height and format the block
 * already has, so those must be set first. Reading pixels decodes the image bytes anew each time.
 * The JPEG options live in the object and not in the block, and affect only later encoding.
 */
#include "vemora/engine/psd/thumbnail.hpp"
#include "api/convert.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/imageoptions/imageoptions/jpeg_options_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/thumbnail_resource_model.hpp"
#include "vemora/engine/error.hpp"

#include <limits>

namespace vemora::interop::api::fileformats::psd::resources {

namespace epsd = engine::psd;

ThumbnailResourceModel::ThumbnailResourceModel() : jpeg_options_(std::make_shared<imageoptions::JpegOptions>()) {
    init(epsd::resource_id::thumbnail, epsd::Thumbnail{});
}

// Needs exactly width times height pixels: a 160x120 thumbnail takes 19200. A zero width or height
// is refused, even with an empty array.
void ThumbnailResourceModel::store_pixels(const std::vector<std::uint32_t>& argb) {
    engine::formats::JpegOptions jpeg;
    // Default JPEG settings are used when no options object is set or when its save options are of
    // another kind.
    if (jpeg_options_)
        if (const auto save = jpeg_options_->engine_save_options();
            const auto* o = std::get_if<engine::formats::JpegOptions>(&save))
            jpeg = *o;
    edit([&](Value& t) {
        // One factor is widened to 64 bits so that the product cannot wrap and match by accident.
        // A throw here leaves the block as it was, because edit writes the data back only after
        // the change returns.
        if (t.width == 0 || t.height == 0 || static_cast<std::uint64_t>(t.width) * t.height != argb.size())
            throw engine::ArgumentException("The thumbnail holds " + std::to_string(t.width) + "x" +
                                            std::to_string(t.height) + " pixels, not " + std::to_string(argb.size()) +
                                            ": set its width and height first.");
        epsd::set_thumbnail_argb(t, argb, static_cast<int>(t.width), static_cast<int>(t.height), bgr(), jpeg);
    });
}

std::shared_ptr<ThumbnailResource> ThumbnailResource::ctor_000_ThumbnailResource() {
    return std::make_shared<ThumbnailResource>();
}

// What the header claims of the pixels agrees with the pixels held.
void ThumbnailResource::call_000_ValidateValues() {
    // Decoded once, so that all checks below look at the same state.
    const Value t = value();
    if (t.format > 1)
        throw engine::ArgumentException("The thumbnail format " + std::to_string(t.format) +
                                        " is neither raw RGB (0) nor JPEG RGB (1).");
    if (t.bits_per_pixel != 24 || t.planes != 1)
        throw engine::ArgumentException("A thumbnail has 24 bits per pixel in 1 plane, not " +
                                        std::to_string(t.bits_per_pixel) + " in " + std::to_string(t.planes) + ".");
    // Rows of 24-bit pixels are padded to a multiple of 4 bytes. A width of 5 gives (120 + 31) /
    // 32 * 4 = 16 bytes, and a height of 3 then gives a total of 48.
    if (t.width_bytes != (t.width * 24u + 31u) / 32u * 4u || t.total_size != t.width_bytes * t.height)
        throw engine::ArgumentException("The thumbnail's row and total sizes do not match its width and height.");
    if (t.compressed_size != t.image.size())
        throw engine::ArgumentException("The thumbnail claims " + std::to_string(t.compressed_size) +
                                        " bytes of image data but holds " + std::to_string(t.image.size()) + ".");
    // A block without image bytes passes if it also claims zero of them; otherwise the image is
    // decoded and its pixels counted. Errors from the decoder go on to the caller.
    if (!t.image.empty()) {
        const auto pixels = epsd::thumbnail_argb(t, bgr());
        if (pixels.size() != static_cast<std::size_t>(t.width) * t.height)
            throw engine::ArgumentException("The thumbnail's image is not of the size its header gives.");
    }
}

std::shared_ptr<imageoptions::JpegOptions> ThumbnailResource::get_JpegOptions() {
    return jpeg_options_;
}
// Pixels already in the block are not encoded again. Null is allowed and means default settings.
// The object is shared with the caller, so later changes to it count the next time pixels are
// stored.
void ThumbnailResource::set_JpegOptions(const std::shared_ptr<imageoptions::JpegOptions>& v) {
    jpeg_options_ = v;
}
ThumbnailFormat ThumbnailResource::get_Format() {
    return static_cast<ThumbnailFormat>(value().format);
}
// A new format applies to the pixels set from then on, and to those the
// block holds: they are encoded again in it, so that the block never
// claims one format for data of the other. Data that does not hold the
// image its header gives is left as it is.
void ThumbnailResource::set_Format(ThumbnailFormat v) {
    const auto f = static_cast<std::int32_t>(v);
    if (f != 0 && f != 1)
        throw engine::ArgumentOutOfRangeException("The thumbnail format " + std::to_string(f) +
                                                  " is unknown. (Parameter 'value')");
    const Value t = value();
    // Returning early avoids encoding the image again, which would cost quality in a JPEG.
    if (t.format == static_cast<std::uint32_t>(f)) return;
    std::vector<std::uint32_t> pixels;
    // Pixels can be carried over only from a format known here; with any other number, just the
    // format field changes.
    if (!t.image.empty() && (t.format == 0 || t.format == 1)) {
        try {
            pixels = epsd::thumbnail_argb(t, bgr());
        } catch (const engine::PsdImageResourceException&) {
            pixels.clear();
        }
        // store_pixels would throw on a wrong count, so such pixels are dropped and the bytes stay
        // as they are.
        if (pixels.size() != static_cast<std::uint64_t>(t.width) * t.height) pixels.clear();
    }
    // The format must be written before the pixels, because store_pixels decodes the block again
    // and encodes for the format it finds there. The old pixels were already decoded above, while
    // the old format still applied.
    edit([&](Value& x) { x.format = static_cast<std::uint32_t>(f); });
    if (!pixels.empty()) store_pixels(pixels);
}
int32_t ThumbnailResource::get_Width() {
    return static_cast<int32_t>(value().width);
}
void ThumbnailResource::set_Width(int32_t v) {
    if (v < 0) throw engine::ArgumentOutOfRangeException("The width cannot be negative. (Parameter 'value')");
    edit([&](Value& t) {
        t.width = static_cast<std::uint32_t>(v);
        // The row size follows from the width and the total from the row size, so the order
        // matters: 160 pixels give 480 bytes a row. The image bytes are not touched, so until new
        // pixels are set, call_000_ValidateValues may refuse the block.
        t.width_bytes = (t.width * 24u + 31u) / 32u * 4u;
        t.total_size = t.width_bytes * t.height;
    });
}
int32_t ThumbnailResource::get_Height() {
    return static_cast<int32_t>(value().height);
}
void ThumbnailResource::set_Height(int32_t v) {
    if (v < 0) throw engine::ArgumentOutOfRangeException("The height cannot be negative. (Parameter 'value')");
    edit([&](Value& t) {
        t.height = static_cast<std::uint32_t>(v);
        // The row size does not depend on the height. Since both setters recompute the total,
        // width and height can be set in either order.
        t.total_size = t.width_bytes * t.height;
    });
}
int32_t ThumbnailResource::get_WidthBytes() {
    return static_cast<int32_t>(value().width_bytes);
}
int32_t ThumbnailResource::get_TotalSize() {
    return static_cast<int32_t>(value().total_size);
}
int32_t ThumbnailResource::get_SizeAfterCompression() {
    return static_cast<int32_t>(value().compressed_size);
}
int16_t ThumbnailResource::get_BitsPixel() {
    return static_cast<int16_t>(value().bits_per_pixel);
}
void ThumbnailResource::set_BitsPixel(int16_t v) {
    // Stored unchecked; call_000_ValidateValues accepts only 24 here, and only 1 for the planes.
    edit([&](Value& t) { t.bits_per_pixel = static_cast<std::uint16_t>(v); });
}
int16_t ThumbnailResource::get_PlanesCount() {
    return static_cast<int16_t>(value().planes);
}
void ThumbnailResource::set_PlanesCount(int16_t v) {
    edit([&](Value& t) { t.planes = static_cast<std::uint16_t>(v); });
}
std::shared_ptr<Array<int32_t>> ThumbnailResource::get_ThumbnailArgb32Data() {
    const Value t = value();
    // An empty image gives null, not an empty array.
    if (t.image.empty()) return nullptr;
    const auto pixels = epsd::thumbnail_argb(t, bgr());
    // Each pixel keeps its 32 bits but is read as signed, so opaque black, 0xFF000000, becomes
    // -16777216. The array is a copy; assign it back to change the thumbnail.
    return std::make_shared<Array<int32_t>>(std::vector<int32_t>(pixels.begin(), pixels.end()));
}
void ThumbnailResource::set_ThumbnailArgb32Data(const std::shared_ptr<Array<int32_t>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    store_pixels(std::vector<std::uint32_t>(v->items.begin(), v->items.end()));
}
std::shared_ptr<Array<Color>> ThumbnailResource::get_ThumbnailData() {
    const Value t = value();
    if (t.image.empty()) return nullptr;
    std::vector<engine::drawing::Color> colors;
    for (std::uint32_t p : epsd::thumbnail_argb(t, bgr()))
        colors.push_back(engine::drawing::Color::from_argb(static_cast<std::int32_t>(p)));
    return make_array<Color>(std::move(colors));
}
void ThumbnailResource::set_ThumbnailData(const std::shared_ptr<Array<Color>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<std::uint32_t> argb;
    argb.reserve(v->items.size());
    // Reduces each color to its ARGB number, so both pixel setters share the size check and
    // encoding in store_pixels.
    for (const Color& c : v->items) argb.push_back(static_cast<std::uint32_t>(c.value.to_argb()));
    store_pixels(argb);
}

}  // namespace vemora::interop::api::fileformats::psd::resources
