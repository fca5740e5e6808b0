// Rendering a plan: one worker per thread composites bands of rows.
#pragma once

#include "effects.hpp"
#include "plan.hpp"

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vemora::engine::composite::detail {

// How one tile of a layer blends into what lies beneath it.
struct BlendSpec {
    BlendMode mode = BlendMode::Normal;
    float opacity = 1, fill = 1;
    Knockout knockout = Knockout::None;
    const Tile* backdrop = nullptr;  // knockout: what to knock out to (null: transparent)
    bool dissolve = false;
    std::size_t seed = 0;
    const std::vector<int>* excluded = nullptr;
    Precision precision = Precision::Bits8;
    bool cmyk = false;
    // The layer's transparency when it does not shape the layer (tsly off):
    // it then acts as fill, pixel by pixel; s's alpha holds only the masks.
    const float* interior = nullptr;
};

// Blends `s` (straight colour, alpha with masks applied) into `acc` over
// s's area with the blend's mode, opacity, fill and knockout.
void blend(const Tile& s, Tile& acc, const BlendSpec& spec);

// A coat of an effect, its planes over the area its effects were drawn for.
struct KeptCoat {
    BlendMode mode = BlendMode::Normal;
    float opacity = 1;
    const FxColor* color = nullptr;
    bool within_shape = false;
    bool replaces_layer = false;
    bool has_colors = false;
    psd::Rect used;
    Floats coverage;
    std::vector<std::vector<float>> colors;
};
// A layer's shape and the coats of its effects over `area`, stage by stage.
struct KeptEffects {
    const Node* node = nullptr;
    psd::Rect area;
    Floats cover;
    std::array<std::vector<KeptCoat>, fx_stages> stages;
    std::array<std::size_t, fx_stages> counts{};
};
// The effects of a layer drawn ahead over some rows, for every worker to blend.
struct SharedEffects {
    const Node* node = nullptr;
    psd::Rect area;
    KeptEffects kept;
};

// What a thread keeps between the bands it renders: its channel readers
// (read forward, so that compressed channels are not inflated again from
// their start for every band) and a stack of working tiles.
class Worker {
public:
    explicit Worker(const Compositor::Plan& plan) : plan_(plan) {}

    // Composites the document (or one node alone) into `tile`.
    void composite_document(Tile& tile);
    void composite_solo(const Node& node, Tile& tile);
    // The rows of `band` are composited next, in strips: the effects of a
    // layer are drawn once over all of them and kept until another band
    // begins (an empty band: over each strip alone).
    void begin_band(const psd::Rect& band);
    // Draws the effects of `n` over `area` into `k`.
    void draw_kept(const Node& n, const psd::Rect& area, KeptEffects& k);
    // Effects drawn ahead (null: none), which are taken before any are
    // drawn; they must stay while the worker composites.
    void share(const std::vector<SharedEffects>* shared) { shared_ = shared; }
    // Between renders: the channel readers go (the document may change
    // before the next), the planes stay for it.
    void idle() {
        readers_.clear();
        shared_ = nullptr;
        begin_band({});
    }

private:
    struct Backdrops {
        const Tile* shallow = nullptr;  // null: transparent
        const Tile* deep = nullptr;
    };
    // Tiles are handed out in stack order and given back by the lease.
    class Lease {
    public:
        explicit Lease(Worker& w) : w_(w), mark_(w.used_) {}
        ~Lease() { w_.used_ = mark_; }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Tile& take(const psd::Rect& area, int channels);

    private:
        Worker& w_;
        std::size_t mark_;
    };

    // The nodes from `first` on, composited in turn onto `acc`.
    void composite_list(const std::vector<Node>& nodes, Tile& acc, Backdrops backdrops, std::size_t first = 0);
    void composite_node(const Node& n, Tile& acc, Backdrops backdrops, bool solo);
    // The node's own content (pixels, or its children composited) with its
    // clipped layers; `fill_done` tells that the fill went into the alpha.
    void content(const Node& n, Tile& s, Backdrops backdrops, bool& fill_done);
    // Layers clipped to `base` without grouping: each blends into `acc`
    // with its own mode inside the base's shape (over area `a`).
    // The same inside the shape of a pass-through group.
    // Applies an adjustment node to `acc` over `a`, each pixel weighed by
    // `weight` (masks, a clipping base's shape; null: fully).
    void adjust_area(const Node& n, const psd::Rect& a, const float* weight, Tile& acc);
    void clip_to_group(const Node& group, const psd::Rect& a, Tile& acc, Backdrops backdrops);
    // A pass-through group's reduced fill, over `work`: its children
    // composited onto `acc` over `a`.
    void reduce_fill(const Node& group, const psd::Rect& a, const Tile& acc, Tile& work);
    // Each layer clipped to `base` blends into `acc` over `a` by its own
    // mode, held to `shape` (times `opacity`).
    void clip_each(const Node& base, std::vector<float>& shape, const psd::Rect& a, Tile& acc, Backdrops backdrops,
                   float opacity);
    // A base whose clipped layers keep their own modes: within its shape
    // they blend over what the base made of what lies beneath (`region`,
    // the base as if it covered wholly), which its shape `within` then
    // fades in; `shape` is what they are held to.
    void clip_within(const Node& base, const std::vector<float>& shape, const float* within, const psd::Rect& a,
                     Tile& region, Backdrops backdrops);
    // Which of a node's masks: all of them, those that shape the layer and
    // its effects, or those that hide both (drawn from the shape without them).
    enum class Masks : std::uint8_t { All, Shaping, Hiding };
    // The node's masks over `area` (with a fill layer's outline when
    // `with_outline`); false when it has none of those asked for.
    bool mask(const Node& n, const psd::Rect& area, std::vector<float>& out, bool with_outline = false,
              Masks which = Masks::All);
    // The node's shape (alpha with masks) over `area`, and its effects of
    // one stage blended into `work` over `a`.
    // Returns the part of `area` outside which the shape is 0.
    psd::Rect effect_shape(const Node& n, const psd::Rect& area, Floats& out);
    // The effects of `n` over rows that include `a`'s, with its columns:
    // those kept for the band, or drawn now.
    const KeptEffects& effects_of(const Node& n, const psd::Rect& a);
    // Blends the coats of one stage over `a` (within the kept area, with its
    // columns) into `work`; `cover` is the shape over `a`: interior coverage
    // is taken as a share of it, and coats within the shape colour the
    // layer's pixels by it.
    // `hidden`, when given, is the layer's coverage over `a` where the
    // layer, blended next, replaces what lies beneath it wherever it
    // covers wholly: coats beneath such pixels are not drawn. `over`, when
    // given, is the coverage of the pixels blended next at `over_fill`:
    // coats of the share of each pixel they take beside those pixels.
    // Which of a stage's coats to draw: all, only those that colour the
    // layer's own pixels, or only the others. `beneath`, when given, is
    // what lies beneath the layer, which interior coats that take the
    // layer's place (strokes) let show through.
    enum class Coats : std::uint8_t { All, WithinShape, Beside };
    void draw_effects(const KeptEffects& k, FxStage stage, const psd::Rect& a, Tile& work, const float* cover,
                      const float* hidden = nullptr, const float* over = nullptr, float over_fill = 1,
                      Coats which = Coats::All, const Tile* beneath = nullptr);
    // Blends one coat, its planes from `offset` in the kept ones, into `work`.
    void paint_coat(const FxCoat& coat, const KeptCoat& kc, std::size_t offset, const psd::Rect& a, Tile& work,
                    const float* hidden);
    void blend_solid(const FxCoat& coat, BlendMode mode, const psd::Rect& a, Tile& work, const float* hidden);
    void blend_within(const FxCoat& coat, const float* cover, const psd::Rect& a, Tile& work);
    void read_plane(const psd::Channel* channel, const psd::Rect& where, const psd::Rect& area, float outside,
                    float* out, std::size_t stride);
    void load_pixels(const Node& n, Tile& s);
    // The stored pixels of a shape drawn beyond them, over its fill in `s`.
    void lay_stored_pixels(const Node& n, Tile& s);

    const Compositor::Plan& plan_;
    std::unordered_map<const psd::Channel*, std::unique_ptr<psd::ChannelRowReader>> readers_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::unique_ptr<Tile>> pool_;
    std::size_t used_ = 0;
    // The planes effects draw with, band after band.
    FxStorage fx_storage_;
    // The effects drawn for the band (the first kept_used_ of kept_ hold
    // them; the rest keep their storage for the next band).
    psd::Rect band_;
    std::vector<std::unique_ptr<KeptEffects>> kept_;
    std::size_t kept_used_ = 0;
    const std::vector<SharedEffects>* shared_ = nullptr;
};

}  // namespace vemora::engine::composite::detail
