// GIF through giflib: the image is reduced to at most 256 colours by our
// quantiser, with error diffusion, and decoded frames are composed onto the
// logical screen as their disposal methods say.
#pragma once

#include "vemora/engine/formats/image_format.hpp"
#include "vemora/engine/imaging/quantize.hpp"

#include <vector>

namespace vemora::engine::formats {

struct GifOptions : ImageOptionsBase {
    // A palette chosen for the image (median cut); false maps onto a fixed
    // palette (the 216 web colours and 39 greys). `palette`, when given,
    // wins over both.
    bool do_palette_correction = true;
    // The header's colour resolution field: bits per primary colour minus
    // one, 0..7.
    std::uint8_t color_resolution = 7;
    // Sorts the palette by decreasing use and sets the header's sort flag.
    bool is_palette_sorted = false;
    // The header's aspect ratio byte (0: none given).
    std::uint8_t pixel_aspect_ratio = 0;
    std::uint8_t background_color_index = 0;
    // Ends the file with the trailer byte (0x3B).
    bool has_trailer = true;
    bool interlaced = false;
    // Lossy compression: a pixel takes its left neighbour's palette entry when
    // their colours lie within this distance (0 keeps every pixel; 80 is a
    // typical setting), which lengthens the runs LZW codes cheaply.
    int max_diff = 0;
    // How pixels are mapped onto the palette.
    imaging::DitheringMethod dithering = imaging::DitheringMethod::FloydSteinbergDithering;
};

// GIF has no resolution: a set resolution_settings is refused.
void encode(RowSource& source, Stream& out, const GifOptions& options);

// One frame of an animation: the whole logical screen as RGBA8.
struct GifFrame {
    Raster image;
    int delay = 0;     // 1/100 s
    int disposal = 0;  // 0 unspecified, 1 do not dispose, 2 restore to background, 3 restore to previous
};

// An animation: each frame with its own palette (unless `options` give
// one), its delay and disposal. `plays` is how often the animation runs,
// 0 for ever (the NETSCAPE2.0 repeat count; a single play writes none).
void encode_animation(const std::vector<GifFrame>& frames, Stream& out, const GifOptions& options, std::uint16_t plays);

// Every frame, composed onto the logical screen, as RGBA8. `options` of each
// frame tell the file's header values, the global palette and interlacing.
std::vector<DecodedImage<GifOptions>> decode_gif(Stream& in, const DecodeLimits& limits = {});

}  // namespace vemora::engine::formats
