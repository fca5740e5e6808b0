// The schema packages (Dublin Core, PDF, XMP basic, Photoshop, rights
// management, media management, dynamic media): each setter writes its
// standard property in the container the schema gives it.
#include "gen/interop/xmp/schemas/xmp/schemas/dublincore/dublin_core_package_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/pdf/pdf_package_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/photoshop/layer_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/photoshop/photoshop_package_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpbaseschema/xmp_basic_package_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/audio_channel_type_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/audio_sample_type_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/project_link_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/time_format_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/time_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/timecode_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/xmp_dynamic_media_package_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpmm/xmp_media_management_package_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmprm/xmp_rights_management_package_model.hpp"
#include "gen/interop/xmp/types/complex/xmp/types/complex/resourceref/resource_ref_model.hpp"
#include "gen/interop/xmp/types/derived/xmp/types/derived/rational_model.hpp"
#include "gen/interop/xmp/xmp/lang_alt_model.hpp"
#include "gen/interop/xmp/xmp/xmp_element_base_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api::xmp {

namespace ex = engine::formats::xmp;

namespace {

// Gives a package the prefix and namespace its properties are written under. Every package
// constructor below calls it, and the XmpBasicPackage constructor that takes a prefix calls it a
// second time to replace the defaults.
void init(XmpPackageModel& p, std::string_view prefix, std::string_view ns) {
    p.package.prefix = prefix;
    p.package.ns = ns;
}

}  // namespace

namespace schemas::dublincore {

// The prefix and namespace are set during construction, so they are in place before a setter can
// write the first property.
DublinCorePackageModel::DublinCorePackageModel() {
    init(*this, "dc", ex::ns::dublin_core);
}

std::shared_ptr<DublinCorePackage> DublinCorePackage::ctor_000_DublinCorePackage() {
    return std::make_shared<DublinCorePackage>();
}
// An absent title is passed on as a null LangAlt instead of being wrapped, so both overloads hand
// set_lang_alt the same thing when there is no title.
void DublinCorePackage::call_000_SetTitle(const String& title) {
    set_lang_alt(*this, "title", title ? LangAlt::ctor_000_LangAlt(title) : nullptr);
}
void DublinCorePackage::call_001_SetTitle(const std::shared_ptr<LangAlt>& title) {
    set_lang_alt(*this, "title", title);
}
// Follows the title: plain text is wrapped in a LangAlt, absent text becomes a null one.
void DublinCorePackage::call_000_SetDescription(const String& desc) {
    set_lang_alt(*this, "description", desc ? LangAlt::ctor_000_LangAlt(desc) : nullptr);
}
void DublinCorePackage::call_001_SetDescription(const std::shared_ptr<LangAlt>& desc) {
    set_lang_alt(*this, "description", desc);
}
// Subjects go in a Bag, the RDF container whose order has no meaning. The text and the array
// overload must name the same container, or the form of dc:subject would depend on which one was
// called.
void DublinCorePackage::call_000_SetSubject(const String& subject) {
    set_items(*this, "subject", ex::Container::Bag, subject);
}
void DublinCorePackage::call_001_SetSubject(const std::shared_ptr<Array<String>>& subject) {
    set_items(*this, "subject", ex::Container::Bag, subject);
}
// Authors are dc:creator, an ordered list.
void DublinCorePackage::call_000_SetAuthor(const String& author) {
    // Seq is the RDF container whose order counts, so the first author stays first. The array
    // overload below has to use Seq as well.
    set_items(*this, "creator", ex::Container::Seq, author);
}
void DublinCorePackage::call_001_SetAuthor(const std::shared_ptr<Array<String>>& author) {
    set_items(*this, "creator", ex::Container::Seq, author);
}
// Publishers have no ranking, hence Bag here and in the array overload, in contrast to the Seq of
// the authors.
void DublinCorePackage::call_000_SetPublisher(const String& publisher) {
    set_items(*this, "publisher", ex::Container::Bag, publisher);
}
void DublinCorePackage::call_001_SetPublisher(const std::shared_ptr<Array<String>>& publisher) {
    set_items(*this, "publisher", ex::Container::Bag, publisher);
}
// The key is free text: nothing here compares it with the property names of the schema. required
// yields a plain string, which is wrapped in String again because set_text takes a text that may
// be absent. The AddValue methods of the other packages work the same way.
void DublinCorePackage::call_000_AddValue(const String& key, const String& value) {
    set_text(*this, required(key, "key"), String(required(value, "value")));
}

}  // namespace schemas::dublincore

