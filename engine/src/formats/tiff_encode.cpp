// The TIFF encoder: pages of rows to libtiff directories.
#include "tiff_io.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/formats/exif.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/imaging/quantize.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <set>

namespace vemora::engine::formats {

using detail::compression_name;
using detail::kXpTags;
using detail::register_xp_tags;
using detail::TiffFile;
using detail::TiffIo;
using detail::ucs2;

namespace {

// The sample layout of one page. plan_for fills it from the options and the source format,
// set_tags writes it into the directory, and encode_page converts and packs the rows by it. Tags
// and data must come from the same Plan, because a reader unpacks the rows by what the tags say.
struct Plan {
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    int nc = 3;          // colour samples
    bool alpha = false;  // one extra sample
    int bps = 8;
    bool is_float = false;
    bool palette = false;
    // True when the colour samples are multiplied by the alpha before packing. It also picks the
    // ExtraSamples value, so the tag and the data agree on what the alpha means.
    bool associated = false;
    bool log_luv = false;  // floats written as CIE XYZ (SGILog colour)
    bool mask = false;     // 1-bit coverage from the alpha (transparency mask)
    PixelFormat unpacked;  // what rows are converted to before packing
    // Samples per pixel in the file, not in the unpacked rows. The two differ for a mask, which
    // unpacks to grey and alpha but stores one sample, and for a palette page, which unpacks to
    // RGBA but stores one index.
    int spp() const { return nc + (alpha ? 1 : 0); }
};

// Decides the layout in a fixed order: the photometric interpretation first, then the colour model
// and count it implies, then the sample size and alpha, and last the checks on how these combine.
// Masks and the log encodings return early with their own fixed layouts. Whatever cannot be
// combined throws here, before set_tags touches the directory.
Plan plan_for(const RowSource& src, const TiffOptions& o) {
    const PixelFormat sf = src.format();
    Plan p;
    using P = TiffPhotometrics;
    using C = TiffCompressions;
    const bool sgilog = o.compression == C::Sgilog || o.compression == C::Sgilog24;
    // An explicit photometric option wins. Without one, an SGILog codec decides before the source
    // model does: a grey source becomes Logl with Sgilog but Logluv with Sgilog24, because the
    // 24-bit codec has no form for luminance alone.
    P photo = o.photometric                  ? *o.photometric
              : sgilog && (sf.model == ColorModel::Gray && o.compression == C::Sgilog) ? P::Logl
              : sgilog                       ? P::Logluv
              : sf.model == ColorModel::Gray ? P::MinIsBlack
              : sf.model == ColorModel::CMYK ? P::Separated
              : sf.model == ColorModel::Lab  ? P::Cielab
                                             : P::Rgb;
    // This is the model the rows are converted to, which need not be the one the file names. YCbCr
    // and Logluv pages are handed over from RGB rows, for instance.
    ColorModel model = ColorModel::RGB;
    switch (photo) {
        case P::MinIsWhite:
        case P::MinIsBlack:
            model = ColorModel::Gray, p.nc = 1;
            break;
        case P::Rgb:
        case P::Ycbcr:
            model = ColorModel::RGB, p.nc = 3;
            break;
        case P::Palette:
            model = ColorModel::RGB, p.nc = 1, p.palette = true;
            break;
        case P::Separated:
            model = ColorModel::CMYK, p.nc = 4;
            break;
        case P::Cielab:
        case P::Icclab:
        case P::Itulab:
            model = ColorModel::Lab, p.nc = 3;
            break;
        case P::Logl:
            model = ColorModel::Gray, p.nc = 1;
            break;
        case P::Mask:
            model = ColorModel::Gray, p.nc = 1, p.mask = true;
            break;
        case P::Logluv:
            model = ColorModel::RGB, p.nc = 3, p.log_luv = true;
            break;
        default:
            throw NotSupportedException(
                "TIFF photometric interpretation " + std::to_string(static_cast<int>(photo)) +
                " cannot be written (use MinIsWhite, MinIsBlack, Rgb, Palette, Separated, Ycbcr, "
                "Mask, Cielab, Icclab, Itulab, Logl or Logluv).");
    }
    p.photometric = static_cast<std::uint16_t>(photo);
    // The log-luminance encodings hold floating-point light, without alpha,
    // and only their own codecs write them.
    const bool log = photo == P::Logl || photo == P::Logluv;
    // Catches both mismatches with one test: a log interpretation with another codec, and an
    // SGILog codec with an interpretation the caller set to something else.
    if (log != sgilog)
        throw ArgumentException(log ? "TIFF photometric interpretation Logl or Logluv needs Sgilog or Sgilog24 "
                                      "compression."
                                    : std::string("TIFF compression ") + compression_name(o.compression) +
                                          " needs the photometric interpretation Logl or Logluv.");
    if (o.compression == C::Sgilog24 && photo != P::Logluv)
        throw ArgumentException("TIFF compression Sgilog24 needs the photometric interpretation Logluv.");
    if (p.mask) {
        // A transparency mask is one bit a pixel: set where the image covers.
        const auto& b = o.bits_per_sample;
        if (!b.empty() && (b.size() != 1 || b[0] != 1))
            throw ArgumentException("TIFF photometric interpretation Mask needs one sample of 1 bit.");
        if (o.compression == C::Jpeg || o.compression == C::PixarLog)
            throw ArgumentException(std::string("TIFF photometric interpretation Mask cannot be compressed with ") +
                                    compression_name(o.compression) + ".");
        // Coverage is read from the alpha, so the rows unpack to grey plus alpha although one bit
        // a pixel is stored. alpha stays false, which keeps spp() at 1 and leaves out the
        // ExtraSamples tag.
        p.bps = 1;
        p.unpacked = PixelFormat{ColorModel::Gray, true, SampleType::UInt8};
        return p;
    }
    if (log) {
        const auto& b = o.bits_per_sample;
        if (!b.empty() && (b.size() != static_cast<std::size_t>(p.nc) ||
                           std::any_of(b.begin(), b.end(), [](std::uint16_t v) { return v != 32; })))
            throw ArgumentException("TIFF " + std::string(compression_name(o.compression)) + " needs " +
                                    std::to_string(p.nc) + " samples of 32 bits.");
        // The sample size is fixed at 32-bit float whatever the source holds, and alpha is left
        // off, so a transparent source loses its alpha here.
        p.bps = 32, p.is_float = true;
        p.unpacked = PixelFormat{model, false, SampleType::Float32};
        return p;
    }
    if (photo == P::Ycbcr && o.compression != TiffCompressions::Jpeg)
        throw NotSupportedException("TIFF YCbCr is written with JPEG compression only.");
    // With no sizes given, the source decides: 16-bit and float sources keep their depth, others
    // use 8 bits, and alpha is kept unless the page has a palette. With sizes given, their number
    // decides whether there is alpha and their common value is the depth.
    if (o.bits_per_sample.empty()) {
        p.alpha = sf.alpha && !p.palette;
        p.bps = p.palette ? 8 : sf.type == SampleType::UInt16 ? 16 : sf.type == SampleType::Float32 ? 32 : 8;
        const bool bilevel =
            o.compression == TiffCompressions::CcittRle || o.compression == TiffCompressions::CcittFax3 ||
            o.compression == TiffCompressions::CcittFax4 || o.compression == TiffCompressions::CcittRleW ||
            o.compression == TiffCompressions::Jbig;
        // A bilevel codec forces one bit and drops the alpha, but it does not turn the page grey.
        // An RGB source with CcittFax4 and no photometric option still has three colour samples
        // and is refused by the check on small samples below.
        if (bilevel) p.bps = 1, p.alpha = false;
        // JPEG rows are written with 8 bits, so a 16-bit or float source is reduced here instead
        // of being refused.
        if (o.compression == TiffCompressions::Jpeg) p.bps = 8;
    } else {
        const auto& b = o.bits_per_sample;
        if (std::any_of(b.begin(), b.end(), [&](std::uint16_t v) { return v != b[0]; }))
            throw NotSupportedException("TIFF samples of different sizes cannot be written.");
        // The count is read against nc. Four values mean RGB with alpha for Rgb, but plain CMYK
        // for Separated, where alpha takes a fifth.
        const int count = static_cast<int>(b.size());
        if (count != p.nc && count != p.nc + 1)
            throw ArgumentException("TIFF bits per sample has " + std::to_string(count) +
                                    " values; the photometric "
                                    "interpretation needs " +
                                    std::to_string(p.nc) + " (or one more for alpha).");
        p.alpha = count == p.nc + 1;
        p.bps = b[0];
    }
    const bool fp = !o.sample_format.empty() && o.sample_format[0] == TiffSampleFormats::IeeeFp;
    for (auto f : o.sample_format)
        if (f != TiffSampleFormats::Uint && f != TiffSampleFormats::IeeeFp)
            throw NotSupportedException("TIFF sample format " + std::to_string(static_cast<int>(f)) +
                                        " cannot be written (use Uint or IeeeFp).");
    if (fp && p.bps != 32) throw ArgumentException("TIFF floating-point samples have 32 bits.");
    // From here on 32 bits and floating point mean the same thing. The packing loop relies on
    // this, as its integer path has no 32-bit case.
    p.is_float = p.bps == 32;
    // A float source with no sizes given passes without sample_format, since its 32 bits were
    // derived above. Sizes of 32 set by the caller need IeeeFp as well, and a palette page can
    // never have them.
    if (p.bps == 32 && (p.palette || !fp) && !(o.bits_per_sample.empty() && !p.palette))
        throw ArgumentException(
            "TIFF 32-bit samples are written as floating point only (set sample_format to IeeeFp).");
    const bool small = p.bps == 1 || p.bps == 2 || p.bps == 4;
    if (!(small || p.bps == 8 || p.bps == 16 || p.bps == 32))
        throw ArgumentException("TIFF bits per sample must be 1, 2, 4, 8, 16 or 32 (got " + std::to_string(p.bps) +
                                ").");
    // Samples under 8 bits are limited to one per pixel, here and in the alpha check that follows.
    // The later steps that scale to a small range therefore deal with a single grey value.
    if (small && p.nc != 1)
        throw ArgumentException("TIFF " + std::to_string(p.bps) + "-bit samples need grey or palette images.");
    if (small && p.alpha) throw ArgumentException("TIFF alpha needs 8, 16 or 32-bit samples.");
    if (p.palette && p.bps > 8) throw ArgumentException("TIFF palette images have at most 8 bits.");
    if (photo == P::Itulab && p.is_float)
        throw ArgumentException("TIFF photometric interpretation Itulab needs 8 or 16-bit samples.");
    if (o.compression == C::Jbig && p.bps != 1)
        throw ArgumentException("TIFF compression Jbig needs 1-bit grey samples (got " + std::to_string(p.bps) + ").");
    if (o.compression == C::PixarLog && p.bps < 8)
        throw ArgumentException("TIFF compression PixarLog needs 8, 16 or 32-bit samples (got " +
                                std::to_string(p.bps) + ").");
    p.associated = p.alpha && (o.premultiply_components || o.alpha_storage == TiffAlphaStorage::Associated);
    // Depths of 1, 2 and 4 bits unpack to 8-bit samples as well; encode_page scales them down
    // while it fills the row. For a palette page the type is not used, because RGBA at 8 bits
    // feeds the colour mapping.
    const SampleType st = p.is_float ? SampleType::Float32 : p.bps == 16 ? SampleType::UInt16 : SampleType::UInt8;
    p.unpacked = p.palette ? PixelFormat::rgba8() : PixelFormat{model, p.alpha, st};
    return p;
}

// Checks what can be judged from the options and the source size alone. encode_page runs it before
// plan_for, so an unsupported codec or tile size is reported before any layout is worked out.
void check_options(const TiffOptions& o, const RowSource& src) {
    using C = TiffCompressions;
    const C c = o.compression;
    const bool writable = c == C::None || c == C::CcittRle || c == C::CcittFax3 || c == C::CcittFax4 || c == C::Lzw ||
                          c == C::Jpeg || c == C::Packbits || c == C::Deflate || c == C::AdobeDeflate ||
                          c == C::PixarLog || c == C::Jbig || c == C::Sgilog || c == C::Sgilog24;
    // libtiff's word-aligned RLE coder writes rows that its own decoder
    // cannot read back; it is refused rather than written damaged.
    if (c == C::CcittRleW)
        throw NotSupportedException("TIFF compression CCITT RLE/W (32771) cannot be written; use CcittRle.");
    if (!writable)
        throw NotSupportedException(std::string("TIFF compression ") + compression_name(c) + " (" +
                                    std::to_string(static_cast<int>(c)) + ") cannot be written.");
    // A codec this encoder can write may still be left out of the libtiff build in use, so the
    // library is asked as well.
    if (!TIFFIsCODECConfigured(static_cast<std::uint16_t>(c)))
        throw NotSupportedException(std::string("TIFF compression ") + compression_name(c) +
                                    " is not available in libtiff.");
    if (o.file_standard == TiffFileStandards::Baseline) {
        if (o.is_tiled()) throw ArgumentException("Baseline TIFF has no tiles.");
        if (c != C::None && c != C::CcittRle && c != C::Packbits)
            throw ArgumentException(std::string("Baseline TIFF allows no compression, CCITT RLE or PackBits, not ") +
                                    compression_name(c) + ".");
    }
    // libtiff knows the predictor only with the codecs that difference rows,
    // and those difference whole bytes.
    if (o.predictor != TiffPredictor::None) {
        if (o.predictor != TiffPredictor::Horizontal)
            throw ArgumentException("TIFF predictor must be 1 or 2 (got " +
                                    std::to_string(static_cast<int>(o.predictor)) + ").");
        if (c != C::Lzw && c != C::Deflate && c != C::AdobeDeflate)
            throw ArgumentException(std::string("TIFF predictor Horizontal needs LZW or Deflate compression, not ") +
                                    compression_name(c) + ".");
    }
    // Zero means unset. The two tests differ when exactly one side is given, which leaves neither
    // a tiled nor a striped page.
    if ((o.tile_width != 0) != (o.tile_length != 0))
        throw ArgumentException("TIFF tiles need both a width and a length.");
    // The TIFF standard asks for multiples of 16. The tile copy in encode_page depends on it too:
    // 16 pixels of 1 bit are 2 whole bytes, so a tile's left edge falls on a byte boundary at each
    // supported depth.
    if (o.is_tiled() && (o.tile_width % 16 || o.tile_length % 16))
        throw ArgumentException("TIFF tile width and length must be multiples of 16 (got " +
                                std::to_string(o.tile_width) + "x" + std::to_string(o.tile_length) + ").");
    if (o.byte_order != TiffByteOrder::LittleEndian && o.byte_order != TiffByteOrder::BigEndian)
        throw ArgumentException("TIFF byte order must be 0x4949 or 0x4D4D.");
    if (c == C::Jpeg && (o.compressed_quality < 1 || o.compressed_quality > 100))
        throw ArgumentOutOfRangeException("TIFF JPEG quality must be 1 to 100 (got " +
                                          std::to_string(o.compressed_quality) + ").");
    // The size options are optional, with zero for unset. When given they act as a cross-check;
    // the size written always comes from the source.
    if ((o.image_width && o.image_width != static_cast<std::uint32_t>(src.width())) ||
        (o.image_length && o.image_length != static_cast<std::uint32_t>(src.height())))
        throw ArgumentException("TIFF image width and length in the options (" + std::to_string(o.image_width) + "x" +
                                std::to_string(o.image_length) + ") differ from the image (" +
                                detail::dims(src.width(), src.height()) + ").");
    if (o.orientation < TiffOrientations::TopLeft || o.orientation > TiffOrientations::LeftBottom)
        throw ArgumentException("TIFF orientation must be 1 to 8.");
}

// Fills the current directory. The order matters to libtiff: the sample counts and sizes come
// before the tags that depend on them, and the compression comes before the JPEG, predictor,
// PixarLog, SGILog and fax tags, which libtiff knows only once their codec is chosen.
void set_tags(TiffFile& f, const TiffOptions& o, const Plan& p, int w, int h, std::uint32_t rows_per_strip,
              const std::vector<std::uint16_t>& color_map, int page, int pages) {
    TIFF* t = f.get();
    // Passes a refused tag to f.fail by name, so that a missing tag does not go unnoticed and
    // leave rows that a reader would misread.
    auto set = [&](bool rc, const char* tag) {
        if (!rc) f.fail(std::string("tag ") + tag + " was refused");
    };
    set(TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w)), "ImageWidth");
    set(TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(h)), "ImageLength");
    set(TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(p.spp())), "SamplesPerPixel");
    set(TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(p.bps)), "BitsPerSample");
    set(TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, p.is_float ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT), "SampleFormat");
    set(TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(o.compression)), "Compression");
    set(TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric), "Photometric");
    set(TIFFSetField(t, TIFFTAG_PLANARCONFIG, static_cast<std::uint16_t>(o.planar_configuration)),
        "PlanarConfiguration");
    if (p.photometric == PHOTOMETRIC_SEPARATED) set(TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK), "InkSet");
    if (p.alpha) {
        // Premultiplied data is marked associated even when alpha_storage says Unspecified,
        // because premultiply_components alone can set p.associated. The tag has to follow what
        // was done to the samples.
        std::uint16_t extra = p.associated                                       ? EXTRASAMPLE_ASSOCALPHA
                              : o.alpha_storage == TiffAlphaStorage::Unspecified ? EXTRASAMPLE_UNSPECIFIED
                                                                                 : EXTRASAMPLE_UNASSALPHA;
        set(TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra), "ExtraSamples");
    }
    if (o.compression == TiffCompressions::Jpeg) {
        set(TIFFSetField(t, TIFFTAG_JPEGQUALITY, o.compressed_quality), "JpegQuality");
        // The RGB colour mode has libtiff convert to YCbCr and subsample by itself, so the packing
        // loop hands over plain RGB rows. The default of 2 by 2 must match the one encode_page
        // uses when it rounds the strip height.
        if (p.photometric == PHOTOMETRIC_YCBCR) {
            set(TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB), "JpegColorMode");
            std::uint16_t hs = 2, vs = 2;
            if (o.y_cb_cr_subsampling.size() >= 2) hs = o.y_cb_cr_subsampling[0], vs = o.y_cb_cr_subsampling[1];
            set(TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, hs, vs), "YCbCrSubsampling");
        }
    }
    if (o.predictor == TiffPredictor::Horizontal)
        set(TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL), "Predictor");
    if (o.compression == TiffCompressions::Sgilog || o.compression == TiffCompressions::Sgilog24)
        set(TIFFSetField(t, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT), "SGILogDataFmt");
    if (o.compression == TiffCompressions::PixarLog)
        set(TIFFSetField(t, TIFFTAG_PIXARLOGDATAFMT,
                         p.is_float ? PIXARLOGDATAFMT_FLOAT : p.bps == 16 ? PIXARLOGDATAFMT_16BIT : PIXARLOGDATAFMT_8BIT),
            "PixarLogDataFmt");
    if (o.compression == TiffCompressions::CcittFax3)
        set(TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, static_cast<std::uint32_t>(o.fax_t4_options)), "T4Options");
    if (o.is_tiled()) {
        set(TIFFSetField(t, TIFFTAG_TILEWIDTH, o.tile_width), "TileWidth");
        set(TIFFSetField(t, TIFFTAG_TILELENGTH, o.tile_length), "TileLength");
    } else {
        set(TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows_per_strip), "RowsPerStrip");
    }
    if (!color_map.empty()) {
        // The map holds all reds, then all greens, then all blues. A map of 768 values gives n =
        // 256, with green starting at 256 and blue at 512. libtiff reads one entry per possible
        // index from each part, so BitsPerSample must be set already.
        const std::size_t n = color_map.size() / 3;
        set(TIFFSetField(t, TIFFTAG_COLORMAP, color_map.data(), color_map.data() + n, color_map.data() + 2 * n),
            "ColorMap");
    }
    set(TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(o.orientation)), "Orientation");
    set(TIFFSetField(t, TIFFTAG_FILLORDER, static_cast<std::uint16_t>(o.fill_order)), "FillOrder");
    std::uint32_t subfile = static_cast<std::uint32_t>(o.sub_file_type);
    // In a file of several pages a directory is marked as a page unless the options name a subfile
    // type of their own.
    if (pages > 1 && subfile == 0) subfile = FILETYPE_PAGE;
    set(TIFFSetField(t, TIFFTAG_SUBFILETYPE, subfile), "SubFileType");
    if (o.threshholding != TiffThresholds::NoDithering)
        set(TIFFSetField(t, TIFFTAG_THRESHHOLDING, static_cast<std::uint16_t>(o.threshholding)), "Threshholding");
    // Page numbers from the options win and, since the options are shared, come out the same on
    // each page. Otherwise the number is the zero-based index with the page total.
    if (!o.page_number.empty()) {
        set(TIFFSetField(t, TIFFTAG_PAGENUMBER, o.page_number[0], o.page_number.size() > 1 ? o.page_number[1] : 0),
            "PageNumber");
    } else if (pages > 1) {
        set(TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(page), static_cast<std::uint16_t>(pages)),
            "PageNumber");
    }
    // Resolution: explicit rationals, else the dots per inch of the base options.
    double xr = o.xresolution ? o.xresolution->value() : 0, yr = o.yresolution ? o.yresolution->value() : 0;
    std::uint16_t unit = static_cast<std::uint16_t>(o.resolution_unit);
    // The fallback is in dots per inch, so it is divided by 2.54 for centimetres: 254 dots per
    // inch become 100 per centimetre. With unit None the values would lose their meaning, so the
    // unit becomes inch.
    if (!o.xresolution && !o.resolution_settings.empty()) {
        const double k = o.resolution_unit == TiffResolutionUnits::Centimeter ? 1 / 2.54 : 1;
        xr = o.resolution_settings.horizontal_resolution * k, yr = o.resolution_settings.vertical_resolution * k;
        if (o.resolution_unit == TiffResolutionUnits::None) unit = RESUNIT_INCH;
    }
    // The three resolution tags go out together or not at all, and both values must be above zero.
    if (xr > 0 && yr > 0) {
        set(TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(xr)), "XResolution");
        set(TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(yr)), "YResolution");
        set(TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, unit), "ResolutionUnit");
    }
    if (o.xposition) set(TIFFSetField(t, TIFFTAG_XPOSITION, static_cast<float>(o.xposition->value())), "XPosition");
    if (o.yposition) set(TIFFSetField(t, TIFFTAG_YPOSITION, static_cast<float>(o.yposition->value())), "YPosition");
    const std::pair<ttag_t, const std::string*> strings[] = {
        {TIFFTAG_ARTIST, &o.artist},
        {TIFFTAG_COPYRIGHT, &o.copyright},
        {TIFFTAG_DATETIME, &o.date_time},
        {TIFFTAG_DOCUMENTNAME, &o.document_name},
        {TIFFTAG_IMAGEDESCRIPTION, &o.image_description},
        {TIFFTAG_MAKE, &o.scanner_manufacturer},
        {TIFFTAG_MODEL, &o.scanner_model},
        {TIFFTAG_PAGENAME, &o.page_name},
        {TIFFTAG_SOFTWARE, &o.software_type},
        {TIFFTAG_TARGETPRINTER, &o.target_printer},
    };
    for (const auto& [tag, value] : strings)
        if (!value->empty()) set(TIFFSetField(t, tag, value->c_str()), TIFFFieldName(TIFFFieldWithTag(t, tag)));
    if (!o.ink_names.empty()) {
        // InkNames is a list of names that each end in a NUL, and its length is passed along with
        // it. The copy gets a final NUL if the caller left it out; NULs between names are kept.
        std::string names = o.ink_names;
        if (names.back() != '\0') names.push_back('\0');
        set(TIFFSetField(t, TIFFTAG_INKNAMES, static_cast<int>(names.size()), names.data()), "InkNames");
    }
    if (o.half_tone_hints.size() >= 2)
        set(TIFFSetField(t, TIFFTAG_HALFTONEHINTS, o.half_tone_hints[0], o.half_tone_hints[1]), "HalftoneHints");
    if (!o.min_sample_value.empty())
        set(TIFFSetField(t, TIFFTAG_MINSAMPLEVALUE, o.min_sample_value[0]), "MinSampleValue");
    if (!o.max_sample_value.empty())
        set(TIFFSetField(t, TIFFTAG_MAXSAMPLEVALUE, o.max_sample_value[0]), "MaxSampleValue");
    if (!o.smin_sample_value.empty())
        set(TIFFSetField(t, TIFFTAG_SMINSAMPLEVALUE, o.smin_sample_value[0]), "SMinSampleValue");
    if (!o.smax_sample_value.empty())
        set(TIFFSetField(t, TIFFTAG_SMAXSAMPLEVALUE, o.smax_sample_value[0]), "SMaxSampleValue");
    if (o.y_cb_cr_coefficients.size() >= 3) {
        float k[3] = {static_cast<float>(o.y_cb_cr_coefficients[0].value()),
                      static_cast<float>(o.y_cb_cr_coefficients[1].value()),
                      static_cast<float>(o.y_cb_cr_coefficients[2].value())};
        set(TIFFSetField(t, TIFFTAG_YCBCRCOEFFICIENTS, k), "YCbCrCoefficients");
    }
    if (!o.xmp_data.empty())
        set(TIFFSetField(t, TIFFTAG_XMLPACKET, static_cast<std::uint32_t>(o.xmp_data.size()), o.xmp_data.data()),
            "XMLPacket");
    detail::write_extra_tags(t, o.extra_tags);
    // The order here has to follow kXpTags, because the loop pairs the two arrays by index.
    const std::string* xp[5] = {&o.xp_title, &o.xp_comment, &o.xp_author, &o.xp_keywords, &o.xp_subject};
    for (int i = 0; i < 5; ++i)
        if (!xp[i]->empty()) {
            auto bytes = ucs2(*xp[i]);
            set(TIFFSetField(t, kXpTags[i], static_cast<std::uint32_t>(bytes.size()), bytes.data()), "XP tag");
        }
}

