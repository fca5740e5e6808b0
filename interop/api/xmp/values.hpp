// LangAlt, XmpArray and the static XmpArrayHelper and Namespaces: values
// that render the XML of an XMP property.
#pragma once

#include "gen/interop/xmp/xmp/lang_alt_base.hpp"
#include "gen/interop/xmp/xmp/namespaces_base.hpp"
#include "gen/interop/xmp/xmp/xmp_array_base.hpp"
#include "gen/interop/xmp/xmp/xmp_array_helper_base.hpp"

#include <string>
#include <utility>
#include <vector>

namespace vemora::interop::api::xmp {

class LangAltModel : public gen::LangAltBase {
public:
    std::vector<std::pair<std::string, std::string>> entries;  // language, text
};

class XmpArrayModel : public gen::XmpArrayBase {
public:
    std::int32_t kind = 0;
    std::vector<std::string> items;
};

class XmpArrayHelperModel : public gen::XmpArrayHelperBase {};
class NamespacesModel : public gen::NamespacesBase {};

}  // namespace vemora::interop::api::xmp