namespace schemas::pdf {

PdfPackageModel::PdfPackageModel() {
    init(*this, "pdf", ex::ns::pdf);
}

std::shared_ptr<PdfPackage> PdfPackage::ctor_000_PdfPackage() {
    return std::make_shared<PdfPackage>();
}
void PdfPackage::call_000_AddValue(const String& key, const String& value) {
    set_text(*this, required(key, "key"), String(required(value, "value")));
}
void PdfPackage::call_000_SetKeywords(const String& keywords) {
    set_text(*this, "Keywords", keywords);
}
// The version is passed on as text and is not parsed here, so 1.7 and any other wording take the
// same path.
void PdfPackage::call_000_SetPdfVersion(const String& version) {
    set_text(*this, "PDFVersion", version);
}
void PdfPackage::call_000_SetProducer(const String& producer) {
    set_text(*this, "Producer", producer);
}
// Written as the words True and False with a capital, the way XMP spells a Boolean; lower-case
// words would not be valid XMP Boolean values.
void PdfPackage::call_000_SetTrapped(bool is_trapped) {
    set_text(*this, "Trapped", std::string(is_trapped ? "True" : "False"));
}

}  // namespace schemas::pdf

namespace schemas::xmpbaseschema {

// These are the defaults. The constructor function that takes a prefix overwrites both after this
// has run.
XmpBasicPackageModel::XmpBasicPackageModel() {
    init(*this, "xmp", ex::ns::xmp_basic);
}

std::shared_ptr<XmpBasicPackage> XmpBasicPackage::ctor_000_XmpBasicPackage() {
    return std::make_shared<XmpBasicPackage>();
}
// Makes a package for a prefix and namespace chosen by the caller. All checks come before the
// object is made, so a refused argument leaves nothing half set up.
std::shared_ptr<XmpBasicPackage> XmpBasicPackage::ctor_001_XmpBasicPackage(const String& prefix,
                                                                           const String& namespace_uri) {
    const std::string& p = required(prefix, "prefix");
    const std::string& uri = required(namespace_uri, "namespace_uri");
    // The prefix is written before a colon in element names, so it must be a name without a colon
    // itself: my passes, my:x does not. The names xml and xmlns are reserved by XML namespaces,
    // and rdf belongs to the RDF elements that surround the properties.
    if (!ex::is_ncname(p) || p == "xml" || p == "xmlns" || p == "rdf")
        throw engine::ArgumentException("'" + p + "' is no prefix.");
    // XML namespaces do not let a prefix be bound to an empty name. The call after this test is
    // made only for its check, and its escaped result is dropped, so the URI is stored as it was
    // given.
    if (uri.empty()) throw engine::ArgumentException("The namespace URI is empty.");
    (void)ex::escape_attribute(uri);
    // The new object starts with the default prefix and namespace from its model constructor; init
    // then puts the caller's pair in their place.
    auto b = std::make_shared<XmpBasicPackage>();
    init(*b, p, uri);
    return b;
}
// The date is turned into XMP date text first. The text overload writes to the same CreateDate
// property but passes its argument on as it is, so there the caller answers for the date format.
void XmpBasicPackage::call_000_SetCreatedDate(const DateTimeValue& created_date) {
    set_text(*this, "CreateDate", xmp_date_text(created_date));
}
void XmpBasicPackage::call_001_SetCreatedDate(const String& created_date) {
    set_text(*this, "CreateDate", created_date);
}
// Works as for the creation date: this overload formats the value, the next one takes text that is
// already formatted.
void XmpBasicPackage::call_000_SetMetadataDate(const DateTimeValue& metadata_date) {
    set_text(*this, "MetadataDate", xmp_date_text(metadata_date));
}
void XmpBasicPackage::call_001_SetMetadataDate(const String& metadata_date) {
    set_text(*this, "MetadataDate", metadata_date);
}
void XmpBasicPackage::call_000_SetModifyDate(const DateTimeValue& modified_date) {
    set_text(*this, "ModifyDate", xmp_date_text(modified_date));
}
// The text is not parsed or normalised here; use the DateTimeValue overload to have the format
// produced by xmp_date_text.
void XmpBasicPackage::call_001_SetModifyDate(const String& modified_date) {
    set_text(*this, "ModifyDate", modified_date);
}
void XmpBasicPackage::call_000_AddValue(const String& key, const String& value) {
    set_text(*this, required(key, "key"), String(required(value, "value")));
}
// The base class is named on purpose. Without the qualifier the call would find this method again
// and recurse without end.
void XmpBasicPackage::call_000_SetValue(const String& key, const std::shared_ptr<IXmlValue>& value) {
    XmpPackage::call_000_SetValue(key, value);
}
// Qualified for the same reason as in SetValue.
bool XmpBasicPackage::call_000_ContainsKey(const String& key) {
    return XmpPackage::call_000_ContainsKey(key);
}
void XmpBasicPackage::call_000_SetCreatorTool(const String& creator_tool) {
    set_text(*this, "CreatorTool", creator_tool);
}
// Identifiers form an unordered Bag and are taken as an array only; a single identifier is given
// as an array of one.
void XmpBasicPackage::call_000_SetIdentifier(const std::shared_ptr<Array<String>>& idenfifier) {
    set_items(*this, "Identifier", ex::Container::Bag, idenfifier);
}
void XmpBasicPackage::call_000_SetLabel(const String& label) {
    set_text(*this, "Label", label);
}
// The lower limit is kRatingRejected and not kRatingMin, so the mark for a rejected document is
// accepted as a rating. Both limits are inclusive. A value outside them throws before set_text
// runs, which leaves an earlier rating as it was.
void XmpBasicPackage::call_000_SetRating(int32_t choise) {
    if (choise < kRatingRejected || choise > kRatingMax)
        throw engine::ArgumentOutOfRangeException("The rating " + std::to_string(choise) + " lies outside " +
                                                  std::to_string(kRatingRejected) + " to " +
                                                  std::to_string(kRatingMax) + ".");
    set_text(*this, "Rating", std::to_string(choise));
}
int32_t XmpBasicPackage::getsa_RatingRejected() {
    return kRatingRejected;
}
int32_t XmpBasicPackage::getsa_RatingMin() {
    return kRatingMin;
}
// This is the upper limit SetRating tests against; a caller can compare with it first and avoid
// the exception.
int32_t XmpBasicPackage::getsa_RatingMax() {
    return kRatingMax;
}

}  // namespace schemas::xmpbaseschema