// Packs integer sample values MSB first at `bps` bits (8 and 16 natively).
void pack_samples(const std::uint32_t* v, std::size_t n, int bps, std::uint8_t* dst) {
    if (bps == 8) {
        for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(v[i]);
    } else if (bps == 16) {
        for (std::size_t i = 0; i < n; ++i) {
            auto s = static_cast<std::uint16_t>(v[i]);
            // Two-byte samples stay in the machine's order. libtiff swaps them when the file's
            // byte order differs, so swapping here as well would undo that.
            std::memcpy(dst + 2 * i, &s, 2);
        }
    } else {
        // The buffer still holds the previous band, and the loop below sets bits with OR, so it
        // has to be cleared first. The size is rounded up: 10 samples of 1 bit take 2 bytes.
        std::memset(dst, 0, (n * static_cast<std::size_t>(bps) + 7) / 8);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t bit = i * static_cast<std::size_t>(bps);
            // With 2 bits, the values 1, 2, 3, 0 are shifted by 6, 4, 2 and 0 and give 0x40 | 0x20
            // | 0x0C = 0x6C. Depths of 1, 2 and 4 divide 8, so a sample never crosses a byte.
            dst[bit / 8] |= static_cast<std::uint8_t>(v[i] << (8 - bps - static_cast<int>(bit % 8)));
        }
    }
}

