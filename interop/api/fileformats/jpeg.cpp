#include "gen/interop/fileformats/fileformats/jpeg/jfif_data_model.hpp"
#include "gen/interop/image/raster_image_model.hpp"
#include "vemora/engine/image/image.hpp"

namespace vemora::interop::api::fileformats::jpeg {

std::shared_ptr<RasterImage> JFIFData::get_Thumbnail() {
    if (object->thumbnail.empty()) return nullptr;
    auto image = std::make_shared<engine::image::RasterImage>(object->thumbnail);
    return std::dynamic_pointer_cast<RasterImage>(Image::of(image));
}
void JFIFData::set_Thumbnail(const std::shared_ptr<RasterImage>& v) {
    // The header keeps the pixels as they are now; the encoder checks the
    // size a JFIF header can hold.
    object->thumbnail = v ? v->raster().pixels() : engine::Raster{};
}

}  // namespace vemora::interop::api::fileformats::jpeg
