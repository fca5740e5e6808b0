// The XMP value, frame, package and packet models over the engine's packet
// tree.
#include "gen/interop/xmp/types/complex/xmp/types/complex/complex_type_base_model.hpp"
#include "gen/interop/xmp/types/xmp/types/xmp_type_base_model.hpp"
#include "gen/interop/xmp/xmp/lang_alt_model.hpp"
#include "gen/interop/xmp/xmp/namespaces_model.hpp"
#include "gen/interop/xmp/xmp/xmp_array_helper_model.hpp"
#include "gen/interop/xmp/xmp/xmp_array_model.hpp"
#include "gen/interop/xmp/xmp/xmp_element_base_model.hpp"
#include "gen/interop/xmp/xmp/xmp_header_pi_model.hpp"
#include "gen/interop/xmp/xmp/xmp_meta_model.hpp"
#include "gen/interop/xmp/xmp/xmp_package_base_collection_model.hpp"
#include "gen/interop/xmp/xmp/xmp_package_model.hpp"
#include "gen/interop/xmp/xmp/xmp_packet_wrapper_model.hpp"
#include "gen/interop/xmp/xmp/xmp_rdf_root_model.hpp"
#include "gen/interop/xmp/xmp/xmp_trailer_pi_model.hpp"
#include "vemora/engine/error.hpp"

#include <charconv>
#include <cmath>

