// Compares two documents field by field and pixel by pixel.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/raster.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vemora::engine::testing {

// Empty when equal, else what differs first.
std::string compare_documents(const psd::Document& a, const psd::Document& b);

// The mean difference of two RGBA 8-bit rasters placed in the document at
// (ax, ay) and (bx, by), premultiplied, in levels, over the pixels where
// either shows something (empty margins would dilute it).
double mean_placed_error(const Raster& a, int ax, int ay, const Raster& b, int bx, int by);

// The same comparison in more figures: the mean error, the share (in
// percent) of pixels off by more than 8 levels in some sample, and over
// the edge pixels (partly transparent in either) the mean alpha of each
// and their mean difference.
struct PlacedFigures {
    double mean = 0, over_8 = 0;
    int edge_pixels = 0;
    double edge_alpha_a = 0, edge_alpha_b = 0, edge_alpha_error = 0;
};
PlacedFigures placed_figures(const Raster& a, int ax, int ay, const Raster& b, int bx, int by);

// The embedded file of the document's linked-file records that the smart
// object `smart_object` describes (by its 'Idnt'); empty when none is.
std::vector<std::uint8_t> embedded_contents(const psd::Document& doc, const psd::descriptor::Descriptor& smart_object);

}  // namespace vemora::engine::testing
