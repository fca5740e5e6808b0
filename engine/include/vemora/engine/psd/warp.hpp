// The warp of a text layer or a placed (smart-object) layer, read from and
// written into its `warp` descriptor: style, bend value, the horizontal and
// vertical distortions, the direction, the bounds the warp spans, the
// orders of the mesh and, for a custom warp, its control points.
//
// The accessors work on the one descriptor the layer keeps, in place:
// items that are absent read as Photoshop's defaults and are added when
// set, items they do not know are kept as they are.
//
// A warp becomes an envelope: a Bezier mesh of control points over its
// bounds (imaging/resample.hpp), which the resampler renders a raster
// through.
#pragma once

#include "vemora/engine/imaging/resample.hpp"
#include "vemora/engine/psd/descriptor.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vemora::engine::psd::warp {

// Numbered as the object model numbers them.
enum class Style : std::int32_t {
    None = 0,
    Custom = 1,
    Arc = 2,
    ArcUpper = 3,
    ArcLower = 4,
    Arch = 5,
    Bulge = 6,
    Flag = 7,
    Fish = 8,
    Rise = 9,
    Wave = 10,
    Twist = 11,
    Squeeze = 12,
    Inflate = 13,
};

enum class Rotate : std::int32_t { Horizontal = 0, Vertical = 1 };

// Top, left, bottom, right, in pixels of the warped contents.
struct Bounds {
    double top = 0, left = 0, bottom = 0, right = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// The style the descriptor names; nullopt for a style name the object
// model has no member for (the shell and fisheye styles).
std::optional<Style> style(const descriptor::Descriptor& warp);
void set_style(descriptor::Descriptor& warp, Style style);
// The descriptor's own name of the style ("warpArc", ...).
std::string style_name(const descriptor::Descriptor& warp);

double value(const descriptor::Descriptor& warp);
void set_value(descriptor::Descriptor& warp, double value);
double perspective(const descriptor::Descriptor& warp);
void set_perspective(descriptor::Descriptor& warp, double value);
double perspective_other(const descriptor::Descriptor& warp);
void set_perspective_other(descriptor::Descriptor& warp, double value);
Rotate rotate(const descriptor::Descriptor& warp);
void set_rotate(descriptor::Descriptor& warp, Rotate rotate);

// nullopt when the descriptor has no bounds (a text layer's warp).
std::optional<Bounds> bounds(const descriptor::Descriptor& warp);
void set_bounds(descriptor::Descriptor& warp, const Bounds& bounds);

// The mesh's orders across (u) and down (v): 4 for cubic patches.
int u_order(const descriptor::Descriptor& warp);
int v_order(const descriptor::Descriptor& warp);

// The control points of a custom warp (customEnvelopeWarp's meshPoints),
// row by row; empty when there are none. Throws FormatException when the
// horizontal and vertical lists differ in length.
std::vector<drawing::Vec2> mesh_points(const descriptor::Descriptor& warp);
// Writes the points into customEnvelopeWarp (made when absent).
void set_mesh_points(descriptor::Descriptor& warp, const std::vector<drawing::Vec2>& points);

// A new warp descriptor: the style over the bounds, values zero,
// horizontal, orders 4, and the points as its custom mesh when given.
descriptor::Descriptor make(Style style, const Bounds& bounds, const std::vector<drawing::Vec2>& points = {});

// The envelope of the warp over `over` (its bounds when it has them):
// the identity grid for no warp and for any style bent by nothing; the
// custom mesh as its points lie (a grid of 3n + 1 by 3m + 1 points, else
// FormatException); for the bent styles (the shells and the fisheye
// included) one cubic patch of the style's shape, with its bend, its
// horizontal and vertical distortions (each -100 to 100, beyond that as at
// the end; no number is a FormatException) and its direction. Throws
// NotImplementedException for a bent style of a name the engine does not
// know.
imaging::BezierMesh envelope(const descriptor::Descriptor& warp, const Bounds& over);
imaging::BezierMesh envelope(const descriptor::Descriptor& warp);
// The envelope of the warp set on `frame`, over the rectangle `over` (the
// contents may reach past the frame): its parameters walk `over`, and it
// carries every point where the warp on the frame carries it. A custom
// mesh of several patches holds only over its frame (ArgumentException
// for another rectangle).
imaging::BezierMesh envelope(const descriptor::Descriptor& warp, const Bounds& frame, const Bounds& over);

// Whether the warp leaves the contents as they are.
bool is_identity(const descriptor::Descriptor& warp);

}  // namespace vemora::engine::psd::warp
