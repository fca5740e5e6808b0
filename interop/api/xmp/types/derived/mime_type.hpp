// XmpMimeType: a text value of its own XMP kind.
#pragma once

#include "gen/interop/xmp/types/derived/xmp/types/derived/xmp_mime_type_base.hpp"

namespace vemora::interop::api::xmp::types::derived {

class XmpMimeTypeModel : public gen::XmpMimeTypeBase {};

}  // namespace vemora::interop::api::xmp::types::derived
