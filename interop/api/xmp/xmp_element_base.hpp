// XmpElementBase: an element of the packet frame (x:xmpmeta, rdf:RDF) with
// its attributes, named as prefix:local.
#pragma once

#include "gen/interop/xmp/xmp/xmp_element_base_base.hpp"
#include "vemora/engine/formats/xmp.hpp"

#include <string>
#include <utility>
#include <vector>

namespace vemora::interop::api::xmp {

class XmpElementBaseModel : public gen::XmpElementBaseBase {
public:
    // Adds or replaces; the name must be an XML name.
    void put_attribute(const String& name, const String& value);
    const std::string* find_attribute(std::string_view name) const;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// The string of a required argument; ArgumentNullException names it.
const std::string& required(const String& s, const char* name);

}  // namespace vemora::interop::api::xmp
