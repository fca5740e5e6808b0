/*
 * Checks the PNG encoder and decoder against independent programs, Pillow and ImageMagick, and
 * then against each other on streams held in memory. Encoder tests compare decoded pixels with the
 * source raster; decoder tests read files of other writers, or take valid bytes, damage them at
 * known offsets and expect a PngImageException. Those offsets rest on the fixed start of a PNG: 8
 * bytes of signature, then a 25-byte IHDR chunk. The threading tests change the worker count
 * shared by the process and set it back to 0, so that later tests do not inherit it.
 */
#include "tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/imaging/geometry.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/parallel.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

// One row of the encoder's parameter table. The name becomes part of the test's name, so it must
// be unique and hold nothing but letters, digits and underscores.
struct EncodeCase {
    const char* name;
    PngColorType color;
    int depth;
    bool progressive;
    PngFilterType filter;
    int level;
};

class PngEncode : public ::testing::TestWithParam<EncodeCase> {};

// Each encoding is read back by Pillow (8 bit) or ImageMagick (16 bit) and
// must give the source pixels exactly.
TEST_P(PngEncode, IndependentDecoderReadsTheSamePixels) {
    const EncodeCase& c = GetParam();
    TempDir dir;
    // For an indexed case both flags are false, so the format below comes out as plain grey; that
    // source is replaced further down.
    const bool alpha = c.color == PngColorType::GrayscaleWithAlpha || c.color == PngColorType::TruecolorWithAlpha;
    const bool rgb = c.color == PngColorType::Truecolor || c.color == PngColorType::TruecolorWithAlpha;
    const SampleType st = c.depth == 16 ? SampleType::UInt16 : SampleType::UInt8;
    PixelFormat f{rgb ? ColorModel::RGB : ColorModel::Gray, alpha, st};
    // The odd width leaves rows of low depth with a part-filled last byte: 173 pixels at 1 bit
    // take 22 bytes with 3 bits to spare. It also gives the interlace passes uneven sizes.
    Raster source = sample_image(173, 61, f);
    // The source may hold just the levels the file can store, or an exact comparison would fail.
    // At 2 bits those are 0, 85, 170 and 255 once scaled to 8 bits.
    if (c.depth < 8) source = posterize(std::move(source), c.depth);
    if (c.color == PngColorType::IndexedColor) {
        // Few enough colours that the palette holds them all.
        source = posterize(sample_image(173, 61, PixelFormat::rgba8()), 1);
        // Two values in four channels give at most 16 colours. With the transparent ones merged
        // below, 8 opaque colours and 1 transparent remain, so 9 entries fit even the 4-bit
        // palette of 16.
        for (auto& b : source.bytes()) b = b ? 255 : 0;
        // Fully transparent pixels all share one entry; their colour is lost.
        for (std::size_t i = 0; i < source.bytes().size(); i += 4)
            if (source.bytes()[i + 3] == 0) std::memset(&source.bytes()[i], 0, 4);
    }
    PngOptions o;
    o.color_type = c.color;
    o.bit_depth = static_cast<std::uint8_t>(c.depth);
    o.progressive = c.progressive;
    o.filter_type = c.filter;
    o.compression_level = c.level;
    auto file = dir / "out.png";
    save(source, file.string(), o);

    Raster decoded;
    if (c.depth == 16) {
        VEMORA_REQUIRE_MAGICK();
        decoded = magick_decode(file, rgb ? (alpha ? "rgba" : "rgb") : "gray", 16);
        if (alpha && !rgb) decoded = imaging::convert(decoded, f);  // ImageMagick has no grey+alpha map
    } else {
        VEMORA_REQUIRE_PILLOW();
        // Indexed files are read as RGBA, so that Pillow expands palette and transparency into the
        // layout of the source.
        const char* mode = c.color == PngColorType::IndexedColor ? "RGBA"
                           : rgb                                 ? (alpha ? "RGBA" : "RGB")
                                                                 : (alpha ? "LA" : "L");
        decoded = pillow_decode(file, mode);
    }
    if (alpha && !rgb && c.depth == 16) GTEST_SKIP() << "no independent 16-bit grey+alpha reader";
    EXPECT_EQ(differing_samples(decoded, source), 0u);
    // And our own decoder agrees.
    FileStream in(file.string(), FileMode::Read);
    auto ours = decode_png(in);
    // The decoder reports the options it found in the file, which shows that the encoder really
    // wrote the requested type, depth and interlacing and not merely equal pixels.
    EXPECT_EQ(ours.options.color_type, c.color);
    EXPECT_EQ(ours.options.bit_depth, c.depth);
    EXPECT_EQ(ours.options.progressive, c.progressive);
    // Converted first, because the decoder may return another sample layout than the source had.
    EXPECT_EQ(differing_samples(imaging::convert(ours.raster, source.format()), source), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PngEncode,
    ::testing::Values(EncodeCase{"rgba8", PngColorType::TruecolorWithAlpha, 8, false, PngFilterType::Adaptive, 6},
                      EncodeCase{"rgb8_stored", PngColorType::Truecolor, 8, false, PngFilterType::None, 0},
                      EncodeCase{"gray8_sub", PngColorType::Grayscale, 8, false, PngFilterType::Sub, 9},
                      EncodeCase{"ga8_up", PngColorType::GrayscaleWithAlpha, 8, false, PngFilterType::Up, 1},
                      EncodeCase{"rgb8_avg_interlaced", PngColorType::Truecolor, 8, true, PngFilterType::Avg, 6},
                      EncodeCase{"rgba16_paeth", PngColorType::TruecolorWithAlpha, 16, false, PngFilterType::Paeth, 6},
                      EncodeCase{"rgb16_interlaced", PngColorType::Truecolor, 16, true, PngFilterType::Adaptive, 3},
                      EncodeCase{"gray16", PngColorType::Grayscale, 16, false, PngFilterType::Adaptive, 6},
                      EncodeCase{"gray1", PngColorType::Grayscale, 1, false, PngFilterType::Adaptive, 6},
                      EncodeCase{"gray2_interlaced", PngColorType::Grayscale, 2, true, PngFilterType::Paeth, 6},
                      EncodeCase{"gray4", PngColorType::Grayscale, 4, false, PngFilterType::Sub, 6},
                      EncodeCase{"indexed8", PngColorType::IndexedColor, 8, false, PngFilterType::None, 6},
                      EncodeCase{"indexed4_interlaced", PngColorType::IndexedColor, 4, true, PngFilterType::Adaptive,
                                 6}),
    [](const auto& info) { return std::string(info.param.name); });

// An image large enough for many blocks and groups of blocks: the joined
// stream must stay one valid zlib stream.
TEST(PngEncode, ManyBlocksJoinIntoOneStream) {
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    // At 4 bytes a pixel this is 6.6 million bytes before compression.
    Raster source = sample_image(1500, 1100, PixelFormat::rgba8(), 7);
    auto file = dir / "big.png";
    save(source, file.string(), PngOptions{});
    EXPECT_EQ(differing_samples(pillow_decode(file, "RGBA"), source), 0u);
}

// Rows are pulled forward in bands of a few megabytes, whatever the height.
TEST(PngEncode, StreamsInBoundedBands) {
    ForwardOnlySource source(1000, 20000);
    MemoryStream out;
    encode(source, out, PngOptions{});
    // A row is 1000 x 4 = 4000 bytes, so a read may cover at most 16777 rows to stay under 64 MiB.
    // The whole image is 80 million bytes, so an encoder that fetched it in one go would fail
    // here.
    EXPECT_LT(source.largest_read() * 4000, 64 << 20);
    EXPECT_LT(source.largest_read(), 20000);
    MemoryStream in(out.take_bytes());
    auto d = decode_png(in);
    // Looks at the last row, which is right only if the bands were joined in order to the very
    // end.
    EXPECT_EQ(d.raster.row(19999)[7], ForwardOnlySource::value(19999, 7));
}

TEST(PngEncode, ConvertsTheSourceToTheColourType) {
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    Raster source = sample_image(40, 30, PixelFormat::rgba16());
    PngOptions o;
    o.color_type = PngColorType::Truecolor;  // drops alpha, 16 to 8 bit
    auto file = dir / "c.png";
    save(source, file.string(), o);
    // The expected pixels come from the engine's own convert(), so this proves that the encoder
    // converts the same way, not that the conversion itself is right.
    EXPECT_EQ(differing_samples(pillow_decode(file, "RGB"),
                                imaging::convert(source, {ColorModel::RGB, false, SampleType::UInt8})),
              0u);
}

TEST(PngEncode, ResolutionAndXmpRoundTrip) {
    Raster source = sample_image(8, 8, PixelFormat::rgba8());
    PngOptions o;
    // Different values for the two axes, so a swap would show. PNG stores whole pixels per metre,
    // a step of 0.0254 dpi: 150 dpi is 5905.5 per metre and comes back as about 149.99 or 150.01,
    // hence the tolerance of 0.05.
    o.resolution_settings = {300, 150};
    std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    o.xmp_data.assign(xmp.begin(), xmp.end());
    MemoryStream out;
    encode(source, out, o);
    MemoryStream in(out.take_bytes());
    auto d = decode_png(in);
    EXPECT_NEAR(d.resolution.horizontal_resolution, 300, 0.05);
    EXPECT_NEAR(d.resolution.vertical_resolution, 150, 0.05);
    EXPECT_EQ(std::string(d.metadata.xmp_data.begin(), d.metadata.xmp_data.end()), xmp);
}

TEST(PngEncode, RefusesInvalidOptions) {
    Raster source = sample_image(4, 4, PixelFormat::rgba8());
    MemoryStream out;
    PngOptions o;
    o.bit_depth = 4;  // not allowed with alpha
    EXPECT_THROW(encode(source, out, o), ArgumentException);
    // Back to the defaults before each new fault, so that an exception can be put down to one
    // option.
    o = {};
    o.compression_level = 10;
    EXPECT_THROW(encode(source, out, o), ArgumentOutOfRangeException);
    o = {};
    // PNG defines the colour types 0, 2, 3, 4 and 6; the cast makes a value outside them.
    o.color_type = static_cast<PngColorType>(1);
    EXPECT_THROW(encode(source, out, o), ArgumentException);
    o = {};
    o.filter_type = static_cast<PngFilterType>(9);
    EXPECT_THROW(encode(source, out, o), ArgumentException);
}

// A source that fails part way.
class FailingSource final : public RowSource {
public:
    int width() const override { return 64; }
    int height() const override { return 5000; }
    PixelFormat format() const override { return PixelFormat::rgba8(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t stride) override {
        // Tests the end of the requested range, so a read of 200 rows from row 2900 throws before
        // it writes anything to dst.
        if (y + count > 3000) throw IOException("source failed");
        // Fills the full stride of each row with a byte taken from the first row of the read. The
        // pixel values do not matter to the test.
        for (int i = 0; i < count; ++i) std::memset(dst + i * stride, y & 0xff, stride);
    }
};

TEST(PngEncode, FailedSaveLeavesNoTruncatedFile) {
    TempDir dir;
    auto file = dir / "keep.png";
    // The temporary stream is destroyed at the end of this statement, so the old content is
    // flushed and closed before save() starts.
    std::ofstream(file) << "previous";
    FailingSource source;
    EXPECT_THROW(save(source, file.string(), PngOptions{}), IOException);
    // "previous" is 8 bytes long: the old file has to survive the failed save.
    EXPECT_EQ(read_file(file).size(), 8u);
    // A single directory entry means that no temporary file was left beside it either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The file is the same bytes whatever the number of threads: blocks, the
// choice of compressor and the windows fall at the same places. The image
// spans groups of blocks of smooth ramps (zlib's) and of noise and a mix
// (libdeflate's), so that both compressors and the switch between them occur.
TEST(PngEncode, SameBytesOnAnyNumberOfThreads) {
    const int w = 1024, h = 8000;
    Raster source(w, h, PixelFormat{ColorModel::RGB, false, SampleType::UInt8});
    std::uint32_t state = 5;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = source.row(y);
        for (int x = 0; x < w * 3; ++x) {
            // A generator with a fixed seed gives the same image on every run. It steps for smooth
            // samples too, and the unsigned arithmetic wraps by definition.
            state = state * 1664525u + 1013904223u;
            // Rows below 5500 are ramps, 5500 to 6999 pure noise, and from 7000 on tiles of 300
            // samples by 40 rows alternate. At row 7000, y / 40 is 175, so samples 0 to 299 give
            // an odd sum and are smooth, while 300 to 599 give 176 and are noisy.
            const bool noisy = y >= 5500 && (y < 7000 || (x / 300 + y / 40) % 2 == 0);
            // Noise is taken from the top 8 bits, because the low bits of such a generator repeat
            // after short periods. The ramp can exceed 255 and wraps in the cast.
            row[x] = noisy ? static_cast<std::uint8_t>(state >> 24)
                           : static_cast<std::uint8_t>((x / 3) * (x % 3 + 1) / 8 + y / 50);
        }
    }
    struct Case {
        const char* name;
        bool progressive;
        int level;
        int rows;
    };
    for (const Case c :
         {Case{"default", false, 6, h}, Case{"level 9", false, 9, 6000}, Case{"progressive", true, 6, 3000}}) {
        SCOPED_TRACE(c.name);
        // Crops from the bottom, so that the shorter cases keep the noisy and mixed rows as well
        // as some ramps: 6000 rows start at 2000 and keep 3500 smooth ones, 3000 rows start at
        // 5000 and keep 500.
        const Raster image = c.rows == h ? source : imaging::crop(source, 0, h - c.rows, w, c.rows);
        PngOptions o;
        o.color_type = PngColorType::Truecolor;
        o.progressive = c.progressive;
        o.compression_level = c.level;
        std::vector<std::uint8_t> first;
        for (unsigned threads : {1u, 2u, 8u, 15u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            // Set before encoding and put back straight after it, so the decoding and the
            // comparisons run with the ordinary setting.
            set_worker_count(threads);
            MemoryStream out;
            RasterRowSource rows = borrow_rows(image);
            encode(rows, out, o);
            set_worker_count(0);
            std::vector<std::uint8_t> bytes = out.take_bytes();
            if (first.empty()) {
                // The single-threaded result is decoded once and becomes the reference. Later runs
                // need no decoding, since equal bytes mean equal pixels.
                MemoryStream in(bytes);
                const Raster decoded = decode_png(in).raster;
                EXPECT_EQ(differing_samples(decoded, image), 0u);
                first = std::move(bytes);
            } else {
                // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not lists
                // of bytes.
                EXPECT_TRUE(bytes == first) << bytes.size() << " bytes against " << first.size();
            }
        }
    }
}

// Images encoded inside the bodies of a parallel loop, every worker
// writing one at once: each stream is written on its own thread, with
// more blocks than it may hold in flight, and none waits for a worker.
TEST(PngEncode, EncodesInsidePoolBodiesFinish) {
    set_worker_count(2);  // few blocks in flight for each stream
    const Raster source = sample_image(1500, 1000, PixelFormat::rgba8(), 3);
    // Twice as many images as hardware threads, and at least 4: hardware_concurrency() may return
    // 0 when the number is unknown.
    const std::size_t count = 2 * std::max(2u, std::thread::hardware_concurrency());
    // Sized before the loop starts. A body writes its own element and no other, so the threads
    // need no lock.
    std::vector<std::vector<std::uint8_t>> files(count);
    // An exception must not leave the worker count at 2 for the tests that follow, so it is reset
    // and the exception is passed on to fail this test.
    try {
        parallel_for(count, [&](std::size_t i) {
            MemoryStream out;
            RasterRowSource rows = borrow_rows(source);
            encode(rows, out, PngOptions{});
            files[i] = out.take_bytes();
        });
    } catch (...) {
        set_worker_count(0);
        throw;
    }
    set_worker_count(0);
    MemoryStream in(files.front());
    EXPECT_EQ(differing_samples(decode_png(in).raster, source), 0u);
    // One decoded image vouches for the rest, as they must match it byte for byte.
    for (const auto& f : files) EXPECT_TRUE(f == files.front());
}

// A file for the decoder to read, given by the Pillow mode and by the save arguments, which are
// written as a Python dict literal.
struct DecodeCase {
    const char* name;
    const char* mode;    // Pillow mode written
    const char* kwargs;  // save arguments
};

class PngDecode : public ::testing::TestWithParam<DecodeCase> {};

// Files written by Pillow decode to what Pillow itself reads from them.
TEST_P(PngDecode, ReadsFilesOfAnotherWriter) {
    VEMORA_REQUIRE_PILLOW();
    const DecodeCase& c = GetParam();
    TempDir dir;
    const std::string mode = c.mode;
    const std::string src_mode = mode == "P" || mode == "1" ? "RGBA" : mode;
    Raster src = sample_image(57, 33, PixelFormat::rgba8(), 3);
    if (mode == "L" || mode == "1") src = imaging::convert(src, {ColorModel::Gray, false, SampleType::UInt8});
    if (mode == "LA") src = imaging::convert(src, {ColorModel::Gray, true, SampleType::UInt8});
    if (mode == "RGB") src = imaging::convert(src, {ColorModel::RGB, false, SampleType::UInt8});
    // One bit per channel leaves at most 16 RGBA colours, the number that the palette step below
    // allows.
    if (mode == "P") src = posterize(std::move(src), 1);
    auto file = dir / "in.png";
    std::string kwargs = c.kwargs;
    if (mode == "P" || mode == "1") {
        // Let Pillow make the palette or bilevel image itself.
        auto raw = dir / "raw.png";
        // Pillow writes a plain grey or RGBA file here, and ImageMagick then turns it into the
        // bilevel or palette PNG that is decoded.
        pillow_encode(src, mode == "1" ? "L" : "RGBA", raw, "PNG");
        ASSERT_EQ(magick(raw.string() + (mode == "1" ? " -monochrome " : " -colors 16 -type PaletteAlpha ") +
                         "PNG8:" + file.string() + (mode == "1" ? "" : "")),
                  0);
    } else {
        pillow_encode(src, src_mode, file, "PNG", kwargs);
    }
    FileStream in(file.string(), FileMode::Read);
    auto ours = decode_png(in);
    // The mode follows the format our decoder returned, so samples are compared one to one and the
    // test does not prescribe that format.
    const char* cmp = ours.raster.format().model == ColorModel::RGB ? (ours.raster.format().alpha ? "RGBA" : "RGB")
                      : ours.raster.format().alpha                  ? "LA"
                                                                    : "L";
    // The reference is Pillow's reading of the finished file and not src, because reducing to a
    // palette or to black and white may change pixels.
    Raster theirs = pillow_decode(file, cmp);
    EXPECT_EQ(differing_samples(ours.raster, theirs), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, PngDecode,
                         ::testing::Values(DecodeCase{"rgba", "RGBA", "{}"},
                                           DecodeCase{"rgb", "RGB", "{'optimize': True}"},
                                           DecodeCase{"gray", "L", "{}"}, DecodeCase{"gray_alpha", "LA", "{}"},
                                           DecodeCase{"palette_alpha", "P", "{}"}, DecodeCase{"bilevel", "1", "{}"},
                                           DecodeCase{"rgb_dpi", "RGB", "{'dpi': (72, 72)}"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngDecode, ReadsSixteenBitFromImageMagick) {
    VEMORA_REQUIRE_MAGICK();
    TempDir dir;
    auto file = dir / "g16.png";
    // Asks for 16 bits and interlacing together, so that the passes are rebuilt from two-byte
    // samples.
    ASSERT_EQ(magick("-size 31x17 gradient:black-white -depth 16 -interlace PNG " + file.string()), 0);
    FileStream in(file.string(), FileMode::Read);
    auto ours = decode_png(in);
    EXPECT_TRUE(ours.options.progressive);
    // Fatal, since the comparison below means something only if the decoder kept all 16 bits.
    ASSERT_EQ(ours.raster.format().type, SampleType::UInt16);
    Raster theirs = magick_decode(file, "gray", 16);
    EXPECT_EQ(differing_samples(imaging::convert(ours.raster, theirs.format()), theirs), 0u);
}

std::vector<std::uint8_t> png_bytes(int w, int h) {
    MemoryStream out;
    encode(sample_image(w, h, PixelFormat::rgba8()), out, PngOptions{});
    return out.take_bytes();
}

TEST(PngDecode, BadInputRaisesPngImageException) {
    auto good = png_bytes(20, 20);
    // An exception of another type is not caught here and fails the test, so every kind of damage
    // has to surface as PngImageException with a message longer than 10 characters.
    auto expect_error = [](std::vector<std::uint8_t> bytes, const char* what) {
        MemoryStream in(std::move(bytes));
        try {
            decode_png(in);
            ADD_FAILURE() << "no error for " << what;
        } catch (const PngImageException& e) {
            EXPECT_STREQ(e.type_name(), "Vemora.PSD.CoreExceptions.ImageFormats.PngImageException");
            EXPECT_GT(std::strlen(e.what()), 10u) << what;
        }
    };
    expect_error({}, "empty");
    expect_error(std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), "truncated");
    auto corrupt = good;
    corrupt[60] ^= 0x55;  // inside IDAT: CRC mismatch
    expect_error(corrupt, "corrupt");
    // A header claiming a huge image over a few bytes of data.
    auto huge = good;
    std::uint8_t dims[8] = {0, 1, 0, 0, 0, 1, 0, 0};  // 65536 x 65536
    // Width and height start at offset 16, after 8 bytes of signature, 4 of length and 4 of type.
    // The pixel count is 2^32, which would wrap to 0 in 32-bit arithmetic.
    std::memcpy(huge.data() + 16, dims, 8);
    // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is stored
    // at 29. It is renewed so that the size is refused and not a checksum mismatch.
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, huge.data() + 12, 17));
    std::uint8_t be[4] = {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)};
    std::memcpy(huge.data() + 29, be, 4);
    expect_error(huge, "huge");
}

// A chunk of the given type whose header claims `claimed` bytes (its own
// length by default), with its CRC.
std::vector<std::uint8_t> png_chunk(const char* type, std::vector<std::uint8_t> data,
                                    std::optional<std::uint32_t> claimed = std::nullopt) {
    // A claimed length changes the header alone; the data that follows keeps its real size.
    const std::uint32_t n = claimed.value_or(static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> c(8 + data.size());
    const std::uint8_t length[4] = {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8),
                                    std::uint8_t(n)};
    std::memcpy(c.data(), length, 4);
    std::memcpy(c.data() + 4, type, 4);
    std::copy(data.begin(), data.end(), c.begin() + 8);
    // Computed while the buffer holds just length, type and data, so it must come before the
    // insert. With 2 data bytes the buffer is 10 long, the CRC covers 6 of them, and the finished
    // chunk has 14.
    const auto crc = static_cast<std::uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(c.size() - 4)));
    c.insert(c.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)});
    return c;
}

