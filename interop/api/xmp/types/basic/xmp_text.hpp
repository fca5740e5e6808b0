// XmpText: a text value; its XMP form is the text itself.
#pragma once

#include "gen/interop/xmp/types/basic/xmp/types/basic/xmp_text_base.hpp"

#include <optional>
#include <string>

namespace vemora::interop::api::xmp::types::basic {

class XmpTextModel : public gen::XmpTextBase {
public:
    std::optional<std::string> text;
};

}  // namespace vemora::interop::api::xmp::types::basic