// The SGILog codecs take linear light: grey as luminance, colour as CIE XYZ
// (sRGB primaries, D65 white).
void to_log_light(std::vector<float>& fv, const Plan& p) {
    // The transfer curve is undone before the matrix below, which holds for linear light only. For
    // grey this is the whole conversion.
    for (float& v : fv) v = static_cast<float>(color::srgb_to_linear_extended(v));
    if (!p.log_luv) return;
    for (std::size_t i = 0; i + 2 < fv.size(); i += 3) {
        // The three inputs are copied first because the results overwrite them in place. White (1,
        // 1, 1) becomes about (0.9505, 1.0000, 1.0888), the D65 white point with a luminance of 1.
        const float r = fv[i], g = fv[i + 1], b = fv[i + 2];
        fv[i] = 0.4124564f * r + 0.3575761f * g + 0.1804375f * b;
        fv[i + 1] = 0.2126729f * r + 0.7151522f * g + 0.0721750f * b;
        fv[i + 2] = 0.0193339f * r + 0.1191920f * g + 0.9503041f * b;
    }
}

// Tells encode_page when a plain row conversion will not do. Grey to CMYK needs the colour module;
// grey to RGB does not, nor does CMYK to CMYK.
bool needs_color_management(ColorModel from, ColorModel to) {
    auto managed = [](ColorModel m) { return m == ColorModel::CMYK || m == ColorModel::Lab; };
    return from != to && (managed(from) || managed(to));
}

