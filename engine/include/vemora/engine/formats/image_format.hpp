// What every raster file format shares: the format flags, the options all
// save options carry, what a decoder hands back, the limits a decoder obeys,
// and the generic encode/save entry points.
//
// Each format header declares
//   void encode(RowSource&, Stream&, const XOptions&);
//   XDecoded decode_x(Stream&, const DecodeLimits& = {});
// and the templates below give every format the Raster overload and the
// save-to-path form (through AtomicFileWriter, so a failed save leaves no
// truncated file behind).
#pragma once

#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/raster.hpp"
#include "vemora/engine/stream.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vemora::engine::formats {

// Image file formats; a value may combine several flags.
enum class FileFormat : std::uint64_t {
    Undefined = 0,
    Custom = 1,
    Bmp = 2,
    Gif = 4,
    Jpeg = 8,
    Png = 16,
    Tiff = 32,
    Psd = 64,
    Jpeg2000 = 512,
    Djvu = 1024,
    Webp = 2048,
    Emf = 4096,
    Dicom = 8192,
    Svg = 16384,
    Wmf = 32768,
    Dng = 65536,
    Odg = 131072,
    Cdr = 524288,
    Cmx = 1048576,
    Otg = 2097152,
    Ai = 4194304,
    Html5Canvas = 8388608,
    Eps = 262144,
    Apng = 16777216,
    Tga = 33554432,
};

// How many first bytes the detector reads (markers of some formats, such as
// Illustrator's inside a PDF or PostScript file, stand a little way in), and
// how many last bytes (where a TGA file keeps its footer).
inline constexpr std::size_t kDetectHeadSize = 16384;
inline constexpr std::size_t kDetectTailSize = 26;

// Recognises a file by its first bytes and, where a format marks its end,
// its last bytes; Undefined when no format matches. PSD and PSB both answer
// Psd; a PNG with an animation control chunk before its image data answers
// Apng, a TIFF with a DNGVersion tag Dng, a PDF or PostScript file written by
// Illustrator Ai. Formats without a decoder here are recognised too, so that
// a load can say what the file is.
FileFormat detect_format(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail = {});
// Reads the head (and the tail, when the stream can seek) from the stream's
// position and restores the position.
FileFormat detect_format(Stream& stream);

// Horizontal and vertical resolution in dots per inch; 0 means not stored,
// as does any value that is not a positive number (NaN included).
struct ResolutionSetting {
    double horizontal_resolution = 0;
    double vertical_resolution = 0;
    bool empty() const { return !(horizontal_resolution > 0) || !(vertical_resolution > 0); }
};

using imaging::Rgba;

struct VectorRasterization;

// Which pages (frames; for a layered document, layers) a save of a
// multi-page output (PDF pages, GIF frames) writes.
struct MultiPageSelection {
    enum class Mode : std::int32_t { Pages = 0, Titles = 1, Range = 2, AllPages = 3 };
    Mode mode = Mode::AllPages;
    // Pages and Range: the indices of the pages, in output order.
    std::vector<std::int32_t> pages;
    // Titles: the pages whose titles (layer names) these are, in output order.
    std::vector<std::string> titles;
    // Further keeps only the layers of these names (none: no restriction).
    std::vector<std::string> layer_names;
    // The part of each page written; empty: the whole page.
    struct Area {
        std::int32_t x = 0, y = 0, width = 0, height = 0;
        bool empty() const { return width <= 0 || height <= 0; }
    } export_area;
    // One page of all the selected layers composited together, instead of
    // one page per layer.
    bool merge_layers = false;
    // How each vector page is drawn, by page index; a page without an
    // entry (or with a null one) is drawn as the save's own vector
    // rasterization says, else as it loads. Raster pages have nothing to
    // draw and are written as they are.
    std::vector<std::shared_ptr<const VectorRasterization>> page_rasterization;
};

