// XmpLocale: a text value of its own XMP kind.
#pragma once

#include "gen/interop/xmp/types/derived/xmp/types/derived/xmp_locale_base.hpp"

namespace vemora::interop::api::xmp::types::derived {

class XmpLocaleModel : public gen::XmpLocaleBase {};

}  // namespace vemora::interop::api::xmp::types::derived