// libpng takes (and clears) the memory a chunk header claims before reading
// the chunk: a 254-byte file claiming a 2 GB text chunk is refused at its
// header, whatever the chunk's type.
TEST(PngDecode, ChunksClaimingMoreThanTheFileAreRefused) {
    for (const char* type : {"tEXt", "zTXt", "iCCP", "eXIf", "prVt"}) {
        std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        auto append = [&](const std::vector<std::uint8_t>& c) { file.insert(file.end(), c.begin(), c.end()); };
        // A 1 x 1 grey image of 8 bits, so that nothing but the next chunk's length can look too
        // large.
        append(png_chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0}));
        // A keyword and its closing zero, as a text chunk begins, filled up with text to 200
        // bytes.
        std::vector<std::uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
        text.resize(200, 'x');
        // 0x7ffffff0 is 2147483632, just below PNG's own maximum of 2^31 - 1. The length is thus
        // legal in itself and can be refused only by comparing it with the size of the file.
        append(png_chunk(type, text, 0x7ffffff0u));
        // Signature and IHDR take 33 bytes and the chunk 212, so 9 zero bytes bring the 245 up to
        // 254.
        file.resize(254);
        MemoryStream in(std::move(file));
        try {
            decode_png(in);
            ADD_FAILURE() << "no error for " << type;
        } catch (const PngImageException& e) {
            // Looks for the claimed number in the message, so that a refusal for some other reason
            // does not pass.
            EXPECT_NE(std::string(e.what()).find("claims 2147483632 bytes"), std::string::npos) << e.what();
        }
    }
    // Chunks that fit still read.
    auto good = png_bytes(20, 20);
    MemoryStream in(good);
    EXPECT_EQ(decode_png(in).raster.width(), 20);
}

