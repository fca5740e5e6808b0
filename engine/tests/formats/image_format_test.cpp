#include "tools.hpp"

#include "vemora/engine/formats/bmp.hpp"
#include "vemora/engine/formats/gif.hpp"
#include "vemora/engine/formats/jpeg.hpp"
#include "vemora/engine/formats/jpeg2000.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/formats/tiff.hpp"

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

template <class Options>
FileFormat format_of(const Options& o) {
    MemoryStream out;
    encode(sample_image(8, 8, kRgb8), out, o);
    MemoryStream in(out.take_bytes());
    return detect_format(in);
}

TEST(DetectFormat, RecognisesEveryEncoding) {
    EXPECT_EQ(format_of(PngOptions{}), FileFormat::Png);
    EXPECT_EQ(format_of(JpegOptions{}), FileFormat::Jpeg);
    EXPECT_EQ(format_of(BmpOptions{}), FileFormat::Bmp);
    EXPECT_EQ(format_of(GifOptions{}), FileFormat::Gif);
    EXPECT_EQ(format_of(TiffOptions{}), FileFormat::Tiff);
    TiffOptions big;
    big.byte_order = TiffByteOrder::BigEndian;
    EXPECT_EQ(format_of(big), FileFormat::Tiff);
    Jpeg2000Options j2k, jp2;
    jp2.codec = Jpeg2000Codec::Jp2;
    EXPECT_EQ(format_of(j2k), FileFormat::Jpeg2000);
    EXPECT_EQ(format_of(jp2), FileFormat::Jpeg2000);
    const std::uint8_t psd[] = {'8', 'B', 'P', 'S', 0, 1};
    EXPECT_EQ(detect_format(psd), FileFormat::Psd);
    const std::uint8_t junk[] = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(detect_format(junk), FileFormat::Undefined);
    EXPECT_EQ(detect_format(std::span<const std::uint8_t>()), FileFormat::Undefined);
}

TEST(DetectFormat, LeavesTheStreamPosition) {
    MemoryStream in(std::vector<std::uint8_t>{'x', 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    in.seek(1, SeekOrigin::Begin);
    EXPECT_EQ(detect_format(in), FileFormat::Png);
    EXPECT_EQ(in.position(), 1);
}

}  // namespace
