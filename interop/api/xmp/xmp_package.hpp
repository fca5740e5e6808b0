// XmpPackage: the properties of one namespace over the engine's package.
// Enumerating it gives the property names.
#pragma once

#include "gen/interop/xmp/xmp/xmp_package_base.hpp"
#include "vemora/engine/formats/xmp.hpp"

#include <memory>
#include <string_view>

namespace vemora::interop::api::xmp {

class LangAlt;
namespace types::complex {
class StructureFields;
}

class XmpPackageModel : public gen::XmpPackageBase, public IEnumerable {
public:
    XmpPackageModel() = default;
    explicit XmpPackageModel(engine::formats::xmp::Package package) : package(std::move(package)) {}
    ObjectRef get_enumerator() override;
    engine::formats::xmp::Package package;
};

// How the schema packages write their standard properties: a text (a null
// text removes the property), an RDF container of texts, a language
// alternative, a structure of a value's fields (a null value removes it).
void set_text(XmpPackageModel& p, std::string_view key, const String& value);
void set_items(XmpPackageModel& p, std::string_view key, engine::formats::xmp::Container kind, const String& one);
void set_items(XmpPackageModel& p, std::string_view key, engine::formats::xmp::Container kind,
               const std::shared_ptr<Array<String>>& items);
void set_lang_alt(XmpPackageModel& p, std::string_view key, const std::shared_ptr<LangAlt>& value);
void set_structure(XmpPackageModel& p, std::string_view key, types::complex::StructureFields* value);

// A .NET DateTime as an XMP date: a UTC time has the zone Z, a local one
// its offset, one of no kind no zone; fractions of a second where it has
// them.
engine::formats::xmp::Date xmp_date(const DateTimeValue& d);
// Its XMP text.
std::string xmp_date_text(const DateTimeValue& d);
// The XMP text of a Real: the shortest decimal that reads back as the same
// single-precision number ("NaN", "Infinity", "-Infinity" for the others).
std::string xmp_real_text(float v);
// The XMP text of a Boolean.
inline const char* xmp_bool_text(bool v) {
    return v ? "True" : "False";
}

}  // namespace vemora::interop::api::xmp
