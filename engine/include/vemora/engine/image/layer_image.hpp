// One layer record of a document seen as a raster image: its pixels are
// the record's channels converted from the document's colour mode to RGBA
// (cropped to the layer bounds, the mask not applied), and edits of the
// pixels are written back into the channels. A group's pixels are its
// layers composited alone over the bounds they cover; they are read only.
//
// A LayerImage holds its record and the document the record belongs to.
// A layer made on its own gets a private document of its size that holds
// only its record, so that the channels always have a colour mode and a
// depth; when a document takes the layer, the image views that document
// from then on.
//
// The pixels are read from the channels on first use and kept. An edit
// through edit_pixels() or set_pixels() marks them to be written back;
// sync() writes them, and everything that reads the channels (saving,
// compositing, the record's accessors of the object model) syncs first.
// Whoever changes the record's channels or bounds by other ways calls
// record_changed(), so that the kept pixels are read again.
#pragma once

#include "vemora/engine/image/image.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/text_render.hpp"

#include <memory>
#include <string>

namespace vemora::engine::image {

class LayerImage : public RasterImage, public std::enable_shared_from_this<LayerImage> {
public:
    LayerImage(std::shared_ptr<psd::Document> document, std::shared_ptr<psd::Layer> record);

    // A layer on its own, in a private RGB document of its size (at least
    // 1 x 1) of `depth` bits.
    static std::shared_ptr<LayerImage> standalone(psd::Layer record, int depth = 8);
    // An empty layer on its own: no pixels, no bounds.
    static std::shared_ptr<LayerImage> empty();
    // A layer of a raster image's pixels (its alpha the transparency).
    static std::shared_ptr<LayerImage> of_raster(const RasterImage& raster);
    // A layer of colour planes: `red`, `green` and `blue` each hold one byte
    // per pixel of `bounds`, row by row; the layer is opaque.
    static std::shared_ptr<LayerImage> of_planes(const psd::Rect& bounds, const std::vector<std::uint8_t>& red,
                                                 const std::vector<std::uint8_t>& green,
                                                 const std::vector<std::uint8_t>& blue, std::string_view name);

    const std::shared_ptr<psd::Document>& document() const { return document_; }
    const std::shared_ptr<psd::Layer>& record_ref() const { return record_; }
    // The record with the pixels edited so far written into it.
    psd::Layer& record() const;
    // True while the layer is in no document but its private one.
    bool is_standalone() const { return standalone_; }
    // The record's index in its document.
    std::size_t index() const;
    // The same, or nullopt once the record left it.
    std::optional<std::size_t> find_index() const;
    // The record was seen at `index` of its document: looking for it
    // starts there.
    void seen_at(std::size_t index) const { *place_ = index; }

    // Writes edited pixels back into the record's channels.
    void sync() const;
    // The record changed by other means: the pixels are read again.
    void record_changed();
    // The layer now belongs to `document` (which holds the record).
    void moved_to(std::shared_ptr<psd::Document> document);
    // The record left its document: the layer goes on in a private
    // document of the same colour mode and depth.
    void detach();
    // The document image whose composite shows this layer; it computes its
    // composite anew when the layer changes.
    void set_owner(std::weak_ptr<PsdImage> owner) { owner_ = std::move(owner); }
    std::shared_ptr<PsdImage> owner() const { return owner_.lock(); }
    // Something of the record that shows changed (opacity, blend mode,
    // visibility, ...): the owner's composite is computed anew.
    void appearance_changed();
    // The document's layers changed: a group's pixels are composited anew.
    void layers_changed();

    // A copy of the layer (record, channels, blocks) in a private document
    // of the same colour mode and depth.
    std::shared_ptr<LayerImage> copy() const;
    // Blends this layer (its blend mode, opacity, fill, mask and blending
    // options, as the compositor applies them) into `target`'s pixels; the
    // target grows to cover both. The target's mask, opacity and blend
    // mode stay as they are and apply to the merged pixels as before.
    void merge_into(LayerImage& target) const;
    // Draws `image` over the layer's pixels (source over) with its top
    // left corner at (x, y) of the layer.
    void draw_image(int x, int y, const RasterImage& image);

