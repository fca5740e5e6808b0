// What the compositor decided about each layer before rendering: the tree
// of nodes, with clipped layers hung under their bases, masks, blending
// options and the report of what is left out.
#pragma once

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/composite/blend.hpp"
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/psd/path_mask.hpp"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vemora::engine::composite::detail {

struct LayerEffects;
// Workers kept between the renders of one compositor, with their planes.
struct WorkerPool;

// A rectangle that contains every other (for content without bounds).
constexpr psd::Rect everywhere{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};

psd::Rect intersect(const psd::Rect& a, const psd::Rect& b);
psd::Rect unite(const psd::Rect& a, const psd::Rect& b);
psd::Rect inflate(const psd::Rect& r, int by);

// The raster model of a document's own colour, where there is one.
std::optional<ColorModel> native_model(psd::ColorMode mode);

enum class Knockout : std::uint8_t { None, Shallow, Deep };

struct UserMask {
    const psd::Channel* channel = nullptr;  // null: the default colour everywhere
    psd::Rect rect;
    float default_value = 0;
    float density = 1;
    double feather = 0;  // Gaussian standard deviation, pixels
};

struct VectorMask {
    std::shared_ptr<const psd::PathMask> path;
    // The outline as Photoshop rasterised it, a shape layer's stored
    // transparency over `coverage_rect` (nothing outside): drawn in place
    // of the path.
    const psd::Channel* coverage = nullptr;
    psd::Rect coverage_rect;
    bool invert = false;
    float density = 1;
    double feather = 0;
};

// Blend If: weights of "this layer" and "underlying" ranges, per channel
// and for the composite gray. Values are 0..255.
struct BlendIf {
    std::array<std::uint8_t, 4> gray_source{0, 0, 255, 255}, gray_destination{0, 0, 255, 255};
    std::vector<std::array<std::uint8_t, 4>> source, destination;  // per colour channel
    bool cmyk = false;  // the gray of CMYK takes its black
};

struct Node {
    enum class Kind : std::uint8_t { Pixels, Group, Adjustment, Nothing };
    Kind kind = Kind::Nothing;
    std::size_t index = 0;  // into Document::layers(); the merged pseudo layer has none
    bool visible = true;    // the layer's own flag
    BlendMode mode = BlendMode::Normal;
    bool isolated = true;  // groups: false for pass through
    float opacity = 1, fill = 1;
    Knockout knockout = Knockout::None;
    bool clip_as_group = true;        // clipping base: blend clipped layers as a group
    bool interior_as_group = false;   // interior effects take the fill opacity and blend mode too
    bool transparency_shapes = true;  // tsly: the layer's transparency is its shape (off: it acts as fill)
    // lmgm, vmgm: the user or vector mask hides the layer with its effects
    // instead of shaping both (the effects are drawn from the shape without it).
    bool user_mask_hides_effects = false, vector_mask_hides_effects = false;
    bool dissolve = false;
    psd::Rect bounds;            // where the pixels are
    psd::Rect extent;            // where compositing the node can change anything
    std::vector<Node> children;  // groups, bottom first
    std::vector<Node> clipped;   // layers clipped to this one, bottom first
    std::optional<UserMask> user_mask;
    std::optional<VectorMask> vector_mask;
    std::optional<BlendIf> blend_if;
    std::vector<int> excluded_channels;  // channels the layer does not change
    std::shared_ptr<const LayerContent> content;
    // Adjustments that apply plainly (no mask, full opacity, Normal, nothing
    // clipped): this one and the next run_length - 1 siblings folded into
    // one content, `run`.
    std::shared_ptr<const LayerContent> run;
    std::size_t run_length = 1;
    std::array<const psd::Channel*, 16> color{};  // colour planes (null: zeros)
    const psd::Channel* alpha = nullptr;          // null: opaque
    bool unmatte = false;                         // the merged image: colour stored over white
    std::optional<std::array<float, 16>> solid;   // a solid colour fill over the whole plane
    std::vector<std::string> notes;               // this layer's report lines
    std::shared_ptr<const LayerEffects> effects;  // the effects drawn around the layer
    // A fill layer: its effects take its outline and masks as its shape,
    // not the fill's own transparency (a gradient fading out). `outline`
    // is the vector mask of one whose stored pixels carry it already.
    bool fill_layer = false;
    std::optional<VectorMask> outline;
    // A shape drawn from its fill beyond its stored pixels (a faded or
    // feathered outline, the vector mask's coverage): the stored colour
    // planes, `color`, show within the pixels as they lie over the fill.
    bool stored_within = false;

    // Text layers of RGB documents: Photoshop blends their colours with
    // what lies beneath in a space of this gamma over linear light (1:
    // plainly, in the document's own values).
    float blend_gamma = 1;
    // Artboards: nothing of the node shows outside this rectangle.
    std::optional<psd::Rect> clip;
    // Why drawing this node is refused: it would reach a group nested too
    // deep, whose layers the plan leaves out as the document never draws
    // them (null: it can be drawn).
    std::shared_ptr<const std::string> refused;

    bool has_masks() const { return user_mask || vector_mask || clip; }
};

}  // namespace vemora::engine::composite::detail

namespace vemora::engine::composite {

struct Compositor::Plan {
    const psd::Document* document = nullptr;
    CompositeOptions options;
    int channels = 3;  // colour channels of the working space
    int depth = 8;
    Precision precision = Precision::Bits8;
    psd::ColorMode mode = psd::ColorMode::RGB;
    std::vector<detail::Node> roots;
    std::vector<const detail::Node*> by_layer;  // layer index -> its node (null for dividers)
    // Layers beneath a hidden group nested too deep, left out of the plan,
    // and why drawing them is refused.
    std::unordered_map<std::size_t, std::shared_ptr<const std::string>> unplanned;
    std::vector<std::string> report;
    std::shared_ptr<const color::Converter> converter;
    int effect_reach = 0;  // the farthest any layer's effects reach
    // Some layer knocks out, and the first root is the document's
    // background layer (opaque, the whole canvas, at the bottom): what
    // knockouts outside groups, and deep ones anywhere, knock out to.
    bool background = false;
    // Workers made for this plan, idle between renders (null: none kept).
    std::shared_ptr<detail::WorkerPool> workers;

    void build();
};

}  // namespace vemora::engine::composite
