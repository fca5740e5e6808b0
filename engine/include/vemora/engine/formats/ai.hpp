// Illustrator documents of the PostScript-based versions: the header
// comments, the setup, the script with its layers and placed raster images,
// and the trailer, kept as the text the file holds so that an unchanged
// document writes back byte for byte; and the drawing of its script into
// pixels.
//
// A document is split at its DSC comments: the header runs to
// %%EndComments, the prolog to %%EndProlog, the setup from %%BeginSetup to
// %%EndSetup, the script (the data) to %%PageTrailer or %%Trailer and the
// trailer to the end. Layers are the runs of the script from %AI5_BeginLayer
// to %AI5_EndLayer; their Lb and Ln operators hold their flags and name.
// Raster images are the runs from %AI5_BeginRaster to %AI5_EndRaster with
// their XI operands and pixel data.
#pragma once

#include "vemora/engine/formats/ai_font.hpp"
#include "vemora/engine/raster.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vemora::engine::formats::ai {

enum class Version : std::int32_t {
    PsAdobeEpsf = 0,
    PsAdobe20 = 1,
    PsAdobe30 = 2,
    Pdf14 = 3,
    Pdf15 = 4,
    Pdf16 = 5,
    Pdf17 = 6
};

// The header comments; a value the file does not write is empty (boxes:
// all zero).
struct Header {
    std::string creator, title, creation_date, for_whom;
    std::string document_process_colors, document_proc_sets, color_usage, document_preview;
    // %%BoundingBox: llx lly urx ury in points.
    std::array<int, 4> bounding_box{};
    std::optional<std::array<double, 4>> hires_bounding_box;
    // %AI3_TemplateBox and %AI3_TileBox: llx lly urx ury.
    std::array<double, 4> template_box{}, tile_box{};
};

// A raster image placed by XI: [a b c d tx ty] llx lly urx ury width height
// bits image-type alpha-count reserved binary mask XI.
struct PlacedRaster {
    std::string name;
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    std::array<double, 4> bounds{};
    int width = 0, height = 0;
    int bits = 8;
    // Colour channels: 1 gray, 3 RGB, 4 CMYK.
    int channels = 3;
    int alpha_channels = 0;
    bool binary = false;
    bool mask = false;
    // One 0xAARRGGBB value per pixel, rows top first.
    std::vector<std::uint32_t> argb;
    // The text of the image as the file holds it (empty for a new one).
    std::string text;

    double offset_x() const { return matrix[4]; }
    double offset_y() const { return matrix[5]; }
    // The size on the page: pixels times the matrix's scale.
    double placed_width() const;
    double placed_height() const;
    // Degrees, counter-clockwise as PostScript turns.
    double angle() const;
    // How far the image's lower left corner stands from below its upper
    // left one along the image's width, in points: the slant of a skewed
    // placement (zero when the sides are square); positive to the right.
    double left_bottom_shift() const;
    // Writes the image as a file stores it.
    std::string write() const;
};

// An image or form a PDF page's content draws by name (Do): an image
// fills the unit square of the page space (its first row at the top), a
// form's content is drawn through its matrix with its own objects.
// An axial or radial shading a PDF page paints (sh) or fills and strokes
// with as a pattern (scn, SCN): from (x0, y0) to (x1, y1), or from the
// centre (x0, y0) out to the circle about (x1, y1) of radius r1 (coords:
// x0 y0 r0 x1 y1 r1), its colours (straight RGBA, 0..1) sampled evenly
// from start to end, through the pattern's matrix.
struct PageShading {
    std::string name;
    bool radial = false;
    std::array<double, 6> coords{};
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    std::vector<std::array<float, 4>> colors;
    // A gradient mesh instead: per patch 16 control points (x, y; p00 p01
    // ... p33, the first index along u) and 4 corner colours (at p00, p03,
    // p33, p30), blended across the patch.
    bool mesh = false;
    std::vector<double> patch_points;
    std::vector<std::array<float, 4>> patch_colors;
};

struct PageObject {
    std::string name;
    std::shared_ptr<const PlacedRaster> image;
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    std::string content;
    std::vector<PageObject> children;
    std::vector<PageShading> shadings, patterns;
};

struct Layer {
    // The Lb operands in order; a file may write fewer. The colour index
    // is the number of the layer's colour in the application's list of
    // layer colours; red, green and blue give the colour itself.
    bool shown = true, preview = true, enabled = true, printed = true, dimmed = false, multi_layer_masks = false;
    int color_index = 0, red = 79, green = 128, blue = 255;
    bool is_template = false;
    int dim_value = 50;
    // How many Lb operands the file wrote (10 in early versions, 12 later).
    int lb_count = 12;
    std::string name;
    // The layer as the file holds it, from %AI5_BeginLayer to the line
    // after %AI5_EndLayer; rewritten when a value changes.
    std::string text;
    std::vector<std::shared_ptr<PlacedRaster>> rasters;
    // Set by every edit: the text is written anew from the values.
    bool changed = false;

