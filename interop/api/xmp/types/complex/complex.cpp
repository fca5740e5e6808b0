// The structured XMP values: each keeps its fields as the elements of its
// structure type's namespace, renders them as XML, and is written into a
// package as a structure (rdf:parseType="Resource") of those elements.
#include "gen/interop/xmp/types/complex/xmp/types/complex/complex_type_base_model.hpp"
#include "gen/interop/xmp/types/complex/xmp/types/complex/resourceevent/resource_event_model.hpp"
#include "gen/interop/xmp/types/complex/xmp/types/complex/resourceref/resource_ref_model.hpp"
#include "gen/interop/xmp/types/complex/xmp/types/complex/version/version_model.hpp"
#include "gen/interop/xmp/types/xmp/types/xmp_type_base_model.hpp"
#include "gen/interop/xmp/xmp/xmp_element_base_model.hpp"
#include "gen/interop/xmp/xmp/xmp_package_model.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>

namespace vemora::interop::api::xmp::types {

namespace ex = engine::formats::xmp;

// No value is of the base type alone: every value type renders its own
// text, and this entry reaches it through the value's override.
String XmpTypeBase::call_000_GetXmpRepresentation() {
    return std::string();
}

namespace complex {

// Finds the element of a field or appends a new one, and returns it empty, ready to be filled. An
// existing field keeps its place in the vector, so setting it again does not change the order of
// the output. The prefix and namespace are stamped on the element only when it is created. The
// reference lasts until fields next grows or loses an element. Because the old content is gone on
// return, callers do their checks before they call this.
ex::Element& StructureFields::slot(std::string_view local) {
    for (ex::Element& e : fields)
        if (e.local == local) {
            e.attributes.clear(), e.children.clear(), e.text.clear();
            return e;
        }
    ex::Element& e = fields.emplace_back();
    e.prefix = prefix.value_or(std::string()), e.ns = ns.value_or(std::string()), e.local = std::string(local);
    return e;
}

const ex::Element* StructureFields::field(std::string_view local) const {
    for (const ex::Element& e : fields)
        if (e.local == local) return &e;
    return nullptr;
}

// Null and empty differ: a null removes the element, while an empty text keeps an element with no
// content. The check runs before slot, so a refused text leaves the former value in place.
void StructureFields::set_field(std::string_view local, const String& text) {
    if (!text) {
        std::erase_if(fields, [&](const ex::Element& e) { return e.local == local; });
        return;
    }
    // Refused when set, not when the packet is written.
    (void)ex::escape_text(*text);
    slot(local).text = *text;
}

void StructureFields::set_field(std::string_view local, ex::Container kind,
                                     const std::shared_ptr<Array<String>>& items) {
    if (!items) {
        std::erase_if(fields, [&](const ex::Element& e) { return e.local == local; });
        return;
    }
    // The items are checked and copied in full before slot clears the field, so a refusal halfway
    // through the array leaves the old container untouched. Later changes to the caller's array do
    // not reach this copy.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const String& s : items->items) {
        const std::string& item = required(s, "item");
        (void)ex::escape_text(item);
        entries.emplace_back(std::string(), item);
    }
    ex::set_container(slot(local), kind, entries);
}

void StructureFields::set_field(std::string_view local, const StructureFields* value) {
    if (!value) {
        std::erase_if(fields, [&](const ex::Element& e) { return e.local == local; });
        return;
    }
    // The cast is needed because write_into runs sync_fields, which may rewrite the value's own
    // fields. The argument can therefore change in spite of its const.
    auto& copy = const_cast<StructureFields&>(*value);
    // The structure is built apart and then moved in, so the field is a snapshot of the value at
    // this moment. An owner that keeps the object has to set it again to pick up later changes, as
    // VersionModel::sync_fields does. Only attributes and children are moved; the field keeps its
    // own name, prefix and namespace.
    ex::Element structure;
    copy.write_into(structure);
    ex::Element& e = slot(local);
    e.attributes = std::move(structure.attributes);
    e.children = std::move(structure.children);
}

// A field that holds a container or a structure gives an empty text here, not null, because slot
// cleared its text and only the children were filled.
String StructureFields::text(std::string_view local) const {
    const ex::Element* e = field(local);
    if (!e) return std::nullopt;
    return e->text;
}

std::shared_ptr<Array<String>> StructureFields::items(std::string_view local) const {
    const ex::Element* e = field(local);
    if (!e) return nullptr;
    std::vector<String> out;
    // Two levels are walked: the children of the field are the RDF containers, and their children
    // are the items. A field of simple text has no children and gives an empty array, not null.
    // The array is new on each call, so changing it does not change the field.
    for (const ex::Element& c : e->children)
        for (const ex::Element& li : c.children) out.emplace_back(li.text);
    return std::make_shared<Array<String>>(std::move(out));
}

std::string StructureFields::fields_xml() {
    // Has to come first: typed members and held objects reach the fields only through sync_fields,
    // and without it the XML would show their former values.
    sync_fields();
    std::string out;
    for (const ex::Element& e : fields) out += ex::element_xml(e);
    return out;
}

void StructureFields::write_into(ex::Element& property) {
    sync_fields();
    // Replaces the content and attributes of the property but leaves its name alone. The fields
    // are copied, so the property does not follow later changes to this structure.
    property.text.clear();
    property.attributes = {{"rdf", "parseType", std::string(ex::ns::rdf), "Resource"}};
    property.children = fields;
}

std::shared_ptr<ComplexTypeBase> ComplexTypeBase::ctor_000_ComplexTypeBase(const String& prefix,
                                                                           const String& namespace_uri) {
    // A null or empty prefix is accepted; any other has to be an NCName, which rules out a colon
    // or a leading digit.
    if (prefix && !prefix->empty() && !ex::is_ncname(*prefix))
        throw engine::ArgumentException("'" + *prefix + "' is no prefix.");
    // The escaped text is dropped, as the call serves only to check the namespace before an object
    // is made.
    if (namespace_uri) (void)ex::escape_attribute(*namespace_uri);
    auto t = std::make_shared<ComplexTypeBase>();
    t->prefix = prefix, t->ns = namespace_uri;
    return t;
}
String ComplexTypeBase::call_000_GetXmpRepresentation() {
    return fields_xml();
}
String ComplexTypeBase::get_Prefix() {
    return prefix;
}
String ComplexTypeBase::get_NamespaceUri() {
    return ns;
}

namespace resourceref {

// Both have to be set before the first field, since slot copies them into each element it creates
// and does not go back to update them.
ResourceRefModel::ResourceRefModel() {
    prefix = std::string("stRef"), ns = std::string(ex::ns::type_resource_ref);
}

std::shared_ptr<ResourceRef> ResourceRef::ctor_000_ResourceRef() {
    return std::make_shared<ResourceRef>();
}
// Reads a fresh copy out of the field. To change the paths, set the whole array again; editing the
// returned one has no effect here.
std::shared_ptr<Array<String>> ResourceRef::get_AlternatePaths() {
    return items("alternatePaths");
}
void ResourceRef::set_AlternatePaths(const std::shared_ptr<Array<String>>& v) {
    set_field("alternatePaths", ex::Container::Seq, v);
}
String ResourceRef::get_DocumentUri() {
    // The field name differs from the property name: the document URI is kept under documentID.
    return text("documentID");
}
void ResourceRef::set_DocumentUri(const String& v) {
    set_field("documentID", v);
}
String ResourceRef::get_FilePathUri() {
    return text("filePath");
}
void ResourceRef::set_FilePathUri(const String& v) {
    set_field("filePath", v);
}
String ResourceRef::get_InstanceId() {
    return text("instanceID");
}
void ResourceRef::set_InstanceId(const String& v) {
    set_field("instanceID", v);
}

}  // namespace resourceref

namespace resourceevent {

ResourceEventModel::ResourceEventModel() {
    prefix = std::string("stEvt"), ns = std::string(ex::ns::type_resource_event);
}

std::shared_ptr<ResourceEvent> ResourceEvent::ctor_000_ResourceEvent() {
    return std::make_shared<ResourceEvent>();
}
String ResourceEvent::call_000_GetXmpRepresentation() {
    return fields_xml();
}
String ResourceEvent::get_Action() {
    return text("action");
}
void ResourceEvent::set_Action(const String& v) {
    set_field("action", v);
}
String ResourceEvent::get_Changed() {
    return text("changed");
}
void ResourceEvent::set_Changed(const String& v) {
    set_field("changed", v);
}
// Answers from the typed member, not by parsing the field text, so it is the default GuidValue
// until one is set.
GuidValue ResourceEvent::get_InstanceId() {
    return instance;
}
void ResourceEvent::set_InstanceId(const GuidValue& v) {
    // Written as the instance identifiers of xmpMM are.
    instance = v;
    set_field("instanceID", String("xmp.iid:" + ex::guid_text(v)));
}
String ResourceEvent::get_Parameters() {
    return text("parameters");
}
void ResourceEvent::set_Parameters(const String& v) {
    set_field("parameters", v);
}
String ResourceEvent::get_SofwareAgentName() {
    return text("softwareAgent");
}
void ResourceEvent::set_SofwareAgentName(const String& v) {
    set_field("softwareAgent", v);
}
DateTimeValue ResourceEvent::get_ActionDate() {
    return when;
}
void ResourceEvent::set_ActionDate(const DateTimeValue& v) {
    // The field is written first, so if the date cannot be turned into text, when keeps the value
    // that matches the old field.
    set_field("when", String(xmp_date_text(v)));
    when = v;
}

}  // namespace resourceevent

namespace version {

VersionModel::VersionModel() {
    prefix = std::string("stVer"), ns = std::string(ex::ns::type_version);
}

void VersionModel::sync_fields() {
    // The field holds a snapshot taken when the event was set, so it is taken again before each
    // write. If the caller sets the event's action to "saved" after handing it over, the version
    // still writes "saved". With no event there is nothing to refresh, and the removal has been
    // done by set_VersionEvent.
    if (event) set_field("event", event.get());
}

std::shared_ptr<Version> Version::ctor_000_Version() {
    return std::make_shared<Version>();
}
String Version::call_000_GetXmpRepresentation() {
    return fields_xml();
}
String Version::get_Comments() {
    return text("comments");
}
void Version::set_Comments(const String& v) {
    set_field("comments", v);
}
std::shared_ptr<resourceevent::ResourceEvent> Version::get_VersionEvent() {
    return event;
}
void Version::set_VersionEvent(const std::shared_ptr<resourceevent::ResourceEvent>& v) {
    // The shared object is kept for sync_fields and for the getter, which returns the same
    // instance. Setting the field at once fixes its place among the others and, for null, removes
    // it.
    event = v;
    set_field("event", v.get());
}
String Version::get_Modifier() {
    return text("modifier");
}
void Version::set_Modifier(const String& v) {
    set_field("modifier", v);
}
DateTimeValue Version::get_ModifiedDate() {
    return modified;
}
void Version::set_ModifiedDate(const DateTimeValue& v) {
    set_field("modifyDate", String(xmp_date_text(v)));
    modified = v;
}
String Version::get_VersionText() {
    return text("version");
}
void Version::set_VersionText(const String& v) {
    set_field("version", v);
}

}  // namespace version

}  // namespace complex

}  // namespace vemora::interop::api::xmp::types
