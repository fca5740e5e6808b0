// Compares two documents field by field and pixel by pixel.
#pragma once

#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/raster.hpp"

#include <string>

namespace vemora::engine::testing {

// Empty when equal, else what differs first.
std::string compare_documents(const psd::Document& a, const psd::Document& b);

// The mean difference of two RGBA 8-bit rasters placed in the document at
// (ax, ay) and (bx, by), premultiplied, in levels, over the pixels where
// either shows something (empty margins would dilute it).
double mean_placed_error(const Raster& a, int ax, int ay, const Raster& b, int bx, int by);

}  // namespace vemora::engine::testing
