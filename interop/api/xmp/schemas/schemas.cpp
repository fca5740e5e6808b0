// The schema packages (Dublin Core, PDF, XMP basic, Photoshop, rights
// management): each setter writes
// its standard property in the container the schema gives it.
#include "gen/interop/xmp/schemas/xmp/schemas/dublincore/dublin_core_package_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/pdf/pdf_package_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/photoshop/layer_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/photoshop/photoshop_package_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpbaseschema/xmp_basic_package_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpmm/xmp_media_management_package_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmprm/xmp_rights_management_package_model.hpp"
#include "gen/interop/xmp/types/complex/xmp/types/complex/resourceref/resource_ref_model.hpp"
#include "gen/interop/xmp/xmp/lang_alt_model.hpp"
#include "gen/interop/xmp/xmp/xmp_element_base_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api::xmp {

namespace ex = engine::formats::xmp;

namespace {

void init(XmpPackageModel& p, std::string_view prefix, std::string_view ns) {
    p.package.prefix = prefix;
    p.package.ns = ns;
}

}  // namespace

namespace schemas::dublincore {

DublinCorePackageModel::DublinCorePackageModel() {
    init(*this, "dc", ex::ns::dublin_core);
}

std::shared_ptr<DublinCorePackage> DublinCorePackage::ctor_000_DublinCorePackage() {
    return std::make_shared<DublinCorePackage>();
}
void DublinCorePackage::call_000_SetTitle(const String& title) {
    set_lang_alt(*this, "title", title ? LangAlt::ctor_000_LangAlt(title) : nullptr);
}
void DublinCorePackage::call_001_SetTitle(const std::shared_ptr<LangAlt>& title) {
    set_lang_alt(*this, "title", title);
}
void DublinCorePackage::call_000_SetDescription(const String& desc) {
    set_lang_alt(*this, "description", desc ? LangAlt::ctor_000_LangAlt(desc) : nullptr);
}
void DublinCorePackage::call_001_SetDescription(const std::shared_ptr<LangAlt>& desc) {
    set_lang_alt(*this, "description", desc);
}
void DublinCorePackage::call_000_SetSubject(const String& subject) {
    set_items(*this, "subject", ex::Container::Bag, subject);
}
void DublinCorePackage::call_001_SetSubject(const std::shared_ptr<Array<String>>& subject) {
    set_items(*this, "subject", ex::Container::Bag, subject);
}
// Authors are dc:creator, an ordered list.
void DublinCorePackage::call_000_SetAuthor(const String& author) {
    set_items(*this, "creator", ex::Container::Seq, author);
}
void DublinCorePackage::call_001_SetAuthor(const std::shared_ptr<Array<String>>& author) {
    set_items(*this, "creator", ex::Container::Seq, author);
}
void DublinCorePackage::call_000_SetPublisher(const String& publisher) {
    set_items(*this, "publisher", ex::Container::Bag, publisher);
}
void DublinCorePackage::call_001_SetPublisher(const std::shared_ptr<Array<String>>& publisher) {
    set_items(*this, "publisher", ex::Container::Bag, publisher);
}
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
void PdfPackage::call_000_SetPdfVersion(const String& version) {
    set_text(*this, "PDFVersion", version);
}
void PdfPackage::call_000_SetProducer(const String& producer) {
    set_text(*this, "Producer", producer);
}
void PdfPackage::call_000_SetTrapped(bool is_trapped) {
    set_text(*this, "Trapped", std::string(is_trapped ? "True" : "False"));
}

}  // namespace schemas::pdf

namespace schemas::xmpbaseschema {

XmpBasicPackageModel::XmpBasicPackageModel() {
    init(*this, "xmp", ex::ns::xmp_basic);
}

std::shared_ptr<XmpBasicPackage> XmpBasicPackage::ctor_000_XmpBasicPackage() {
    return std::make_shared<XmpBasicPackage>();
}
std::shared_ptr<XmpBasicPackage> XmpBasicPackage::ctor_001_XmpBasicPackage(const String& prefix,
                                                                           const String& namespace_uri) {
    const std::string& p = required(prefix, "prefix");
    const std::string& uri = required(namespace_uri, "namespace_uri");
    if (!ex::is_ncname(p) || p == "xml" || p == "xmlns" || p == "rdf")
        throw engine::ArgumentException("'" + p + "' is no prefix.");
    if (uri.empty()) throw engine::ArgumentException("The namespace URI is empty.");
    (void)ex::escape_attribute(uri);
    auto b = std::make_shared<XmpBasicPackage>();
    init(*b, p, uri);
    return b;
}
void XmpBasicPackage::call_000_SetCreatedDate(const DateTimeValue& created_date) {
    set_text(*this, "CreateDate", xmp_date_text(created_date));
}
void XmpBasicPackage::call_001_SetCreatedDate(const String& created_date) {
    set_text(*this, "CreateDate", created_date);
}
void XmpBasicPackage::call_000_SetMetadataDate(const DateTimeValue& metadata_date) {
    set_text(*this, "MetadataDate", xmp_date_text(metadata_date));
}
void XmpBasicPackage::call_001_SetMetadataDate(const String& metadata_date) {
    set_text(*this, "MetadataDate", metadata_date);
}
void XmpBasicPackage::call_000_SetModifyDate(const DateTimeValue& modified_date) {
    set_text(*this, "ModifyDate", xmp_date_text(modified_date));
}
void XmpBasicPackage::call_001_SetModifyDate(const String& modified_date) {
    set_text(*this, "ModifyDate", modified_date);
}
void XmpBasicPackage::call_000_AddValue(const String& key, const String& value) {
    set_text(*this, required(key, "key"), String(required(value, "value")));
}
void XmpBasicPackage::call_000_SetValue(const String& key, const std::shared_ptr<IXmlValue>& value) {
    XmpPackage::call_000_SetValue(key, value);
}
bool XmpBasicPackage::call_000_ContainsKey(const String& key) {
    return XmpPackage::call_000_ContainsKey(key);
}
void XmpBasicPackage::call_000_SetCreatorTool(const String& creator_tool) {
    set_text(*this, "CreatorTool", creator_tool);
}
void XmpBasicPackage::call_000_SetIdentifier(const std::shared_ptr<Array<String>>& idenfifier) {
    set_items(*this, "Identifier", ex::Container::Bag, idenfifier);
}
void XmpBasicPackage::call_000_SetLabel(const String& label) {
    set_text(*this, "Label", label);
}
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
int32_t XmpBasicPackage::getsa_RatingMax() {
    return kRatingMax;
}

}  // namespace schemas::xmpbaseschema

