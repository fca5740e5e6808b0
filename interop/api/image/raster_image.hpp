// RasterImage over an engine raster image. The pixel, raw-data and editing
// members live in their own files beside this one; they reach the pixels
// through raster() only.
#pragma once

#include "gen/interop/image/image_model.hpp"
#include "gen/interop/image/raster_image_base.hpp"

namespace vemora::interop::api {

class RasterImageModel : public gen::RasterImageBase {
public:
    RasterImageModel() = default;
    explicit RasterImageModel(std::shared_ptr<engine::image::RasterImage> raster) { image_ = std::move(raster); }

    engine::image::RasterImage& raster() const { return static_cast<engine::image::RasterImage&>(image()); }
};

}  // namespace vemora::interop::api
