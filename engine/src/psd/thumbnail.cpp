/*
 * Converts between a thumbnail record and 32-bit colours, opaque on reading, and builds thumbnails
 * from full images. Reading branches on the record's format, 0 for raw 24-bit rows and 1 for JPEG,
 * and reports bad content through one exception type. Writing follows the same two branches, so
 * the format has to be set in the record beforehand. Building from an image shrinks it, flattens
 * transparency, then passes the colours to the writer.
 */
#include "vemora/engine/psd/thumbnail.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/image_format.hpp"
#include "vemora/engine/imaging/geometry.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/stream.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace vemora::engine::psd {

namespace {

// Rounds a row of 24-bit pixels up to a multiple of 4 bytes. Width 3 gives (72 + 31) / 32 = 3
// words, so 12 bytes: 9 of pixels and 3 of padding. Width 4 also gives 12, with no padding.
std::uint32_t raw_row_bytes(std::uint32_t width) {
    return (width * 24u + 31u) / 32u * 4u;
}

// The text is set between "The thumbnail " and a full stop, so callers pass a phrase that starts
// with a verb.
[[noreturn]] void bad(const std::string& what) {
    throw PsdImageResourceException("The thumbnail " + what + ".");
}

}  // namespace

// The bgr flag matters only for JPEG; raw bytes are always taken with the first one as bits 16 to
// 23, matching the raw branch of set_thumbnail_argb.
std::vector<std::uint32_t> thumbnail_argb(const Thumbnail& t, bool bgr) {
    std::vector<std::uint32_t> out;
    if (t.format == 0) {
        // Has to come before raw_row_bytes, whose 32-bit product could wrap for a huge width. At
        // 0x4000 it is only 393216.
        if (t.width > 0x4000 || t.height > 0x4000)
            bad("claims " + std::to_string(t.width) + "x" + std::to_string(t.height) + " pixels");
        // Kept in 64 bits so that neither the size check nor the row offsets below can wrap.
        const std::uint64_t row = raw_row_bytes(t.width);
        if (row * t.height > t.image.size())
            bad("claims " + std::to_string(row * t.height) + " bytes of pixels but holds " +
                std::to_string(t.image.size()));
        out.reserve(static_cast<std::size_t>(t.width) * t.height);
        for (std::uint32_t y = 0; y < t.height; ++y) {
            const std::uint8_t* p = t.image.data() + y * row;
            for (std::uint32_t x = 0; x < t.width; ++x, p += 3)
                out.push_back(0xFF000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]);
        }
        return out;
    }
    if (t.format != 1) bad("has the format " + std::to_string(t.format) + ", neither raw (0) nor JPEG (1)");
    formats::DecodeLimits limits;
    // Caps the decoded image at 16777216 pixels, for example 4096 by 4096.
    limits.max_pixels = std::uint64_t(1) << 24;
    MemoryStream in(std::span<const std::uint8_t>(t.image), nullptr);
    Raster r;
    try {
        r = std::move(formats::decode_jpeg(in, limits).raster);
    } catch (const JpegLoadException& e) {
        bad("does not hold a readable JPEG image: " + e.message());
    } catch (const ImageLoadException& e) {
        bad("does not hold a readable JPEG image: " + e.message());
    }
    const PixelFormat f = r.format();
    if (f.type != SampleType::UInt8 || (f.model != ColorModel::RGB && f.model != ColorModel::Gray))
        bad("JPEG image is neither RGB nor grey");
    const int n = f.channels();
    // The result has the decoded raster's dimensions; t.width and t.height are not consulted in
    // this branch.
    out.reserve(static_cast<std::size_t>(r.width()) * r.height());
    for (int y = 0; y < r.height(); ++y) {
        const std::uint8_t* p = r.row(y);
        for (int x = 0; x < r.width(); ++x, p += n) {
            // Grey repeats its single sample in all three places. Stepping by n passes over any
            // further channel, such as alpha.
            std::uint32_t a = p[0], b = n >= 3 ? p[1] : p[0], c = n >= 3 ? p[2] : p[0];
            if (bgr) std::swap(a, c);
            out.push_back(0xFF000000u | (a << 16) | (b << 8) | c);
        }
    }
    return out;
}