namespace schemas::photoshop {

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
void PhotoshopPackage::call_000_SetColorMode(ColorMode color_mode) {
    set_text(*this, "ColorMode", std::to_string(static_cast<int>(color_mode)));
}
void PhotoshopPackage::call_000_SetCountry(const String& country) {
    set_text(*this, "Country", country);
}
void PhotoshopPackage::call_000_SetCredit(const String& credit) {
    set_text(*this, "Credit", credit);
}
void PhotoshopPackage::call_000_SetCreatedDate(const DateTimeValue& created_date) {
    set_text(*this, "DateCreated", xmp_date_text(created_date));
}
void PhotoshopPackage::call_000_SetDocumentAncestors(const std::shared_ptr<Array<String>>& ancestors) {
    set_items(*this, "DocumentAncestors", ex::Container::Bag, ancestors);
}
void PhotoshopPackage::call_000_SetHeadline(const String& headline) {
    set_text(*this, "Headline", headline);
}
void PhotoshopPackage::call_000_SetHistory(const String& history) {
    set_text(*this, "History", history);
}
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
void PhotoshopPackage::call_000_SetSupplementalCategories(
    const std::shared_ptr<Array<String>>& supplemental_categories) {
    set_items(*this, "SupplementalCategories", ex::Container::Bag, supplemental_categories);
}
void PhotoshopPackage::call_000_SetTransmissionReference(const String& transmission_reference) {
    set_text(*this, "TransmissionReference", transmission_reference);
}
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

std::shared_ptr<Layer> Layer::ctor_000_Layer(const String& layer_name, const String& layer_text) {
    auto layer = std::make_shared<Layer>();
    layer->set_Name(layer_name);
    layer->set_Text(layer_text);
    return layer;
}
std::shared_ptr<Layer> Layer::ctor_001_Layer() {
    return std::make_shared<Layer>();
}
// The fields of the photoshop:TextLayers structure, as they stand inside
// its rdf:li.
String Layer::call_000_GetXmpRepresentation() {
    return "<photoshop:LayerName>" + ex::escape_text(name.value_or(std::string())) +
           "</photoshop:LayerName><photoshop:LayerText>" + ex::escape_text(text.value_or(std::string())) +
           "</photoshop:LayerText>";
}
bool Layer::call_000_Equals(const std::shared_ptr<Layer>& other) {
    return other && other->name == name && other->text == text;
}
String Layer::get_Name() {
    return name;
}
void Layer::set_Name(const String& v) {
    // Refused when set, not when the packet is written.
    if (v) (void)ex::escape_text(*v);
    name = v;
}
String Layer::get_Text() {
    return text;
}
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
void XmpRightsManagementPackage::call_000_SetOwners(const std::shared_ptr<Array<String>>& owners) {
    set_items(*this, "Owner", ex::Container::Bag, owners);
}
void XmpRightsManagementPackage::call_000_SetUsageTerms(const std::shared_ptr<LangAlt>& usage_terms) {
    set_lang_alt(*this, "UsageTerms", usage_terms);
}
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
    set_text(p, key, std::string(scheme) + ex::guid_text(guid));
}
}  // namespace

std::shared_ptr<XmpMediaManagementPackage> XmpMediaManagementPackage::ctor_000_XmpMediaManagementPackage() {
    return std::make_shared<XmpMediaManagementPackage>();
}
void XmpMediaManagementPackage::call_000_SetDocumentId(const GuidValue& guid) {
    set_id(*this, "DocumentID", "xmp.did:", guid);
}
void XmpMediaManagementPackage::call_001_SetDocumentId(const String& guid) {
    set_text(*this, "DocumentID", guid);
}
void XmpMediaManagementPackage::call_000_SetInstanceId(const GuidValue& guid) {
    set_id(*this, "InstanceID", "xmp.iid:", guid);
}
void XmpMediaManagementPackage::call_001_SetInstanceId(const String& guid) {
    set_text(*this, "InstanceID", guid);
}
void XmpMediaManagementPackage::call_000_SetOriginalDocumentId(const GuidValue& guid) {
    set_id(*this, "OriginalDocumentID", "xmp.did:", guid);
}
void XmpMediaManagementPackage::call_001_SetOriginalDocumentId(const String& guid) {
    set_text(*this, "OriginalDocumentID", guid);
}
void XmpMediaManagementPackage::call_000_AddValue(const String& key, const String& value) {
    set_text(*this, required(key, "key"), String(required(value, "value")));
}
void XmpMediaManagementPackage::call_000_SetDerivedFrom(
    const std::shared_ptr<types::complex::resourceref::ResourceRef>& resource_ref) {
    if (!resource_ref) {
        package.remove("DerivedFrom");
        return;
    }
    resource_ref->write_into(package.set("DerivedFrom"));
}

}  // namespace schemas::xmpmm

}  // namespace vemora::interop::api::xmp
