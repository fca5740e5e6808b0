// The TIFF decoder: libtiff directories to rasters, options and metadata.
#include "tiff_io.hpp"
#include "vemora/engine/formats/exif.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vemora::engine::formats {

using detail::from_ucs2;
using detail::kXpTags;
using detail::register_xp_tags;
using detail::TiffFile;
using detail::TiffIo;

namespace {

// TIFFGetField writes through an untyped variadic pointer, so T must be exactly the type libtiff
// stores for the tag; a wrong width would corrupt memory or leave part of the value unset. The
// fallback replaces an absent tag, not a stored zero.
template <class T>
T field_or(TIFF* t, ttag_t tag, T fallback) {
    T v{};
    return TIFFGetField(t, tag, &v) ? v : fallback;
}

// The text belongs to libtiff and lasts no longer than the current directory, so it is copied. An
// absent tag and an empty text both give an empty string.
std::string string_field(TIFF* t, ttag_t tag) {
    const char* s = nullptr;
    return TIFFGetField(t, tag, &s) && s ? std::string(s) : std::string();
}

// Copies the current directory's tags into options. Enum fields are plain casts of the file's
// numbers, so they can hold values that no enumerator names. Nothing here is validated, and the
// pixels are not touched.
TiffOptions options_of(TIFF* t) {
    TiffOptions o;
    o.compression = static_cast<TiffCompressions>(field_or<std::uint16_t>(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE));
    std::uint16_t photo = 0;
    if (TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo)) o.photometric = static_cast<TiffPhotometrics>(photo);
    const std::uint16_t spp = field_or<std::uint16_t>(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    // libtiff reports one depth and one sample format for the whole directory, so the value is
    // repeated per sample: 8-bit RGB becomes {8, 8, 8}.
    o.bits_per_sample.assign(spp, field_or<std::uint16_t>(t, TIFFTAG_BITSPERSAMPLE, 1));
    o.sample_format.assign(
        spp, static_cast<TiffSampleFormats>(field_or<std::uint16_t>(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT)));
    o.planar_configuration =
        static_cast<TiffPlanarConfigs>(field_or<std::uint16_t>(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG));
    o.predictor = static_cast<TiffPredictor>(field_or<std::uint16_t>(t, TIFFTAG_PREDICTOR, PREDICTOR_NONE));
    o.byte_order = TIFFIsBigEndian(t) ? TiffByteOrder::BigEndian : TiffByteOrder::LittleEndian;
    o.orientation = static_cast<TiffOrientations>(field_or<std::uint16_t>(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT));
    o.fill_order = static_cast<TiffFillOrders>(field_or<std::uint16_t>(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB));
    o.sub_file_type = static_cast<TiffNewSubFileTypes>(field_or<std::uint32_t>(t, TIFFTAG_SUBFILETYPE, 0));
    o.threshholding =
        static_cast<TiffThresholds>(field_or<std::uint16_t>(t, TIFFTAG_THRESHHOLDING, THRESHHOLD_BILEVEL));
    o.resolution_unit =
        static_cast<TiffResolutionUnits>(field_or<std::uint16_t>(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH));
    o.image_width = field_or<std::uint32_t>(t, TIFFTAG_IMAGEWIDTH, 0);
    o.image_length = field_or<std::uint32_t>(t, TIFFTAG_IMAGELENGTH, 0);
    if (TIFFIsTiled(t)) {
        o.tile_width = field_or<std::uint32_t>(t, TIFFTAG_TILEWIDTH, 0);
        o.tile_length = field_or<std::uint32_t>(t, TIFFTAG_TILELENGTH, 0);
    } else {
        // A file may store a huge rows-per-strip to mean "the whole image in one strip"; the clamp
        // turns that into the image length.
        o.rows_per_strip = std::min(field_or<std::uint32_t>(t, TIFFTAG_ROWSPERSTRIP, o.image_length), o.image_length);
    }
    std::uint16_t extra_count = 0;
    std::uint16_t* extra = nullptr;
    // The first extra sample alone decides the alpha storage. The count is tested before extra[0]
    // is read, as the array may be missing.
    if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra_count, &extra) && extra_count)
        o.alpha_storage = static_cast<TiffAlphaStorage>(extra[0]);
    o.premultiply_components = o.alpha_storage == TiffAlphaStorage::Associated;
    if (o.compression == TiffCompressions::Jpeg) o.compressed_quality = field_or<int>(t, TIFFTAG_JPEGQUALITY, 75);
    o.fax_t4_options = static_cast<Group3Options>(field_or<std::uint32_t>(t, TIFFTAG_GROUP3OPTIONS, 0));
    float xr = 0, yr = 0, xp = 0, yp = 0;
    // Both axes must be present and positive, otherwise neither resolution is taken over.
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(t, TIFFTAG_YRESOLUTION, &yr) && xr > 0 && yr > 0) {
        o.xresolution = TiffRational::from(xr);
        o.yresolution = TiffRational::from(yr);
        // Values per centimetre become values per inch: 100 per cm gives 254. With no unit the
        // numbers are merely an aspect ratio, so resolution_settings is left at its default while
        // the two rationals keep them.
        const double k = o.resolution_unit == TiffResolutionUnits::Centimeter ? 2.54 : 1;
        if (o.resolution_unit != TiffResolutionUnits::None) o.resolution_settings = {xr * k, yr * k};
    }
    if (TIFFGetField(t, TIFFTAG_XPOSITION, &xp)) o.xposition = TiffRational::from(xp);
    if (TIFFGetField(t, TIFFTAG_YPOSITION, &yp)) o.yposition = TiffRational::from(yp);
    o.artist = string_field(t, TIFFTAG_ARTIST);
    o.copyright = string_field(t, TIFFTAG_COPYRIGHT);
    o.date_time = string_field(t, TIFFTAG_DATETIME);
    o.document_name = string_field(t, TIFFTAG_DOCUMENTNAME);
    o.image_description = string_field(t, TIFFTAG_IMAGEDESCRIPTION);
    o.scanner_manufacturer = string_field(t, TIFFTAG_MAKE);
    o.scanner_model = string_field(t, TIFFTAG_MODEL);
    o.page_name = string_field(t, TIFFTAG_PAGENAME);
    o.software_type = string_field(t, TIFFTAG_SOFTWARE);
    o.target_printer = string_field(t, TIFFTAG_TARGETPRINTER);
    int ink_count = 0;
    const char* inks = nullptr;
    if (TIFFGetField(t, TIFFTAG_INKNAMES, &ink_count, &inks) && inks)
        o.ink_names.assign(inks, static_cast<std::size_t>(ink_count));
    std::uint16_t a = 0, b = 0;
    if (TIFFGetField(t, TIFFTAG_PAGENUMBER, &a, &b)) o.page_number = {a, b};
    if (TIFFGetField(t, TIFFTAG_HALFTONEHINTS, &a, &b)) o.half_tone_hints = {a, b};
    if (TIFFGetField(t, TIFFTAG_YCBCRSUBSAMPLING, &a, &b) && o.photometric == TiffPhotometrics::Ycbcr)
        o.y_cb_cr_subsampling = {a, b};
    // The order of these pointers must match the order of tags in kXpTags, since one index walks
    // both arrays.
    std::string* xp_fields[5] = {&o.xp_title, &o.xp_comment, &o.xp_author, &o.xp_keywords, &o.xp_subject};
    for (int i = 0; i < 5; ++i) {
        std::uint32_t n = 0;
        const std::uint8_t* data = nullptr;
        if (TIFFGetField(t, kXpTags[i], &n, &data) && data) *xp_fields[i] = from_ucs2(data, n);
    }
    std::uint64_t exif = 0;
    // The options hold a 32-bit offset. BigTIFF can store a larger one, which is dropped here
    // rather than cut down to a wrong position.
    if (TIFFGetField(t, TIFFTAG_EXIFIFD, &exif) && exif && exif <= 0xffffffffu)
        o.exif_ifd_offset = static_cast<std::uint32_t>(exif);
    const bool tiled = TIFFIsTiled(t);
    std::uint64_t* offsets = nullptr;
    std::uint64_t* counts = nullptr;
    // Counts chunks over all planes: an image of 4 strips stored as 3 separate planes has 12. The
    // offset and byte count arrays have that many entries.
    const std::uint32_t chunks = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    // The lists are filled when both arrays are available, so offsets are not stored without their
    // byte counts. The arrays belong to libtiff and are copied.
    if (TIFFGetField(t, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) && offsets &&
        TIFFGetField(t, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) && counts) {
        (tiled ? o.tile_offsets : o.strip_offsets).assign(offsets, offsets + chunks);
        (tiled ? o.tile_byte_counts : o.strip_byte_counts).assign(counts, counts + chunks);
    }
    return o;
}