// The EXIF data to write beside every page, in the file's byte order;
// none when the options carry none or what they carry is no EXIF structure
// (an image's damaged EXIF data costs the metadata, not the save).
std::optional<ExifRecord> exif_to_write(const TiffOptions& o) {
    if (o.exif_data.empty()) return std::nullopt;
    try {
        ExifRecord record = parse_exif(o.exif_data);
        // The byte order the EXIF data came in gives way to the file's, since the directories
        // become part of this file and patch_exif_pointers both reads and writes by this flag.
        record.big_endian = o.byte_order == TiffByteOrder::BigEndian;
        if (record.exif.empty() && record.interop.empty() && record.gps.empty() && record.common.empty())
            return std::nullopt;
        return record;
    } catch (const ImageLoadException&) {
        return std::nullopt;
    }
}

// The descriptive IFD0 tags of the EXIF data that the options leave unset,
// and the pointers to the Exif and GPS directories, whose offsets are known
// only once the file is written (patch_exif_pointers fills them in).
void set_exif_tags(TIFF* t, const TiffOptions& o, const ExifRecord& r) {
    const std::pair<ttag_t, const std::string*> strings[] = {
        {TIFFTAG_ARTIST, &o.artist},
        {TIFFTAG_COPYRIGHT, &o.copyright},
        {TIFFTAG_DATETIME, &o.date_time},
        {TIFFTAG_IMAGEDESCRIPTION, &o.image_description},
        {TIFFTAG_MAKE, &o.scanner_manufacturer},
        {TIFFTAG_MODEL, &o.scanner_model},
        {TIFFTAG_SOFTWARE, &o.software_type},
    };
    for (const auto& [tag, field] : strings) {
        if (!field->empty()) continue;
        if (auto text = exif_ascii(find_tag(r.common, static_cast<std::uint16_t>(tag))); text && !text->empty())
            if (TIFFSetField(t, tag, text->c_str()) != 1)
                throw TiffImageException("TIFF EXIF tag " + std::to_string(tag) + " could not be set");
    }
    // No options field stands for it: the EXIF data's own value is kept.
    if (auto positioning = exif_unsigned(find_tag(r.common, 0x0213)))
        if (TIFFSetField(t, TIFFTAG_YCBCRPOSITIONING, static_cast<std::uint16_t>(*positioning)) != 1)
            throw TiffImageException("TIFF YCbCrPositioning could not be set");
    constexpr std::uint64_t placeholder = 8;
    // The Exif pointer is reserved for interoperability data alone too, because that directory is
    // reached through the Exif one. The entry must exist now: patch_exif_pointers overwrites
    // values in place and cannot add entries to a directory.
    if ((!r.exif.empty() || !r.interop.empty()) && TIFFSetField(t, TIFFTAG_EXIFIFD, placeholder) != 1)
        throw TiffImageException("TIFF ExifIFD could not be set");
    if (!r.gps.empty() && TIFFSetField(t, TIFFTAG_GPSIFD, placeholder) != 1)
        throw TiffImageException("TIFF GPSIFD could not be set");
}