namespace schemas::photoshop {

// Layer::GetXmpRepresentation spells this prefix out in its element names, so a change here has to
// be made there too.
PhotoshopPackageModel::PhotoshopPackageModel() {
    init(*this, "photoshop", ex::ns::photoshop);
}

std::shared_ptr<PhotoshopPackage> PhotoshopPackage::ctor_000_PhotoshopPackage() {
    return std::make_shared<PhotoshopPackage>();
}
void PhotoshopPackage::call_000_AddValue(const String& key, const String& value) {
    set_text(*this, required(key, "key"), String(required(value, "value")));
}
void PhotoshopPackage::call_000_SetAuthorsPosition(const String& authors_position) {
    set_text(*this, "AuthorsPosition", authors_position);
}
void PhotoshopPackage::call_000_SetCaptionWriter(const String& caption_writer) {
    set_text(*this, "CaptionWriter", caption_writer);
}
void PhotoshopPackage::call_000_SetCategory(const String& category) {
    set_text(*this, "Category", category);
}
void PhotoshopPackage::call_000_SetCity(const String& city) {
    set_text(*this, "City", city);
}
// The numeric value of the enumerator is written, not its name, so an enumerator with the value 3
// gives the text 3. Renumbering the enumeration would change the meaning of what is written.
void PhotoshopPackage::call_000_SetColorMode(ColorMode color_mode) {
    set_text(*this, "ColorMode", std::to_string(static_cast<int>(color_mode)));
}
void PhotoshopPackage::call_000_SetCountry(const String& country) {
    set_text(*this, "Country", country);
}
void PhotoshopPackage::call_000_SetCredit(const String& credit) {
    set_text(*this, "Credit", credit);
}
// In this schema the property is called DateCreated, whereas the xmp schema has CreateDate. The
// two are separate properties, and setting one here does not touch the other.
void PhotoshopPackage::call_000_SetCreatedDate(const DateTimeValue& created_date) {
    set_text(*this, "DateCreated", xmp_date_text(created_date));
}
// The ancestors are an unordered Bag, so their order in the array should not be relied on to
// express descent.
void PhotoshopPackage::call_000_SetDocumentAncestors(const std::shared_ptr<Array<String>>& ancestors) {
    set_items(*this, "DocumentAncestors", ex::Container::Bag, ancestors);
}
void PhotoshopPackage::call_000_SetHeadline(const String& headline) {
    set_text(*this, "Headline", headline);
}
void PhotoshopPackage::call_000_SetHistory(const String& history) {
    set_text(*this, "History", history);
}
// Takes text for the property, not the bytes of a profile; nothing is embedded by this call.
void PhotoshopPackage::call_000_SetIccProfile(const String& icc_profile) {
    set_text(*this, "ICCProfile", icc_profile);
}
void PhotoshopPackage::call_000_SetInstructions(const String& instructions) {
    set_text(*this, "Instructions", instructions);
}
void PhotoshopPackage::call_000_SetSource(const String& source) {
    set_text(*this, "Source", source);
}
void PhotoshopPackage::call_000_SetState(const String& state) {
    set_text(*this, "State", state);
}
// An unordered Bag next to the single text of Category; the two properties are written
// independently.
void PhotoshopPackage::call_000_SetSupplementalCategories(
    const std::shared_ptr<Array<String>>& supplemental_categories) {
    set_items(*this, "SupplementalCategories", ex::Container::Bag, supplemental_categories);
}
void PhotoshopPackage::call_000_SetTransmissionReference(const String& transmission_reference) {
    set_text(*this, "TransmissionReference", transmission_reference);
}
// Both limits are inclusive: 1 and 8 are written, 0 and 9 throw. The test comes first, so a
// refused value does not disturb an urgency that was set earlier.
void PhotoshopPackage::call_000_SetUrgency(int32_t urgency) {
    if (urgency < kUrgencyMin || urgency > kUrgencyMax)
        throw engine::ArgumentOutOfRangeException("The urgency " + std::to_string(urgency) + " lies outside " +
                                                  std::to_string(kUrgencyMin) + " to " + std::to_string(kUrgencyMax) +
                                                  ".");
    set_text(*this, "Urgency", std::to_string(urgency));
}
int32_t PhotoshopPackage::getsa_UrgencyMax() {
    return kUrgencyMax;
}
int32_t PhotoshopPackage::getsa_UrgencyMin() {
    return kUrgencyMin;
}

// Goes through the setters instead of assigning the members, because the setters check the text.
// If either one throws, no layer is returned and the unfinished object is released.
std::shared_ptr<Layer> Layer::ctor_000_Layer(const String& layer_name, const String& layer_text) {
    auto layer = std::make_shared<Layer>();
    layer->set_Name(layer_name);
    layer->set_Text(layer_text);
    return layer;
}
// Name and text both start out absent; such a layer is still represented by two elements, both
// empty.
std::shared_ptr<Layer> Layer::ctor_001_Layer() {
    return std::make_shared<Layer>();
}
// The fields of the photoshop:TextLayers structure, as they stand inside
// its rdf:li.
String Layer::call_000_GetXmpRepresentation() {
    // Both elements are written in every case, with an absent name or text as empty content. The
    // values are stored unescaped and escaped only here, since they stand between tags; escaping
    // them in the setters too would do it twice.
    return "<photoshop:LayerName>" + ex::escape_text(name.value_or(std::string())) +
           "</photoshop:LayerName><photoshop:LayerText>" + ex::escape_text(text.value_or(std::string())) +
           "</photoshop:LayerText>";
}
// Compares exactly, including absence: a layer without a name differs from one with an empty name,
// although both have the same XMP representation. A null argument is never equal.
bool Layer::call_000_Equals(const std::shared_ptr<Layer>& other) {
    return other && other->name == name && other->text == text;
}
String Layer::get_Name() {
    return name;
}
void Layer::set_Name(const String& v) {
    // Refused when set, not when the packet is written.
    if (v) (void)ex::escape_text(*v);
    // Reached only when the check has passed, so a refused name leaves the old one in place. An
    // absent value skips the check and clears the name.
    name = v;
}
String Layer::get_Text() {
    return text;
}
// Same order as for the name: check first, then store, with an absent value clearing the text.
void Layer::set_Text(const String& v) {
    if (v) (void)ex::escape_text(*v);
    text = v;
}

}  // namespace schemas::photoshop

