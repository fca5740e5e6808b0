// Colour lookups: the 3D tables and ICC profiles a colour lookup layer
// applies to the colour beneath it.
//
// A layer holds either the table file it was made from (.cube, .3dl or
// .look, kept as the file's bytes) or an ICC profile: an abstract profile
// (Lab to Lab) or a device link (the document's colour to itself). Tables
// work on RGB; profiles on the document's own colour, through the colour
// module's lookup transforms.
#pragma once

#include "vemora/engine/color/lookup.hpp"
#include "vemora/engine/psd/adjustments.hpp"
#include "vemora/engine/psd/types.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::composite {

// A table over the RGB cube: size^3 entries, read by tetrahedral
// interpolation, after an optional 1D table per channel (the shaper some
// .cube files carry). Inputs run from `domain_min` to `domain_max`.
struct ColorTable {
    int size = 0;
    std::vector<float> entries;  // RGB of entry (r, g, b) at ((r * size + g) * size + b) * 3
    int shaper_size = 0;
    std::vector<float> shaper;  // RGB of entry i at i * 3
    double domain_min[3] = {0, 0, 0}, domain_max[3] = {1, 1, 1};

    // The colour for `rgb` (0..1 each), in place.
    void apply(double* rgb) const;
};

// The table of a .cube file (red changing fastest). Throws
// ImageLoadException when the text is not one.
ColorTable read_cube(std::string_view text);
// The table of a .3dl file: entries with blue changing fastest, each red,
// green, blue; `table_bgr` has red change fastest, `data_bgr` reads each
// entry as blue, green, red. Throws ImageLoadException.
ColorTable read_3dl(std::string_view text, bool table_bgr = false, bool data_bgr = false);
// The table of a .look file (the XML that carries a table of hexadecimal
// 32-bit floats, red changing fastest). Throws ImageLoadException.
ColorTable read_look(std::string_view text);

// A colour lookup made ready for one document.
class ColorLookup {
public:
    // Null when the lookup changes nothing (an empty record); throws
    // NotSupportedException saying why when it cannot be applied in this
    // colour mode, ImageLoadException when its table or profile does not
    // read. `document_profile` is the document's embedded profile (empty:
    // the mode's default); `lab_scale` the units of Lab's a and b per 1.
    static std::shared_ptr<const ColorLookup> prepare(const psd::ColorLookupSettings& settings, psd::ColorMode mode,
                                                      const std::vector<std::uint8_t>& document_profile,
                                                      double lab_scale);
    ~ColorLookup();
    ColorLookup(const ColorLookup&) = delete;
    ColorLookup& operator=(const ColorLookup&) = delete;

    // True: apply() takes RGB (a table); false: the document's colour
    // planes as the compositor holds them (gray; RGB; CMYK as stored, 1 =
    // no ink; Lab as encoded).
    bool on_rgb() const { return table_ != nullptr; }
    int channels() const { return channels_; }
    // One colour, in place; safe from several threads at once.
    void apply(double* c) const;

private:
    ColorLookup() = default;
    std::unique_ptr<const ColorTable> table_;
    std::unique_ptr<const color::LookupTransform> transform_;
    int channels_ = 3;
    psd::ColorMode mode_ = psd::ColorMode::RGB;
    double lab_scale_ = 255;
};

}  // namespace vemora::engine::composite
