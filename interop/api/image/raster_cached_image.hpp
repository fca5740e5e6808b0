// RasterCachedImage: the raster image whose pixels the engine may keep
// off memory and bring back on use. It redefines some of RasterImage's
// operations with keys of its own; they do what RasterImage's do.
#pragma once

#include "gen/interop/image/raster_cached_image_base.hpp"
#include "gen/interop/image/raster_image_model.hpp"

namespace vemora::interop::api {

class RasterCachedImageModel : public gen::RasterCachedImageBase {
public:
    RasterCachedImageModel() = default;
    explicit RasterCachedImageModel(std::shared_ptr<engine::image::RasterImage> raster) { image_ = std::move(raster); }
};

}  // namespace vemora::interop::api
