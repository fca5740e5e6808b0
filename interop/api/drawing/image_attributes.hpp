// ImageAttributes: how the colours of a drawn image are adjusted.
#pragma once

#include "gen/interop/drawing/image_attributes_base.hpp"

namespace vemora::interop::api {

class ImageAttributesModel : public gen::ImageAttributesBase {};

}  // namespace vemora::interop::api