    // The layer alone as it would show over transparency: its pixels with
    // its mask, opacity and fill opacity, of the layer's extent.
    Raster render() const;

    int bits_per_pixel() const override;
    void cache_data() override;
    void resize(int new_width, int new_height, imaging::ResizeType type) override;
    void rotate_flip(imaging::RotateFlipType type) override;
    // The layer's pixels resized with the settings at the same top left;
    // its masks (user and vector) are scaled with them.
    void resize(int new_width, int new_height, const imaging::ResizeSettings& settings);
    // The layer keeps `kept`, the part of its pixels from (x, y) of the
    // layer on: the bounds shrink to it, the pixels stay in place in the
    // document, and the user masks are cut to it.
    void crop(int x, int y, Raster kept);

protected:
    void encode(Stream& out, const SaveOptions& options, const drawing::Rectangle& bounds) const override;
    std::unique_ptr<RowSource> rows(const drawing::Rectangle& bounds) const override;
    void pixels_touched() override;

private:
    PixelStore channel_store() const;
    // The rectangle the pixels cover: the record's bounds, for a group the
    // bounds of the layers in it, for an artboard its rectangle.
    psd::Rect area() const;

    std::shared_ptr<psd::Document> document_;
    std::shared_ptr<psd::Layer> record_;
    std::weak_ptr<PsdImage> owner_;
    bool standalone_ = false;
    mutable bool dirty_ = false;
    // Where the record lay when last looked for: the search starts there.
    // Shared with the loaders of the pixels, which look for it too.
    std::shared_ptr<std::size_t> place_ = std::make_shared<std::size_t>(0);
};

// A fill layer that keeps pixels its editor painted from its settings as
// they were gets them painted anew from its settings as they are, over
// the same bounds. Its pixels stay as they were when the settings cannot
// be drawn; false then, and for a layer that is no fill layer or keeps no
// pixels.
bool repaint_fill_pixels(psd::Document& document, psd::Layer& record);

// A shape layer of `document` gets the pixels its settings paint as they
// are now: its fill inside its outline and its stroke, over the pixels
// they touch and one pixel more on each side, as Photoshop stores them (a
// shape that paints nothing keeps none). False, with the layer drawn from
// its settings and keeping no pixels, when the settings cannot be drawn;
// false, with nothing changed, for a record that is no shape layer of
// `document` and in documents whose layers take no pixels written here
// (see write_layer_pixels).
bool paint_shape_pixels(psd::Document& document, psd::Layer& record);

// Writes RGBA pixels (8 or 16 bits, or float) into a record's colour and
// transparency channels in `document`'s colour mode and depth; the record's
// bounds take the raster's size at their top left corner. RGB, grayscale,
// CMYK and Lab documents; NotSupportedException for others.
void write_layer_pixels(const psd::Document& document, psd::Layer& record, const Raster& rgba);
// The same at `bounds` (of the raster's size), where the record moves: the
// old pixels of the channels written are not carried there first.
void write_layer_pixels(const psd::Document& document, psd::Layer& record, const Raster& rgba,
                        const psd::Rect& bounds);

// Writes text the engine drew (psd/text_render.hpp) into its layer: the
// record takes the text's bounds and pixels, and notes whether the default
// font stood in for one of its fonts (psd::Layer::text_fallback).
void write_text_pixels(const psd::Document& document, psd::Layer& record, const psd::text::RenderedText& text);

// Draws a text layer anew from its text and writes it in as
// write_text_pixels does; text on a path along the path the document's
// text engine data gives it, unless `options` name one. False, the layer
// left as it was, when it holds no text, when it is warped and
// `warped_too` is false, when its warp is one the engine cannot shape, or
// when the document's text engine data cannot be read. RGB and grayscale
// documents only (false for others).
bool draw_text_layer(psd::Document& document, psd::Layer& record, bool warped_too,
                     const psd::text::RenderOptions& options = {});

// The layers the default font stood in for, still as the engine drew them,
// drawn again with `font` where a font of theirs has no stand-in; true
// when any was. For outputs that name a replacement font.
bool redraw_fallback_text(psd::Document& document, const std::string& font);

}  // namespace vemora::engine::image
