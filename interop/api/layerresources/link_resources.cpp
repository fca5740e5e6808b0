// The linked-file blocks and their records, over the engine's reader of
// them: a block's records are read from its bytes on every use, and an
// edit of a record handed out is written back into the block.
#include "api/effects/descriptor_site.hpp"
#include "api/layerresources/layer_property_resources.hpp"
#include "api/layerresources/link_data_source.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/li_fd_data_source_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/li_fe_data_source_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/link_data_source_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/link_data_source_type_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/link_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lnk_2_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lnk_3_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lnke_resource_model.hpp"
#include "vemora/interop/text.hpp"

#include <cmath>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;
namespace edesc = engine::psd::descriptor;
namespace rb = resource_blocks;

namespace {

// Implements linked-file blocks and their records as resource classes. A setter changes the record
// its source holds, raises the version where the field needs it, and calls changed(), which clears
// keep_padding and runs the callback. For a source taken from a block, that callback re-encodes
// the block's whole record list. A source made by a constructor has no callback, so its edits stay
// with it until the list constructor of LnkeResource copies its record into a new block. Getters
// that find an optional field absent answer with None, zero, false or -1 rather than failing.
constexpr epsd::FourCC kLnk2 = epsd::fourcc("lnk2");
constexpr epsd::FourCC kLnk3 = epsd::fourcc("lnk3");
constexpr epsd::FourCC kLnkD = epsd::fourcc("lnkD");
constexpr epsd::FourCC kLnkE = epsd::fourcc("lnkE");

// The constant exists for its initialiser, which registers the classes during static
// initialisation. Both lnk2 and lnkD blocks are served by Lnk2Resource.
const bool kinds_registered = rb::register_kinds({
    {kLnk2, &make_layer_resource<Lnk2Resource>},
    {kLnk3, &make_layer_resource<Lnk3Resource>},
    {kLnkD, &make_layer_resource<Lnk2Resource>},
    {kLnkE, &make_layer_resource<LnkeResource>},
});

// Returns 0 to 15 for a hex digit of either case and -1 for any other character, which
// guid_of_text turns into a FormatException.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A four-character code as text: its characters without NULs.
String code_text(epsd::FourCC code) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // The highest byte comes first, so 0x61620000 reads as "ab". Only NULs are dropped, so a
        // zero code gives empty text while padding spaces stay.
        const char c = static_cast<char>((code >> shift) & 0xff);
        if (c) s += c;
    }
    return s;
}

// Text as a code: up to four characters, padded with spaces; none is zero.
epsd::FourCC code_of(const String& text, const char* what) {
    // None and empty text both give code 0, which code_text turns back into empty text. Shorter
    // text is padded instead: "ab" is stored as "ab" and two spaces, and reads back with them.
    if (!text || text->empty()) return 0;
    if (text->size() > 4) throw engine::ArgumentException(std::string("A ") + what + " takes at most four characters.");
    std::string s = *text;
    s.resize(4, ' ');
    return epsd::fourcc(s.c_str());
}

// Drops NULs from the end only, so a stored terminator does not show up in the text; a NUL in the
// middle is kept.
std::string plain(std::u16string s) {
    while (!s.empty() && s.back() == u'\0') s.pop_back();
    return utf16_to_utf8(s);
}

// The pointer leads into the record's own descriptor, so it must not be kept across a change of
// the record. Null means there are no comp values to read, and the getters then answer -1.
const edesc::Descriptor* comp_info(const epsd::LinkedFile& f) {
    return f.open_descriptor ? f.open_descriptor->object("compInfo") : nullptr;
}

// Sets one integer in the compInfo object, creating the open descriptor and that object when they
// are absent. Setting a comp id can therefore turn HasFileOpenDescriptor to true.
void set_comp(LinkDataSourceModel& m, const char* key, std::int32_t v) {
    epsd::LinkedFile& f = m.record();
    if (!f.open_descriptor) f.open_descriptor.emplace();
    edesc::Descriptor* info = f.open_descriptor->object("compInfo");
    if (!info) {
        edesc::Descriptor fresh;
        fresh.class_id = "null";
        f.open_descriptor->set(edesc::Identifier::string("compInfo"), edesc::Value::of_object(fresh));
        // Looked up again because the integer has to go into the object held by the open
        // descriptor, not into the local `fresh`.
        info = f.open_descriptor->object("compInfo");
    }
    info->set(edesc::Identifier::string(key), edesc::Value::of_integer(v));
    m.changed();
}

