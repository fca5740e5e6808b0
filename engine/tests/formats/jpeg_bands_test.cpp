// Baseline JPEG coded in bands on the workers, joined by restart markers:
// the files decode, in Pillow, ImageMagick and our decoder, to what the
// one-pass file of the same options decodes to, whatever the image's size
// against the bands.
#include "formats/jpeg_encoder.hpp"
#include "formats/jpeg_huffman.hpp"
#include "tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/image_format.hpp"
#include "vemora/engine/formats/jpeg.hpp"
#include "vemora/engine/parallel.hpp"

#include <algorithm>
#include <cstdlib>
#include <numeric>

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

using M = JpegCompressionColorMode;

struct BandCase {
    const char* name;
    int width, height;
    PixelFormat format;
    JpegOptions options;
    std::size_t band_pixels;
    bool banded;  // the file has restart markers
};

std::vector<std::uint8_t> encode_with(const Raster& source, const JpegOptions& o, std::size_t band_pixels) {
    RasterRowSource rows = borrow_rows(source);
    MemoryStream out;
    detail::encode_jpeg_in_bands(rows, out, o, band_pixels);
    return out.take_bytes();
}

// Restart markers: in entropy-coded data a 0xFF byte is followed by a
// stuffed zero, so FF D0..D7 is a marker wherever it stands.
int restart_markers(const std::vector<std::uint8_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7) ++n;
    return n;
}

int largest_difference(const Raster& a, const Raster& b) {
    EXPECT_EQ(a.bytes().size(), b.bytes().size());
    int most = 0;
    for (std::size_t i = 0; i < std::min(a.bytes().size(), b.bytes().size()); ++i)
        most = std::max(most, std::abs(int(a.bytes()[i]) - int(b.bytes()[i])));
    return most;
}

class JpegBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(JpegBands, DecodeAsTheOnePassFile) {
    VEMORA_REQUIRE_PILLOW();
    VEMORA_REQUIRE_MAGICK();
    const BandCase& c = GetParam();
    const Raster source = c.format.alpha ? sample_image(c.width, c.height, c.format)
                                         : smooth_image(c.width, c.height, c.format);
    const auto one = encode_with(source, c.options, 0);
    const auto banded = encode_with(source, c.options, c.band_pixels);
    EXPECT_EQ(restart_markers(one), 0);
    if (c.banded) {
        EXPECT_GT(restart_markers(banded), 0);
    } else {
        EXPECT_EQ(banded, one);
    }

    TempDir dir;
    write_file(dir / "one.jpg", one);
    write_file(dir / "banded.jpg", banded);
    const bool four = c.options.color_type == M::Cmyk || c.options.color_type == M::Ycck;
    const bool gray = c.options.color_type == M::Grayscale;
    const std::string mode = four ? "CMYK" : gray ? "L" : "RGB";
    EXPECT_LE(largest_difference(pillow_decode(dir / "banded.jpg", mode), pillow_decode(dir / "one.jpg", mode)), 1);
    const std::string map = four ? "cmyk" : gray ? "gray" : "rgb";
    if (c.width <= 16000) {  // ImageMagick's policy refuses wider images
        EXPECT_LE(
            largest_difference(magick_decode(dir / "banded.jpg", map, 8), magick_decode(dir / "one.jpg", map, 8)), 1);
    }
    MemoryStream a(banded), b(one);
    const auto ours = decode_jpeg(a);
    EXPECT_TRUE(ours.warnings.empty());
    EXPECT_EQ(largest_difference(ours.raster, decode_jpeg(b).raster), 0);
    EXPECT_EQ(ours.options.compression_type, c.options.compression_type);
    EXPECT_EQ(ours.options.color_type, c.options.color_type);
    if (!c.options.horizontal_sampling.empty()) {
        EXPECT_EQ(ours.options.horizontal_sampling, c.options.horizontal_sampling);
        EXPECT_EQ(ours.options.vertical_sampling, c.options.vertical_sampling);
    }
    EXPECT_EQ(ours.metadata.comments.empty(), c.options.comment.empty());
    EXPECT_EQ(ours.metadata.exif_data, c.options.exif_data);
    EXPECT_EQ(ours.metadata.icc_profile, four ? c.options.cmyk_color_profile : c.options.rgb_color_profile);
}