namespace schemas::xmprm {

XmpRightsManagementPackageModel::XmpRightsManagementPackageModel() {
    init(*this, "xmpRights", ex::ns::xmp_rights);
}

std::shared_ptr<XmpRightsManagementPackage> XmpRightsManagementPackage::ctor_000_XmpRightsManagementPackage() {
    return std::make_shared<XmpRightsManagementPackage>();
}
void XmpRightsManagementPackage::call_000_AddValue(const String& key, const String& value) {
    set_text(*this, required(key, "key"), String(required(value, "value")));
}
void XmpRightsManagementPackage::call_000_SetCertificate(const String& certificate) {
    set_text(*this, "Certificate", certificate);
}
// xmpRights:Marked is a Boolean: True for rights-managed, False for public
// domain.
void XmpRightsManagementPackage::call_000_SetMarkedAsRightManagement(bool value) {
    set_text(*this, "Marked", std::string(value ? "True" : "False"));
}
// The property name is the singular Owner even though it holds a Bag of several names.
void XmpRightsManagementPackage::call_000_SetOwners(const std::shared_ptr<Array<String>>& owners) {
    set_items(*this, "Owner", ex::Container::Bag, owners);
}
// Takes a LangAlt only; plain text has to be wrapped by the caller, unlike the title and
// description of Dublin Core.
void XmpRightsManagementPackage::call_000_SetUsageTerms(const std::shared_ptr<LangAlt>& usage_terms) {
    set_lang_alt(*this, "UsageTerms", usage_terms);
}
// The address is handled as ordinary text and is not checked to be a URL here.
void XmpRightsManagementPackage::call_000_SetWebStatement(const String& web_statement_url) {
    set_text(*this, "WebStatement", web_statement_url);
}

}  // namespace schemas::xmprm

