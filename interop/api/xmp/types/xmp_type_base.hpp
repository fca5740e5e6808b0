// XmpTypeBase: the base of the XMP value types. Each value type renders its
// own representation; the base has none of its own.
#pragma once

#include "gen/interop/xmp/types/xmp/types/xmp_type_base_base.hpp"

namespace vemora::interop::api::xmp::types {

class XmpTypeBaseModel : public gen::XmpTypeBaseBase {};

}  // namespace vemora::interop::api::xmp::types
