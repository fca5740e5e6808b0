// Writes small files of every decoder's format, with varied options, as the
// starting corpus of the fuzz targets: fuzz_seeds <dir> makes <dir>/<format>/,
// PSD documents of the modes the corpus lacks among them.
#include "vemora/engine/formats/bmp.hpp"
#include "vemora/engine/formats/exif.hpp"
#include "vemora/engine/formats/gif.hpp"
#include "vemora/engine/formats/jpeg.hpp"
#include "vemora/engine/formats/jpeg2000.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/formats/tiff.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

#include <filesystem>
#include <fstream>
#include <string>

using namespace vemora::engine;
using namespace vemora::engine::formats;
namespace fs = std::filesystem;

namespace {

// Builds a w by h raster in format f whose bytes depend only on their position, so a rerun feeds
// the encoders the same pixels.
Raster image(int w, int h, PixelFormat f) {
    Raster r(w, h, f);
    std::uint8_t v = 7;
    // Each byte is the one before times 31 plus a fifth of its index, cut to 8 bits: 7 gives 217,
    // then 71, 153, 135, 89, and at index 5 the added 1 makes 200. The index is a pointer
    // difference, so bytes() has to be one contiguous run.
    for (auto& b : r.bytes()) b = v = static_cast<std::uint8_t>(v * 31 + (&b - r.bytes().data()) / 5);
    return r;
}

template <class Options>
void seed(const fs::path& dir, const std::string& name, const Raster& r, const Options& o) {
    // Succeeds when the directory is already there, so several seeds can share one. A failure
    // throws, and main has no handler, so the run ends there.
    fs::create_directories(dir);
    save(r, (dir / name).string(), o);
}

// A bitmap document wider than a byte, with a layer over part of it.
void seed_bitmap_psd(const fs::path& dir) {
    fs::create_directories(dir);
    // 21 is not a multiple of 8: at one bit a pixel a row takes two full bytes and 5 bits of a
    // third. The PlaneFormat below has to repeat these numbers.
    psd::Document d = psd::Document::create(21, 5, psd::ColorMode::Bitmap, 1, 1);
    const psd::PlaneFormat f{21, 5, 1};
    std::vector<std::uint8_t> bits(f.plane_bytes());
    // The product binds before the xor, so i = 1 gives 0x5a ^ 0x25 = 0x7f. Padding bits at the row
    // ends get set too.
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(0x5a ^ i * 37);
    d.merged_mutable()[0].set_pixels(f, bits);
    d.save((dir / "bitmap.psd").string());
}

// Groups nested deeper than the compositor takes, around one pixel: the
// compositing run starts from a refusal a few mutations from a render.
void seed_nested_groups_psd(const fs::path& dir) {
    fs::create_directories(dir);
    psd::Document d = psd::Document::create(2, 2, psd::ColorMode::RGB, 8, 3);
    constexpr int levels = 120;
    // Adds an empty layer that serves only as a group marker; the type in its lsct block tells
    // which end of a group it is.
    auto section = [&](psd::SectionType type) {
        d.add_layer("group", {0, 0, 0, 0})
            .blocks()
            .set(psd::SectionDividerBlock{psd::fourcc("lsct"), type, std::nullopt, std::nullopt});
    };
    // PSD lists layers from the bottom up, so the markers that end the groups come before the
    // content and the opening folders after it. Both loops must run the same number of times, or
    // the groups do not pair up.
    for (int i = 0; i < levels; ++i) section(psd::SectionType::SectionDivider);
    psd::Layer& inside = d.add_layer("inside", {0, 0, 1, 1});
    const psd::PlaneFormat f{1, 1, 8};
    // One byte is a whole plane for 1 by 1 at 8 bits. The channels are set through the reference
    // before add_layer is called again.
    for (std::int16_t c : {std::int16_t{0}, std::int16_t{1}, std::int16_t{2}, psd::channel_id::transparency})
        inside.set_channel(c, f, std::vector<std::uint8_t>(1, 200));
    for (int i = 0; i < levels; ++i) section(psd::SectionType::OpenFolder);
    d.save((dir / "nested_groups.psd").string());
}

// A filter-effects block of two masks, the first with its extra plane
// (under a flag byte other than 1), the second without.
void seed_filter_effects(const fs::path& dir) {
    fs::create_directories(dir);
    psd::FilterEffectsBlock b;
    psd::FilterEffectMask m;
    m.id = "mask";
    m.rect = psd::Rect{0, 0, 2, 2};
    m.max_channels = 1;
    // max_channels is 1 but there are three slots: the layout adds one for the user mask and one
    // for the sheet mask. Only slot 0 is filled, with one byte for each pixel of the 2 by 2
    // rectangle.
    m.channels.resize(3);
    m.channels[0] = psd::FilterEffectChannel{true, 0, {1, 2, 3, 4}, true};
    m.has_extra = true;
    m.extra_flag = 2;
    m.extra_rect = psd::Rect{0, 0, 1, 1};
    m.extra = psd::FilterEffectChannel{true, 0, {9}, true};
    b.masks.push_back(m);
    // push_back stored a copy, so this changes just the second record. Both keep the id "mask", so
    // a move by that id has two records to shift, and an extra rectangle in the first alone.
    m.has_extra = false;
    b.masks.push_back(m);
    const std::vector<std::uint8_t> bytes = psd::encode(b);
    std::ofstream(dir / "FXid-extra", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const fs::path root = argv[1];
    // The odd width exercises row padding: 9 RGB pixels are 27 bytes, which BMP pads to 28, and 9
    // pixels at 4 bits end in half a byte.
    const Raster rgba = image(9, 7, PixelFormat::rgba8()),
                 rgb = image(9, 7, {ColorModel::RGB, false, SampleType::UInt8}),
                 gray16 = image(9, 7, {ColorModel::Gray, false, SampleType::UInt16});
    PngOptions p;
    seed(root / "png", "rgba.png", rgba, p);
    // Option objects are reused from seed to seed, so a setting stays until it is overwritten or
    // the object is reset with {}.
    p.progressive = true, p.color_type = PngColorType::IndexedColor, p.bit_depth = 4;
    seed(root / "png", "indexed.png", rgba, p);
    p = {}, p.color_type = PngColorType::Grayscale, p.bit_depth = 16;
    seed(root / "png", "gray16.png", gray16, p);
    TiffOptions t;
    seed(root / "tiff", "lzw.tif", rgba, t);
    // TIFF tile sides are multiples of 16, so one tile covers the 9 by 7 image and is mostly
    // padding; separate planes give each channel its own tile.
    t.tile_width = t.tile_length = 16, t.compression = TiffCompressions::AdobeDeflate,
    t.planar_configuration = TiffPlanarConfigs::Separate;
    seed(root / "tiff", "tiled.tif", rgb, t);
    // A page with Exif and GPS directories beside it, for the TIFF decoder
    // and, as a TIFF structure, for the EXIF reader.
    ExifRecord exif;
    const std::uint16_t iso = 400;
    put_tag(exif.exif, tiff_short_tag(0x8827, std::span<const std::uint16_t>(&iso, 1)));
    // Degrees, minutes and seconds as fractions: 51° 30' 0".
    const TiffRational latitude[] = {{51, 1}, {30, 1}, {0, 1}};
    put_tag(exif.gps, tiff_rational_tag(0x0002, latitude));
    t = {}, t.exif_data = serialize_exif(exif);
    seed(root / "tiff", "exif.tif", rgb, t);
    seed(root / "exif", "exif.tif", rgb, t);
    seed(root / "tiff", "fax4.tif", rgb, TiffOptions::from_expected_format(TiffExpectedFormat::TiffCcittFax4));
    seed(root / "tiff", "jpeg.tif", rgb, TiffOptions::from_expected_format(TiffExpectedFormat::TiffJpegYCbCr));
    BmpOptions b;
    seed(root / "bmp", "rgb24.bmp", rgb, b);
    // Depth and compression change together, since BMP allows RLE8 only at 8 bits and RLE4 only at
    // 4.
    b.bits_per_pixel = 8, b.compression = BitmapCompression::Rle8;
    seed(root / "bmp", "rle8.bmp", rgb, b);
    b.bits_per_pixel = 4, b.compression = BitmapCompression::Rle4;
    seed(root / "bmp", "rle4.bmp", rgb, b);
    b.bits_per_pixel = 32, b.compression = BitmapCompression::Bitfields;
    seed(root / "bmp", "fields.bmp", rgba, b);
    GifOptions g;
    seed(root / "gif", "plain.gif", rgba, g);
    g.interlaced = true, g.xmp_data = {'<', 'x', '/', '>'};
    seed(root / "gif", "interlaced.gif", rgba, g);
    JpegOptions j;
    seed(root / "jpeg", "baseline.jpg", rgb, j);
    j.compression_type = JpegCompressionMode::Progressive, j.comment = "c", j.xmp_data = {'<', 'x', '/', '>'};
    seed(root / "jpeg", "progressive.jpg", rgb, j);
    j = {}, j.color_type = JpegCompressionColorMode::Grayscale;
    seed(root / "jpeg", "gray.jpg", rgb, j);
    j = {}, j.compression_type = JpegCompressionMode::JpegLs, j.comment = "c";
    seed(root / "jpeg", "lossless.jls", rgb, j);
    // No reset here: the JPEG-LS mode and the comment carry over, and samples may now be off by up
    // to 2.
    j.jpeg_ls_allowed_lossy_error = 2, j.jpeg_ls_interleave_mode = JpegLsInterleaveMode::None;
    seed(root / "jpeg", "near-lossless.jls", rgb, j);
    j = {}, j.compression_type = JpegCompressionMode::Lossless, j.comment = "c";
    seed(root / "jpeg", "lossless.jpg", rgb, j);
    seed(root / "jpeg_lossless", "rgb8.jpg", rgb, j);
    // Lossless mode and the comment stay set for this seed and the next, while colour type and
    // depth are replaced in both.
    j.color_type = JpegCompressionColorMode::Grayscale, j.bits_per_channel = 12;
    seed(root / "jpeg_lossless", "gray12.jpg", rgb, j);
    j.color_type = JpegCompressionColorMode::Cmyk, j.bits_per_channel = 16;
    seed(root / "jpeg_lossless", "cmyk16.jpg", rgb, j);
    Jpeg2000Options k;
    seed(root / "jpeg2000", "lossless.j2k", rgba, k);
    k.codec = Jpeg2000Codec::Jp2, k.irreversible = true, k.compression_ratios = {20, 5};
    seed(root / "jpeg2000", "lossy.jp2", rgb, k);
    seed_bitmap_psd(root / "psd");
    seed_nested_groups_psd(root / "psd");
    seed_filter_effects(root / "effect_blocks");
    return 0;
}