namespace schemas::xmpmm {

XmpMediaManagementPackageModel::XmpMediaManagementPackageModel() {
    init(*this, "xmpMM", ex::ns::xmp_mm);
}

namespace {
// Identifiers given as GUIDs take the prefixes XMP writers use for them;
// identifiers given as text are written as they are.
void set_id(XmpPackageModel& p, std::string_view key, std::string_view scheme, const GuidValue& guid) {
    // The two parts are joined with nothing between them, so the scheme must bring its own colon,
    // as xmp.did: does.
    set_text(p, key, std::string(scheme) + ex::guid_text(guid));
}
}  // namespace

std::shared_ptr<XmpMediaManagementPackage> XmpMediaManagementPackage::ctor_000_XmpMediaManagementPackage() {
    return std::make_shared<XmpMediaManagementPackage>();
}
// A document gets the xmp.did: prefix. The text overload adds none, so a bare GUID passed there as
// text is written bare, and the two overloads give different identifiers for the same GUID.
void XmpMediaManagementPackage::call_000_SetDocumentId(const GuidValue& guid) {
    set_id(*this, "DocumentID", "xmp.did:", guid);
}
void XmpMediaManagementPackage::call_001_SetDocumentId(const String& guid) {
    set_text(*this, "DocumentID", guid);
}
// An instance uses xmp.iid: so that it can be told apart from a document identifier with the same
// GUID.
void XmpMediaManagementPackage::call_000_SetInstanceId(const GuidValue& guid) {
    set_id(*this, "InstanceID", "xmp.iid:", guid);
}
void XmpMediaManagementPackage::call_001_SetInstanceId(const String& guid) {
    set_text(*this, "InstanceID", guid);
}
// The original is a document as well, hence xmp.did: and not a prefix of its own.
void XmpMediaManagementPackage::call_000_SetOriginalDocumentId(const GuidValue& guid) {
    set_id(*this, "OriginalDocumentID", "xmp.did:", guid);
}
void XmpMediaManagementPackage::call_001_SetOriginalDocumentId(const String& guid) {
    set_text(*this, "OriginalDocumentID", guid);
}
void XmpMediaManagementPackage::call_000_AddValue(const String& key, const String& value) {
    set_text(*this, required(key, "key"), String(required(value, "value")));
}
// Only a raw pointer is lent to set_structure; the shared pointer of the caller keeps ownership,
// and a null reference arrives there as a null pointer.
void XmpMediaManagementPackage::call_000_SetDerivedFrom(
    const std::shared_ptr<types::complex::resourceref::ResourceRef>& resource_ref) {
    set_structure(*this, "DerivedFrom", resource_ref.get());
}

}  // namespace schemas::xmpmm

