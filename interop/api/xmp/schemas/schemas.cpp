// The Dublin Core, PDF and XMP basic schema packages: each setter writes
// its standard property in the container the schema gives it.
#include "gen/interop/xmp/schemas/xmp/schemas/dublincore/dublin_core_package_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/pdf/pdf_package_model.hpp"
#include "gen/interop/xmp/schemas/xmp/schemas/xmpbaseschema/xmp_basic_package_model.hpp"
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

// The XMP text of a .NET DateTime: a UTC time ends in Z, a local one in
// its offset, one of no kind has no zone.
std::string xmp_date(const DateTimeValue& d) {
    constexpr std::int64_t kTicksPerSecond = 10000000;
    std::int64_t ticks = d.ticks - DateTimeValue::unix_epoch_ticks;
    std::int64_t seconds = ticks / kTicksPerSecond, fraction = ticks % kTicksPerSecond;
    if (fraction < 0) fraction += kTicksPerSecond, --seconds;
    std::int32_t offset = 0;
    const std::int32_t* zone = nullptr;
    if (d.kind == DateTimeValue::Kind::Utc) zone = &offset;
    if (d.kind == DateTimeValue::Kind::Local) {
        offset = static_cast<std::int32_t>(d.offset_ticks / (60 * kTicksPerSecond));
        zone = &offset;
    }
    return ex::iso8601_date(seconds, fraction, zone);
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
    set_text(*this, "CreateDate", xmp_date(created_date));
}
void XmpBasicPackage::call_001_SetCreatedDate(const String& created_date) {
    set_text(*this, "CreateDate", created_date);
}
void XmpBasicPackage::call_000_SetMetadataDate(const DateTimeValue& metadata_date) {
    set_text(*this, "MetadataDate", xmp_date(metadata_date));
}
void XmpBasicPackage::call_001_SetMetadataDate(const String& metadata_date) {
    set_text(*this, "MetadataDate", metadata_date);
}
void XmpBasicPackage::call_000_SetModifyDate(const DateTimeValue& modified_date) {
    set_text(*this, "ModifyDate", xmp_date(modified_date));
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

}  // namespace vemora::interop::api::xmp