// Reads integer sample i of a row at `bps` bits (MSB first below 8).
inline std::uint32_t sample_at(const std::uint8_t* row, std::size_t i, int bps) {
    switch (bps) {
        case 8:
            return row[i];
        case 16: {
            std::uint16_t v;
            // libtiff has already put the samples in the machine's byte order; memcpy avoids an
            // unaligned 16-bit read.
            std::memcpy(&v, row + 2 * i, 2);
            return v;
        }
        default: {
            // With 2 bits, sample 5 starts at bit 10: byte 1, bit 2 from the top. The shift is 8 -
            // 2 - 2 = 4 and the mask 3. Depths of 1, 2 and 4 divide 8, so a sample does not cross
            // a byte boundary.
            const std::size_t bit = i * static_cast<std::size_t>(bps);
            return (row[bit / 8] >> (8 - bps - static_cast<int>(bit % 8))) & ((1u << bps) - 1);
        }
    }
}

// The path for layouts that decode_page does not unpack itself. libtiff converts to 8-bit RGBA, so
// deeper samples lose precision and the result has an alpha channel whether or not the file has
// one.
Raster decode_rgba(TiffFile& f, std::uint32_t w, std::uint32_t h) {
    char message[1024] = {};
    if (!TIFFRGBAImageOK(f.get(), message))
        throw NotSupportedException(std::string("TIFF layout cannot be decoded: ") + message + ".");
    Raster r(static_cast<int>(w), static_cast<int>(h), PixelFormat::rgba8());
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    // The final 0 asks libtiff not to stop at the first error, so damaged parts need not cost the
    // whole image.
    if (!TIFFReadRGBAImageOriented(f.get(), w, h, px.data(), ORIENTATION_TOPLEFT, 0)) f.fail("image could not be read");
    for (std::size_t i = 0; i < px.size(); ++i) {
        std::uint8_t* p = r.bytes().data() + 4 * i;
        const std::uint32_t v = px[i];
        const std::uint8_t a = static_cast<std::uint8_t>(TIFFGetA(v));
        // The RGBA interface gives premultiplied colour.
        auto un = [&](std::uint32_t c) {
            // Divides by alpha with rounding: colour 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. Alpha 0 is left out as it would divide by zero, and 255 would change nothing.
            // The minimum catches colour greater than alpha, which would overflow a byte.
            return static_cast<std::uint8_t>(a == 0 || a == 255 ? c
                                                                : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
        };
        p[0] = un(TIFFGetR(v)), p[1] = un(TIFFGetG(v)), p[2] = un(TIFFGetB(v)), p[3] = a;
    }
    return r;
}

// What the pages decoded so far took: their bytes, and the bytes of file
// they needed at least.
struct ExpansionBudget {
    // One instance is passed by reference through all pages of a file, so the totals keep growing
    // from page to page.
    std::uint64_t decoded = 0, input_needed = 0;
};

// The pixels the pages decode to must stay in proportion to the file: every
// compression has a largest expansion (fax codes a blank row in a few bits),
// so a small file cannot claim a huge image and make us allocate it. Over
// all pages together, as pages may share their strips.
void check_expansion(TiffFile& f, ExpansionBudget& budget, std::uint32_t w, std::uint32_t h, std::uint32_t spp,
                     std::uint32_t bps, std::uint16_t comp) {
    // Rows are rounded up to whole bytes before multiplying by the height: 10 pixels of 1 bit take
    // 2 bytes per row.
    const std::uint64_t decoded = (std::uint64_t(w) * spp * std::max<std::uint32_t>(bps, 1) + 7) / 8 * h;
    std::uint64_t ratio;
    switch (comp) {
        case COMPRESSION_NONE:
            ratio = 1;
            break;
        case COMPRESSION_PACKBITS:
            ratio = 128;
            break;
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:
        case COMPRESSION_CCITTRLEW:
            // A blank fax row costs about the same few bits at any width, so the possible
            // expansion grows with the width: for rows of 20000 pixels the ratio is 20000.
            ratio = std::max<std::uint64_t>(1024, w);
            break;
        default:
            ratio = 1100;
            break;  // LZW, Deflate and JPEG expand less than this
    }
    budget.decoded += decoded;
    // The least input that could produce this page. A 1000x1000 RGB page of 8 bits decodes to
    // 3000000 bytes, so with PackBits it needs 3000000 / 128 = 23437.
    budget.input_needed += decoded / ratio;
    // Both conditions must hold. Until the decoded total passes the allowance, small files with
    // strongly compressed pages are accepted without regard to the ratio.
    if (budget.decoded > detail::kExpansionAllowance && budget.input_needed > static_cast<std::uint64_t>(f.size()))
        f.fail("image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is far larger than the " +
               std::to_string(f.size()) + " bytes of the file can hold");
}

// Decodes the current directory and adds its XMP, ICC profile and description to meta. Grey,
// palette, RGB, CMYK and Lab layouts of supported depths are unpacked here at their own precision;
// the rest goes to decode_rgba. Failures throw.
Raster decode_page(TiffFile& f, const DecodeLimits& limits, ExpansionBudget& budget, ImageMetadata& meta) {
    TIFF* t = f.get();
    const std::uint32_t w = field_or<std::uint32_t>(t, TIFFTAG_IMAGEWIDTH, 0),
                        h = field_or<std::uint32_t>(t, TIFFTAG_IMAGELENGTH, 0);
    // Size limits come before any pixel allocation, and check_expansion follows once the sample
    // layout is known.
    detail::check_dimensions<TiffImageException>("TIFF", w, h, limits);
    std::uint32_t n = 0;
    void* data = nullptr;
    if (TIFFGetField(t, TIFFTAG_XMLPACKET, &n, &data) && data)
        meta.xmp_data.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + n);
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &n, &data) && data)
        meta.icc_profile.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + n);
    const std::string description = string_field(t, TIFFTAG_IMAGEDESCRIPTION);
    if (!description.empty()) meta.comments.push_back(description);

    const std::uint16_t spp = field_or<std::uint16_t>(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    const std::uint16_t bps = field_or<std::uint16_t>(t, TIFFTAG_BITSPERSAMPLE, 1);
    const std::uint16_t fmt = field_or<std::uint16_t>(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    const std::uint16_t planar = field_or<std::uint16_t>(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const std::uint16_t comp = field_or<std::uint16_t>(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    check_expansion(f, budget, w, h, spp, bps, comp);
    std::uint16_t photo = 0;
    // Without the tag the sample count decides: three or more are taken as RGB, fewer as grey with
    // black at zero.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo)) photo = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    std::uint16_t extra_count = 0;
    std::uint16_t* extra = nullptr;
    // The result can be ignored: if the tag is absent, extra_count stays 0, and the alpha test
    // below then does not touch the pointer.
    TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);

    // Number of colour samples the native path handles. It stays 0 for photometrics, ink sets or
    // compressions it does not, and that sends the page to decode_rgba.
    int nc = 0;
    ColorModel model = ColorModel::RGB;
    bool palette = false;
    switch (photo) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MASK:  // coverage, read as grey (white where covered)
            nc = 1, model = ColorModel::Gray;
            break;
        case PHOTOMETRIC_RGB:
            nc = 3;
            break;
        case PHOTOMETRIC_PALETTE:
            nc = 1, palette = true;
            break;
        case PHOTOMETRIC_SEPARATED:
            if (field_or<std::uint16_t>(t, TIFFTAG_INKSET, INKSET_CMYK) == INKSET_CMYK && spp >= 4)
                nc = 4, model = ColorModel::CMYK;
            break;
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
        case PHOTOMETRIC_ITULAB:
            nc = 3, model = ColorModel::Lab;
            break;
        case PHOTOMETRIC_YCBCR:
            if (comp == COMPRESSION_JPEG) {
                // Makes libtiff's JPEG codec deliver full RGB pixels instead of subsampled YCbCr.
                // It must be set before the tile or strip sizes are asked for, since those sizes
                // depend on it.
                TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
                nc = 3;
            }
            break;
        default:
            break;
    }
    const bool int_ok = fmt == SAMPLEFORMAT_UINT && (bps == 1 || bps == 2 || bps == 4 || bps == 8 || bps == 16);
    const bool float_ok = fmt == SAMPLEFORMAT_IEEEFP && bps == 32 && !palette;
    // Native unpacking needs a supported sample type and enough samples, and below 8 bits just one
    // colour sample. An RGB page of 4 bits therefore takes the RGBA path, while 4-bit grey stays
    // here.
    const bool native = nc > 0 && spp >= nc && (int_ok || float_ok) && (bps >= 8 || nc == 1) &&
                        comp != COMPRESSION_OJPEG && (model != ColorModel::Lab || bps >= 8);
    if (!native) return decode_rgba(f, w, h);

    // An extra sample of unspecified meaning is not treated as alpha; it is left out of the
    // output.
    const bool alpha =
        spp > nc && extra_count > 0 && (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    const bool associated = alpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    // Palette pages give 8-bit output even for 16-bit indices, as the colours are reduced to bytes
    // below.
    const SampleType type = float_ok                ? SampleType::Float32
                            : bps == 16 && !palette ? SampleType::UInt16
                                                    : SampleType::UInt8;
    Raster out(static_cast<int>(w), static_cast<int>(h), PixelFormat{model, alpha, type});
    const int out_n = out.format().channels();
    const std::size_t out_ss = sample_size(type);
    std::vector<Rgba> colors;
    if (palette) {
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b)) f.fail("palette image has no colour map");
        // libtiff supplies one entry per possible index in each of the three arrays, so a 4-bit
        // page has 16 colours.
        const std::size_t count = std::size_t(1) << bps;
        bool eight = true;  // some writers store 8-bit values in the colour map
        // A single value of 256 or more in any channel marks the whole map as 16-bit, and the high
        // bytes are then used: 65535 >> 8 = 255. Otherwise the values are taken as they are.
        for (std::size_t i = 0; i < count; ++i) eight &= r[i] < 256 && g[i] < 256 && b[i] < 256;
        for (std::size_t i = 0; i < count; ++i)
            colors.push_back(
                eight ? Rgba{std::uint8_t(r[i]), std::uint8_t(g[i]), std::uint8_t(b[i]), 255}
                      : Rgba{std::uint8_t(r[i] >> 8), std::uint8_t(g[i] >> 8), std::uint8_t(b[i] >> 8), 255});
    }
    // Largest integer sample, used for inversion and scaling: 15 for 4 bits, 255 for 8.
    const std::uint32_t max = bps >= 16 ? 65535 : (1u << bps) - 1;
    // With one sample, separate planes and interleaved pixels are the same layout, so the
    // interleaved path serves both.
    const bool separate = planar == PLANARCONFIG_SEPARATE && spp > 1;
    // Samples to be copied: colour plus a recognised alpha. Five-sample RGB with alpha first among
    // the extras uses 4 and skips the fifth.
    const int used = std::min<int>(spp, nc + (alpha ? 1 : 0));

    // Places one decoded row segment (`count` pixels from column x0) of
    // plane `plane` (or all samples) into the output.
    auto place = [&](const std::uint8_t* src, std::uint32_t y, std::uint32_t x0, std::uint32_t count, int plane) {
        std::uint8_t* dst = out.row(static_cast<int>(y)) + static_cast<std::size_t>(x0) * out_n * out_ss;
        // Step between pixels in the source. Interleaved rows advance by spp, not by used, so that
        // unwanted extra samples are stepped over.
        const std::size_t stride = separate ? 1 : spp;
        for (std::uint32_t x = 0; x < count; ++x, dst += out_n * out_ss) {
            for (int k = separate ? plane : 0; k < (separate ? plane + 1 : used); ++k) {
                // Separate planes after the last used one are read by the loops below but
                // contribute nothing.
                if (k >= used) continue;
                const std::size_t i = static_cast<std::size_t>(x) * stride + static_cast<std::size_t>(separate ? 0 : k);
                if (float_ok) {
                    // Float samples are copied bit for bit, before any of the integer adjustments
                    // that follow.
                    std::memcpy(dst + static_cast<std::size_t>(k) * 4, src + 4 * i, 4);
                    continue;
                }
                std::uint32_t v = sample_at(src, i, bps);
                if (palette) {
                    const Rgba& c = colors[std::min<std::size_t>(v, colors.size() - 1)];
                    dst[0] = c.r, dst[1] = c.g, dst[2] = c.b;
                    continue;
                }
                // Inverts so that 0 becomes black: an 8-bit 255 turns into 0. Alpha, at k 1, is
                // left alone.
                if (photo == PHOTOMETRIC_MINISWHITE && k == 0) v = max - v;
                // CIELab stores a and b as signed numbers. Flipping the top bit moves them to an
                // unsigned range centred on the middle: in 8 bits, signed 0 becomes 128 and -128
                // becomes 0.
                if (photo == PHOTOMETRIC_CIELAB && (k == 1 || k == 2)) v ^= (max + 1) / 2;
                if (photo == PHOTOMETRIC_ITULAB && (k == 1 || k == 2)) v = detail::lab_from_itu(v, k, max);
                if (type == SampleType::UInt16) {
                    auto s = static_cast<std::uint16_t>(v);
                    std::memcpy(dst + static_cast<std::size_t>(k) * 2, &s, 2);
                } else {
                    // Stretches shallow samples over the full byte: a 4-bit 5 gives 5 * 255 / 15 =
                    // 85, and 15 gives 255.
                    dst[k] = static_cast<std::uint8_t>(bps == 8 ? v : v * 255 / max);
                }
            }
        }
    };

    // Separate storage has a full set of tiles or strips per sample; interleaved storage has one
    // set.
    const std::uint32_t planes = separate ? spp : 1;
    if (TIFFIsTiled(t)) {
        const std::uint32_t tw = field_or<std::uint32_t>(t, TIFFTAG_TILEWIDTH, 0),
                            tl = field_or<std::uint32_t>(t, TIFFTAG_TILELENGTH, 0);
        // A zero step would keep the tile loops from advancing.
        if (!tw || !tl) f.fail("tile size is zero");
        const tmsize_t size = TIFFTileSize(t);
        const std::uint64_t image_bytes = std::uint64_t(w) * h * spp * std::max<int>(bps / 8, 1);
        // Tiles may be larger than the image they cover, so some excess is normal. The limit is
        // twice the image's bytes plus 64 MiB, tested before the buffer is allocated from a size
        // the file controls.
        if (size <= 0 || static_cast<std::uint64_t>(size) > 2 * image_bytes + (std::uint64_t(64) << 20))
            f.fail("tile size is out of proportion");
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(size));
        const tmsize_t row_bytes = TIFFTileRowSize(t);
        for (std::uint32_t pl = 0; pl < planes; ++pl)
            for (std::uint32_t ty = 0; ty < h; ty += tl)
                for (std::uint32_t tx = 0; tx < w; tx += tw) {
                    if (TIFFReadEncodedTile(t, TIFFComputeTile(t, tx, ty, 0, static_cast<std::uint16_t>(pl)),
                                            buf.data(), size) < 0)
                        f.fail("tile could not be read");
                    // Edge tiles are stored at full size with padding, so rows and columns beyond
                    // the image are cut off. At width 100 with tiles of 64, the second tile gives
                    // min(64, 36) = 36 pixels.
                    for (std::uint32_t r = 0; r < tl && ty + r < h; ++r)
                        place(buf.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(row_bytes), ty + r,
                              tx, std::min(tw, w - tx), static_cast<int>(pl));
                }
    } else {
        // At least 1 keeps the division below valid, and at most h makes one strip cover an image
        // whose tag holds a huge number.
        const std::uint32_t rps =
            std::min(std::max<std::uint32_t>(field_or<std::uint32_t>(t, TIFFTAG_ROWSPERSTRIP, h), 1), h);
        const tmsize_t size = TIFFStripSize(t);
        if (size <= 0) f.fail("strip size is invalid");
        // Sized for a full strip and reused for all of them; the last strip may fill less of it.
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(size));
        const tmsize_t row_bytes = TIFFScanlineSize(t);
        // Rounds up: 100 rows in strips of 32 give 131 / 32 = 4 strips, the last holding 4 rows.
        const std::uint32_t strips = (h + rps - 1) / rps;
        for (std::uint32_t pl = 0; pl < planes; ++pl)
            for (std::uint32_t s = 0; s < strips; ++s) {
                // Strips are numbered plane after plane. With 4 strips per plane, strip 1 of plane
                // 2 is number 9.
                if (TIFFReadEncodedStrip(t, pl * strips + s, buf.data(), size) < 0) f.fail("strip could not be read");
                for (std::uint32_t r = 0; r < rps && s * rps + r < h; ++r)
                    place(buf.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(row_bytes), s * rps + r,
                          0, w, static_cast<int>(pl));
            }
    }
    // Runs after all samples are in place, because separate planes deliver alpha later than the
    // colours it divides.
    if (associated) {
        // Back to straight alpha.
        const int a = out_n - 1;
        for (int y = 0; y < out.height(); ++y) {
            std::uint8_t* p = out.row(y);
            for (int x = 0; x < out.width(); ++x, p += out_n * out_ss) {
                if (type == SampleType::UInt8) {
                    // Fully transparent pixels are skipped to avoid dividing by zero, opaque ones
                    // because nothing would change. Colour 50 at alpha 100 becomes (12750 + 50) /
                    // 100 = 128.
                    if (p[a] && p[a] != 255)
                        for (int c = 0; c < a; ++c)
                            p[c] = static_cast<std::uint8_t>(std::min(255, (p[c] * 255 + p[a] / 2) / p[a]));
                } else if (type == SampleType::UInt16) {
                    // Five entries cover the widest output, CMYK with alpha. The pixel is copied
                    // out and back because the row is a byte buffer.
                    std::uint16_t s[5];
                    std::memcpy(s, p, static_cast<std::size_t>(out_n) * 2);
                    // The rounding sum still fits 32 bits at its largest: 65535 * 65535 + 32767 is
                    // below 2^32.
                    if (s[a] && s[a] != 65535)
                        for (int c = 0; c < a; ++c)
                            s[c] = static_cast<std::uint16_t>(
                                std::min<std::uint32_t>(65535, (s[c] * 65535u + s[a] / 2) / s[a]));
                    std::memcpy(p, s, static_cast<std::size_t>(out_n) * 2);
                } else {
                    float s[5];
                    std::memcpy(s, p, static_cast<std::size_t>(out_n) * 4);
                    // Float colours are not clamped after the division, so values above 1 survive.
                    if (s[a] > 0)
                        for (int c = 0; c < a; ++c) s[c] /= s[a];
                    std::memcpy(p, s, static_cast<std::size_t>(out_n) * 4);
                }
            }
        }
    }
    return out;
}

