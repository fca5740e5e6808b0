// The compositor: a document's appearance computed from its layers, as
// Photoshop blends them.
//
// A Compositor looks at the layer tree once (what each layer contributes,
// which masks, clipping and knockout apply, and what it cannot render yet)
// and then renders any region of the document, or of one layer, in bands
// of rows. Bands are composited in parallel; each band keeps one working
// buffer per level of group and clipping nesting, so that the memory a
// render needs grows with the band and the depth of the layer stack, not
// with the document. Layer pixels are read band by band from their
// channels (from memory when already decoded), so documents larger than
// memory render as rows for an encoder to write out.
//
// Compositing runs in the document's own colour space (RGB, gray, CMYK as
// stored, Lab as encoded), in float, rounded after each layer to the
// document's depth (8 bits, or the 0..32768 scale of 16-bit documents;
// 32-bit documents are not rounded). The result converts to RGBA through
// the document's colour conversion.
//
// What cannot be rendered yet is reported, one line per layer and reason,
// and never left out silently. Later code can contribute what the stored
// pixels do not hold (fill layers, text, smart objects, adjustments)
// through a LayerRenderer.
#pragma once

#include "vemora/engine/psd/animation.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/raster.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vemora::engine::composite {

// A planar float image over a rectangle of the document: one plane per
// colour channel of the document's colour space, then alpha. Colour is
// straight (not premultiplied); values are in [0, 1] except in 32-bit
// documents. Rows are `width` floats long, planes lie one after another.
class Tile {
public:
    Tile() = default;
    Tile(const psd::Rect& area, int color_channels) { reset(area, color_channels); }
    void reset(const psd::Rect& area, int color_channels);

    const psd::Rect& area() const { return area_; }
    int width() const { return static_cast<int>(area_.width()); }
    int height() const { return static_cast<int>(area_.height()); }
    int color_channels() const { return channels_; }
    std::size_t plane_size() const { return static_cast<std::size_t>(width()) * height(); }
    float* plane(int c) { return data_.data() + static_cast<std::size_t>(c) * plane_size(); }
    const float* plane(int c) const { return data_.data() + static_cast<std::size_t>(c) * plane_size(); }
    float* alpha() { return plane(channels_); }
    const float* alpha() const { return plane(channels_); }
    // Row y (0 = the area's top) of plane c.
    float* row(int c, int y) { return plane(c) + static_cast<std::size_t>(y) * width(); }
    const float* row(int c, int y) const { return plane(c) + static_cast<std::size_t>(y) * width(); }
    void clear();  // transparent

private:
    psd::Rect area_;
    int channels_ = 0;
    std::vector<float> data_;
};

// Content that code other than the compositor renders for one layer.
class LayerContent {
public:
    enum class Kind : std::uint8_t {
        Pixels,      // the layer's pixels (they replace the stored ones)
        Adjustment,  // a change of the colour beneath the layer
    };
    virtual ~LayerContent() = default;
    virtual Kind kind() const = 0;
    // Document rectangle outside which Pixels content is transparent.
    virtual psd::Rect bounds() const = 0;
    // Pixels: fills `tile` (document colour space, straight colour) for its
    // area. Called from several threads at once.
    virtual void render(Tile& tile) const = 0;
    // Adjustment: maps the colour of `tile` in place (alpha stays).
    virtual void adjust(Tile& tile) const { (void)tile; }
    // What this content leaves out, as report lines; they replace the
    // compositor's own lines for the layer.
    virtual std::vector<std::string> unrendered() const { return {}; }
};

// Hands out LayerContent for the layers it can render.
class LayerRenderer {
public:
    virtual ~LayerRenderer() = default;
    // Null: the compositor uses the stored pixels (or reports the layer).
    virtual std::unique_ptr<LayerContent> content(const psd::Document& document, std::size_t layer_index) const = 0;
};

struct CompositeOptions {
    std::shared_ptr<const LayerRenderer> renderer;
    // Rows composited per band; 0 chooses from the region's width.
    int band_rows = 0;
};

class Compositor {
public:
    // The document must outlive the compositor and not change while it
    // renders.
    explicit Compositor(const psd::Document& document, CompositeOptions options = {});
    ~Compositor();
    Compositor(Compositor&&) noexcept;
    Compositor& operator=(Compositor&&) noexcept;

    const psd::Document& document() const;
    // What the renders leave out or only approximate, one line each
    // ("layer 'Shadow': drop shadow effect not rendered").
    const std::vector<std::string>& report() const;
    // The format of native_rows: the document's colour model at its depth
    // (8, 16 or 32 bits), with alpha.
    PixelFormat native_format() const;

    // The document's appearance over `region` (default: the canvas), as
    // RGBA rows of `type`.
    std::unique_ptr<RowSource> rows(SampleType type = SampleType::UInt8,
                                    std::optional<psd::Rect> region = std::nullopt) const;
    Raster render(SampleType type = SampleType::UInt8, std::optional<psd::Rect> region = std::nullopt) const;
    // The same in the document's own colour model, without a colour
    // conversion: gray (and duotone), RGB, CMYK (as ink amounts, the raster
    // convention) or Lab (encoded as the file stores it), at the
    // document's depth. Other colour modes raise NotSupportedException.
    std::unique_ptr<RowSource> native_rows(std::optional<psd::Rect> region = std::nullopt) const;

    // One layer or group alone over transparency: its pixels (or its
    // children), its masks, clipped layers, opacity and fill; its blend
    // mode and knockout do not apply. `region` defaults to the layer's
    // extent. Hidden layers render too.
    std::unique_ptr<RowSource> layer_rows(std::size_t layer_index, SampleType type = SampleType::UInt8,
                                          std::optional<psd::Rect> region = std::nullopt) const;
    Raster render_layer(std::size_t layer_index, SampleType type = SampleType::UInt8,
                        std::optional<psd::Rect> region = std::nullopt) const;
    // A layer's own pixels alone over `region`: those it keeps, or those
    // it is drawn from (a fill, an outline and its stroke), without its
    // masks, opacity, fill, blend mode, effects or clipped layers. None for
    // a layer that paints nothing of its own (a group, an adjustment, one
    // whose settings cannot be drawn).
    std::optional<Raster> layer_content(std::size_t layer_index, SampleType type, const psd::Rect& region) const;
    // The pixels a shape layer is stored with: its own pixels as
    // layer_content gives them inside its vector mask (its fill cut to its
    // outline, its stroke whole), over the rectangle they can cover (the
    // canvas for a shape that covers everything). None as layer_content.
    struct Shape {
        Raster pixels;
        psd::Rect area;
    };
    std::optional<Shape> layer_shape(std::size_t layer_index, SampleType type) const;
    // The rectangle a layer's appearance can cover (its pixels, or its
    // children's, limited by its masks).
    psd::Rect layer_extent(std::size_t layer_index) const;

    // Composites `tile` (area in document coordinates) from scratch.
    void composite(Tile& tile) const;

    struct Plan;

private:
    std::shared_ptr<Plan> plan_;
};

// Frame `index` of an animation composited as RGBA8: the document as the
// timeline's frame_document shows it.
Raster render_frame(const psd::animation::Timeline& timeline, const psd::Document& document, std::size_t index,
                    const CompositeOptions& options = {});

}  // namespace vemora::engine::composite