// A record made by a constructor.
template <class T>
std::shared_ptr<T> made_source(epsd::FourCC kind, std::int32_t version, std::string unique_id,
                               const String& original_file_name, const String& file_type, const String& file_creator) {
    // The check runs on the signed value, so a negative version is refused before the cast to
    // unsigned could turn it into a large one.
    if (version < 1 || version > 7)
        throw engine::ArgumentOutOfRangeException("A linked file's version lies from 1 to 7. (Parameter 'version')");
    epsd::LinkedFile f;
    f.kind = kind;
    f.version = static_cast<std::uint32_t>(version);
    f.unique_id = std::move(unique_id);
    if (original_file_name) f.original_file_name = utf8_to_utf16(*original_file_name);
    f.file_type = code_of(file_type, "file type");
    f.file_creator = code_of(file_creator, "file creator");
    if (kind == epsd::link_kind::external) f.linked_descriptor.emplace();
    // Each later version adds a field to those before it, so the tests build up: version 6 gets an
    // empty child document id and a zero modification time, but no locked state. The date stays
    // unset whatever the version.
    if (f.version >= 5) f.child_doc_id = std::u16string();
    if (f.version >= 6) f.asset_mod_time = 0.0;
    if (f.version >= 7) f.asset_locked_state = 0;
    auto out = std::make_shared<T>();
    out->hold(std::move(f));
    return out;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, which puts the leap day at its end; January and February
    // belong to the year before. For 1970-01-01 this gives y = 1969, era 4, yoe 369, doy 306 and
    // doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The adjustment for negative years makes the division
    // round down, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // For months after February the -3 becomes a large unsigned value and the sum wraps round to
    // the right result: March gives 0, December 9.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Moves the day count to start at 0000-03-01, the start of an era. Day 11017 becomes 730485,
    // which is era 5 with doe 0, and so comes out as 2000-03-01.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The divisions take out the leap days before dividing by 365, so the last day of a leap year
    // does not spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Here mp counts months from March as 0, so 0 to 9 are March to December, and 10 and 11 are
    // January and February, for which the last line moves the year on by one.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// A DateTime tick is 100 nanoseconds.
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kTicksPerDay = 86400 * kTicksPerSecond;

// Keeps an absent item (None) apart from one that is present but empty (empty text).
String optional_linked_text(const epsd::LinkedFile& f, std::string_view key) {
    const std::optional<std::u16string> text = f.linked_item_text(key);
    if (!text) return std::nullopt;
    return utf16_to_utf8(*text);
}
void set_optional_linked_text(LinkDataSourceModel& m, std::string_view key, const String& v) {
    if (!v) {
        // changed() runs only if an item was really removed, so setting None on an absent item
        // leaves the record and its block untouched.
        if (m.record().remove_linked_item(key)) m.changed();
        return;
    }
    m.record().set_linked_text(key, utf8_to_utf16(*v));
    m.changed();
}

}  // namespace

GuidValue guid_of_text(const std::string& text) {
    GuidValue big{};
    std::size_t n = 0;
    for (char c : text) {
        // Hyphens are skipped wherever they stand, so 32 bare digits are accepted as well; braces
        // or spaces are refused as non-digits.
        if (c == '-') continue;
        const int v = hex_digit(c);
        // Testing n before the write keeps n / 2 inside the 16 bytes when the text has too many
        // digits.
        if (v < 0 || n >= 32) throw engine::FormatException("'" + text + "' is no GUID.");
        // The first digit of a pair fills the high half of the byte and the second the low half:
        // "3f" gives 0x30, then 0x3f.
        big[n / 2] = static_cast<std::uint8_t>(big[n / 2] | (n % 2 ? v : v << 4));
        ++n;
    }
    if (n != 32) throw engine::FormatException("'" + text + "' is no GUID.");
    GuidValue le = big;
    // Reverses the first group of four bytes and the two groups of two, so text starting
    // 00112233-4455-6677 is stored as 33 22 11 00 55 44 77 66. The last eight bytes keep their
    // order.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) le[i] = big[order[i]];
    return le;
}

std::string text_of_guid(const GuidValue& le) {
    // This is the table of guid_of_text; it only swaps pairs of positions, so it undoes itself and
    // serves both directions. The two copies must stay equal for GUIDs to survive a round trip.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        const std::uint8_t b = le[order[i]];
        s += hex[b >> 4];
        s += hex[b & 15];
    }
    return s;
}