// Appends a copy of the EXIF directories for each page of the written file
// and points that page's ExifIFD and GPSIFD entries at its copy: every page
// carries the EXIF data, and no two pages share a directory that an editor
// of one page could change for both.
void patch_exif_pointers(Stream& out, const ExifRecord& r) {
    auto read = [&](std::int64_t at, std::size_t n) {
        std::vector<std::uint8_t> b(n);
        out.read_exact_at(at, b.data(), n);
        return b;
    };
    const bool big = r.big_endian;
    auto u16 = [big](const std::uint8_t* p) {
        return static_cast<std::uint16_t>(big ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
    };
    // Takes bytes from the least significant up, wherever the byte order puts them. The bytes 00
    // 00 01 02 give 258 in big-endian order.
    auto u32 = [big](const std::uint8_t* p) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[big ? 3 - i : i]) << (8 * i);
        return v;
    };
    const auto header = read(0, 8);
    std::set<std::uint32_t> seen;
    // The offset of the first directory is in bytes 4 to 7 of the header, and zero ends the chain.
    // The set stops the walk if an offset comes round again, which would otherwise loop forever.
    for (std::uint32_t ifd = u32(header.data() + 4); ifd && seen.insert(ifd).second;) {
        const std::uint16_t n = u16(read(ifd, 2).data());
        // One read takes the entries and the 4-byte offset of the next directory behind them. It
        // is done before anything is changed, so the patching works from this copy.
        const auto entries = read(std::int64_t(ifd) + 2, std::size_t(n) * 12 + 4);
        const std::uint32_t next = u32(entries.data() + std::size_t(n) * 12);
        bool points = false;
        for (std::uint16_t i = 0; i < n; ++i) {
            const std::uint16_t id = u16(entries.data() + std::size_t(i) * 12);
            points = points || id == exif_tag::exif_ifd || id == exif_tag::gps_ifd;
        }
        if (points) {
            std::int64_t end = out.length();
            // TIFF wants directories to begin at even offsets, so a file of odd length gets one
            // zero byte first. serialize_exif_directories needs the final position, as the offsets
            // it writes count from the start of the file.
            if (end % 2) {
                const std::uint8_t pad = 0;
                out.seek(end, SeekOrigin::Begin);
                out.write(&pad, 1);
                ++end;
            }
            const ExifDirectories dirs = serialize_exif_directories(r, static_cast<std::uint64_t>(end));
            out.seek(end, SeekOrigin::Begin);
            out.write(dirs.bytes.data(), dirs.bytes.size());
            for (std::uint16_t i = 0; i < n; ++i) {
                const std::uint8_t* e = entries.data() + std::size_t(i) * 12;
                const std::uint16_t id = u16(e);
                std::uint32_t value = 0;
                if (id == exif_tag::exif_ifd)
                    value = dirs.exif_at;
                else if (id == exif_tag::gps_ifd)
                    value = dirs.gps_at;
                else
                    continue;
                std::uint8_t bytes[4];
                for (int k = 0; k < 4; ++k) bytes[big ? 3 - k : k] = static_cast<std::uint8_t>(value >> (8 * k));
                // An entry is a 2-byte tag, a 2-byte type, a 4-byte count and then the 4-byte
                // value, hence the 8. For a directory at 100, the value of entry 3 is at 100 + 2 +
                // 36 + 8 = 146.
                out.seek(std::int64_t(ifd) + 2 + std::int64_t(i) * 12 + 8, SeekOrigin::Begin);
                out.write(bytes, 4);
            }
        }
        ifd = next;
    }
    // Leaves the stream at the end of the file, as patching has moved it back into the
    // directories.
    out.seek(0, SeekOrigin::End);
}