// The argument checks run before the first write, so a call they reject leaves t as it was. The
// top byte of each colour is ignored.
void set_thumbnail_argb(Thumbnail& t, std::span<const std::uint32_t> argb, int width, int height, bool bgr,
                        const formats::JpegOptions& jpeg) {
    if (width <= 0 || height <= 0)
        throw ArgumentOutOfRangeException("A thumbnail needs a positive width and height. (Parameter 'width')");
    if (argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw ArgumentException("The thumbnail of " + std::to_string(width) + "x" + std::to_string(height) +
                                " pixels needs " + std::to_string(static_cast<std::size_t>(width) * height) +
                                " colours, not " + std::to_string(argb.size()) + ".");
    if (t.format != 0 && t.format != 1)
        throw ArgumentException("The thumbnail format " + std::to_string(t.format) + " is neither raw nor JPEG.");
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    const std::uint32_t row = raw_row_bytes(w);
    t.width = w;
    t.height = h;
    t.width_bytes = row;
    // This is the padded raw size even when the pixels are stored as JPEG: 3 by 2 pixels give 12 *
    // 2 = 24.
    t.total_size = row * h;
    t.bits_per_pixel = 24;
    t.planes = 1;
    if (t.format == 0) {
        // Filling with zeros first also sets the padding at each row's end, which the loop never
        // writes.
        t.image.assign(static_cast<std::size_t>(row) * h, 0);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t v = argb[y * w + x];
                std::uint8_t* p = t.image.data() + y * row + x * 3;
                p[0] = static_cast<std::uint8_t>(v >> 16);
                p[1] = static_cast<std::uint8_t>(v >> 8);
                p[2] = static_cast<std::uint8_t>(v);
            }
        t.compressed_size = t.total_size;
        return;
    }
    auto r = std::make_shared<Raster>(width, height, PixelFormat{ColorModel::RGB, false, SampleType::UInt8});
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = r->row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            const std::uint32_t v = argb[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
            // With bgr, 0xFF112233 is stored as 33 22 11, and thumbnail_argb called with the same
            // flag swaps it back.
            p[0] = static_cast<std::uint8_t>(bgr ? v : v >> 16);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(bgr ? v >> 16 : v);
        }
    }
    RasterRowSource rows(r);
    MemoryStream out;
    formats::encode(rows, out, jpeg);
    t.image = out.take_bytes();
    t.compressed_size = static_cast<std::uint32_t>(t.image.size());
}

ThumbnailPixels thumbnail_pixels(RowSource& rgb8) {
    const PixelFormat f = rgb8.format();
    if (f.model != ColorModel::RGB || f.type != SampleType::UInt8)
        throw ArgumentException("A thumbnail is made from 8-bit RGB pixels.");
    if (rgb8.width() <= 0 || rgb8.height() <= 0) throw ArgumentException("A thumbnail needs pixels.");
    // Capping at 1.0 means a small image is never enlarged. An image twice the limit on its longer
    // side gets 0.5 on both, which keeps its proportions.
    const double scale = std::min(1.0, static_cast<double>(thumbnail_max_side) / std::max(rgb8.width(), rgb8.height()));
    // A very narrow image could round to zero: width 1 at scale 0.1 gives 0, which is lifted to 1.
    const int w = std::max(1, static_cast<int>(std::lround(rgb8.width() * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(rgb8.height() * scale)));
    Raster small = scale < 1.0 ? imaging::resize(rgb8, w, h, imaging::ResizeType::AdaptiveResample) : read_all(rgb8);
    // The step comes from the source's format, so the loop relies on the raster having kept that
    // channel layout.
    const int n = f.channels();
    ThumbnailPixels out;
    out.width = small.width();
    out.height = small.height();
    out.argb.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < small.height(); ++y) {
        std::uint8_t* p = small.row(y);
        // Onto white, as the composite shows it.
        if (f.alpha)
            for (int c = 0; c < 3; ++c)
                imaging::apply_matte(p + c, p + 3, static_cast<std::size_t>(small.width()), static_cast<std::size_t>(n),
                                     SampleType::UInt8, 1.0f);
        for (int x = 0; x < small.width(); ++x, p += n) {
            const std::uint32_t r = p[0], g = p[1], b = p[2];
            out.argb.push_back(0xFF000000u | (r << 16) | (g << 8) | b);
        }
    }
    return out;
}

// The shared pointer is built with an empty owner, so it neither counts nor deletes the caller's
// raster.
void set_thumbnail_image(Thumbnail& t, const Raster& rgb8, bool bgr, const formats::JpegOptions& jpeg) {
    // The raster is only read, and outlives the source.
    RasterRowSource rows(std::shared_ptr<const Raster>(std::shared_ptr<const Raster>(), &rgb8));
    const ThumbnailPixels px = thumbnail_pixels(rows);
    set_thumbnail_argb(t, px.argb, px.width, px.height, bgr, jpeg);
}

}  // namespace vemora::engine::psd