// ------------------------------------------------------------ LinkDataSource

LinkDataSourceType LinkDataSource::get_Type() {
    // The answer follows the record's stored kind, not the class of the source; an unrecognised
    // kind reads as NONE.
    switch (record().kind) {
        case epsd::link_kind::embedded:
            return LinkDataSourceType::LI_FD;
        case epsd::link_kind::external:
            return LinkDataSourceType::LI_FE;
        case epsd::link_kind::alias:
            return LinkDataSourceType::LI_FA;
        default:
            return LinkDataSourceType::NONE;
    }
}
GuidValue LinkDataSource::get_UniqueId() {
    // The id is parsed on each call, so a record whose stored id is not 32 hex digits makes this
    // getter throw a FormatException.
    return guid_of_text(record().unique_id);
}
String LinkDataSource::get_OriginalFileName() {
    return plain(record().original_file_name);
}
String LinkDataSource::get_FileType() {
    return code_text(record().file_type);
}
void LinkDataSource::set_FileType(const String& v) {
    record().file_type = code_of(v, "file type");
    changed();
}
String LinkDataSource::get_FileCreator() {
    return code_text(record().file_creator);
}
void LinkDataSource::set_FileCreator(const String& v) {
    record().file_creator = code_of(v, "file creator");
    changed();
}
String LinkDataSource::get_ChildDocId() {
    if (!record().child_doc_id) return std::nullopt;
    return plain(*record().child_doc_id);
}
void LinkDataSource::set_ChildDocId(const String& v) {
    need_version(5);
    // None is stored as an empty id, so after this setter the getter returns empty text and no
    // longer None.
    record().child_doc_id = v ? utf8_to_utf16(*v) : std::u16string();
    changed();
}
double LinkDataSource::get_AssetModTime() {
    return record().asset_mod_time.value_or(0.0);
}
void LinkDataSource::set_AssetModTime(double v) {
    need_version(6);
    // A version 6 record carries the child document id as well, so an absent one is filled in as
    // empty.
    if (!record().child_doc_id) record().child_doc_id = std::u16string();
    record().asset_mod_time = v;
    changed();
}
bool LinkDataSource::get_AssetLockedState() {
    return record().asset_locked_state.value_or(0) != 0;
}
void LinkDataSource::set_AssetLockedState(bool v) {
    // Setting the lock on a version 3 record raises it to 7 and, where they are absent, adds an
    // empty child document id and a zero modification time, the fields of versions 5 and 6.
    need_version(7);
    if (!record().child_doc_id) record().child_doc_id = std::u16string();
    if (!record().asset_mod_time) record().asset_mod_time = 0.0;
    record().asset_locked_state = v ? 1 : 0;
    changed();
}
bool LinkDataSource::get_IsLibraryLink() {
    return record().kind == epsd::link_kind::alias;
}
int64_t LinkDataSource::get_Length() {
    const epsd::LinkedFile& f = record();
    // Embedded records are measured by the bytes they hold; for other kinds the length stated in
    // the record is returned.
    return static_cast<int64_t>(f.kind == epsd::link_kind::embedded ? f.data.size() : f.data_length);
}
int32_t LinkDataSource::get_CompId() {
    const edesc::Descriptor* info = comp_info(record());
    return info ? styling::integer_of(*info, "compID", -1) : -1;
}
void LinkDataSource::set_CompId(int32_t v) {
    set_comp(*this, "compID", v);
}
int32_t LinkDataSource::get_OriginalCompId() {
    const edesc::Descriptor* info = comp_info(record());
    return info ? styling::integer_of(*info, "originalCompID", -1) : -1;
}
bool LinkDataSource::get_HasFileOpenDescriptor() {
    return record().open_descriptor.has_value();
}
void LinkDataSource::set_HasFileOpenDescriptor(bool v) {
    // Setting the present state again returns early, so an existing descriptor is not replaced by
    // an empty one and nothing is written back.
    if (v == record().open_descriptor.has_value()) return;
    if (v)
        record().open_descriptor.emplace();
    else
        record().open_descriptor.reset();
    changed();
}

// ------------------------------------------------------------ liFD

