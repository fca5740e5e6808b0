// The basic text and derived XMP value types: each keeps its value and
// renders the text XMP stores for it.
#include "gen/interop/xmp/types/basic/xmp/types/basic/xmp_text_model.hpp"
#include "gen/interop/xmp/types/derived/xmp/types/derived/rational_model.hpp"
#include "gen/interop/xmp/types/derived/xmp/types/derived/rendition_class_model.hpp"
#include "gen/interop/xmp/types/derived/xmp/types/derived/xmp_agent_name_model.hpp"
#include "gen/interop/xmp/types/derived/xmp/types/derived/xmp_guid_model.hpp"
#include "gen/interop/xmp/types/derived/xmp/types/derived/xmp_locale_model.hpp"
#include "gen/interop/xmp/types/derived/xmp/types/derived/xmp_mime_type_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/xmp.hpp"

#include <string>
#include <vector>

namespace vemora::interop::api::xmp::types {

namespace basic {

// Builds the text, rational, rendition and GUID values and turns them into the strings XMP stores.
// Factories fill the fields of a new object, and the rendering methods read those fields on each
// call, so a change made through a setter shows in the next rendering. Null text or a null prefix
// renders as nothing, while its getter still returns null. The GUID type checks its input here;
// the other types keep what they are given.
std::shared_ptr<XmpText> XmpText::ctor_000_XmpText(const String& value) {
    auto t = std::make_shared<XmpText>();
    t->text = value;
    return t;
}
String XmpText::call_000_GetXmpRepresentation() {
    return text.value_or(std::string());
}
String XmpText::get_Value() {
    return text;
}
void XmpText::set_Value(const String& v) {
    text = v;
}

}  // namespace basic

namespace derived {

// T must be default-constructible and have a text field that takes a String. The three text kinds
// share this body and differ in their type alone.
template <class T>
std::shared_ptr<T> make_text(const String& value) {
    auto t = std::make_shared<T>();
    t->text = value;
    return t;
}

std::shared_ptr<XmpAgentName> XmpAgentName::ctor_000_XmpAgentName(const String& value) {
    return make_text<XmpAgentName>(value);
}
std::shared_ptr<XmpLocale> XmpLocale::ctor_000_XmpLocale(const String& value) {
    return make_text<XmpLocale>(value);
}
std::shared_ptr<XmpMimeType> XmpMimeType::ctor_000_XmpMimeType(const String& value) {
    return make_text<XmpMimeType>(value);
}

std::shared_ptr<Rational> Rational::ctor_000_Rational(int32_t numerator, int32_t denominator) {
    auto r = std::make_shared<Rational>();
    r->numerator = numerator;
    r->denominator = denominator;
    return r;
}
String Rational::call_000_GetXmpRepresentation() {
    // The fraction is neither reduced nor normalised: 2 over 4 gives "2/4", and -1 over 2 gives
    // "-1/2".
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}
int32_t Rational::get_Numerator() {
    return numerator;
}
int32_t Rational::get_Denominator() {
    return denominator;
}
void Rational::set_Denominator(int32_t v) {
    denominator = v;
}
// Both operands are cast before dividing, so 1 over 2 gives 0.5 and not the integer 0. Integers
// beyond 24 bits may round in the cast.
float Rational::get_FloatValue() {
    // A zero denominator gives what IEEE division gives (infinity of the
    // numerator's sign, or NaN for 0/0), never a division trap.
    return static_cast<float>(numerator) / static_cast<float>(denominator);
}

namespace {
// The rendition tokens the media-management schema defines.
const std::vector<std::string>& rendition_tokens() {
    static const std::vector<std::string> tokens = {"default", "draft", "low-res", "proof", "screen", "thumbnail"};
    return tokens;
}
}  // namespace

std::shared_ptr<RenditionClass> RenditionClass::ctor_000_RenditionClass() {
    auto r = std::make_shared<RenditionClass>();
    // The value stays null, so this renders as "default" with no colon.
    r->token = std::string("default");
    return r;
}
// Neither argument is compared with the defined tokens, so custom tokens and null are accepted.
std::shared_ptr<RenditionClass> RenditionClass::ctor_001_RenditionClass(const String& token, const String& value) {
    auto r = std::make_shared<RenditionClass>();
    r->token = token;
    r->value = value;
    return r;
}
String RenditionClass::call_000_GetXmpRepresentation() {
    // "token" or "token:parameter", as xmpMM:RenditionClass is written.
    std::string out = token.value_or(std::string());
    // A null and an empty parameter both drop the colon: "thumbnail" with "jpeg" gives
    // "thumbnail:jpeg", with "" it gives "thumbnail".
    if (value && !value->empty()) out += ":" + *value;
    return out;
}
String RenditionClass::get_Token() {
    return token;
}
void RenditionClass::set_Token(const String& v) {
    token = v;
}
String RenditionClass::get_Value() {
    return value;
}
void RenditionClass::set_Value(const String& v) {
    value = v;
}
std::shared_ptr<Array<String>> RenditionClass::getsa_DefinedValues() {
    const auto& t = rendition_tokens();
    // A new array is built for each call, so a caller who edits it leaves the shared static list
    // unchanged.
    return std::make_shared<Array<String>>(std::vector<String>(t.begin(), t.end()));
}

}  // namespace derived

namespace derived {

namespace xf = engine::formats::xmp;

std::shared_ptr<XmpGuid> XmpGuid::ctor_000_XmpGuid(const String& value) {
    // Null must be refused first, as the next line dereferences the value.
    if (!value) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const auto parsed = xf::parse_guid_text(*value);
    if (!parsed) throw engine::ArgumentException("'" + *value + "' holds no GUID. (Parameter 'value')");
    auto g = std::make_shared<XmpGuid>();
    // The prefix found in the text replaces the default one. It goes through the setter so that
    // the same text check applies.
    g->set_Prefix(parsed->prefix);
    g->guid = parsed->guid;
    return g;
}
// No prefix is given here, so the model's default "uuid:" stays and leads the rendered text.
std::shared_ptr<XmpGuid> XmpGuid::ctor_001_XmpGuid(const GuidValue& guid) {
    auto g = std::make_shared<XmpGuid>();
    g->guid = guid;
    return g;
}
String XmpGuid::call_000_GetXmpRepresentation() {
    return prefix.value_or(std::string()) + xf::guid_text(guid);
}
String XmpGuid::get_Prefix() {
    return prefix;
}
void XmpGuid::set_Prefix(const String& v) {
    // Refused when set, not when the packet is written.
    if (v) (void)xf::escape_text(*v);
    prefix = v;
}
GuidValue XmpGuid::get_Value() {
    return guid;
}
void XmpGuid::set_Value(const GuidValue& v) {
    guid = v;
}

}  // namespace derived

}  // namespace vemora::interop::api::xmp::types
