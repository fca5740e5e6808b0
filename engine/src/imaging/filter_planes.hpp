// Float planes of one channel of a raster around an area, shared by the
// spatial filters and the deconvolution.
#pragma once

#include "vemora/engine/imaging/filters.hpp"
#include "vemora/engine/raster.hpp"

#include <cstddef>
#include <functional>
#include <vector>

namespace vemora::engine::imaging::detail {

struct FloatPlane {
    int width = 0, height = 0;
    std::vector<float> v;
    FloatPlane() = default;
    FloatPlane(int w, int h) : width(w), height(h), v(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
    float* row(int y) { return v.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }
    const float* row(int y) const { return v.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }
};

// An area clipped to the raster, with the reach of the filter around it.
struct Window {
    int x = 0, y = 0, width = 0, height = 0;  // the area, in the raster
    int pad = 0;                              // pixels read beyond each side
    bool empty() const { return width <= 0 || height <= 0; }
};

Window clip(const Raster& r, const FilterArea& area, int pad);

// Channel `c` of the area and its pad, as fractions of full scale; beyond
// the raster the edge pixels repeat. With `weight` (a plane of the same
// window) each sample is multiplied by it.
FloatPlane extract(const Raster& r, int c, const Window& w, const FloatPlane* weight = nullptr);

// Stores `plane` (the area's size) into channel `c` of the area.
void store(Raster& r, int c, const Window& w, const FloatPlane& plane);

// Calls body(first, last) over bands of [0, rows), spread over the workers.
void for_bands(int rows, const std::function<void(int, int)>& body);

}  // namespace vemora::engine::imaging::detail