std::shared_ptr<LiFdDataSource> LiFdDataSource::ctor_000_LiFdDataSource() {
    // At version 7 the new record starts with all the version-dependent fields that made_source
    // fills in. The empty strings give an empty file name and zero codes.
    return made_source<LiFdDataSource>(epsd::link_kind::embedded, 7, epsd::new_unique_id(), std::string(),
                                       std::string(), std::string());
}
std::shared_ptr<LiFdDataSource> LiFdDataSource::ctor_001_LiFdDataSource(int32_t version, const GuidValue& unique_id,
                                                                        const String& original_file_name,
                                                                        const String& file_type,
                                                                        const String& file_creator) {
    return made_source<LiFdDataSource>(epsd::link_kind::embedded, version, text_of_guid(unique_id), original_file_name,
                                       file_type, file_creator);
}
ByteArray LiFdDataSource::get_Data() {
    return record().data;
}
void LiFdDataSource::set_Data(const Bytes& v) {
    if (v.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    record().data.assign(v.data, v.data + v.length);
    // The stated length is kept in step with the bytes just copied.
    record().data_length = record().data.size();
    changed();
}

// ------------------------------------------------------------ liFE

std::shared_ptr<LiFeDataSource> LiFeDataSource::ctor_000_LiFeDataSource() {
    return made_source<LiFeDataSource>(epsd::link_kind::external, 7, epsd::new_unique_id(), std::string(),
                                       std::string(), std::string());
}
std::shared_ptr<LiFeDataSource> LiFeDataSource::ctor_001_LiFeDataSource(int32_t version, const GuidValue& unique_id,
                                                                        const String& original_file_name,
                                                                        const String& file_type,
                                                                        const String& file_creator) {
    return made_source<LiFeDataSource>(epsd::link_kind::external, version, text_of_guid(unique_id), original_file_name,
                                       file_type, file_creator);
}
// The stored date as an unspecified DateTime; a record without one (or
// with a month or day out of range) reads as the zero DateTime.
DateTimeValue LiFeDataSource::get_Date() {
    const std::optional<epsd::LinkDate>& d = record().date;
    if (!d || d->month < 1 || d->month > 12 || d->day < 1 || d->day > 31 || d->year < 1) return DateTimeValue{};
    // Shifts the day count from 1970 to the DateTime origin, 0001-01-01, which lies 719162 days
    // earlier.
    const std::int64_t days =
        days_from_civil(d->year, d->month, d->day) + DateTimeValue::unix_epoch_ticks / kTicksPerDay;
    // Seconds are stored with a fraction, so they are rounded to the nearest tick: 12.5 seconds
    // become 125000000 ticks.
    const std::int64_t ticks = days * kTicksPerDay + (d->hour * 3600LL + d->minute * 60LL) * kTicksPerSecond +
                               static_cast<std::int64_t>(std::llround(d->seconds * kTicksPerSecond));
    return {ticks, DateTimeValue::Kind::Unspecified, 0};
}
void LiFeDataSource::set_Date(const DateTimeValue& v) {
    // The epoch falls on a day boundary, so dividing the two tick counts separately loses nothing.
    // The ticks are used as given, whatever the kind of the DateTime.
    const std::int64_t days = v.ticks / kTicksPerDay - DateTimeValue::unix_epoch_ticks / kTicksPerDay;
    const std::int64_t rest = v.ticks % kTicksPerDay;
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civil_from_days(days, y, m, d);
    epsd::LinkDate out;
    out.year = static_cast<std::uint32_t>(y);
    out.month = static_cast<std::uint8_t>(m);
    out.day = static_cast<std::uint8_t>(d);
    // For 13:45:30.25 the rest is 495302500000 ticks: 13 whole hours, 825 whole minutes of which
    // 45 remain after % 60, and 30.25 seconds.
    out.hour = static_cast<std::uint8_t>(rest / (3600 * kTicksPerSecond));
    out.minute = static_cast<std::uint8_t>(rest / (60 * kTicksPerSecond) % 60);
    out.seconds = static_cast<double>(rest % (60 * kTicksPerSecond)) / kTicksPerSecond;
    // The date needs a record of at least version 4, so an older one is raised.
    need_version(4);
    record().date = out;
    changed();
}
String LiFeDataSource::get_FileName() {
    // The two trailing spaces are part of the key, and the setter must use the same spelling.
    return utf16_to_utf8(record().linked_text("Nm  "));
}
void LiFeDataSource::set_FileName(const String& v) {
    // None is written as empty text here and for the two paths; the item is not removed, unlike
    // the library-element and stock items below.
    record().set_linked_text("Nm  ", utf8_to_utf16(v.value_or("")));
    changed();
}
String LiFeDataSource::get_FullPath() {
    return utf16_to_utf8(record().linked_text("fullPath"));
}
void LiFeDataSource::set_FullPath(const String& v) {
    record().set_linked_text("fullPath", utf8_to_utf16(v.value_or("")));
    changed();
}
String LiFeDataSource::get_RelativePath() {
    return utf16_to_utf8(record().linked_text("relPath"));
}
void LiFeDataSource::set_RelativePath(const String& v) {
    record().set_linked_text("relPath", utf8_to_utf16(v.value_or("")));
    changed();
}

// The library-element and stock items: absent reads as None, None removes
// the item, any other text adds or replaces a text item.
String LiFeDataSource::get_ElementRef() {
    return optional_linked_text(record(), "elementRef");
}
void LiFeDataSource::set_ElementRef(const String& v) {
    set_optional_linked_text(*this, "elementRef", v);
}
String LiFeDataSource::get_ElementName() {
    return optional_linked_text(record(), "elementName");
}
void LiFeDataSource::set_ElementName(const String& v) {
    set_optional_linked_text(*this, "elementName", v);
}
String LiFeDataSource::get_AdobeStockId() {
    return optional_linked_text(record(), "adobeStockId");
}
void LiFeDataSource::set_AdobeStockId(const String& v) {
    set_optional_linked_text(*this, "adobeStockId", v);
}
String LiFeDataSource::get_AdobeStockLicenseState() {
    return optional_linked_text(record(), "adobeStockLicenseState");
}

// ------------------------------------------------------------ blocks

epsd::LinkedFiles LinkResourceModel::files() const {
    // Each call parses the whole block and returns a separate list; changing that list has no
    // effect until it goes through store_files.
    return epsd::parse_linked_files(block().data);
}
// Replaces the block's whole payload, so callers must pass the complete list and not just the
// edited record.
void LinkResourceModel::store_files(const epsd::LinkedFiles& files) {
    rb::store(*this, epsd::encode_linked_files(files));
    changed();
}

void LinkResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
bool LinkResource::get_IsEmpty() {
    return files().files.empty();
}
int32_t LinkResource::get_DataSourceCount() {
    return static_cast<int32_t>(files().files.size());
}

std::shared_ptr<Lnk2Resource> Lnk2Resource::ctor_000_Lnk2Resource() {
    return rb::made<Lnk2Resource>(rb::block_of(kLnk2, {}));
}
int32_t Lnk2Resource::getsa_TypeToolKey() {
    return rb::key_code(kLnk2);
}
bool Lnk2Resource::btp_SqGetItem(int32_t index, std::shared_ptr<LiFdDataSource>& item) {
    // The type of `item` selects the source class that the shared lookup creates. False means the
    // index names no record, and `item` is then left as it was.
    return this->item(index, item);
}

std::shared_ptr<Lnk3Resource> Lnk3Resource::ctor_000_Lnk3Resource() {
    return rb::made<Lnk3Resource>(rb::block_of(kLnk3, {}));
}
int32_t Lnk3Resource::getsa_TypeToolKey() {
    return rb::key_code(kLnk3);
}

std::shared_ptr<LnkeResource> LnkeResource::ctor_000_LnkeResource() {
    return rb::made<LnkeResource>(rb::block_of(kLnkE, {}));
}
std::shared_ptr<LnkeResource> LnkeResource::ctor_001_LnkeResource(
    const std::shared_ptr<Array<std::shared_ptr<LinkDataSource>>>& data_sources) {
    if (!data_sources) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'dataSources')");
    epsd::LinkedFiles files;
    for (const std::shared_ptr<LinkDataSource>& s : data_sources->items) {
        if (!s) throw engine::ArgumentNullException("A data source is null. (Parameter 'dataSources')");
        // The record is copied, so later edits of the source do not reach the new block, and a
        // source taken from another block stays tied to that one.
        files.files.push_back(s->record());
        // The flag is cleared on the copy alone, as changed() does after an edit; the source keeps
        // its own setting.
        files.files.back().keep_padding = false;
    }
    return rb::made<LnkeResource>(rb::block_of(kLnkE, epsd::encode_linked_files(files)));
}
int32_t LnkeResource::getsa_TypeToolKey() {
    return rb::key_code(kLnkE);
}
bool LnkeResource::btp_SqGetItem(int32_t index, std::shared_ptr<LiFeDataSource>& item) {
    return this->item(index, item);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
