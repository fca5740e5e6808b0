// Raw pixel data of a raster in any PixelDataFormat, both ways.
//
// Layout. Lines run top to bottom, each `line size` bytes long (the
// settings' line_size when positive, else the least whole number of bytes
// that holds a line); the bytes past a line's pixels are zero. A pixel
// whose bits fill whole bytes and number at most 64 is a little-endian
// integer with its first channel in the lowest bits: Bgr formats (the
// "rgb..." ones) start with blue, so Rgba 32 bpp is the bytes B, G, R, A
// and Rgb 16 bpp 565 the word R << 11 | G << 5 | B. Wider pixels of whole
// byte channels keep each channel little-endian at its byte offset. Any
// other pixel (1, 2 and 4 bits, odd sizes) is packed most significant bit
// first, its first channel first.
//
// Channels. Grayscale is Rec. 601 luma; YCbCr is full range (JPEG), its
// chroma centred at half the range; Ycck is the YCbCr of the inverted
// C, M and Y, then K; Cmyk counts ink and Lab is L, a, b as the colour
// module encodes them, both through LittleCMS with the raster's profiles
// (see PixelColors). Alpha, when the format has it, is the last channel.
// Samples scale linearly between bit counts, rounded.
//
// Indexed formats need a palette in the settings: PaletteConversion takes
// each colour's nearest entry, PaletteIgnore only an equal one, and any
// colour without an entry (or whose index the format's bits cannot hold)
// takes fallback_index. Read back, an index past the palette's end stands
// for the fallback entry. CustomConverter hands the raw lines to the
// settings' custom converter, from or to Rgba 32 bpp. Rasters hold no
// indices, so the indexed converter has nothing to map.
#pragma once

#include "vemora/engine/drawing/color_converter.hpp"
#include "vemora/engine/drawing/color_enums.hpp"
#include "vemora/engine/drawing/color_palette.hpp"
#include "vemora/engine/drawing/pixel_data_format.hpp"
#include "vemora/engine/imaging/pixel_access.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vemora::engine::imaging {

struct RawDataSettings {
    drawing::PixelDataFormat::Ptr pixel_data_format;
    std::shared_ptr<drawing::IColorPalette> color_palette;
    drawing::DitheringMethods dithering_method = drawing::DitheringMethods::PaletteIgnore;
    std::shared_ptr<drawing::IIndexedColorConverter> indexed_color_converter;
    std::shared_ptr<drawing::IColorConverter> custom_color_converter;
    std::int32_t fallback_index = 0;
    std::int32_t line_size = 0;
};

// The format that holds a raster's pixels as they are (float samples: 16
// bits; Lab with alpha: Lab without it).
drawing::PixelDataFormat::Ptr raw_format_of(PixelFormat format);
// The settings a raster hands out: its own format, lines of its width.
RawDataSettings raw_settings_of(const Raster& raster);

// The least number of bytes that hold `width` pixels.
std::size_t raw_line_bytes(const drawing::PixelDataFormat& format, std::int32_t width);
// The line size the settings give for `width` pixels: line_size when
// positive (ArgumentOutOfRangeException when it cannot hold a line), else
// raw_line_bytes. The settings must name a format (ArgumentNullException).
std::size_t raw_line_size(const RawDataSettings& settings, std::int32_t width);

std::vector<std::uint8_t> load_raw(const Raster& raster, const Rectangle& rectangle, const RawDataSettings& settings,
                                   const PixelColors& colors);
// The checks of save_raw, without writing: the rectangle lies within the
// raster, the offset within the data, and the data holds every line.
void check_raw_save(const Raster& raster, std::span<const std::uint8_t> data, std::int32_t data_offset,
                    const Rectangle& rectangle, const RawDataSettings& settings);
// Reads the rectangle's lines from data at data_offset. The data must hold
// every line before anything is written.
void save_raw(Raster& raster, std::span<const std::uint8_t> data, std::int32_t data_offset, const Rectangle& rectangle,
              const RawDataSettings& settings, const PixelColors& colors);
// Transparent black in the settings' layout over a rectangle of any place
// (not negative in size).
std::vector<std::uint8_t> default_raw(const Rectangle& rectangle, const RawDataSettings& settings);

// Receives raw lines band by band: `data` holds the part's lines in the
// layout of the settings the load was given.
class PartialRawDataLoader {
public:
    virtual ~PartialRawDataLoader() = default;
    virtual void process(const Rectangle& part, std::span<const std::uint8_t> data, const Point& start,
                         const Point& end) = 0;
};

// Collects raw lines into one buffer over a rectangle, in the layout of
// the settings it was made with.
class RawDataCollector final : public PartialRawDataLoader {
public:
    RawDataCollector(const Rectangle& bounds, const RawDataSettings& settings);
    void process(const Rectangle& part, std::span<const std::uint8_t> data, const Point& start,
                 const Point& end) override;
    const std::vector<std::uint8_t>& data() const { return data_; }
    int parts() const { return parts_; }

private:
    Rectangle bounds_;
    std::size_t line_size_;
    std::vector<std::uint8_t> data_;
    int parts_ = 0;
};

void load_partial_raw(const Raster& raster, const Rectangle& rectangle, const RawDataSettings& settings,
                      const PixelColors& colors, PartialRawDataLoader* loader);
void load_default_raw(const Rectangle& rectangle, const RawDataSettings& settings, PartialRawDataLoader* loader);

}  // namespace vemora::engine::imaging
