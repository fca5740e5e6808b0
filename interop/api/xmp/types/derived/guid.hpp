// XmpGuid: a GUID with the prefix its identifier carries.
#pragma once

#include "gen/interop/xmp/types/derived/xmp/types/derived/xmp_guid_base.hpp"

#include <string>

namespace vemora::interop::api::xmp::types::derived {

class XmpGuidModel : public gen::XmpGuidBase {
public:
    // A GUID given without text is written as a URN-style identifier.
    String prefix = std::string("uuid:");
    GuidValue guid{};
};

}  // namespace vemora::interop::api::xmp::types::derived