// Writes one page: checks, layout, pixel source, strip size, tags, then band after band of rows,
// and last the directory. The tags must be complete before the first strip or tile, because
// libtiff sets up the codec and the strip layout from them.
void encode_page(TiffFile& f, RowSource& source, const TiffOptions& o, int page, int pages,
                 const std::optional<ExifRecord>& exif) {
    check_options(o, source);
    // libtiff refuses tags it has no field for, so the XP tags are made known before set_tags
    // writes them.
    register_xp_tags(f.get());
    const Plan p = plan_for(source, o);
    // What the image does not decide (the options' own consistency).
    validate(o);
    const int w = source.width(), h = source.height();
    if (w <= 0 || h <= 0) throw ArgumentException("TIFF cannot store an image without pixels.");
    // With a single sample there is nothing to separate, so such a page takes the simpler
    // contiguous path.
    const bool separate = o.planar_configuration == TiffPlanarConfigs::Separate && p.spp() > 1;
    if (o.planar_configuration != TiffPlanarConfigs::Contiguous &&
        o.planar_configuration != TiffPlanarConfigs::Separate)
        throw ArgumentException("TIFF planar configuration must be 1 or 2.");

    // Palette images are mapped whole; others stream.
    imaging::IndexedImage indexed;
    std::vector<std::uint16_t> color_map = o.color_map;
    std::optional<imaging::ConvertedRowSource> rows;
    std::shared_ptr<const Raster> managed;
    std::optional<RasterRowSource> managed_rows;
    if (p.palette) {
        imaging::ConvertedRowSource rgba(source, PixelFormat::rgba8());
        Raster image = read_all(rgba);
        const std::size_t n = std::size_t(1) << p.bps;
        std::vector<Rgba> palette = o.palette;
        // A colour map from the options takes precedence over the palette. Its 16-bit entries are
        // cut to their high byte for matching pixels, while the map itself is written unchanged.
        // At 4 bits it needs 3 * 16 = 48 values.
        if (!color_map.empty()) {
            if (color_map.size() != 3 * n)
                throw ArgumentException("TIFF colour map needs " + std::to_string(3 * n) + " values for " +
                                        std::to_string(p.bps) + " bits (got " + std::to_string(color_map.size()) +
                                        ").");
            palette.clear();
            for (std::size_t i = 0; i < n; ++i)
                palette.push_back(Rgba{std::uint8_t(color_map[i] >> 8), std::uint8_t(color_map[n + i] >> 8),
                                       std::uint8_t(color_map[2 * n + i] >> 8), 255});
        }
        if (palette.size() > n)
            throw ArgumentException("TIFF palette of " + std::to_string(palette.size()) + " colours does not fit " +
                                    std::to_string(p.bps) + " bits.");
        if (palette.empty()) palette = imaging::build_palette(image, static_cast<int>(n));
        // The colour map has no alpha, so the palette is made opaque before pixels are matched
        // against it.
        for (Rgba& c : palette) c.a = 255;
        indexed = imaging::remap(image, palette, imaging::DitheringMethod::ThresholdDithering);
        // Multiplying by 257 spreads 8 bits over the full 16: 255 becomes 65535 and 128 becomes
        // 32896. A palette shorter than n leaves zeros behind it, since the tag needs a full map
        // whatever the number of colours.
        if (color_map.empty()) {
            color_map.assign(3 * n, 0);
            for (std::size_t i = 0; i < palette.size(); ++i) {
                color_map[i] = static_cast<std::uint16_t>(palette[i].r * 257);
                color_map[n + i] = static_cast<std::uint16_t>(palette[i].g * 257);
                color_map[2 * n + i] = static_cast<std::uint16_t>(palette[i].b * 257);
            }
        }
    } else if (needs_color_management(source.format().model, p.unpacked.model)) {
        // RGB or grey written as CMYK or Lab (and back) goes through the
        // colour module, which knows the profiles of both models.
        managed = std::make_shared<const Raster>(imaging::convert_any(read_all(source), p.unpacked));
        managed_rows.emplace(managed);
        rows.emplace(*managed_rows, p.unpacked);
    } else {
        rows.emplace(source, p.unpacked);
    }

    const std::size_t spp = static_cast<std::size_t>(p.spp());
    // With separate planes a row of the file holds one sample per pixel, so row_bytes is the size
    // of one plane's row. Rows end on a byte boundary: 10 pixels of 1 bit take 2 bytes.
    const std::size_t file_px_samples = separate ? 1 : spp;
    const std::size_t row_bytes =
        (static_cast<std::size_t>(w) * file_px_samples * static_cast<std::size_t>(p.bps) + 7) / 8;
    std::uint32_t rps = o.rows_per_strip;
    // The default strip holds about 256 KiB of unpacked data. An RGB page 1000 pixels wide has
    // rows of 3000 bytes and gets 262144 / 3000 = 87 rows. A row larger than that still gets a
    // strip of its own.
    if (!rps)
        rps = static_cast<std::uint32_t>(std::max<std::size_t>(
            1, (std::size_t(256) << 10) / std::max<std::size_t>(row_bytes * (separate ? spp : 1), 1)));
    // Limited to the image height before the rounding below, so that a very large rows_per_strip
    // from the options cannot overflow the addition there. Rounding can pass the height again,
    // which is why the limit is applied a second time.
    rps = std::min<std::uint32_t>(rps, static_cast<std::uint32_t>(h));
    if (o.compression == TiffCompressions::Jpeg) {
        // JPEG strips hold whole rows of 8x8 blocks (of subsampled blocks
        // for YCbCr), so every strip but the last must be that many rows.
        std::uint32_t unit = 8;
        if (p.photometric == PHOTOMETRIC_YCBCR) {
            const std::uint32_t vs = o.y_cb_cr_subsampling.size() >= 2 ? o.y_cb_cr_subsampling[1] : 2;
            unit = 8 * std::max<std::uint32_t>(vs, 2);
        }
        // Rounds up to a whole number of blocks: 87 rows become 88 for plain JPEG and 96 for YCbCr
        // with 2 by 2 subsampling.
        rps = (rps + unit - 1) / unit * unit;
    }
    rps = std::min<std::uint32_t>(rps, static_cast<std::uint32_t>(h));
    set_tags(f, o, p, w, h, rps, color_map, page, pages);
    if (exif) set_exif_tags(f.get(), o, *exif);

    // A band is the number of rows converted and written in one go: one strip, or one row of
    // tiles. The buffers below are sized for it and reused for each band.
    const int band = o.is_tiled() ? static_cast<int>(o.tile_length) : static_cast<int>(rps);
    const std::size_t unpacked_px = p.unpacked.pixel_size();
    std::vector<std::uint8_t> unpacked(static_cast<std::size_t>(w) * unpacked_px * static_cast<std::size_t>(band));
    const std::size_t planes = separate ? spp : 1;
    std::vector<std::uint8_t> file_rows(row_bytes * static_cast<std::size_t>(band) * planes);
    std::vector<std::uint32_t> values(static_cast<std::size_t>(w) * spp);
    // The largest value a sample can hold, 15 for 4 bits. Shifting a 32-bit one by 32 is
    // undefined, so floats get 0, which their path does not read.
    const std::uint32_t max = p.bps >= 32 ? 0 : (1u << p.bps) - 1;
    // Rounded up to count a short last strip: 200 rows in strips of 88 make 3.
    const std::uint32_t strips_per_plane = (static_cast<std::uint32_t>(h) + rps - 1) / rps;

    for (int y0 = 0; y0 < h; y0 += band) {
        // The last band may be shorter: 200 rows in bands of 88 leave 24.
        const int n = std::min(band, h - y0);
        // A palette page has no row source, as its indices were computed up front, so rows must
        // not be touched for it.
        if (!p.palette) rows->read_rows(y0, n, unpacked.data(), static_cast<std::size_t>(w) * unpacked_px);
        for (int r = 0; r < n; ++r) {
            const std::uint8_t* src =
                unpacked.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(w) * unpacked_px;
            if (p.is_float) {
                // Floats go as they are (premultiplied when asked).
                std::vector<float> fv(static_cast<std::size_t>(w) * spp);
                std::memcpy(fv.data(), src, fv.size() * 4);
                // Alpha is the last sample. It multiplies the colours before it and stays as it
                // is.
                if (p.associated)
                    for (std::size_t i = 0; i < fv.size(); i += spp)
                        for (std::size_t c = 0; c + 1 < spp; ++c) fv[i + c] *= fv[i + spp - 1];
                if (p.photometric == PHOTOMETRIC_LOGL || p.photometric == PHOTOMETRIC_LOGLUV) to_log_light(fv, p);
                for (std::size_t pl = 0; pl < planes; ++pl) {
                    // file_rows holds the planes one after another, each with room for a full
                    // band, so plane pl starts at pl * band * row_bytes. The integer path and the
                    // writing loop use the same layout.
                    std::uint8_t* dst = file_rows.data() +
                                        (pl * static_cast<std::size_t>(band) + static_cast<std::size_t>(r)) * row_bytes;
                    if (!separate) {
                        std::memcpy(dst, fv.data(), row_bytes);
                    } else {
                        for (int x = 0; x < w; ++x)
                            std::memcpy(dst + 4 * static_cast<std::size_t>(x),
                                        &fv[static_cast<std::size_t>(x) * spp + pl], 4);
                    }
                }
                continue;
            }
            for (int x = 0; x < w; ++x) {
                std::uint32_t* v = &values[static_cast<std::size_t>(x) * spp];
                if (p.palette) {
                    v[0] = indexed.indices[static_cast<std::size_t>(y0 + r) * static_cast<std::size_t>(w) +
                                           static_cast<std::size_t>(x)];
                    continue;
                }
                const std::uint8_t* s = src + static_cast<std::size_t>(x) * unpacked_px;
                if (p.mask) {
                    // The unpacked pixel is grey then alpha, so s[1] is the coverage. Half or more
                    // counts as covered: 128 gives 1 and 127 gives 0.
                    v[0] = s[1] >= 128 ? 1 : 0;
                    continue;
                }
                for (std::size_t c = 0; c < spp; ++c) {
                    std::uint32_t val;
                    if (p.unpacked.type == SampleType::UInt16) {
                        std::uint16_t s16;
                        std::memcpy(&s16, s + 2 * c, 2);
                        val = s16;
                    } else {
                        val = s[c];
                        // Scales 8 bits to the small range with rounding. At 4 bits, 128 gives
                        // (128 * 15 + 127) / 255 = 8 and 255 gives 15.
                        if (p.bps < 8) val = (val * max + 127) / 255;
                    }
                    v[c] = val;
                }
                // The value that stands for full intensity after the scaling above. The steps
                // below count on it, and their order matters: premultiplying works on the plain
                // values, before inversion or the Lab encodings change what zero means.
                const std::uint32_t full = p.unpacked.type == SampleType::UInt16 ? 65535 : p.bps < 8 ? max : 255;
                // Adding half of full rounds the division: 200 at alpha 128 gives (25600 + 127) /
                // 255 = 100. At 16 bits the largest sum is 65535 * 65535 + 32767, which still fits
                // in 32 bits.
                if (p.associated)
                    for (std::size_t c = 0; c + 1 < spp; ++c) v[c] = (v[c] * v[spp - 1] + full / 2) / full;
                if (p.photometric == PHOTOMETRIC_MINISWHITE) v[0] = full - v[0];
                // TIFF CIELAB stores a* and b* as signed numbers, while the unpacked samples have
                // their neutral point at mid-range. Flipping the top bit converts them: 128
                // becomes 0 and 127 becomes 255, which is -1. Icclab samples go out without this
                // step.
                if (p.photometric == PHOTOMETRIC_CIELAB) v[1] ^= (full + 1) / 2, v[2] ^= (full + 1) / 2;
                if (p.photometric == PHOTOMETRIC_ITULAB)
                    for (int k = 1; k < 3; ++k) v[k] = detail::itu_from_lab(v[k], k, full);
            }
            for (std::size_t pl = 0; pl < planes; ++pl) {
                std::uint8_t* dst =
                    file_rows.data() + (pl * static_cast<std::size_t>(band) + static_cast<std::size_t>(r)) * row_bytes;
                if (!separate) {
                    pack_samples(values.data(), values.size(), p.bps, dst);
                } else {
                    // Picks sample pl out of each pixel, so that the plane is packed as a row with
                    // one sample per pixel.
                    std::vector<std::uint32_t> plane(static_cast<std::size_t>(w));
                    for (int x = 0; x < w; ++x)
                        plane[static_cast<std::size_t>(x)] = values[static_cast<std::size_t>(x) * spp + pl];
                    pack_samples(plane.data(), plane.size(), p.bps, dst);
                }
            }
        }
        for (std::size_t pl = 0; pl < planes; ++pl) {
            std::uint8_t* plane_rows = file_rows.data() + pl * static_cast<std::size_t>(band) * row_bytes;
            if (!o.is_tiled()) {
                // With separate planes libtiff numbers all strips of the first plane, then those
                // of the next. With 3 strips per plane, the strip of plane 1 starting at row 88 of
                // strips of 88 is 1 * 3 + 1 = 4.
                const std::uint32_t strip =
                    static_cast<std::uint32_t>(pl) * strips_per_plane + static_cast<std::uint32_t>(y0) / rps;
                // Passes the n rows that exist, so the last strip is short and not padded, unlike
                // the tiles below.
                if (TIFFWriteEncodedStrip(f.get(), strip, plane_rows,
                                          static_cast<tmsize_t>(row_bytes * static_cast<std::size_t>(n))) < 0)
                    f.fail("strip could not be written");
                continue;
            }
            const std::size_t tile_row =
                (static_cast<std::size_t>(o.tile_width) * file_px_samples * static_cast<std::size_t>(p.bps) + 7) / 8;
            std::vector<std::uint8_t> tile(tile_row * o.tile_length);
            for (std::uint32_t x0 = 0; x0 < static_cast<std::uint32_t>(w); x0 += o.tile_width) {
                // Tiles are stored at full size even where they reach past the image. Clearing
                // first fills the right and bottom overhang with zeros instead of pixels of the
                // tile before.
                std::fill(tile.begin(), tile.end(), 0);
                const std::size_t from =
                    static_cast<std::size_t>(x0) * file_px_samples * static_cast<std::size_t>(p.bps) / 8;
                // Stops the copy at the end of the row. For 40 RGB pixels of 8 bits and tiles 16
                // wide, the third tile starts at byte 96 of 120 and takes 24 of its 48 bytes.
                const std::size_t take = std::min(tile_row, row_bytes - from);
                for (int r = 0; r < n; ++r)
                    std::memcpy(tile.data() + static_cast<std::size_t>(r) * tile_row,
                                plane_rows + static_cast<std::size_t>(r) * row_bytes + from, take);
                const ttile_t index =
                    TIFFComputeTile(f.get(), x0, static_cast<std::uint32_t>(y0), 0, static_cast<std::uint16_t>(pl));
                if (TIFFWriteEncodedTile(f.get(), index, tile.data(), static_cast<tmsize_t>(tile.size())) < 0)
                    f.fail("tile could not be written");
            }
        }
    }
    // Finishes the page and leaves libtiff with a fresh directory, so the next call to encode_page
    // has to set its tags again from the start.
    f.ok(TIFFWriteDirectory(f.get()), "directory could not be written");
}

}  // namespace