JpegOptions options(M color, int quality, std::vector<std::uint8_t> h = {}, std::vector<std::uint8_t> v = {}) {
    JpegOptions o;
    o.color_type = color;
    o.quality = quality;
    o.horizontal_sampling = std::move(h);
    o.vertical_sampling = std::move(v);
    return o;
}

const PixelFormat kRgba8 = PixelFormat::rgba8();

INSTANTIATE_TEST_SUITE_P(
    SizesAndOptions, JpegBands,
    ::testing::Values(
        // 16-row bands over 131 rows: the last band is 3 rows high.
        BandCase{"ycbcr_420_ragged", 97, 131, kRgb8, options(M::YCbCr, 75), 2048, true},
        BandCase{"one_column", 1, 300, kRgb8, options(M::YCbCr, 75), 64, true},
        BandCase{"one_row", 300, 1, kRgb8, options(M::YCbCr, 75), 64, false},
        BandCase{"one_pixel", 1, 1, kRgb8, options(M::YCbCr, 75), 1, false},
        BandCase{"ycbcr_444_q95", 120, 100, kRgb8, options(M::YCbCr, 95, {1, 1, 1}, {1, 1, 1}), 1000, true},
        BandCase{"ycbcr_422", 70, 45, kRgb8, options(M::YCbCr, 85, {2, 1, 1}, {1, 1, 1}), 600, true},
        BandCase{"ycbcr_411", 90, 50, kRgb8, options(M::YCbCr, 80, {4, 1, 1}, {1, 1, 1}), 900, true},
        BandCase{"ycbcr_mixed_sampling", 64, 70, kRgb8, options(M::YCbCr, 80, {1, 2, 1}, {2, 1, 1}), 1000, true},
        BandCase{"quality_100_edges", 80, 90, kRgba8, options(M::YCbCr, 100), 1500, true},
        BandCase{"gray", 77, 90, kGray8, options(M::Grayscale, 90), 700, true},
        BandCase{"gray_2x2", 77, 90, kGray8, options(M::Grayscale, 90, {2}, {2}), 700, true},
        BandCase{"rgb", 66, 80, kRgb8, options(M::Rgb, 90), 800, true},
        BandCase{"cmyk", 50, 70, kCmyk8, options(M::Cmyk, 90), 500, true},
        BandCase{"ycck", 50, 70, kCmyk8, options(M::Ycck, 90), 1000, true},
        BandCase{"rgba_alpha_dropped", 90, 75, kRgba8, options(M::YCbCr, 75), 1500, true},
        BandCase{"rgba_on_white", 90, 75, kRgba8,
                 with(options(M::YCbCr, 75), [](JpegOptions& o) { o.preblend_alpha_if_present = true; }), 1500, true},
        BandCase{"markers", 60, 90, kRgb8,
                 with(options(M::YCbCr, 75),
                      [](JpegOptions& o) {
                          o.comment = "banded";
                          o.exif_data = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
                          o.rgb_color_profile.assign(3000, 7);
                          o.resolution_settings = {300, 300};
                      }),
                 800, true},
        BandCase{"progressive_keeps_one_pass", 90, 75, kRgb8,
                 with(options(M::YCbCr, 75),
                      [](JpegOptions& o) { o.compression_type = JpegCompressionMode::Progressive; }),
                 500, false},
        // The widest image: bands of one MCU row, 8188 MCUs each.
        BandCase{"widest", 65500, 20, kGray8, options(M::Grayscale, 75), detail::kJpegBandPixels, true},
        // The encoder's own band size: 400-row bands.
        BandCase{"default_bands", 640, 480, kRgba8, options(M::YCbCr, 75), detail::kJpegBandPixels, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows of a raster handed out as a source that must be read in turn.
class RowsInTurn final : public RowSource {
public:
    explicit RowsInTurn(const Raster& r) : rows_(borrow_rows(r)) {}
    int width() const override { return rows_.width(); }
    int height() const override { return rows_.height(); }
    PixelFormat format() const override { return rows_.format(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t stride) override {
        rows_.read_rows(y, count, dst, stride);
    }

private:
    RasterRowSource rows_;
};

// The split depends on the image alone: one worker writes the bytes many
// do, whether each band reads its own rows or they are read in turn.
TEST(JpegBandsOutput, SameBytesOnOneWorkerAndOnMany) {
    const Raster source = sample_image(200, 260, kRgb8);
    const JpegOptions o;
    const auto many = encode_with(source, o, 4000);
    RowsInTurn in_turn(source);
    MemoryStream turned;
    detail::encode_jpeg_in_bands(in_turn, turned, o, 4000);
    set_worker_count(1);
    const auto one = encode_with(source, o, 4000);
    RowsInTurn alone(source);
    MemoryStream turned_alone;
    detail::encode_jpeg_in_bands(alone, turned_alone, o, 4000);
    set_worker_count(0);
    EXPECT_EQ(many, one);
    EXPECT_EQ(turned.take_bytes(), many);
    EXPECT_EQ(turned_alone.take_bytes(), many);
    EXPECT_GT(restart_markers(many), 8);  // numbered round past RST7
}

// A source that can only go forward is read once, in order, in bands.
TEST(JpegBandsOutput, ReadsAForwardOnlySourceOnce) {
    ForwardOnlySource source(300, 2000);
    MemoryStream out;
    detail::encode_jpeg_in_bands(source, out, JpegOptions{}, 300 * 64);
    EXPECT_LE(source.largest_read(), 64);
    MemoryStream in(out.take_bytes());
    EXPECT_EQ(decode_jpeg(in).raster.height(), 2000);
}

// Rows that cannot be read end the save with their error, on every worker.
class FailingRows final : public RowSource {
public:
    int width() const override { return 100; }
    int height() const override { return 500; }
    PixelFormat format() const override { return kRgb8; }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t stride) override {
        if (y + count > 300) throw IOException("row 300 is lost");
        for (int i = 0; i < count; ++i) std::fill_n(dst + i * stride, 300, std::uint8_t(y));
    }
};

TEST(JpegBandsOutput, AFailedReadIsTheSavesError) {
    for (unsigned workers : {1u, 0u}) {
        set_worker_count(workers);
        FailingRows rows;
        MemoryStream out;
        EXPECT_THROW(detail::encode_jpeg_in_bands(rows, out, JpegOptions{}, 1600), IOException) << workers;
        EXPECT_EQ(out.bytes().size(), 0u);
    }
    set_worker_count(0);
}

// Code lengths stay within 16 bits, whatever the counts, and leave the
// all-ones code free.
TEST(JpegHuffmanTable, LengthsAreLimitedAndTheCodeIsPrefixFree) {
    std::array<std::uint64_t, 256> counts{};
    std::uint64_t a = 1, b = 1;
    for (int i = 0; i < 40; ++i) {  // Fibonacci counts: an unlimited code would be 39 deep
        counts[static_cast<std::size_t>(i * 3)] = a;
        b = std::exchange(a, a + b);
    }
    const detail::JpegHuffmanTable t = detail::optimal_huffman_table(counts);
    EXPECT_EQ(t.values.size(), 40u);
    EXPECT_EQ(std::accumulate(t.bits.begin() + 1, t.bits.end(), 0u), 40u);
    double kraft = 0;
    for (int len = 1; len <= 16; ++len) kraft += t.bits[static_cast<std::size_t>(len)] / double(1 << len);
    EXPECT_LT(kraft, 1.0);
    // The most frequent symbols get the shortest codes.
    EXPECT_EQ(t.values.front(), 39 * 3);
    EXPECT_TRUE(detail::optimal_huffman_table({}).values.empty());
}

}  // namespace
