// RenditionClass: a rendition token with its optional parameter.
#pragma once

#include "gen/interop/xmp/types/derived/xmp/types/derived/rendition_class_base.hpp"

#include <optional>
#include <string>

namespace vemora::interop::api::xmp::types::derived {

class RenditionClassModel : public gen::RenditionClassBase {
public:
    std::optional<std::string> token, value;
};

}  // namespace vemora::interop::api::xmp::types::derived
