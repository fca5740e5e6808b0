// Tolerant decoding: a file cut short keeps the rows that decoded, the rest
// is the fill colour, and the decoder says so; without recovery the same
// file is refused.
#include "tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/bmp.hpp"
#include "vemora/engine/formats/gif.hpp"
#include "vemora/engine/formats/jpeg.hpp"
#include "vemora/engine/formats/png.hpp"

#include <cstring>
#include <functional>

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

// A 24-bit row is 48 * 3 = 144 bytes, already a multiple of four, so BMP rows carry no padding.
// The BMP pixel data is then 64 * 144 = 9216 bytes.
constexpr int kWidth = 48, kHeight = 64;
// The three channels differ, so a decoder that fills in the wrong channel order fails
// `row_is_fill`.
const Rgba kFill{10, 200, 30, 255};

template <class Options>
std::vector<std::uint8_t> encoded(const Raster& image, const Options& o) {
    MemoryStream out;
    encode(image, out, o);
    return out.take_bytes();
}

struct Decoded {
    Raster raster;
    std::vector<std::string> warnings;
};

using Decoder = std::function<Decoded(Stream&, const DecodeLimits&)>;

// Erases the format-specific result type, so one table can hold all four decoders. `f` must return
// something with `raster` and `warnings` members; whatever else the result carries is dropped. The
// lambda keeps its own copy of `f`, so the returned `Decoder` may outlive the argument.
template <class F>
Decoder decoder(F f) {
    return [f](Stream& in, const DecodeLimits& limits) {
        auto d = f(in, limits);
        return Decoded{std::move(d.raster), std::move(d.warnings)};
    };
}

// Takes the bytes by value and moves them into the stream, so a caller can decode the same file
// repeatedly. The fill is set even when `recover` is false, which leaves that flag as the only
// difference between two runs.
Decoded decode_bytes(const Decoder& decode, std::vector<std::uint8_t> bytes, bool recover) {
    MemoryStream in(std::move(bytes));
    DecodeLimits limits;
    limits.recover = recover;
    limits.fill = kFill;
    return decode(in, limits);
}

// Compares the pixel bytes alone, not any padding after them. Width and format come from `a`, so
// `b` must have the same ones, and `y` must be a valid row of both.
bool row_equal(const Raster& a, const Raster& b, int y) {
    const std::size_t n = static_cast<std::size_t>(a.width()) * a.format().pixel_size();
    return std::memcmp(a.row(y), b.row(y), n) == 0;
}

// The fill colour as the raster holds it (RGB or grey, 8-bit here).
bool row_is_fill(const Raster& r, int y) {
    const int n = r.format().channels();
    for (int x = 0; x < r.width(); ++x) {
        const std::uint8_t* p = r.row(y) + x * n;
        if (r.format().model == ColorModel::Gray) {
            // Integer luma rounded to nearest: (2990 + 117400 + 3420 + 500) / 1000 = 124 for
            // `kFill`.
            if (p[0] != (kFill.r * 299 + kFill.g * 587 + kFill.b * 114 + 500) / 1000) return false;
        } else if (p[0] != kFill.r || p[1] != kFill.g || p[2] != kFill.b) {
            return false;
        }
    }
    return true;
}

struct Case {
    const char* name;
    Decoder decode;
    std::vector<std::uint8_t> file;
    // Where the cut falls, as a share of the file.
    double keep;
    // A file stored bottom up loses its upper rows.
    bool bottom_up = false;
};

