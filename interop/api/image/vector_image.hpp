// VectorImage over an engine vector image.
#pragma once

#include "gen/interop/geometry/size_f_model.hpp"
#include "gen/interop/geometry/size_model.hpp"
#include "gen/interop/image/image_model.hpp"
#include "gen/interop/image/vector_image_base.hpp"

namespace vemora::interop::api {

class VectorImageModel : public gen::VectorImageBase {
public:
    VectorImageModel() = default;
    // Fills the image_ pointer inherited from the base, through which image() reaches the engine
    // image.
    explicit VectorImageModel(std::shared_ptr<engine::image::VectorImage> vector) { image_ = std::move(vector); }

    // The cast is unchecked, so image_ must hold a vector image, as the constructor above ensures.
    engine::image::VectorImage& vector() const { return static_cast<engine::image::VectorImage&>(image()); }
};

}  // namespace vemora::interop::api
