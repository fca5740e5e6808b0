/*
 * Checks that a format is recognised from its content, and that encoders convert colour models and
 * resolutions they cannot store directly. Detection is tested first on real output of the
 * encoders, then on small heads built by hand for formats that have no encoder here. The builders
 * write just the fields that detection may look at and leave the rest zero. The remaining tests
 * encode a raster, decode it again and compare the result with a reference value or conversion.
 */
#include "tools.hpp"

#include "vemora/engine/formats/bmp.hpp"
#include "vemora/engine/formats/gif.hpp"
#include "vemora/engine/formats/jpeg.hpp"
#include "vemora/engine/formats/jpeg2000.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/formats/tiff.hpp"
#include "vemora/engine/imaging/adjust.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

// The options type selects the encode overload, so one template serves all codecs. The detector
// sees only the finished bytes.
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
    // Big-endian TIFF starts with MM instead of II, so it needs a signature of its own.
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
    // Empty input is an ordinary unknown, not an error.
    EXPECT_EQ(detect_format(std::span<const std::uint8_t>()), FileFormat::Undefined);
}

TEST(DetectFormat, LeavesTheStreamPosition) {
    // The extra first byte shifts the signature to offset 1. Detection has to start at the current
    // position, since reading from offset 0 would find no match, and has to return there
    // afterwards.
    MemoryStream in(std::vector<std::uint8_t>{'x', 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    in.seek(1, SeekOrigin::Begin);
    EXPECT_EQ(detect_format(in), FileFormat::Png);
    EXPECT_EQ(in.position(), 1);
}

}  // namespace

namespace {

// A plain literal ends at its first zero byte when it becomes a string_view. Heads whose inner
// zeros must be kept are therefore passed with an explicit length.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Grows the buffer when needed, and resize fills any gap with zeros. The low byte goes first, so
// 0x0300 is stored as 00 03.
void put_le16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void put_le32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    put_le16(b, at, std::uint16_t(v));
    put_le16(b, at + 2, std::uint16_t(v >> 16));
}

// A PNG head: signature, IHDR, then the named chunks (empty bodies).
std::vector<std::uint8_t> png_with_chunks(std::initializer_list<const char*> chunks) {
    // The 16 bytes are the 8-byte signature, a big-endian length of 13 and the chunk name. The
    // length must be given because the text contains zeros.
    auto b = bytes_of(std::string_view("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    // Adds the 13-byte IHDR body and its 4-byte checksum as zeros, 33 bytes so far. Detection must
    // therefore not depend on a valid size or checksum.
    b.resize(b.size() + 13 + 4);
    for (const char* c : chunks) {
        b.insert(b.end(), {0, 0, 0, 0});
        // Copies exactly four characters, so each name must have at least that many. An empty
        // chunk takes 12 bytes: length, name and checksum.
        b.insert(b.end(), c, c + 4);
        b.insert(b.end(), {0, 0, 0, 0});
    }
    return b;
}

// A little-endian TIFF whose first directory holds the given tags.
std::vector<std::uint8_t> tiff_with_tags(std::initializer_list<std::uint16_t> tags) {
    // Byte order mark, the number 42 and the offset of the first directory, which follows directly
    // at byte 8.
    auto b = bytes_of(std::string_view("II*\0\x08\0\0\0", 8));
    put_le16(b, 8, std::uint16_t(tags.size()));
    // Entries start after the 2-byte count and take 12 bytes each. Three tags sit at 10, 22 and
    // 34, and the offset of the next directory follows at 46.
    std::size_t at = 10;
    for (std::uint16_t tag : tags) {
        put_le16(b, at, tag);
        // Every entry is a single 16-bit value of zero, so cases differ only in which tags are
        // present.
        put_le16(b, at + 2, 3);
        put_le32(b, at + 4, 1);
        put_le32(b, at + 8, 0);
        at += 12;
    }
    // A next offset of zero ends the chain of directories.
    put_le32(b, at, 0);
    return b;
}

std::vector<std::uint8_t> zip_mimetype(std::string_view media_type) {
    std::vector<std::uint8_t> b = bytes_of("PK\x03\x04");
    // A ZIP local file header is 30 bytes long. The method field stays zero, meaning stored, so
    // both size fields hold the same length and the media type can be read as plain text from byte
    // 38, after the 8-byte name.
    b.resize(30);
    put_le32(b, 18, std::uint32_t(media_type.size()));
    put_le32(b, 22, std::uint32_t(media_type.size()));
    put_le16(b, 26, 8);
    put_le16(b, 28, 0);
    auto name = bytes_of("mimetype");
    b.insert(b.end(), name.begin(), name.end());
    b.insert(b.end(), media_type.begin(), media_type.end());
    return b;
}

std::vector<std::uint8_t> tga_header(std::uint8_t type, std::uint8_t depth) {
    // An 18-byte header followed by 16 bytes of pixel data. TGA version 1 has no signature, so
    // detection must judge whether the fields are plausible, here a 4 by 2 image of the given type
    // and depth.
    std::vector<std::uint8_t> b(18 + 16, 0);
    b[2] = type;
    put_le16(b, 12, 4);
    put_le16(b, 14, 2);
    b[16] = depth;
    return b;
}

TEST(DetectFormat, RecognisesTheSignaturesOfFormatsWithoutACodec) {
    // DICOM begins with a 128-byte preamble, and its mark follows. The buffer ends right after the
    // mark.
    std::vector<std::uint8_t> dicom(132, 0);
    std::memcpy(dicom.data() + 128, "DICM", 4);
    std::vector<std::uint8_t> emf(88, 0);
    put_le32(emf, 0, 1);
    std::memcpy(emf.data() + 40, " EMF", 4);
    // A standard metafile has no magic text. It is known by its type 1, a header size of 9 words,
    // which is these 18 bytes, and its version.
    std::vector<std::uint8_t> wmf(18, 0);
    put_le16(wmf, 0, 1);
    put_le16(wmf, 2, 9);
    put_le16(wmf, 4, 0x0300);
    std::vector<std::uint8_t> tga_v2(64, 0);
    // The mark fills the last 18 bytes, including the dot and the closing zero. Everything before
    // it is zero, so only the tail can identify this file.
    std::memcpy(tga_v2.data() + 64 - 18, "TRUEVISION-XFILE.\0", 18);
    // Many entries come in pairs that differ in one detail, to show what decides: the form name
    // inside RIFF, one tag in a TIFF, the creator in a PDF, or whether acTL stands before IDAT.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> head;
        FileFormat expected;
    } cases[] = {
        {"webp", bytes_of(std::string_view("RIFF\x10\0\0\0WEBPVP8 ", 16)), FileFormat::Webp},
        {"cdr", bytes_of(std::string_view("RIFF\x10\0\0\0CDRAvrsn", 16)), FileFormat::Cdr},
        {"cmx", bytes_of(std::string_view("RIFF\x10\0\0\0CMX1cont", 16)), FileFormat::Cmx},
        {"other riff", bytes_of(std::string_view("RIFF\x10\0\0\0WAVEfmt ", 16)), FileFormat::Undefined},
        {"dicom", dicom, FileFormat::Dicom},
        {"djvu",
         bytes_of(std::string_view("AT&TFORM\0\0\0\x20"
                                   "DJVUINFO",
                                   20)),
         FileFormat::Djvu},
        {"emf", emf, FileFormat::Emf},
        {"wmf placeable", bytes_of("\xd7\xcd\xc6\x9a\0\0"), FileFormat::Wmf},
        {"wmf standard", wmf, FileFormat::Wmf},
        {"svg", bytes_of("  <svg xmlns=\"http://www.w3.org/2000/svg\"/>"), FileFormat::Svg},
        {"svg after xml", bytes_of("\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- c -->\n<svg width=\"1\"/>"),
         FileFormat::Svg},
        {"other xml", bytes_of("<?xml version=\"1.0\"?><html/>"), FileFormat::Undefined},
        {"dng", tiff_with_tags({256, 257, 50706}), FileFormat::Dng},
        {"tiff", tiff_with_tags({256, 257, 259}), FileFormat::Tiff},
        {"odg", zip_mimetype("application/vnd.oasis.opendocument.graphics"), FileFormat::Odg},
        {"otg", zip_mimetype("application/vnd.oasis.opendocument.graphics-template"), FileFormat::Otg},
        {"other zip", zip_mimetype("application/vnd.oasis.opendocument.text"), FileFormat::Undefined},
        {"eps", bytes_of("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n"), FileFormat::Eps},
        {"dos eps", bytes_of("\xc5\xd0\xd3\xc6\x20\0\0\0"), FileFormat::Eps},
        {"plain postscript", bytes_of("%!PS-Adobe-3.0\n%%Pages: 1\n"), FileFormat::Undefined},
        {"ai pdf", bytes_of("%PDF-1.5\n1 0 obj <</Creator (Adobe Illustrator 24.0)>>"), FileFormat::Ai},
        {"ai postscript", bytes_of("%!PS-Adobe-3.0 \n%%Creator: Adobe Illustrator(R) 8.0\n"), FileFormat::Ai},
        {"plain pdf", bytes_of("%PDF-1.5\n1 0 obj <</Creator (cairo)>>"), FileFormat::Undefined},
        {"apng", png_with_chunks({"acTL", "IDAT"}), FileFormat::Apng},
        {"png with acTL after IDAT", png_with_chunks({"IDAT", "acTL"}), FileFormat::Png},
        {"tga v2 footer", tga_v2, FileFormat::Tga},
        {"tga v1 truecolour", tga_header(2, 24), FileFormat::Tga},
        {"tga v1 grey rle", tga_header(11, 8), FileFormat::Tga},
        {"not tga: odd depth", tga_header(2, 12), FileFormat::Undefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::span<const std::uint8_t> all(c.head);
        // Asking last() for more elements than the span holds is undefined, so short heads use
        // their whole length as the tail.
        std::span<const std::uint8_t> tail = all.last(std::min(all.size(), kDetectTailSize));
        EXPECT_EQ(detect_format(all, tail), c.expected);
        // Through a stream: the tail is read from the end by itself.
        MemoryStream in{std::vector<std::uint8_t>(c.head)};
        EXPECT_EQ(detect_format(in), c.expected);
        // Every prefix answers without reading past it.
        for (std::size_t n = 0; n < c.head.size(); ++n) detect_format(all.first(n));
    }
}

// Ink and Lab pixels (a CMYK JPEG or TIFF as it was read) are written by
// the formats that store RGB as the colour module converts them without
// profiles, alpha kept where the format has it.
TEST(EncodeOtherModels, InkAndLabPixelsAreWrittenAsTheColourModuleConvertsThem) {
    for (const PixelFormat from : {kCmyk8, kLab8, PixelFormat{ColorModel::CMYK, true, SampleType::UInt8}}) {
        // Tens give the model and units the alpha flag, so CMYK with and without alpha have
        // different labels.
        SCOPED_TRACE(static_cast<int>(from.model) * 10 + from.alpha);
        const Raster source = smooth_image(40, 24, from);
        // The reference for all codecs below: what the colour module itself makes of the source.
        const Raster rgba = imaging::convert_any(source, PixelFormat::rgba8());
        // Both sides are brought to RGBA first, so formats with and without alpha share one check.
        // A lossless codec must match exactly; otherwise a PSNR above 40 dB is enough.
        auto expect_pixels = [&](const Raster& got, const char* format, bool exact = true) {
            SCOPED_TRACE(format);
            const Raster ours = imaging::convert(got, PixelFormat::rgba8());
            if (exact)
                EXPECT_EQ(differing_samples(ours, rgba), 0u);
            else
                EXPECT_GT(psnr(ours, rgba), 40);
        };
        {
            MemoryStream out;
            ASSERT_NO_THROW(encode(source, out, PngOptions{}));
            MemoryStream in(out.take_bytes());
            expect_pixels(decode_png(in).raster, "png");
        }
        // At 24 bits per pixel there is no room for alpha, so a source that has it could not match
        // the reference.
        if (!from.alpha) {
            BmpOptions o;
            o.bits_per_pixel = 24;
            MemoryStream out;
            ASSERT_NO_THROW(encode(source, out, o));
            MemoryStream in(out.take_bytes());
            expect_pixels(decode_bmp(in).raster, "bmp");
        }
        // Neither codec can say CMYK: inks go as RGB, not as RGB and alpha.
        for (const Jpeg2000Codec codec : {Jpeg2000Codec::J2k, Jpeg2000Codec::Jp2}) {
            Jpeg2000Options o;
            o.codec = codec;
            MemoryStream out;
            ASSERT_NO_THROW(encode(source, out, o));
            MemoryStream in(out.take_bytes());
            const Raster got = decode_jpeg2000(in).raster;
            // The stored format is checked separately, because the pixel check converts to RGBA
            // and would not show which model was decoded. Alpha must be present exactly when the
            // source had it.
            EXPECT_EQ(got.format(), (PixelFormat{ColorModel::RGB, from.alpha, SampleType::UInt8}));
            expect_pixels(got, "jpeg2000", false);
        }
        {
            MemoryStream out;
            // Only acceptance of the pixels is checked here; a palette of at most 256 colours need
            // not reproduce them exactly.
            ASSERT_NO_THROW(encode(source, out, GifOptions{}));
        }
    }
}

// PNG and BMP store dots per metre in fields of 31 bits: a resolution beyond
// is held at the end of the range, not wrapped around it.
TEST(EncodeResolution, DotsPerMetreAreHeldToTheirField) {
    const Raster source = sample_image(4, 4, kRgb8);
    // The largest 31-bit count of dots per metre, turned into dots per inch at 0.0254 metres to
    // the inch: about 54.5 million.
    const double top = 2147483647 * 0.0254;
    // An ordinary value, one past the field and one far beyond any integer type. Converting such a
    // double to an integer is undefined, so the limit has to be applied before the conversion.
    for (const auto& [asked, stored] : {std::pair{300.0, 300.0}, std::pair{1e12, top}, std::pair{1e300, top}}) {
        SCOPED_TRACE(asked);
        PngOptions png;
        png.resolution_settings = {asked, asked};
        BmpOptions bmp;
        bmp.resolution_settings = {asked, asked};
        MemoryStream a, b;
        encode(source, a, png);
        encode(source, b, bmp);
        MemoryStream in_a(a.take_bytes()), in_b(b.take_bytes());
        // Whole dots per metre cost a little precision: 300 becomes 11811 and reads back as
        // 299.9994. One step is 0.0254 dots per inch, which the tolerance covers.
        EXPECT_NEAR(decode_png(in_a).resolution.horizontal_resolution, stored, 0.05);
        EXPECT_NEAR(decode_bmp(in_b).resolution.vertical_resolution, stored, 0.05);
    }
}

}  // namespace
