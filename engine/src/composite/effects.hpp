// Layer effects as the compositor draws them: the effects descriptor of a
// layer (lfx2, lfxs or lmfx) read once into typed parameters, and the
// coverage of each effect computed from the layer's shape.
#pragma once

#include "descriptor.hpp"
#include "vemora/engine/composite/blend.hpp"
#include "vemora/engine/composite/effect_bounds.hpp"
#include "vemora/engine/psd/effect_schema.hpp"
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/psd/types.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vemora::engine::composite::detail {

// Deterministic noise in [0, 1) for a document pixel, the same in any
// tile; `seed` tells uses apart.
float pixel_noise(std::int64_t x, std::int64_t y, std::size_t seed);

// Over v[from, to): the first index whose value is not zero (`to` when
// none), one past the last (`from` when none), and the first whose value
// is zero (`to` when none). Eight values at a time, for planes that are
// zero over long runs.
int first_nonzero(const float* v, int from, int to);
int last_nonzero(const float* v, int from, int to);
int first_zero(const float* v, int from, int to);

// The kinds, numbered as the object model numbers them.
using FxKind = psd::effects::Kind;

// A contour: a transfer curve over [0, 1], sampled.
struct FxContour {
    std::array<float, 256> table{};
    bool linear = true;
    float operator()(float v) const;
};

using FxColor = std::array<float, 16>;

struct FxParams {
    FxKind kind = FxKind::DropShadow;
    BlendMode mode = BlendMode::Normal;
    float opacity = 1;
    FxColor color{};
    // Shadows and satin: the offset in pixels, from the light's angle.
    double angle = 120;  // degrees, counter-clockwise from the right
    double distance = 0;
    double size = 0;   // blur size, stroke width, bevel size (pixels)
    float spread = 0;  // spread or choke, 0..1
    float noise = 0;   // 0..1
    bool knocks_out = true;
    bool precise = false;     // glows: precise technique; bevels: chisel
    bool edge_source = true;  // inner glow
    float range = 1;          // glows and bevel contours: the part of the contour used, 0..1
    float jitter = 0;         // gradient glows: how far positions wander, 0..1
    bool invert = false;      // satin
    int position = 2;         // strokes and the stroke a stroke emboss bevels: 0 inside, 1 centre, 2 outside
    // Strokes: blended over the layer's pixels and its other interior
    // effects, rather than in their place over what lies beneath.
    bool overprint = false;
    FxContour contour;
    // Bevel and emboss.
    int bevel_style = 1;  // 0 outer, 1 inner, 2 emboss, 3 pillow, 4 stroke emboss
    bool up = true;
    double altitude = 30;
    double depth = 1;  // 1 = 100 %
    double soften = 0;
    BlendMode shadow_mode = BlendMode::Multiply;
    float shadow_opacity = 1;
    FxColor shadow_color{};
    // The shading (the light caught, before it parts into highlight and
    // shadow) mapped through the gloss contour, smoothed when anti-aliased.
    FxContour gloss;
    bool gloss_smooth = false;
    // With `shaped`, the height's profile mapped through `contour` within
    // `range`. Any effect's contour is smoothed when `contour_smooth`
    // (anti-aliased).
    bool shaped = false;
    bool contour_smooth = false;
    // The texture: a pattern's lightness (one plane) tiled as `texture_at`
    // places it, raised by `texture_depth` pixels at white (1 = 100 %;
    // negative sinks it), dark and light swapped when inverted.
    std::shared_ptr<const PatternImage> texture;
    PatternPlacement texture_at;
    double texture_depth = 1;
    bool texture_invert = false;
    // A stroke emboss bevels the ring of the layer's stroke: that stroke's
    // width (its position in `position`). Without a stroke it is not drawn.
    double stroke_width = 0;
    // Gradient overlays and gradient strokes: the sampled gradient (in the
    // document's colours) and where it lies.
    std::shared_ptr<const GradientTable> gradient;
    GradientGeometry geometry;
    // Shape burst overlays: how far around what it draws the effect reads
    // the layer's shape (the larger side of the layer's box), so that the
    // burst runs from the shape's edge to its deepest point in any band.
    double burst_span = 0;
    // Pattern overlays and pattern strokes: the pattern (in the document's
    // colours) and where its tiles lie.
    std::shared_ptr<const PatternImage> pattern;
    PatternPlacement placement;
    // Glows filled with a gradient: the glow's strength picks the entry
    // (full strength the first stop, none the last).
    std::shared_ptr<const GradientTable> glow_gradient;
};

struct LayerEffects {
    std::vector<FxParams> effects;        // drawing order, bottom first
    std::vector<std::string> unrendered;  // names of enabled effects left out
    // How far beyond the layer's shape the effects read or draw.
    int reach() const;
    // How far around the area they are drawn over the effects read the
    // layer's shape: their reach, or further for a matte whose blur reads
    // beyond it.
    int read_reach() const;
    bool empty() const { return effects.empty(); }
};

struct FxContext {
    double global_angle = 120, global_altitude = 30;
    // A colour descriptor in the document's channels (nullopt: unknown).
    std::function<std::optional<FxColor>(const Descriptor&)> color;
    // A gradient sampled into `n` entries in the document's colours (null:
    // an RGB table).
    std::function<GradientTable(const Gradient&, std::size_t n)> gradient;
    // The document's pattern a pattern fill descriptor names, in the
    // document's colours (null: none).
    std::function<std::shared_ptr<const PatternImage>(const Descriptor&)> pattern;
    // The same pattern in its own RGB, whatever the document's colours
    // (null: none): the lightness a bevel's texture raises.
    std::function<std::shared_ptr<const PatternImage>(const Descriptor&)> texture;
    psd::Rect layer_box, canvas;  // what gradients align with
    int depth = 8;                // the document's bits per sample: gradients dither at 8 only
    // Where the tiles of a pattern linked with the layer start: the
    // layer's effects reference point, or its box's corner without one.
    std::optional<std::pair<double, double>> pattern_origin;
};

// Reads an effects descriptor through the effects' tables; throws
// FormatException where its values cannot be effects. Effects switched
// off (or all of them, by the master switch) give nothing.
LayerEffects parse_layer_effects(const Descriptor& d, const FxContext& context);

// How far beyond the area one effect reads or draws.
int effect_reach(const FxParams& e);

// How far the box a stroke's aligned gradient spans reaches beyond the
// layer's: the stroke's outer width, in whole pixels.
int stroke_box_growth(const FxParams& e);

// How far an effect lit from `angle` at `distance` moves the shape.
std::pair<int, int> light_offset(double angle, double distance);

// Below the layer: shadows and outer glows. Behind: the part of a stroke
// that lies outside the shape, beneath the layer's pixels, its coverage
// the share of each pixel it takes beside the shape (blended beneath
// pixels of coverage a, it takes coverage / (1 - a): beside them, it
// takes that share). Interior: what colours the
// layer's own pixels (overlays, satin, inner glow and shadow, the part of
// a stroke inside the shape), drawn as if the layer covered its pixels
// wholly, then faded in by its shape. Above: bevels, over the layer with
// its interior.
enum class FxStage : std::uint8_t { Below, Behind, Interior, Above };
constexpr std::size_t fx_stages = 4;

// Whether `e` draws anything at `stage`.
bool draws_at(const FxParams& e, FxStage stage);

// Whether any effect is drawn at `stage`.
bool has_stage(const LayerEffects& fx, FxStage stage);

// Storage of floats whose new values are left unset when it grows: planes
// are written whole before they are read, and zeroing them first would
// only cost a pass over memory.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    using value_type = T;
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using Floats = std::vector<float, UnsetAllocator<float>>;

// One coat of colour to blend over the work tile: coverage over `area`.
struct FxCoat {
    BlendMode mode = BlendMode::Normal;
    float opacity = 1;
    const FxColor* color = nullptr;
    const float* coverage = nullptr;  // row-major over the area
    // Colour per pixel (one plane per channel over the area) instead of
    // `color`, when not null.
    const std::vector<std::vector<float>>* colors = nullptr;
    psd::Rect used;  // the part of the area outside which coverage is 0
    // The coat colours the layer's own pixels only (an inner bevel): it
    // changes their colour, not how far they cover.
    bool within_shape = false;
    // The storage of `coverage` (when not null), which whoever keeps the
    // coat may take, leaving storage of its own in its place.
    Floats* storage = nullptr;
    // The coat takes the layer's place where it lies (a stroke): within the
    // layer's shape, what lies beneath the layer shows through it, not the
    // layer's pixels and its other interior effects.
    bool replaces_layer = false;
};

// Planes of floats given back once used and taken again, rather than
// asked of the system and zeroed page by page each time: kept by whoever
// draws the effects of many areas (a worker of the compositor).
class FxStorage {
public:
    // A plane of `n` values, each `fill`.
    Floats take(std::size_t n, float fill);
    // A plane of `n` values the caller writes every one of.
    Floats take(std::size_t n);
    // Keeps `v`'s storage for a later take (the largest few only).
    void give(Floats& v);

private:
    std::vector<Floats> free_;
};

// How far around where it lies the matte of a shadow or a softer glow (the
// shape widened, grown and blurred) reads the shape, so that each of its
// values is the same whatever the rows it is drawn over.
int matte_reach(const FxParams& e);
// How far around what it draws effect `e` reads the shape for its blur: a
// matte's reach, beyond it the light's offset of an inner shadow, and a
// satin's blur around its copies; 0 for effects that blur nothing.
int blur_read_reach(const FxParams& e);

// Computes the coats of one stage over `area` from the layer's shape over
// `padded` (`area` grown by read_reach() on every side), bottom first. Its
// planes come from `storage` when given. `support`, when given, holds
// every value of the shape that is not 0.
void paint_effects(const LayerEffects& fx, FxStage stage, const float* shape, const psd::Rect& padded,
                   const psd::Rect& area, const std::function<void(const FxCoat&)>& coat, FxStorage* storage = nullptr,
                   const psd::Rect* support = nullptr);

}  // namespace vemora::engine::composite::detail