// Writes the pages in order through one libtiff handle, all with the same options and the same
// EXIF record, which is parsed once. The stream has to be readable when that record holds
// directories, because they are linked in by reading the file back.
void encode(std::span<RowSource* const> pages, Stream& out, const TiffOptions& o) {
    if (pages.empty()) throw ArgumentException("A TIFF file needs at least one page.");
    TiffIo io{out, {}};
    // In a libtiff mode the letter b means big-endian, not binary, and l means little-endian.
    // Neither asks for BigTIFF, so offsets are 32 bits wide, as patch_exif_pointers expects.
    const char* mode = o.byte_order == TiffByteOrder::BigEndian ? "wb" : "wl";
    const std::optional<ExifRecord> exif = exif_to_write(o);
    {
        // The option counts in mebibytes and is shifted to bytes; a negative value is taken as 0.
        // The handle lives in this block so that it is gone before the stream is read and patched
        // below.
        TiffFile f(io, mode, std::int64_t(std::max(o.default_memory_allocation_limit, 0)) << 20);
        for (std::size_t i = 0; i < pages.size(); ++i)
            encode_page(f, *pages[i], o, static_cast<int>(i), static_cast<int>(pages.size()), exif);
    }
    // An exception kept in io is raised here, after the handle is gone and before patching, which
    // would otherwise work on an incomplete file.
    if (io.error.pending) std::rethrow_exception(io.error.pending);
    // A record with nothing but common tags is skipped, since set_exif_tags then reserved no
    // pointers to fill in.
    if (exif && (!exif->exif.empty() || !exif->interop.empty() || !exif->gps.empty())) patch_exif_pointers(out, *exif);
}

// Writes a single page through the function above. With a total of one, no page number or page
// subfile type is added unless the options set them.
void encode(RowSource& source, Stream& out, const TiffOptions& o) {
    RowSource* pages[1] = {&source};
    encode(std::span<RowSource* const>(pages), out, o);
}

}  // namespace vemora::engine::formats
