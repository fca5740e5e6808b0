// Inverse-mapped resampling: every pixel of a destination window asks a
// map where its centre falls in the source and takes the source there,
// interpolated. One resampler serves every place that moves pixels by a
// transform that is not a plain resize: drawing an image through a matrix,
// placing a smart object's contents onto its quadrilateral, and warps.
//
// Coordinates are continuous, in pixels: pixel (i, j) covers [i, i+1) x
// [j, j+1) and its centre is (i + 0.5, j + 0.5), in the source as in the
// destination.
//
// Sampling premultiplies alpha, so transparent pixels lend no colour to
// their neighbours, and the result is straight alpha again, in the source's
// format. When the map shrinks the source (more than one source pixel per
// destination pixel), every destination pixel filters its footprint, so
// that downscales do not alias: bicubic stretches its cubic over the
// footprint (as a resize with the same kernel does), the others average
// several samples spread over it. Rows are spread over the engine's
// workers.
#pragma once

#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/raster.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vemora::engine::imaging {

using drawing::Affine;
using drawing::Vec2;

// How the source is read between its pixel centres.
enum class Interpolation : std::uint8_t {
    Nearest,   // the pixel the position falls in
    Bilinear,  // the four nearest centres, linearly
    Bicubic,   // the sixteen nearest centres, Catmull-Rom (resize's CatmullRom kernel)
};

// What the source is beyond its edges.
enum class EdgeMode : std::uint8_t {
    Transparent,  // nothing: zero samples, so edges fade out over half a pixel (bilinear)
    Clamp,        // the edge pixels repeat
    Wrap,         // the source tiles the plane
    // Tiles with every other one flipped across (x), down (y) or both.
    MirrorX,
    MirrorY,
    MirrorXY,
};

// A projective transform: (x, y) -> ((a x + b y + c) / w, (d x + e y + f) / w),
// w = g x + h y + i, stored as m = {a, b, c, d, e, f, g, h, i}.
struct Projective {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

    Vec2 apply(Vec2 p) const;
    static Projective from_affine(const Affine& a);
    // The transform that takes the rectangle's corners to the four points,
    // in the order top-left, top-right, bottom-right, bottom-left. Throws
    // ArgumentException when the points make no proper quadrilateral (three
    // in a line) or the rectangle is empty.
    static Projective rect_to_quad(double x, double y, double width, double height, const std::array<Vec2, 4>& quad);
    // Throws ArgumentException when singular.
    Projective inverse() const;
    // This transform followed by `next`.
    Projective then(const Projective& next) const;
};

// A mesh of cubic Bezier patches: a grid of control points, `columns` by
// `rows`, each 3n + 1 (n patches across, m down; 4 by 4 is one patch). The
// mesh carries the unit square [0,1] x [0,1] of its parameters (u across,
// v down) onto the plane: patch (p, q) takes u in [p/n, (p+1)/n] and v in
// [q/m, (q+1)/m]. Points run row by row, top row first.
struct BezierMesh {
    int columns = 4;
    int rows = 4;
    std::vector<Vec2> points;

    // The grid of a rectangle left as it is (control points at thirds).
    static BezierMesh identity(double x, double y, double width, double height, int patches_across = 1,
                               int patches_down = 1);
    bool valid() const;  // sizes 3n + 1 >= 4 and the points to fill them
    // The point of the mesh at parameters (u, v).
    Vec2 evaluate(double u, double v) const;
};

// A map from destination positions to source positions.
class SourceMap {
public:
    // Destination -> source by an affine transform; the forward transform
    // (source to destination) is the one to give to `forward_affine`.
    static SourceMap affine(const Affine& destination_to_source);
    static SourceMap forward_affine(const Affine& source_to_destination);
    static SourceMap projective(const Projective& destination_to_source);
    // The source rectangle (0, 0, width, height) carried onto a
    // quadrilateral (top-left, top-right, bottom-right, bottom-left).
    static SourceMap onto_quad(int source_width, int source_height, const std::array<Vec2, 4>& quad);
    // The source rectangle spread over the mesh: mesh parameter (u, v)
    // shows source point (x + u width, y + v height), and `after` (when
    // given) carries the mesh further (a placement's quadrilateral). The
    // forward mesh is cut into `subdivision` by `subdivision` cells per
    // patch, each two triangles, which are laid over the destination
    // window; where triangles overlap, the later one (further down, then
    // right, in parameters) shows. Positions no triangle covers show
    // nothing. `window` is the destination rectangle the lookup is built
    // for: resample must be asked for that same window.
    static SourceMap mesh(const BezierMesh& mesh, double x, double y, double width, double height,
                          const Projective* after, int subdivision, int window_x, int window_y, int window_width,
                          int window_height);

    enum class Kind : std::uint8_t { Projective, Field };
    Kind kind() const { return kind_; }
    // The source position of a destination position; false where the map
    // shows nothing there.
    bool map(Vec2 destination, Vec2& source) const;

    // Internals, public so the resampler reads them.
    Projective transform;          // Kind::Projective
    int field_x = 0, field_y = 0;  // Kind::Field: the window the field covers
    int field_width = 0, field_height = 0;
    std::vector<Vec2> field;  // source positions of the window's pixel centres; NaN: nothing

private:
    Kind kind_ = Kind::Projective;
};

struct ResampleOptions {
    Interpolation interpolation = Interpolation::Bilinear;
    EdgeMode edge = EdgeMode::Transparent;
    // Filter each destination pixel's footprint where the map shrinks the
    // source; off, each destination pixel takes one sample.
    bool antialias = true;
    // The most samples across one side of a destination pixel when
    // averaging (the samples are at most this squared); a bicubic
    // footprint this many source pixels across or more is averaged too.
    int max_samples = 8;
};

// The destination window (x, y, width, height, in destination pixels) of
// the source through the map, in the source's format (any model, depth and
// alpha; without alpha, uncovered pixels are zero). Throws
// ArgumentException for an empty window or, for a field map, a window
// other than the field's.
Raster resample(const Raster& source, const SourceMap& map, int x, int y, int width, int height,
                const ResampleOptions& options = {});

// The smallest pixel rectangle holding the source rectangle (0, 0, width,
// height) carried by `source_to_destination`: {x, y, width, height}.
std::array<int, 4> forward_bounds(const Projective& source_to_destination, int width, int height);

// A smart object's contents placed into a document.
struct Placed {
    Raster pixels;          // in the contents' format
    int left = 0, top = 0;  // where pixels(0, 0) lies in the document
};

// The contents placed onto `quad` (document pixels: top-left, top-right,
// bottom-right, bottom-left). Without a warp the quad frames the contents'
// rectangle (0, 0, width, height). With one, `warp` is a mesh in contents
// pixels whose parameters walk the whole contents, and the quad frames the
// box of its control points (as a placed layer's transform frames its
// warped contents). Rendered over the pixels the result covers.
// `subdivision` is the number of cells per patch side when warping (see
// SourceMap::mesh); 0 chooses by the size of the result. Bicubic and
// antialiased by default. With edges transparent (the default) the
// outline cuts the contents off: colour is read with the contents' edge
// pixels repeated, and each pixel keeps the share of it the outline covers
// as alpha, so opaque contents stay opaque up to the outline at any scale
// and an edge through a pixel leaves it partly covered.
Placed place_contents(const Raster& contents, const std::array<Vec2, 4>& quad, const BezierMesh* warp = nullptr,
                      int subdivision = 0, const ResampleOptions& options = {Interpolation::Bicubic});

}  // namespace vemora::engine::imaging
