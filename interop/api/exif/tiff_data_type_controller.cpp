/*
 * Makes an empty controller and returns it in the shared pointer the API uses.
 */
#include "gen/interop/exif/exif/tiff_data_type_controller_model.hpp"

namespace vemora::interop::api::exif {

std::shared_ptr<TiffDataTypeController> TiffDataTypeController::ctor_000_TiffDataTypeController() {
    return std::make_shared<TiffDataTypeController>();
}

}  // namespace vemora::interop::api::exif