TEST(Recovery, TruncatedFilesKeepTheRowsThatDecoded) {
    const Raster image = sample_image(kWidth, kHeight, kRgb8);
    PngOptions png;
    png.color_type = PngColorType::Truecolor;
    png.filter_type = PngFilterType::None;
    png.compression_level = 0;  // stored: the cut falls in proportion to the rows
    BmpOptions bmp;
    bmp.bits_per_pixel = 24;
    GifOptions gif;
    JpegOptions jpeg;
    jpeg.quality = 95;
    Case cases[] = {
        {"png", decoder([](Stream& s, const DecodeLimits& l) { return decode_png(s, l); }), encoded(image, png), 0.6},
        {"jpeg", decoder([](Stream& s, const DecodeLimits& l) { return decode_jpeg(s, l); }), encoded(image, jpeg),
         0.6},
        {"bmp", decoder([](Stream& s, const DecodeLimits& l) { return decode_bmp(s, l); }), encoded(image, bmp), 0.6,
         true},
        {"gif", decoder([](Stream& s, const DecodeLimits& l) {
             // A GIF decodes to a list of frames. The first one stands for the file, so the list
             // must not be empty here.
             auto frames = decode_gif(s, l);
             return std::move(frames.front());
         }),
         encoded(image, gif), 0.6},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference is the decoder's own result for the whole file, not the source image. Loss
        // from JPEG coding or the GIF palette therefore does not count as a difference.
        const Decoded whole = decode_bytes(c.decode, c.file, false);
        EXPECT_TRUE(whole.warnings.empty());
        // The cast drops the fraction, so the cut is never longer than the share asks for. For the
        // BMP, 0.6 of 54 + 9216 bytes is 5562, which leaves 38 complete rows and part of another.
        std::vector<std::uint8_t> cut(c.file.begin(),
                                      c.file.begin() + static_cast<std::ptrdiff_t>(c.file.size() * c.keep));
        EXPECT_THROW(decode_bytes(c.decode, cut, false), Exception);
        const Decoded part = decode_bytes(c.decode, cut, true);
        // Fatal, because the next line indexes the first warning.
        ASSERT_EQ(part.warnings.size(), 1u);
        SCOPED_TRACE(part.warnings[0]);
        // Recovery must return the full height however little was decoded. The loops below read
        // rows up to `kHeight - 1`, so a shorter raster has to stop the test here.
        ASSERT_EQ(part.raster.height(), kHeight);
        // The rows split into those of the file and background, at one row.
        int kept = 0;
        if (c.bottom_up) {
            while (kept < kHeight && row_equal(part.raster, whole.raster, kHeight - 1 - kept)) ++kept;
            // With 38 rows kept, counted from the last row upwards, rows 0 to 25 must be fill.
            for (int y = 0; y < kHeight - kept; ++y) EXPECT_TRUE(row_is_fill(part.raster, y)) << "row " << y;
        } else {
            while (kept < kHeight && row_equal(part.raster, whole.raster, kept)) ++kept;
            // The row at `kept` is the first that differs from the reference, and it must already
            // be pure fill. A row left half decoded is neither and fails here.
            for (int y = kept; y < kHeight; ++y) EXPECT_TRUE(row_is_fill(part.raster, y)) << "row " << y;
        }
        // Most of what the file still held came through, and nothing more.
        EXPECT_GT(kept, kHeight / 4);
        // At least one row must be missing, otherwise the cut removed no image data and the fill
        // checks above ran on nothing.
        EXPECT_LT(kept, kHeight);
    }
}

TEST(Recovery, AFileCutInItsHeaderStillFails) {
    const Raster image = sample_image(kWidth, kHeight, kRgb8);
    std::vector<std::uint8_t> png = encoded(image, PngOptions{});
    // Twenty bytes hold the signature, the IHDR length and type, and the width, but not the
    // height. There is no image size to build a raster from, so recovery cannot help.
    png.resize(20);
    EXPECT_THROW(decode_bytes(decoder([](Stream& s, const DecodeLimits& l) { return decode_png(s, l); }), png, true),
                 PngImageException);
    std::vector<std::uint8_t> bmp = encoded(image, BmpOptions{});
    // A row takes 144 bytes, so 100 bytes complete none. The size is known here, yet recovery must
    // still throw rather than return an image of nothing but fill.
    bmp.resize(54 + 100);  // the header and less than a row
    EXPECT_THROW(decode_bytes(decoder([](Stream& s, const DecodeLimits& l) { return decode_bmp(s, l); }), bmp, true),
                 BmpImageException);
}

TEST(Recovery, GreyAndSixteenBitRowsTakeTheFillInTheirOwnFormat) {
    PngOptions png;
    png.color_type = PngColorType::Grayscale;
    png.bit_depth = 16;
    png.compression_level = 0;
    std::vector<std::uint8_t> file = encoded(sample_image(kWidth, kHeight, kGray16), png);
    // With stored data, half the file is about half the rows, so the last row lies well beyond the
    // cut.
    file.resize(file.size() / 2);
    const Decoded part =
        decode_bytes(decoder([](Stream& s, const DecodeLimits& l) { return decode_png(s, l); }), file, true);
    ASSERT_EQ(part.raster.format(), kGray16);
    // The luma is rounded to 8 bits first and then widened by 257, which repeats the byte: 124 *
    // 257 = 31868, or 0x7c7c. Multiplying before the division would give 31947 instead.
    const std::uint16_t grey =
        static_cast<std::uint16_t>((kFill.r * 299 + kFill.g * 587 + kFill.b * 114 + 500) / 1000 * 257);
    // The first and last samples of the row are checked, so a fill that covers only part of a
    // 16-bit row is noticed.
    EXPECT_EQ(part.raster.row_as<std::uint16_t>(kHeight - 1)[0], grey);
    EXPECT_EQ(part.raster.row_as<std::uint16_t>(kHeight - 1)[kWidth - 1], grey);
}

}  // namespace