// How a vector page (an Illustrator document) is drawn for a raster save.
struct VectorRasterization {
    // The page in pixels; zero takes the document's page at 72 dpi (a
    // zero side follows the other at the page's aspect).
    float page_width = 0, page_height = 0;
    // Space left around the drawing on each side, in pixels.
    float border_x = 0, border_y = 0;
    // The drawing keeps its aspect, centred in the page less the borders;
    // otherwise it is stretched over that area.
    bool center_drawing = false;
    // Straight RGBA drawn under the page; the default is white.
    std::array<std::uint8_t, 4> background{255, 255, 255, 255};
    // The colour the drawing starts with (straight RGBA): what paints
    // before the document sets a colour of its own.
    std::array<std::uint8_t, 4> draw_color{0, 0, 0, 255};
    // Edges antialiased (false for the "none" and "high speed" modes).
    bool smoothing = true;
    // Glyph edges antialiased, where text is drawn.
    bool text_smoothing = true;
    // Which part of the drawing's space the page shows.
    enum class Positioning : std::int32_t {
        // The document's own page, fitted to the page size.
        DefinedByDocument = 0,
        // The page size in points from the drawing space's origin, one
        // pixel a point (a zero side takes the document page's).
        DefinedByOptions = 1,
        // The bounds of what the document paints, fitted to the page size
        // (at 72 dpi when it is zero).
        Relative = 2
    };
    Positioning positioning = Positioning::DefinedByDocument;
};

// The options every save options class carries.
struct ImageOptionsBase {
    // Resolution to store; empty stores none (or the format's default).
    ResolutionSetting resolution_settings;
    // An XMP packet, written as the format's XMP block where it has one.
    std::vector<std::uint8_t> xmp_data;
    // A fixed palette for the indexed outputs (GIF, indexed PNG, 1/4/8-bit
    // BMP and TIFF); empty lets the quantiser choose one.
    std::vector<Rgba> palette;
    // Unset: a single-page save of the image's appearance.
    std::optional<MultiPageSelection> multi_page;
    // Unset: vector pages are drawn as they load.
    std::optional<VectorRasterization> vector_rasterization;
    // Every frame of a multi-frame output (GIF pages) covers the whole
    // screen; false stores each as the box of its visible pixels, placed
    // on the screen, where the format can.
    bool full_frame = true;
    // The family that text drawn for this output takes where a font is not
    // installed and has no stand-in; empty: the default font.
    std::string default_replacement_font;
};

// Opaque metadata blocks found in a file, kept as their bytes.
struct ImageMetadata {
    std::vector<std::uint8_t> icc_profile;
    std::vector<std::uint8_t> xmp_data;
    std::vector<std::uint8_t> exif_data;  // TIFF structure, without the "Exif\0\0" prefix
    std::vector<std::string> comments;
};

// One decoded image (a page or a frame) and the options that describe how
// the file stores it, so that saving with them writes the same layout.
template <class Options>
struct DecodedImage {
    Raster raster;
    ResolutionSetting resolution;
    ImageMetadata metadata;
    Options options;
    // What tolerant decoding mended, one line per fault; empty when the
    // file decoded whole.
    std::vector<std::string> warnings;
};

// What a decoder may allocate. A header asking for more is refused with the
// format's exception before any pixel memory is taken; decoders also check
// the claimed size against the input's length where the format bounds the
// ratio (uncompressed or deflated data).
struct DecodeLimits {
    std::uint64_t max_pixels = max_image_pixels;  // per image
    std::uint32_t max_frames = 10000;                   // pages or frames per file
    // Tolerant decoding: an image whose data ends early or breaks after
    // its header keeps the rows that decoded; the rest is filled with
    // `fill` and DecodedImage::warnings says what was lost. Nothing is
    // made up: a file too damaged to place its pixels still fails.
    bool recover = false;
    Rgba fill{0, 0, 0, 255};
    // Strict decoding: what a decoder would pass over with a warning (a
    // damaged ancillary block, a checksum of one) fails the load instead.
    bool strict = false;
    // The longest a decode may take (zero: no limit); a decoder that
    // passes it stops at its next block of input with its format's error.
    std::chrono::milliseconds max_decoding_time{0};
};

// A RowSource over a raster the caller keeps alive.
inline RasterRowSource borrow_rows(const Raster& raster) {
    return RasterRowSource(std::shared_ptr<const Raster>(std::shared_ptr<const Raster>(), &raster));
}

template <class Options>
void encode(const Raster& raster, Stream& out, const Options& options) {
    RasterRowSource rows = borrow_rows(raster);
    encode(rows, out, options);
}

// Source: a RowSource, a Raster, or what else the format's encode takes
// (pages for TIFF and PDF).
template <class Source, class Options>
void save(Source&& source, const std::string& path, const Options& options) {
    AtomicFileWriter writer(path);
    encode(std::forward<Source>(source), writer.stream(), options);
    writer.commit();
}

}  // namespace vemora::engine::formats