    // The text the layer writes now.
    std::string write() const;
    // The layer's drawing operators (what lies between its Ln and its end).
    std::string body() const;
};

class Document {
public:
    // Throws ImageLoadException for a file that is not an Illustrator
    // document (PostScript- or PDF-based) or breaks its structure.
    static Document parse(std::span<const std::uint8_t> bytes);
    // A new, empty document of a letter page.
    static Document blank();

    Version version = Version::PsAdobe30;
    Header header;
    bool header_changed = false;
    // The parts of the file in order; the script is `gaps` around the
    // layers: gaps[0], layers[0], gaps[1], ..., gaps[layers.size()].
    std::string header_text, prolog, setup, trailer;
    std::vector<std::string> gaps{std::string()};
    std::vector<std::shared_ptr<Layer>> layers;
    std::vector<std::uint8_t> xmp;
    int page_count = 1;

    // PDF-based documents (empty for the PostScript-based versions): the
    // file as read, written back as it is while its private data is
    // unchanged, and that private data as the model read it.
    std::vector<std::uint8_t> pdf;
    std::string pdf_script;
    // Whether the file keeps the header comments in a block of their own.
    bool pdf_meta = false;
    // False when a PDF-based file has no private data: the page is then
    // drawn from its content stream.
    bool has_script = true;
    std::string page_content;
    std::vector<PageObject> page_objects;
    std::vector<PageShading> page_shadings, page_patterns;
    std::vector<PageFont> page_fonts;
    // The page (llx lly urx ury in points) when the file gives it apart
    // from the bounding box, as a PDF page does.
    std::optional<std::array<double, 4>> page_box;

    // The file as it is now: unchanged parts as read.
    std::vector<std::uint8_t> write() const;
    // The script with the layers in place.
    std::string script() const;

    // The page in points (the PDF page, else the bounding box; a letter
    // page when none).
    double page_width() const;
    double page_height() const;
    // The page in whole pixels at 72 dpi (at least one).
    int pixel_width() const;
    int pixel_height() const;
    // Adds a copy of a layer (from this or another document) on top.
    void add_layer(const Layer& layer);

    // The page's lower left and upper right corners in points.
    std::array<double, 4> page() const;

    // Page `index` of the file to draw. The first page (and the one page of
    // a PostScript-based document) is this document; a later page of a
    // PDF-based one is drawn from its own box and content stream, the
    // private data belonging to the first. ArgumentOutOfRangeException for
    // an index outside the pages.
    Document pdf_page(int index) const;

private:
    std::string write_header() const;
    static Document parse_pdf(std::span<const std::uint8_t> bytes);
};

// How a page is drawn.
struct RenderOptions {
    // Pixel size; zero takes the page size at 72 dpi.
    int width = 0, height = 0;
    // Straight RGBA, 0..255; transparent by default.
    std::array<std::uint8_t, 4> background{0, 0, 0, 0};
    bool antialias = true;
    // The fill and stroke colour before the script sets one (straight
    // RGBA, 0..255); PostScript's black by default.
    std::array<std::uint8_t, 4> draw_color{0, 0, 0, 255};
    // Glyph edges antialiased.
    bool text_antialias = true;
    // Where the page lands (x, y, width, height in pixels); an empty area
    // is the whole raster.
    std::array<double, 4> area{};
    // The part of the drawing space (llx lly urx ury in points) that fills
    // the area; none (or an empty box) is the document's page.
    std::optional<std::array<double, 4>> region;
    // Hidden layers are drawn too.
    bool draw_hidden = false;
};

// Draws the document's script into an RGBA raster: paths (m l c v y with
// their corner forms, closed by h H), fills and strokes (f F s S b B, n N
// paint nothing), gray, CMYK and RGB colours (g G k K x X Xa XA), line
// width, joins, caps, miter limit and dashes (w j J M d), graphics states
// (q Q), placed raster images, and the setup's linear and radial gradients
// filling paths through gradient instances (Bb Bh Bg BB), and point, area
// and path text (To ... TO; area text is set into lines across the bounds
// of its area path, path text runs along its path's first subpath from the
// point nearest the text's origin, each glyph turned to the path there)
// through the engine's text shaper; on a PDF page without
// private data, its image and form XObjects (Do). Operators it does not draw
// are passed over with their operands.
Raster render(const Document& document, const RenderOptions& options = {});

// The bounds (llx lly urx ury in points) of what the visible layers paint:
// filled and stroked paths with their stroke widths, text, placed images
// and meshes, each within its clip; none when nothing is painted. A
// shading that fills its clip counts the clip.
std::optional<std::array<double, 4>> artwork_bounds(const Document& document);

}  // namespace vemora::engine::formats::ai
