// TiffDataTypeController: the base of the EXIF records, with no members of
// its own.
#pragma once

#include "gen/interop/exif/exif/tiff_data_type_controller_base.hpp"

namespace vemora::interop::api::exif {

class TiffDataTypeControllerModel : public gen::TiffDataTypeControllerBase {};

}  // namespace vemora::interop::api::exif