namespace vemora::interop::api::xmp {

namespace ex = engine::formats::xmp;

namespace {

// Keeps the frame, values and packages of an XMP packet as editable objects and renders them as
// XML through the engine. Edits land in ordered lists of pairs or in the engine's package tree,
// and text is mostly checked by a trial escape when it is set, so bad input fails at the call that
// brings it. The packet wrapper parses bytes into these objects, merges them back into one engine
// packet for writing, and returns the original bytes while nothing has changed. The free set
// functions share one rule: a null value removes the property.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The namespace a prefix of the frame's attributes stands for.
std::string frame_namespace(const std::string& prefix) {
    // An empty result means the prefix is not built in; frame_attributes then needs a declared
    // namespace for it.
    if (prefix == "x") return std::string(ex::ns::meta);
    if (prefix == "rdf") return std::string(ex::ns::rdf);
    if (prefix == "xml") return std::string(ex::ns::xml);
    return {};
}

// Splits each name at its first colon and resolves the prefix: "x:foo" becomes prefix "x", local
// name "foo" and the meta namespace. A name without a colon gets no namespace and is accepted.
// Because an unknown prefix throws, the rendering methods that call this can throw too.
std::vector<ex::Attribute> frame_attributes(const std::vector<std::pair<std::string, std::string>>& attributes,
                                            const std::vector<std::pair<std::string, std::string>>& namespaces) {
    std::vector<ex::Attribute> out;
    for (const auto& [name, value] : attributes) {
        ex::Attribute a;
        const std::size_t colon = name.find(':');
        a.local = colon == std::string::npos ? name : name.substr(colon + 1);
        a.prefix = colon == std::string::npos ? std::string() : name.substr(0, colon);
        a.value = value;
        if (!a.prefix.empty()) {
            a.ns = frame_namespace(a.prefix);
            // Declared namespaces are looked at after the built-in ones, so a declaration for the
            // same prefix wins. The loop does not stop at a match: with duplicates the last one
            // counts.
            for (const auto& [p, uri] : namespaces)
                if (p == a.prefix) a.ns = uri;
            // An attribute of a prefix nobody declared cannot be written as
            // XML: it is refused where it would break the packet.
            if (a.ns.empty())
                throw engine::ArgumentException("The attribute '" + name + "' has a prefix without a namespace.");
        }
        out.push_back(std::move(a));
    }
    return out;
}

// Accepts 1 to 64 ASCII letters, digits and hyphens. Lowercasing makes tags that differ in case
// one key, so "en-US" and "EN-us" both become "en-us", and "X-Default" becomes "x-default".
std::string xml_language(const std::string& language) {
    if (language.empty() || language.size() > 64)
        throw engine::ArgumentException("'" + language + "' is no language tag.");
    for (char c : language)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            throw engine::ArgumentException("'" + language + "' is no language tag.");
    return language == "x-default" ? language : lower(language);
}

ex::Container container_kind(std::int32_t kind) {
    // The range is tested before the cast because container_name uses the result as an array
    // index.
    if (kind < 0 || kind > 2)
        throw engine::InvalidEnumArgumentException("The array type " + std::to_string(kind) + " is not valid.");
    return static_cast<ex::Container>(kind);
}

const char* container_name(std::int32_t kind) {
    // The order must match the engine's Container enumerators, since the number is cast to that
    // type and back: 0 is Bag, 1 is Seq, 2 is Alt.
    static const char* names[] = {"rdf:Bag", "rdf:Seq", "rdf:Alt"};
    return names[static_cast<int>(container_kind(kind))];
}

std::string container_xml(std::int32_t kind, const std::vector<std::pair<std::string, std::string>>& items) {
    return ex::element_xml(ex::container(container_kind(kind), items));
}

// Matches on the namespace URI, not on the prefix, and gives null when no package has it.
std::shared_ptr<XmpPackage> find_package(const std::vector<std::shared_ptr<XmpPackage>>& packages,
                                         const std::string& ns) {
    for (const auto& p : packages)
        if (p->package.ns == ns) return p;
    return nullptr;
}

}  // namespace

// The reference points into the argument, so it is valid only as long as that String lives and is
// not reassigned.
const std::string& required(const String& s, const char* name) {
    if (!s) throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
    return *s;
}

// ------------------------------------------------------------ frame

void XmpElementBaseModel::put_attribute(const String& name, const String& value) {
    const std::string& n = required(name, "attribute");
    // Names starting with "xmlns" are refused because a namespace declaration is not an ordinary
    // attribute; the RDF root takes those through RegisterNamespaceUri.
    if (!ex::is_qname(n) || n.starts_with("xmlns"))
        throw engine::ArgumentException("'" + n + "' is no attribute name.");
    const std::string& v = required(value, "value");
    (void)ex::escape_attribute(v);  // refuses what XML cannot carry now, not when written
    // An existing attribute is overwritten in place. Names stay unique and keep their position,
    // which matters because the Equals methods compare the lists in order.
    for (auto& [k, old] : attributes)
        if (k == n) {
            old = v;
            return;
        }
    attributes.emplace_back(n, v);
}

// The pointer leads into the attribute vector, and adding, removing or clearing attributes can
// invalidate it. Callers copy the text at once.
const std::string* XmpElementBaseModel::find_attribute(std::string_view name) const {
    for (const auto& [k, v] : attributes)
        if (k == name) return &v;
    return nullptr;
}

void XmpElementBase::call_000_AddAttribute(const String& attribute, const String& value) {
    put_attribute(attribute, value);
}
String XmpElementBase::call_000_GetAttribute(const String& attribute) {
    const std::string* v = find_attribute(required(attribute, "attribute"));
    return v ? String(*v) : String();
}
void XmpElementBase::call_000_ClearAttributes() {
    attributes.clear();
}
bool XmpElementBase::call_000_Equals(const std::shared_ptr<XmpElementBase>& other) {
    if (!other) return false;
    // Objects with different type descriptors are unequal even when their attributes match. This
    // test has to come before the reference cast below, which throws on a mismatched type.
    if (&other->type() != &type()) return false;
    if (auto* a = dynamic_cast<XmpRdfRootModel*>(this))
        if (a->namespaces != dynamic_cast<XmpRdfRootModel&>(*other).namespaces) return false;
    // The comparison includes order: the same attributes added in another sequence make the
    // objects unequal.
    return attributes == other->attributes;
}

std::shared_ptr<XmpHeaderPi> XmpHeaderPi::ctor_000_XmpHeaderPi() {
    return std::make_shared<XmpHeaderPi>();
}
std::shared_ptr<XmpHeaderPi> XmpHeaderPi::ctor_001_XmpHeaderPi(const String& guid) {
    auto h = std::make_shared<XmpHeaderPi>();
    // Uses the setter so that an id that cannot stand in the header is refused here as well.
    h->set_Guid(guid);
    return h;
}
String XmpHeaderPi::call_000_GetXmlValue() {
    return ex::header_pi(guid.value_or(std::string()));
}
bool XmpHeaderPi::call_000_Equals(const std::shared_ptr<XmpHeaderPi>& other) {
    return other && other->guid == guid;
}
String XmpHeaderPi::get_Guid() {
    return guid;
}
void XmpHeaderPi::set_Guid(const String& v) {
    // The id sits inside a processing instruction: "?>" would end it early.
    if (v) (void)ex::header_pi(*v);
    guid = v;
}

std::shared_ptr<XmpTrailerPi> XmpTrailerPi::ctor_000_XmpTrailerPi(bool is_writable) {
    auto t = std::make_shared<XmpTrailerPi>();
    t->writable = is_writable;
    return t;
}
std::shared_ptr<XmpTrailerPi> XmpTrailerPi::ctor_001_XmpTrailerPi() {
    return std::make_shared<XmpTrailerPi>();
}
String XmpTrailerPi::call_000_GetXmlValue() {
    return ex::trailer_pi(writable);
}
bool XmpTrailerPi::call_000_Equals(const std::shared_ptr<XmpTrailerPi>& other) {
    return other && other->writable == writable;
}
bool XmpTrailerPi::get_IsWritable() {
    return writable;
}
void XmpTrailerPi::set_IsWritable(bool v) {
    writable = v;
}

std::shared_ptr<XmpMeta> XmpMeta::ctor_000_XmpMeta(const String& toolkit_version) {
    auto m = std::make_shared<XmpMeta>();
    m->set_AdobeXmpToolkit(toolkit_version);
    return m;
}
std::shared_ptr<XmpMeta> XmpMeta::ctor_001_XmpMeta() {
    // The default toolkit is stored as an ordinary attribute, so it can be replaced, or removed by
    // setting null.
    return ctor_000_XmpMeta(std::string(ex::kDefaultToolkit));
}
bool XmpMeta::call_000_Equals(const std::shared_ptr<XmpMeta>& other) {
    return other && other->attributes == attributes;
}
void XmpMeta::call_000_AddAttribute(const String& attribute, const String& value) {
    put_attribute(attribute, value);
}
// Renders the opening tag alone; the content and the closing tag are not part of the result.
String XmpMeta::call_000_GetXmlValue() {
    std::string out = "<x:xmpmeta xmlns:x=\"" + std::string(ex::ns::meta) + "\"";
    // No declared namespaces are passed, so only the prefixes x, rdf and xml resolve. An attribute
    // with another prefix makes this call throw.
    for (const ex::Attribute& a : frame_attributes(attributes, {}))
        out += " " + a.qname() + "=\"" + ex::escape_attribute(a.value) + "\"";
    return out + ">";
}
String XmpMeta::get_AdobeXmpToolkit() {
    const std::string* v = find_attribute(kToolkitAttribute);
    return v ? String(*v) : String();
}
void XmpMeta::set_AdobeXmpToolkit(const String& v) {
    // Null has to be handled here, as put_attribute refuses a null value. Removing an attribute
    // that is absent does nothing.
    if (!v) {
        std::erase_if(attributes, [](const auto& a) { return a.first == kToolkitAttribute; });
        return;
    }
    put_attribute(std::string(kToolkitAttribute), v);
}

std::shared_ptr<XmpRdfRoot> XmpRdfRoot::ctor_000_XmpRdfRoot() {
    return std::make_shared<XmpRdfRoot>();
}
void XmpRdfRoot::call_000_RegisterNamespaceUri(const String& prefix, const String& namespace_uri) {
    const std::string& p = required(prefix, "prefix");
    const std::string& uri = required(namespace_uri, "namespace_uri");
    // XML reserves "xml" and "xmlns", so neither may be bound here. The prefix must also have no
    // colon, as it is written after "xmlns:".
    if (!ex::is_ncname(p) || p == "xml" || p == "xmlns") throw engine::ArgumentException("'" + p + "' is no prefix.");
    (void)ex::escape_attribute(uri);
    // Registering a prefix again replaces its URI, so the tag does not declare it twice.
    for (auto& [k, v] : namespaces)
        if (k == p) {
            v = uri;
            return;
        }
    namespaces.emplace_back(p, uri);
}
String XmpRdfRoot::call_000_GetNamespaceUri(const String& prefix) {
    const std::string& p = required(prefix, "prefix");
    // This prefix is built in and answers without being registered. Other unknown prefixes give
    // null, not an exception.
    if (p == "rdf") return std::string(ex::ns::rdf);
    for (const auto& [k, v] : namespaces)
        if (k == p) return v;
    return {};
}
// Renders the opening tag alone. The registered namespaces serve twice: they become declarations
// in the tag and they resolve the attribute prefixes. An attribute "ex:a" therefore renders once
// "ex" is registered and throws before that.
String XmpRdfRoot::call_000_GetXmlValue() {
    std::string out = "<rdf:RDF xmlns:rdf=\"" + std::string(ex::ns::rdf) + "\"";
    for (const auto& [p, uri] : namespaces) out += " xmlns:" + p + "=\"" + ex::escape_attribute(uri) + "\"";
    for (const ex::Attribute& a : frame_attributes(attributes, namespaces))
        out += " " + a.qname() + "=\"" + ex::escape_attribute(a.value) + "\"";
    return out + ">";
}

// ------------------------------------------------------------ values

std::shared_ptr<LangAlt> LangAlt::ctor_000_LangAlt(const String& default_value) {
    auto l = std::make_shared<LangAlt>();
    // A null default becomes empty text, because AddLanguage refuses null.
    l->call_000_AddLanguage(std::string("x-default"), default_value.value_or(std::string()));
    return l;
}
std::shared_ptr<LangAlt> LangAlt::ctor_001_LangAlt() {
    return std::make_shared<LangAlt>();
}
// Tags are normalised before the lookup, so adding "en-US" and then "EN-us" leaves one entry,
// "en-us", with the second text. Both arguments are checked before the list changes.
void LangAlt::call_000_AddLanguage(const String& language, const String& value) {
    const std::string lang = xml_language(required(language, "language"));
    const std::string& text = required(value, "value");
    (void)ex::escape_text(text);
    for (auto& [k, v] : entries)
        if (k == lang) {
            v = text;
            return;
        }
    // x-default leads, as readers take the first entry when they find none.
    if (lang == "x-default")
        entries.emplace(entries.begin(), lang, text);
    else
        entries.emplace_back(lang, text);
}
String LangAlt::call_000_GetXmlValue() {
    // 2 stands for rdf:Alt in the order container_name uses. Each entry is a pair of language and
    // text.
    return container_xml(2, entries);
}

std::shared_ptr<XmpArray> XmpArray::ctor_000_XmpArray(XmpArrayType type, const std::shared_ptr<Array<String>>& items) {
    auto a = ctor_001_XmpArray(type);
    // A null array gives an empty value, but a null item inside the array throws.
    if (items)
        for (const String& s : items->items) a->call_000_AddItem(s);
    return a;
}
std::shared_ptr<XmpArray> XmpArray::ctor_001_XmpArray(XmpArrayType type) {
    auto a = std::make_shared<XmpArray>();
    // The cast accepts any number, so the container_name call that follows checks it by throwing.
    // No array with an invalid kind leaves this factory.
    a->kind = static_cast<std::int32_t>(type);
    (void)container_name(a->kind);
    return a;
}
void XmpArray::call_000_AddItem(const String& item) {
    const std::string& s = required(item, "item");
    (void)ex::escape_text(s);
    items.push_back(s);
}
String XmpArray::call_000_GetXmlValue() {
    std::vector<std::pair<std::string, std::string>> entries;
    // Items have no language, so the first half of each pair stays empty. That lets arrays share
    // container_xml with LangAlt.
    for (const std::string& s : items) entries.emplace_back(std::string(), s);
    return container_xml(kind, entries);
}
std::shared_ptr<Array<String>> XmpArray::get_Values() {
    // Returns a copy: changes to the returned array do not reach the items.
    return std::make_shared<Array<String>>(std::vector<String>(items.begin(), items.end()));
}

// Array type 1 gives "rdf:Seq"; a value outside 0 to 2 throws.
String XmpArrayHelper::call_000_GetRdfCode(XmpArrayType xmp_array_type) {
    return std::string(container_name(static_cast<std::int32_t>(xmp_array_type)));
}

// This getter and those after it copy the engine's namespace constants. Packages are looked up by
// URI, so such a result can be passed to GetPackage.
String Namespaces::getsa_Xml() {
    return std::string(ex::ns::xml);
}
String Namespaces::getsa_Rdf() {
    return std::string(ex::ns::rdf);
}
String Namespaces::getsa_DublinCore() {
    return std::string(ex::ns::dublin_core);
}
String Namespaces::getsa_XmpBasic() {
    return std::string(ex::ns::xmp_basic);
}
String Namespaces::getsa_XmpRights() {
    return std::string(ex::ns::xmp_rights);
}
String Namespaces::getsa_XmpMm() {
    return std::string(ex::ns::xmp_mm);
}
String Namespaces::getsa_XmpDm() {
    return std::string(ex::ns::xmp_dm);
}
String Namespaces::getsa_Pdf() {
    return std::string(ex::ns::pdf);
}
String Namespaces::getsa_Photoshop() {
    return std::string(ex::ns::photoshop);
}
String Namespaces::getsa_XmpGraphics() {
    return std::string(ex::ns::xmp_graphics);
}
String Namespaces::getsa_XmpGraphicsThumbnail() {
    return std::string(ex::ns::xmp_graphics_thumbnail);
}
String Namespaces::getsa_XmpTypeFont() {
    return std::string(ex::ns::type_font);
}
String Namespaces::getsa_XmpTypeDimensions() {
    return std::string(ex::ns::type_dimensions);
}
String Namespaces::getsa_XmpTypeResourceRef() {
    return std::string(ex::ns::type_resource_ref);
}
String Namespaces::getsa_XmpTypeResourceEvent() {
    return std::string(ex::ns::type_resource_event);
}
String Namespaces::getsa_XmpTypeVersion() {
    return std::string(ex::ns::type_version);
}

// ------------------------------------------------------------ packages

ObjectRef XmpPackageModel::get_enumerator() {
    // Enumerates the qualified names of the properties, not their values. The names are collected
    // first, so changing the package during a loop does not disturb the enumeration.
    std::vector<ObjectRef> names;
    for (const ex::Element& e : package.properties) names.push_back(std::make_shared<BoxedString>(e.qname()));
    return std::make_shared<ArrayList>(std::move(names))->get_enumerator();
}

bool XmpPackage::call_000_ContainsKey(const String& key) {
    return package.find(required(key, "key")) != nullptr;
}
void XmpPackage::call_000_AddValue(const String& key, const String& value) {
    // The value is checked before package.set is called, so refused text leaves the property as it
    // was.
    const std::string& text = required(value, "value");
    (void)ex::escape_text(text);
    package.set(required(key, "key")).text = text;
}
bool XmpPackage::call_000_Remove(const String& key) {
    return package.remove(required(key, "key"));
}
void XmpPackage::call_000_Clear() {
    package.properties.clear();
}
void XmpPackage::call_000_SetValue(const String& key, const std::shared_ptr<IXmlValue>& value) {
    const std::string& k = required(key, "key");
    if (!value) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const String xml = value->call_000_GetXmlValue();
    // The new value is built in a separate element and moved in whole. Its prefix and namespace
    // are the package's own, and the same pair is handed to the parser so that the value's XML may
    // use that prefix.
    ex::Element e;
    e.prefix = package.prefix, e.ns = package.ns, e.local = package.local_name(k);
    // Parsed before the property changes: a value that is no XML leaves it.
    ex::set_value_xml(e, xml.value_or(std::string()), {{package.prefix, package.ns}});
    package.set(k) = std::move(e);
}
// Chooses between two forms of storage: a structure is written as fields, any other value as text.
// A value whose representation is "1/2" is stored as exactly that text, and a null representation
// as empty text.
void XmpPackage::call_000_SetXmpTypeValue(const String& key, const std::shared_ptr<types::XmpTypeBase>& value) {
    if (!value) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // A structured value becomes a structure of its fields; writing its XML
    // as text would store markup as characters.
    if (auto* structure = dynamic_cast<types::complex::StructureFields*>(value.get())) {
        set_structure(*this, required(key, "key"), structure);
        return;
    }
    // The value's own XMP text becomes the property's simple value; it is
    // escaped where the packet is written.
    call_000_AddValue(key, value->call_000_GetXmpRepresentation().value_or(std::string()));
}
String XmpPackage::call_000_GetXmlValue() {
    return ex::description_xml(package);
}
String XmpPackage::get_XmlNamespace() {
    // Gives a complete declaration, xmlns:prefix="uri" with the URI escaped, to be placed inside a
    // tag. The bare URI comes from get_NamespaceUri.
    return "xmlns:" + package.prefix + "=\"" + ex::escape_attribute(package.ns) + "\"";
}
String XmpPackage::get_Prefix() {
    return package.prefix;
}
String XmpPackage::get_NamespaceUri() {
    return package.ns;
}

// Converts ticks of 100 nanoseconds into whole seconds since the Unix epoch plus a remainder in
// ticks. The kind and the offset do not shift the seconds; they affect the offset field alone.
engine::formats::xmp::Date xmp_date(const DateTimeValue& d) {
    constexpr std::int64_t kTicksPerSecond = 10000000;
    ex::Date date;
    const std::int64_t ticks = d.ticks - DateTimeValue::unix_epoch_ticks;
    date.seconds = ticks / kTicksPerSecond, date.fraction = ticks % kTicksPerSecond;
    // Division rounds toward zero, so times before the epoch can leave a negative remainder. Half
    // a second before it is -5000000 ticks: 0 seconds and -5000000, corrected to -1 second and
    // +5000000.
    if (date.fraction < 0) date.fraction += kTicksPerSecond, --date.seconds;
    // A time that is neither UTC nor local leaves the offset as a new Date has it.
    if (d.kind == DateTimeValue::Kind::Utc) date.offset_minutes = 0;
    if (d.kind == DateTimeValue::Kind::Local)
        date.offset_minutes = static_cast<std::int32_t>(d.offset_ticks / (60 * kTicksPerSecond));
    // A time on a whole second is marked with second precision, so it claims no fraction.
    date.precision = date.fraction > 0 ? ex::Date::Precision::Fraction : ex::Date::Precision::Second;
    return date;
}

std::string xmp_date_text(const DateTimeValue& d) {
    return ex::date_text(xmp_date(d));
}

std::string xmp_real_text(float v) {
    // These cases come first because to_chars would spell them "nan" and "inf".
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same float,
    // so 0.1f gives "0.1", with no exponent and no influence from the locale. The largest floats
    // take 39 digits and the smallest about 45 decimals, so 64 characters are enough.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

void set_text(XmpPackageModel& p, std::string_view key, const String& value) {
    // Null removes the property, while an empty string is kept as a property with empty text.
    if (!value) {
        p.package.remove(key);
        return;
    }
    (void)ex::escape_text(*value);
    p.package.set(key).text = *value;
}

// Wraps a single value in a container of one item; null removes the property instead of writing an
// empty container.
void set_items(XmpPackageModel& p, std::string_view key, ex::Container kind, const String& one) {
    if (!one) {
        p.package.remove(key);
        return;
    }
    ex::set_container(p.package.set(key), kind, {{std::string(), *one}});
}

void set_items(XmpPackageModel& p, std::string_view key, ex::Container kind,
               const std::shared_ptr<Array<String>>& items) {
    // A null array removes the property; an empty array still writes a container, with no items.
    if (!items) {
        p.package.remove(key);
        return;
    }
    // The items are gathered before package.set is called, so a null item throws while the old
    // property is still whole.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const String& s : items->items) entries.emplace_back(std::string(), required(s, "item"));
    ex::set_container(p.package.set(key), kind, entries);
}

void set_lang_alt(XmpPackageModel& p, std::string_view key, const std::shared_ptr<LangAlt>& value) {
    if (!value) {
        p.package.remove(key);
        return;
    }
    // Entries added through AddLanguage already have normalised tags and x-default in front, so
    // they pass on unchanged.
    ex::set_container(p.package.set(key), ex::Container::Alt, value->entries);
}

void set_structure(XmpPackageModel& p, std::string_view key, types::complex::StructureFields* value) {
    if (!value) {
        p.package.remove(key);
        return;
    }
    // The structure writes its own fields into the element that package.set returns.
    value->write_into(p.package.set(key));
}

// Keeps one package for each namespace URI, whatever the prefix. A later package takes the place
// and position of the earlier one. The pointer is stored, not a copy, so edits made to the package
// afterwards are still written.
void put_package(std::vector<std::shared_ptr<XmpPackage>>& packages, const std::shared_ptr<XmpPackage>& package) {
    if (!package) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'package')");
    for (auto& p : packages)
        if (p->package.ns == package->package.ns) {
            p = package;
            return;
        }
    packages.push_back(package);
}

ObjectRef XmpPackageBaseCollectionModel::get_enumerator() {
    // Walks a copy of the list, so packages may be added or removed during a loop. The packages
    // themselves are shared.
    return std::make_shared<ArrayList>(std::vector<ObjectRef>(packages.begin(), packages.end()))->get_enumerator();
}

std::shared_ptr<XmpPackageBaseCollection> XmpPackageBaseCollection::ctor_000_XmpPackageBaseCollection() {
    return std::make_shared<XmpPackageBaseCollection>();
}
void XmpPackageBaseCollection::call_000_Add(const std::shared_ptr<XmpPackage>& package) {
    put_package(packages, package);
}
void XmpPackageBaseCollection::call_000_Remove(const std::shared_ptr<XmpPackage>& package) {
    // Removes by object identity: a different package with the same namespace stays.
    std::erase(packages, package);
}
std::shared_ptr<Array<std::shared_ptr<XmpPackage>>> XmpPackageBaseCollection::call_000_GetPackages() {
    // The array is a copy but its packages are shared. Editing a package takes effect; adding to
    // the array does not.
    return std::make_shared<Array<std::shared_ptr<XmpPackage>>>(packages);
}
std::shared_ptr<XmpPackage> XmpPackageBaseCollection::call_000_GetPackage(const String& namespace_uri) {
    return find_package(packages, required(namespace_uri, "namespace_uri"));
}
void XmpPackageBaseCollection::call_000_Clear() {
    packages.clear();
}
int32_t XmpPackageBaseCollection::get_Count() {
    return static_cast<int32_t>(packages.size());
}

// ------------------------------------------------------------ packet

XmpPacketWrapperModel::XmpPacketWrapperModel()
    : header(std::make_shared<XmpHeaderPi>()),
      trailer(std::make_shared<XmpTrailerPi>()),
      meta(XmpMeta::ctor_001_XmpMeta()) {}

// Keeps the bytes as they came and parses them into objects. Parts the packet lacks leave their
// pointer null, which packet() reads as absent. Of the exceptions, only XmpException counts as
// unreadable input; others reach the caller.
XmpPacketWrapperModel::XmpPacketWrapperModel(std::vector<std::uint8_t> bytes) : original_(std::move(bytes)) {
    try {
        ex::Packet p = ex::parse_packet(original_);
        if (p.has_header) {
            header = std::make_shared<XmpHeaderPi>();
            header->guid = p.packet_id;
        }
        if (p.has_trailer) {
            trailer = std::make_shared<XmpTrailerPi>();
            trailer->writable = p.writable;
        }
        if (p.has_meta) {
            meta = std::make_shared<XmpMeta>();
            // The attributes go straight into the list, so their names and order stay as they were
            // read.
            for (const ex::Attribute& a : p.meta_attributes) meta->attributes.emplace_back(a.qname(), a.value);
        }
        for (ex::Package& pk : p.packages) packages.push_back(std::make_shared<XmpPackage>(std::move(pk)));
        // The packages were moved into objects of their own, so the emptied ones are dropped. The
        // rest of the packet, such as its RDF namespaces, is kept in rest_ as the base for
        // writing.
        p.packages.clear();
        rest_ = std::move(p);
    } catch (const engine::XmpException&) {
        // Not a packet we can read: it stays as the carrier had it, and a
        // frame of our own stands in should anyone add to it.
        header = std::make_shared<XmpHeaderPi>();
        trailer = std::make_shared<XmpTrailerPi>();
        meta = XmpMeta::ctor_001_XmpMeta();
    }
    // This must come last, once all objects are filled. It records how the unedited packet
    // serializes, which can differ in layout from the original bytes and so cannot be replaced by
    // them.
    fingerprint_ = ex::serialize_packet(packet());
}

// Starts from the parsed remainder and lays the current objects over it, so details that no object
// holds survive an edit.
ex::Packet XmpPacketWrapperModel::packet() const {
    ex::Packet p = rest_;
    p.has_header = header != nullptr;
    if (header) p.packet_id = header->guid.value_or(std::string());
    p.has_trailer = trailer != nullptr;
    if (trailer) p.writable = trailer->writable;
    p.has_meta = meta != nullptr;
    // The remainder still holds the attributes as parsed. Without this step, setting the meta
    // object to null would leave them in the packet.
    p.meta_attributes.clear();
    // The namespaces the packet declared are used for the prefixes. A prefix that is still unknown
    // throws, so writing the packet can fail here.
    if (meta) p.meta_attributes = frame_attributes(meta->attributes, rest_.rdf_namespaces);
    p.packages.clear();
    for (const auto& pk : packages) p.packages.push_back(pk->package);
    return p;
}

std::vector<std::uint8_t> XmpPacketWrapperModel::bytes() const {
    std::vector<std::uint8_t> now = ex::serialize_packet(packet());
    // An equal serialization means nothing has changed, so the original bytes go back exactly,
    // including their layout. An edit that was undone counts as no change. A packet built from
    // nothing has no original and is always serialized.
    if (!original_.empty() && now == fingerprint_) return original_;
    return now;
}

std::shared_ptr<XmpPacketWrapper> XmpPacketWrapper::ctor_000_XmpPacketWrapper(
    const std::shared_ptr<XmpHeaderPi>& header, const std::shared_ptr<XmpTrailerPi>& trailer,
    const std::shared_ptr<XmpMeta>& xmp_meta) {
    auto w = std::make_shared<XmpPacketWrapper>();
    // Replaces the default parts the constructor made. A null argument is allowed and leaves that
    // part out of the packet.
    w->header = header, w->trailer = trailer, w->meta = xmp_meta;
    return w;
}
std::shared_ptr<XmpPacketWrapper> XmpPacketWrapper::ctor_001_XmpPacketWrapper() {
    return std::make_shared<XmpPacketWrapper>();
}
void XmpPacketWrapper::call_000_AddPackage(const std::shared_ptr<XmpPackage>& package) {
    // Replaces a package that has the same namespace, as in the collection.
    put_package(packages, package);
}
std::shared_ptr<XmpPackage> XmpPacketWrapper::call_000_GetPackage(const String& namespace_uri) {
    return find_package(packages, required(namespace_uri, "namespace_uri"));
}
bool XmpPacketWrapper::call_000_ContainsPackage(const String& namespace_uri) {
    return find_package(packages, required(namespace_uri, "namespace_uri")) != nullptr;
}
void XmpPacketWrapper::call_000_RemovePackage(const std::shared_ptr<XmpPackage>& package) {
    if (!package) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'package')");
    // Removes this very object, not whichever package shares its namespace. A package that is not
    // in the list is ignored.
    std::erase(packages, package);
}
void XmpPacketWrapper::call_000_ClearPackages() {
    packages.clear();
}
std::shared_ptr<XmpHeaderPi> XmpPacketWrapper::get_HeaderPi() {
    // This is the live object: a changed id shows in the next call of bytes(). It is null when the
    // parsed packet had no header.
    return header;
}
std::shared_ptr<XmpMeta> XmpPacketWrapper::get_Meta() {
    return meta;
}
void XmpPacketWrapper::set_Meta(const std::shared_ptr<XmpMeta>& v) {
    // Null is allowed and drops the meta element when the packet is next written.
    meta = v;
}
std::shared_ptr<XmpTrailerPi> XmpPacketWrapper::get_TrailerPi() {
    return trailer;
}
std::shared_ptr<Array<std::shared_ptr<XmpPackage>>> XmpPacketWrapper::get_Packages() {
    // The list is copied and the packages are shared, so packages have to be added or removed
    // through the wrapper's own methods.
    return std::make_shared<Array<std::shared_ptr<XmpPackage>>>(packages);
}
int32_t XmpPacketWrapper::get_PackagesCount() {
    return static_cast<int32_t>(packages.size());
}

}  // namespace vemora::interop::api::xmp