// The page's EXIF data through the one directory codec, which reads the
// file's bytes (taken once, for the first page that has any). Damaged EXIF
// directories cost the metadata, not the page.
void read_page_exif(TIFF* t, Stream& in, std::vector<std::uint8_t>& file, DecodedImage<TiffOptions>& page) {
    std::uint64_t gps = 0;
    // A page with neither an EXIF nor a GPS directory returns before the file is read into memory.
    if (!page.options.exif_ifd_offset && !(TIFFGetField(t, TIFFTAG_GPSIFD, &gps) && gps)) return;
    try {
        // An empty vector means "not read yet"; the caller passes the same one for each page, so a
        // successful read is shared.
        if (file.empty()) {
            const std::int64_t length = in.length();
            // The parser is given 32-bit offsets, so a file past that range yields no EXIF and no
            // warning.
            if (length <= 0 || length > 0xffffffffLL) return;
            file.resize(static_cast<std::size_t>(length));
            if (in.read_at(0, file.data(), file.size()) != file.size()) {
                // Emptied so that the next page does not mistake a partly filled buffer for the
                // file. The exception is caught below and becomes a warning.
                file.clear();
                throw ImageLoadException("Cannot read EXIF data: the file could not be read again.");
            }
        }
        // Refers to the directory libtiff has current, so this must run before decode_tiff moves
        // to the next page.
        const auto at = TIFFCurrentDirOffset(t);
        if (at > 0xffffffffu) return;
        ExifRecord record = parse_tiff_page_exif(file, static_cast<std::uint32_t>(at));
        page.metadata.exif_data = serialize_exif(record);
        page.options.exif_data = page.metadata.exif_data;
    } catch (const ImageLoadException& e) {
        page.warnings.push_back(e.what());
    } catch (const ArgumentException& e) {
        page.warnings.push_back(std::string("EXIF data kept out: ") + e.what());
    }
}

}  // namespace