// A damaged ancillary chunk is dropped by default and fails a strict load;
// a damaged critical chunk fails both.
TEST(PngDecode, StrictModeRefusesWhatTheDefaultPassesOver) {
    const std::vector<std::uint8_t> good = png_bytes(8, 8);
    std::vector<std::uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
    std::vector<std::uint8_t> chunk = png_chunk("tEXt", text);
    chunk.back() ^= 0xff;                                                // its CRC no longer matches
    std::vector<std::uint8_t> damaged(good.begin(), good.begin() + 33);  // signature and IHDR
    // Spliced in at offset 33, because IHDR has to stay the first chunk. The original chunks
    // follow unchanged.
    damaged.insert(damaged.end(), chunk.begin(), chunk.end());
    damaged.insert(damaged.end(), good.begin() + 33, good.end());
    DecodeLimits strict;
    strict.strict = true;
    {
        // The undamaged file passes a strict load, so the refusal at the end comes from the
        // damaged chunk and not from strict mode as such.
        MemoryStream in(good);
        EXPECT_EQ(decode_png(in, strict).raster.width(), 8);
    }
    {
        MemoryStream in(damaged);
        EXPECT_EQ(decode_png(in).raster.width(), 8);
    }
    MemoryStream in(damaged);
    EXPECT_THROW(decode_png(in, strict), PngImageException);
}

TEST(PngDecode, LimitsAreObeyed) {
    MemoryStream in(png_bytes(100, 100));
    DecodeLimits limits;
    // The image has 100 x 100 = 10000 pixels, one more than allowed.
    limits.max_pixels = 9999;
    EXPECT_THROW(decode_png(in, limits), PngImageException);
}

}  // namespace