namespace schemas::xmpdm {

namespace {

// The closed choices as the XMP dynamic media schema spells them.
template <class T>
std::shared_ptr<T> choice(std::string_view text) {
    // Every call makes a new object. Two reads of the same choice therefore differ as pointers and
    // have to be compared by their text. T needs a default constructor and a text member.
    auto v = std::make_shared<T>();
    v->text = std::string(text);
    return v;
}

// The choice types share no type in this signature, so the callers pass a pointer to the text, or
// null for no choice. The text is copied into a String here, so the pointer is needed only during
// the call.
void set_choice(XmpPackageModel& p, std::string_view key, const std::string* text) {
    set_text(p, key, text ? String(*text) : String());
}

// ProjectLinkModel::sync_fields uses the numeric value of the project type as the index, so the
// order has to follow the enumeration. A new type needs its word at the matching place.
constexpr std::string_view kProjectTypes[] = {"movie", "still", "audio", "custom"};

}  // namespace

std::shared_ptr<AudioChannelType> AudioChannelType::getsa_Mono() {
    return choice<AudioChannelType>("Mono");
}
std::shared_ptr<AudioChannelType> AudioChannelType::getsa_Stereo() {
    return choice<AudioChannelType>("Stereo");
}
// The text is the spelling of the schema and not the name of the method: Audio51 is written as
// 5.1.
std::shared_ptr<AudioChannelType> AudioChannelType::getsa_Audio51() {
    return choice<AudioChannelType>("5.1");
}
std::shared_ptr<AudioChannelType> AudioChannelType::getsa_Audio71() {
    return choice<AudioChannelType>("7.1");
}
// The space is part of the value; without it the text would not match the schema's closed choice.
std::shared_ptr<AudioChannelType> AudioChannelType::getsa_Audio16Channel() {
    return choice<AudioChannelType>("16 Channel");
}
std::shared_ptr<AudioChannelType> AudioChannelType::getsa_OtherChannel() {
    return choice<AudioChannelType>("Other");
}

// The digits come first in the written value, so Sample8Int becomes 8Int. The other sample types
// with a bit depth follow the same pattern.
std::shared_ptr<AudioSampleType> AudioSampleType::getsa_Sample8Int() {
    return choice<AudioSampleType>("8Int");
}
std::shared_ptr<AudioSampleType> AudioSampleType::getsa_Sample16Int() {
    return choice<AudioSampleType>("16Int");
}
std::shared_ptr<AudioSampleType> AudioSampleType::getsa_Sample24Int() {
    return choice<AudioSampleType>("24Int");
}
std::shared_ptr<AudioSampleType> AudioSampleType::getsa_Sample32Int() {
    return choice<AudioSampleType>("32Int");
}
std::shared_ptr<AudioSampleType> AudioSampleType::getsa_Sample32Float() {
    return choice<AudioSampleType>("32Float");
}
std::shared_ptr<AudioSampleType> AudioSampleType::getsa_Compressed() {
    return choice<AudioSampleType>("Compressed");
}
std::shared_ptr<AudioSampleType> AudioSampleType::getsa_Packed() {
    return choice<AudioSampleType>("Packed");
}

// Needed because each getter below returns a new object: two reads of Timecode25 are different
// pointers yet mean the same format. A null argument is not equal.
bool TimeFormat::call_000_Equals(const std::shared_ptr<TimeFormat>& other) {
    return other && equals(*other);
}
std::shared_ptr<TimeFormat> TimeFormat::getsa_Timecode24() {
    return choice<TimeFormat>("24Timecode");
}
std::shared_ptr<TimeFormat> TimeFormat::getsa_Timecode25() {
    return choice<TimeFormat>("25Timecode");
}
// The rate 29.97 is written without its decimal point. Drop-frame and non-drop counting are
// separate choices at this rate and at 59.94, so the rate alone does not name the format.
std::shared_ptr<TimeFormat> TimeFormat::getsa_DropTimecode2997() {
    return choice<TimeFormat>("2997DropTimecode");
}
std::shared_ptr<TimeFormat> TimeFormat::getsa_NonDropTimecode2997() {
    return choice<TimeFormat>("2997NonDropTimecode");
}
std::shared_ptr<TimeFormat> TimeFormat::getsa_Timecode30() {
    return choice<TimeFormat>("30Timecode");
}
std::shared_ptr<TimeFormat> TimeFormat::getsa_Timecode50() {
    return choice<TimeFormat>("50Timecode");
}
std::shared_ptr<TimeFormat> TimeFormat::getsa_DropTimecode5994() {
    return choice<TimeFormat>("5994DropTimecode");
}
std::shared_ptr<TimeFormat> TimeFormat::getsa_NonDropTimecode5994() {
    return choice<TimeFormat>("5994NonDropTimecode");
}
std::shared_ptr<TimeFormat> TimeFormat::getsa_Timecode60() {
    return choice<TimeFormat>("60Timecode");
}
// Stands for 23.976 frames per second, again with the point left out; it must not be merged with
// 24Timecode.
std::shared_ptr<TimeFormat> TimeFormat::getsa_Timecode23976() {
    return choice<TimeFormat>("23976Timecode");
}

// The structures' fields are xmpDM fields.
ProjectLinkModel::ProjectLinkModel() : StructureFields("xmpDM", ex::ns::xmp_dm) {}
// Brings the type field up to date from kind. The fields are not cleared first, as the time
// structures do, because the path is kept nowhere else and would be lost.
void ProjectLinkModel::sync_fields() {
    // The cast to an unsigned type lets one comparison cover both ends, since a negative value
    // turns into a very large index. The value 2 gives audio, while 4 is past the table and gives
    // no type.
    const auto i = static_cast<std::size_t>(kind);
    // A value outside the enumeration is written as no type.
    set_field("type", i < std::size(kProjectTypes) ? String(std::string(kProjectTypes[i])) : String());
}

std::shared_ptr<ProjectLink> ProjectLink::ctor_000_ProjectLink() {
    return std::make_shared<ProjectLink>();
}
String ProjectLink::call_000_GetXmpRepresentation() {
    return fields_xml();
}
// The path has no member of its own; it is read back from the field that set_Path writes.
String ProjectLink::get_Path() {
    return text("path");
}
void ProjectLink::set_Path(const String& v) {
    set_field("path", v);
}
ProjectType ProjectLink::get_Type() {
    return kind;
}
// Changes only kind. The written type field follows when sync_fields runs, so code that reads the
// fields directly before that sees the old type.
void ProjectLink::set_Type(ProjectType v) {
    kind = v;
}

TimeModel::TimeModel() : StructureFields("xmpDM", ex::ns::xmp_dm) {}
// The scale is written as it stands when the time is, so a scale changed
// after it was given is written changed.
void TimeModel::sync_fields() {
    // Scale and value are held in members, so the fields can be dropped and rebuilt, in the same
    // order each time and with nothing left from an earlier run.
    fields.clear();
    // A missing scale becomes an absent text, while the value is always given, zero included, as
    // the text 0.
    set_field("scale", scale ? scale->call_000_GetXmpRepresentation() : String());
    set_field("value", String(std::to_string(value)));
}

std::shared_ptr<Time> Time::ctor_000_Time(const std::shared_ptr<types::derived::Rational>& scale, int32_t value) {
    auto t = std::make_shared<Time>();
    // Assigned directly because set_Scale and set_Value do no checking. The Time shares the
    // Rational with the caller and does not copy it.
    t->scale = scale, t->value = value;
    return t;
}
String Time::call_000_GetXmpRepresentation() {
    return fields_xml();
}
// Hands out the shared object itself, so changing the returned Rational also changes the scale of
// this Time.
std::shared_ptr<types::derived::Rational> Time::get_Scale() {
    return scale;
}
void Time::set_Scale(const std::shared_ptr<types::derived::Rational>& v) {
    scale = v;
}
int32_t Time::get_Value() {
    return value;
}
void Time::set_Value(int32_t v) {
    value = v;
}

TimecodeModel::TimecodeModel() : StructureFields("xmpDM", ex::ns::xmp_dm) {}
void TimecodeModel::sync_fields() {
    // Rebuilt from the members on each run, as in TimeModel; a format removed since the last run
    // would otherwise leave its old field behind.
    fields.clear();
    set_field("timeFormat", format ? String(format->text) : String());
    set_field("timeValue", time_value);
}

std::shared_ptr<Timecode> Timecode::ctor_000_Timecode(const std::shared_ptr<TimeFormat>& format,
                                                      const String& time_value) {
    auto t = std::make_shared<Timecode>();
    // The setters are used so that the time text is checked on construction as well as on a later
    // change.
    t->set_Format(format);
    t->set_TimeValue(time_value);
    return t;
}
String Timecode::call_000_GetXmpRepresentation() {
    return fields_xml();
}
bool Timecode::call_000_Equals(const std::shared_ptr<Timecode>& other) {
    if (!other) return false;
    // With both formats present their contents decide; otherwise they match only if both are
    // absent. A timecode with 25Timecode and one without a format are therefore different,
    // whatever their time values.
    const bool same_format = format && other->format ? format->equals(*other->format) : !format && !other->format;
    // Time values are compared as text, so two spellings of the same moment, such as 1:00 and
    // 01:00, count as different.
    return same_format && other->time_value == time_value;
}
std::shared_ptr<TimeFormat> Timecode::get_Format() {
    return format;
}
// A null format is accepted and means none; sync_fields then passes an absent text for timeFormat.
void Timecode::set_Format(const std::shared_ptr<TimeFormat>& v) {
    format = v;
}
String Timecode::get_TimeValue() {
    return time_value;
}
void Timecode::set_TimeValue(const String& v) {
    // Refused when set, not when the packet is written.
    if (v) (void)ex::escape_text(*v);
    // Stored only after the check, so a refused text keeps the previous time value.
    time_value = v;
}

// The structures above carry the same prefix and namespace in their own constructors, so the two
// places have to stay in step.
XmpDynamicMediaPackageModel::XmpDynamicMediaPackageModel() {
    init(*this, "xmpDM", ex::ns::xmp_dm);
}

std::shared_ptr<XmpDynamicMediaPackage> XmpDynamicMediaPackage::ctor_000_XmpDynamicMediaPackage() {
    return std::make_shared<XmpDynamicMediaPackage>();
}
void XmpDynamicMediaPackage::call_000_AddValue(const String& key, const String& value) {
    set_text(*this, required(key, "key"), String(required(value, "value")));
}
// Property names of this schema begin with a small letter, unlike those of the xmp and photoshop
// schemas. XML names are case-sensitive, so the spelling of each key below matters.
void XmpDynamicMediaPackage::call_000_SetAbsPeakAudioFilePath(const String& uri) {
    set_text(*this, "absPeakAudioFilePath", uri);
}
void XmpDynamicMediaPackage::call_000_SetAlblum(const String& album) {
    set_text(*this, "album", album);
}
void XmpDynamicMediaPackage::call_000_SetAltTapeName(const String& alt_tape_name) {
    set_text(*this, "altTapeName", alt_tape_name);
}
// The timecode is written as a structure with its own fields and not as one text; a null pointer
// is passed on when none is given.
void XmpDynamicMediaPackage::call_000_SetAltTimeCode(const std::shared_ptr<Timecode>& timecode) {
    set_structure(*this, "altTimecode", timecode.get());
}
void XmpDynamicMediaPackage::call_000_SetArtist(const String& artist) {
    set_text(*this, "artist", artist);
}
// The address taken is that of the text inside the caller's object, which stays alive for the
// whole call. A null choice must be caught here, before its text is reached.
void XmpDynamicMediaPackage::call_000_SetAudioChannelType(const std::shared_ptr<AudioChannelType>& audio_channel_type) {
    set_choice(*this, "audioChannelType", audio_channel_type ? &audio_channel_type->text : nullptr);
}
// The rate is written in plain decimal without a range check here, so 48000 becomes the text
// 48000.
void XmpDynamicMediaPackage::call_000_SetAudioSampleRate(int32_t rate) {
    set_text(*this, "audioSampleRate", std::to_string(rate));
}
void XmpDynamicMediaPackage::call_000_SetAudioSampleType(const std::shared_ptr<AudioSampleType>& audio_sample_type) {
    set_choice(*this, "audioSampleType", audio_sample_type ? &audio_sample_type->text : nullptr);
}
void XmpDynamicMediaPackage::call_000_SetCameraAngle(const String& camera_angle) {
    set_text(*this, "cameraAngle", camera_angle);
}
void XmpDynamicMediaPackage::call_000_SetCameraLabel(const String& camera_label) {
    set_text(*this, "cameraLabel", camera_label);
}
void XmpDynamicMediaPackage::call_000_SetCameraMove(const String& camera_move) {
    set_text(*this, "cameraMove", camera_move);
}
void XmpDynamicMediaPackage::call_000_SetClient(const String& client) {
    set_text(*this, "client", client);
}
void XmpDynamicMediaPackage::call_000_SetComment(const String& comment) {
    set_text(*this, "comment", comment);
}
void XmpDynamicMediaPackage::call_000_SetComposer(const String& composer) {
    set_text(*this, "composer", composer);
}
void XmpDynamicMediaPackage::call_000_SetDirector(const String& director) {
    set_text(*this, "director", director);
}
void XmpDynamicMediaPackage::call_000_SetDirectorPhotography(const String& director_photography) {
    set_text(*this, "directorPhotography", director_photography);
}
// A Time is a structure of scale and value, so it goes through set_structure like the timecode.
void XmpDynamicMediaPackage::call_000_SetDuration(const std::shared_ptr<Time>& duration) {
    set_structure(*this, "duration", duration.get());
}
void XmpDynamicMediaPackage::call_000_SetEngineer(const String& engineer) {
    set_text(*this, "engineer", engineer);
}
// In contrast to a Time, the Rational is written as a single text. That text is made during this
// call, so changing the Rational afterwards does not alter the property.
void XmpDynamicMediaPackage::call_000_SetFileDataRate(const std::shared_ptr<types::derived::Rational>& rate) {
    set_text(*this, "fileDataRate", rate ? rate->call_000_GetXmpRepresentation() : String());
}
void XmpDynamicMediaPackage::call_000_SetGenre(const String& genre) {
    set_text(*this, "genre", genre);
}
// Uses the same True and False spelling as the other XMP Booleans in these packages.
void XmpDynamicMediaPackage::call_000_SetGood(bool good) {
    set_text(*this, "good", std::string(good ? "True" : "False"));
}
void XmpDynamicMediaPackage::call_000_SetInstrument(const String& instrument) {
    set_text(*this, "instrument", instrument);
}
// Takes a Time like the duration does, so a scale is needed to give its value a unit.
void XmpDynamicMediaPackage::call_000_SetIntroTime(const std::shared_ptr<Time>& intro_time) {
    set_structure(*this, "introTime", intro_time.get());
}
// The musical key of the audio, stored under the property name key; it has nothing to do with the
// key argument of AddValue.
void XmpDynamicMediaPackage::call_000_SetKey(const String& key) {
    set_text(*this, "key", key);
}
// A property separate from comment, so setting one leaves the other unchanged.
void XmpDynamicMediaPackage::call_000_SetLogComment(const String& comment) {
    set_text(*this, "logComment", comment);
}

}  // namespace schemas::xmpdm

}  // namespace vemora::interop::api::xmp