// Decodes the pages in file order. An exception from any page ends the call and discards those
// already decoded, whereas the EXIF errors caught in read_page_exif become warnings on their page.
std::vector<DecodedImage<TiffOptions>> decode_tiff(Stream& in, const DecodeLimits& limits) {
    std::vector<std::uint8_t> file;
    TiffIo io{in, {}};
    // The m in the mode turns off memory mapping in libtiff, so data comes through the read calls.
    // io is declared first and so outlives f.
    TiffFile f(io, "rm", 0);
    std::vector<DecodedImage<TiffOptions>> pages;
    ExpansionBudget budget;
    do {
        // Tested before the page is decoded: a file with exactly max_frames pages passes, and one
        // more page fails the whole call.
        if (pages.size() >= limits.max_frames)
            throw TiffImageException("TIFF has more than " + std::to_string(limits.max_frames) + " pages.");
        DecodedImage<TiffOptions> page;
        // Must come before options_of, which asks for the tags in kXpTags.
        register_xp_tags(f.get());
        page.options = options_of(f.get());
        page.raster = decode_page(f, limits, budget, page.metadata);
        page.resolution = page.options.resolution_settings;
        // decode_page has filled the metadata by now, so this copy must not move above that call.
        page.options.xmp_data = page.metadata.xmp_data;
        read_page_exif(f.get(), in, file, page);
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(f.get()) == 1);
    // Leaving the loop can mean the last page or a failed read, as both give a result other than
    // 1. A stored exception is rethrown here so that a failed read does not pass for a shorter
    // file.
    if (io.error.pending) std::rethrow_exception(io.error.pending);
    return pages;
}

}  // namespace vemora::engine::formats
