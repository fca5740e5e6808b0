// ComplexTypeBase: a structured XMP value. It keeps the fields of one
// structure as the XML elements the packet holds, under the prefix and
// namespace of the structure's type, so a package takes them as they are.
#pragma once

#include "gen/interop/xmp/types/complex/xmp/types/complex/complex_type_base_base.hpp"
#include "vemora/engine/formats/xmp.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vemora::interop::api::xmp::types::complex {

// The fields of one XMP structure, kept as the XML elements the packet
// holds under the prefix and namespace of the structure's type. The
// structured values share it, whatever their Python base.
class StructureFields {
public:
    StructureFields() = default;
    StructureFields(std::string_view prefix, std::string_view ns) : prefix(std::string(prefix)), ns(std::string(ns)) {}
    virtual ~StructureFields() = default;

    String prefix, ns;
    std::vector<engine::formats::xmp::Element> fields;

    // A field of simple text; a null text removes the field.
    void set_field(std::string_view local, const String& text);
    // A field holding an RDF container of texts; a null array removes it.
    void set_field(std::string_view local, engine::formats::xmp::Container kind,
                   const std::shared_ptr<Array<String>>& items);
    // A field holding another structure; null removes it.
    void set_field(std::string_view local, const StructureFields* value);
    const engine::formats::xmp::Element* field(std::string_view local) const;
    // The text of a simple field, null when it is not set.
    String text(std::string_view local) const;
    // The items of a container field, null when it is not set.
    std::shared_ptr<Array<String>> items(std::string_view local) const;

    // The fields as the XML that stands inside the structure's element.
    std::string fields_xml();
    // Makes `property` hold this structure (rdf:parseType="Resource").
    void write_into(engine::formats::xmp::Element& property);

protected:
    // Brings fields that hold other objects up to date before they are
    // written.
    virtual void sync_fields() {}
    engine::formats::xmp::Element& slot(std::string_view local);
};

class ComplexTypeBaseModel : public gen::ComplexTypeBaseBase, public StructureFields {
public:
    ComplexTypeBaseModel() = default;
    ComplexTypeBaseModel(std::string_view prefix, std::string_view ns) : StructureFields(prefix, ns) {}
};

}  // namespace vemora::interop::api::xmp::types::complex
