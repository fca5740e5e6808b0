// Edits of a whole document: geometry (rotate, flip, crop, resize),
// pixel-by-pixel changes of colour, conversion to another colour mode or
// depth, and flattening.
//
// Every edit reaches every layer (its pixels and bounds), both layer masks
// (their pixels, bounds and default colour), the merged image with its
// extra channels, and the header's size, so the document stays one
// picture: compositing the edited layers gives the edited composite.
//
// The pixel work is the imaging module's: geometry.hpp moves and resamples
// the pixels, adjust.hpp and quantize.hpp change their colours. A layer is
// handed to it in the document's colour model and depth, its transparency
// as alpha (CMYK as ink, as rasters count it); a mask as grey. Resampling
// places a layer in the canvas it belongs to before it is turned or
// scaled, so its pixels meet the kernel exactly where they would in the
// composite.
//
// Layers whose content is not only pixels (text, shapes, smart objects,
// fills) have their pixels and bounds edited; the descriptions they are
// drawn from are left as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "vemora/engine/formats/image_format.hpp"
#include "vemora/engine/imaging/geometry.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/raster.hpp"

#include <functional>

namespace vemora::engine::image {

// The sixteen quarter turns and flips, exactly.
void rotate_flip(psd::Document& document, imaging::RotateFlipType type);

// Rotation clockwise by any angle about the canvas centre; the canvas grows
// to hold the turned image when resize_proportionally. The area the turn
// uncovers takes the background colour in the merged image and in a
// background layer (an opaque layer that fills the canvas); other layers
// are transparent there. Quarter turns of a growing canvas move pixels
// exactly.
void rotate(psd::Document& document, float angle, bool resize_proportionally, formats::Rgba background);

// Keeps the area (document coordinates), which must lie within the canvas;
// layer pixels outside it are dropped, layers are moved with it.
void crop(psd::Document& document, const psd::Rect& area);

// The canvas becomes width x height. Canvas types move the layers to their
// anchor and keep their pixels; the resampling types scale every layer and
// mask with the settings' kernel and smoothing pass.
void resize(psd::Document& document, int width, int height, const imaging::ResizeSettings& settings);

// Stores pixels of the layer's colour model (the rasters' conventions:
// CMYK counts ink) and depth as its colour and transparency channels at
// `bounds`; colour channels the model lacks go.
void store_layer_pixels(psd::Layer& layer, const psd::Rect& bounds, const Raster& pixels);
// Moves the layer to `bounds` with new planes (native samples of the
// bounds' size) for the given colour and transparency channels, which keep
// their place in the channel list (a new transparency channel goes first);
// the old pixels of those channels are not carried over, the other
// channels' are, as a move keeps them.
void store_layer_planes(psd::Layer& layer, const psd::Rect& bounds,
                        std::vector<std::pair<std::int16_t, std::vector<std::uint8_t>>> planes);
// One layer's pixels went from `from` to `to` (document coordinates) by a
// resize with `settings`: its user masks are scaled alike about the
// layer's top left, and so are the points of its vector mask.
void scale_layer_masks(psd::Document& document, psd::Layer& layer, const psd::Rect& from, const psd::Rect& to,
                       const imaging::ResizeSettings& settings);
// One layer's pixels were cut to `area` (document coordinates): its user
// masks are cut to it too (what lies outside masks no pixel); the vector
// mask stays where it is.
void crop_layer_masks(psd::Layer& layer, const psd::Rect& area);
// A change of the colours of each pixel on its own: `operation` gets the
// pixels of each layer and then of the merged image, and gives back
// pixels of the same size (in another format they are converted back).
// What the layers paint from their settings (their fills, effects and
// strokes, with their colours, gradients and patterns) changes alike
// (composite::map_paint). Masks are left. NotSupportedException for
// colour modes whose samples are not colours (indexed, multichannel).
using PixelMap = std::function<Raster(const Raster&)>;
void map_pixels(psd::Document& document, const PixelMap& operation);

// A change of the pixels inside `area` (document coordinates) that reads
// their neighbours (a filter): `operation` gets the pixels of each layer in
// the document's colour model, of each layer mask as grey and of the
// merged image, each with the part of the area that lies on it in its own
// coordinates; it changes nothing outside that part. Layers and masks the
// area misses are left as they are. NotSupportedException for colour modes
// whose samples are not colours (indexed, multichannel).
using AreaOperation = std::function<void(Raster& pixels, const psd::Rect& area)>;
void filter_area(psd::Document& document, const psd::Rect& area, const AreaOperation& operation);

// What a conversion makes of a document.
struct ConvertTarget {
    psd::ColorMode color_mode = psd::ColorMode::RGB;
    int depth = 8;     // 1 (bitmap only), 8, 16 or 32
    int channels = 3;  // colour channels and the extra ones after them
    // The ICC profile of the new colour mode, embedded after a change of
    // mode; empty: the mode's default, and none is embedded.
    std::vector<std::uint8_t> profile;
    // Called with each layer once its planes are converted, before the next
    // layer is: a caller may store them otherwise (a save, packed as it
    // writes them), so that converted planes need not all be held at once.
    std::function<void(psd::Layer&)> layer_converted = nullptr;
    // 2 or 4: the merged image's converted planes are packed with RLE rows
    // counted in that many bytes (PSD, PSB) band by band as they are made,
    // as a save writes them, so that none is held decoded; 0 keeps them
    // decoded.
    int merged_count_width = 0;
    // The same for the layers' colour and transparency planes.
    int layer_count_width = 0;
};

// Converts the layers and the merged image to another colour mode, depth
// or channel count through the colour module (the embedded profile, else
// the mode's default). Bitmap and indexed documents keep only a merged
// image, so a document with layers is refused for them; conversions the
// colour module lacks raise NotSupportedException naming them.
void convert(psd::Document& document, const ConvertTarget& target);
// What convert refuses before it touches a pixel, refused the same way.
void check_conversion(const psd::Document& document, const ConvertTarget& target);
// The masks of a layer whose planes are `from` bits deep, made `to` bits
// deep (the colour and transparency planes are the caller's).
void convert_mask_depths(psd::Layer& layer, int from, int to);
// An XMP packet of a document converted to `mode`, with `profile` embedded
// (empty: none), stating that mode and profile where it stated the old ones
// (photoshop:ColorMode, photoshop:ICCProfile); a packet that cannot be read
// comes back as it was.
std::vector<std::uint8_t> converted_xmp(const std::vector<std::uint8_t>& packet, psd::ColorMode mode,
                                        std::span<const std::uint8_t> profile);

// The merged image becomes the composite of the layers (its extra channels
// are kept), so that readers of the merged image see what the layers show.
// Unless `always`, a document whose layers hold what the compositor does not
// draw yet (effects, adjustments, text, ...) keeps the stored image its file
// held, which its editor drew: it is the better picture of them. A new
// document has no such image to keep. Returns whether the merged image was
// drawn anew; a document without layers never is.
bool refresh_merged(psd::Document& document, bool always = false);

// The document becomes one layer holding its composite (the merged image
// is that composite too). A document without layers stays as it is.
void flatten(psd::Document& document);

// Whether the document is flat: it has no layers, or one visible layer of
// plain pixels over the whole canvas (Normal, at full opacity and fill,
// without a mask, blending ranges, effects or other content its blocks
// draw), which is what flattening leaves.
bool is_flat(const psd::Document& document);

}  // namespace vemora::engine::image
