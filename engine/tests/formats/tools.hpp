// Test helpers: synthetic images, pixel comparison, and the independent
// decoders and encoders of the tests (Pillow under Debian's python3 and
// ImageMagick's convert), run in a temporary folder.
#pragma once

#include "vemora/engine/raster.hpp"
#include "vemora/engine/stream.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vemora::engine::test {

inline constexpr PixelFormat kGray8{ColorModel::Gray, false, SampleType::UInt8};
inline constexpr PixelFormat kGray16{ColorModel::Gray, false, SampleType::UInt16};
inline constexpr PixelFormat kGrayF{ColorModel::Gray, false, SampleType::Float32};
inline constexpr PixelFormat kRgb8{ColorModel::RGB, false, SampleType::UInt8};
inline constexpr PixelFormat kRgb16{ColorModel::RGB, false, SampleType::UInt16};
inline constexpr PixelFormat kCmyk8{ColorModel::CMYK, false, SampleType::UInt8};
inline constexpr PixelFormat kLab8{ColorModel::Lab, false, SampleType::UInt8};

// An RGBA8 source that refuses to go back and remembers the largest band it
// was asked for: encoders that stream must keep that band small.
class ForwardOnlySource final : public RowSource {
public:
    ForwardOnlySource(int width, int height) : width_(width), height_(height) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    PixelFormat format() const override { return PixelFormat::rgba8(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t stride) override;
    int largest_read() const { return largest_; }
    // The value the source gives sample i of row y.
    static std::uint8_t value(int y, int i) { return static_cast<std::uint8_t>(y * 3 + i); }

private:
    int width_, height_, next_ = 0, largest_ = 0;
};

// A copy of options changed by f, for tables of cases.
template <class Options, class F>
Options with(Options o, F f) {
    f(o);
    return o;
}

// Decoding these bytes must raise E (and nothing else).
template <class E, class Decode>
void expect_rejected(Decode decode, std::vector<std::uint8_t> bytes, const std::string& what) {
    MemoryStream in(std::move(bytes));
    EXPECT_THROW(decode(in), E) << what;
}

// A deterministic image with gradients, edges and some noise, in any format
// the tests need (alpha varies across the image).
Raster sample_image(int width, int height, PixelFormat format, unsigned seed = 1);

// Reduces an 8-bit image to samples exactly representable at `bits`.
Raster posterize(Raster r, int bits);

// A smooth, photo-like image (no hard edges), for the lossy codecs whose
// quality bounds the tests state.
Raster smooth_image(int width, int height, PixelFormat format);

// Peak signal-to-noise ratio in dB over all samples (infinity when equal).
double psnr(const Raster& a, const Raster& b);
// Number of samples that differ.
std::size_t differing_samples(const Raster& a, const Raster& b);
// Number of distinct colours of an RGBA8 raster.
std::size_t distinct_colors(const Raster& rgba8);

std::vector<std::uint8_t> read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes);

// A temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

bool have_pillow();
bool have_magick();

// A shell command line run as an outside check runs it: with nothing on its
// standard input, and killed with all it started when it takes far longer
// than any check does (its exit status then is that of timeout(1)), so that
// a program that hangs fails its test instead of holding the test run,
// which waits for every process that shares the test's output.
std::string bounded(const std::string& command);

// Decodes a file with Pillow, converted to `mode` ("L", "LA", "RGB", "RGBA",
// "CMYK", "I;16"), frame `frame`.
Raster pillow_decode(const std::filesystem::path& file, const std::string& mode, int frame = 0);
// Encodes an 8-bit raster (mode as above) with Pillow; `kwargs` is a Python
// dict literal of save arguments.
void pillow_encode(const Raster& raster, const std::string& mode, const std::filesystem::path& file,
                   const std::string& format, const std::string& kwargs = "{}");
// Decodes with ImageMagick into `map` ("gray", "rgb", "rgba", "cmyk") at 8
// or 16 bits; `options` go before the output (e.g. "-set colorspace sRGB"
// to read Lab channels as they are, then a Lab raster comes back).
Raster magick_decode(const std::filesystem::path& file, const std::string& map, int depth, int frame = 0,
                     const std::string& options = "");
// Runs convert with the given arguments; returns its exit code.
int magick(const std::string& args);

}  // namespace vemora::engine::test

#define VEMORA_REQUIRE_PILLOW()                 \
    if (!::vemora::engine::test::have_pillow()) \
    GTEST_SKIP() << "Pillow (python3-pil under /usr/bin/python3) is not installed"
#define VEMORA_REQUIRE_MAGICK() \
    if (!::vemora::engine::test::have_magick()) GTEST_SKIP() << "ImageMagick (/usr/bin/convert) is not installed"
