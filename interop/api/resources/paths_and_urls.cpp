/*
 * Exposes the working path and the URL list of a document. Paths are turned from raw engine
 * records into API records on reading and back on writing, as one whole list. The URL list stores
 * entries of kind, id and text, but the API shows them as three parallel arrays, where index i of
 * each array describes entry i. To grow the list, call set_Count first and then set the arrays,
 * because their setters demand the current length.
 */
#include "api/convert.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_path_record_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/url_list_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/working_path_resource_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

namespace epsd = engine::psd;
using core::vectorpaths::VectorPathRecord;

WorkingPathResourceModel::WorkingPathResourceModel() {
    init(epsd::resource_id::working_path, epsd::PathResource{});
}

// The bytes are the block's data: path records of 26 bytes each.
std::shared_ptr<WorkingPathResource> WorkingPathResource::ctor_000_WorkingPathResource(const Bytes& data_bytes) {
    if (data_bytes.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'dataBytes')");
    // 52 bytes pass as two records and 50 throw, as 24 remain. Empty data passes too and gives a
    // path with no records.
    if (data_bytes.length % epsd::PathRecord::size)
        throw engine::ArgumentException("The working path data is " + std::to_string(data_bytes.length) +
                                        " bytes, not a multiple of the 26 bytes of a path record. (Parameter "
                                        "'dataBytes')");
    // Built through the normal constructor, so it has the working path id before its data is
    // replaced.
    auto block = std::make_shared<WorkingPathResource>();
    block->resource().data.assign(data_bytes.data, data_bytes.data + data_bytes.length);
    (void)block->value();  // every record's selector must be known
    return block;
}
std::shared_ptr<Array<std::shared_ptr<VectorPathRecord>>> WorkingPathResource::get_Paths() {
    std::vector<std::shared_ptr<VectorPathRecord>> out;
    // Two steps per record: the raw engine record is decoded into an engine vector path record,
    // which the API object then wraps.
    for (const epsd::PathRecord& r : value().records)
        out.push_back(VectorPathRecord::of(epsd::VectorPathRecord::of(r)));
    return std::make_shared<Array<std::shared_ptr<VectorPathRecord>>>(std::move(out));
}
void WorkingPathResource::set_Paths(const std::shared_ptr<Array<std::shared_ptr<VectorPathRecord>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<epsd::PathRecord> records;
    // All records are converted before edit() runs, so a null one throws while the block still has
    // its old path.
    for (const auto& r : v->items) {
        if (!r) throw engine::ArgumentNullException("A path record is null. (Parameter 'value')");
        records.push_back(r->object->raw());
    }
    edit([&](Value& x) {
        x.records = std::move(records);
        // The tail was kept beside the old records; left here, it would stay on behind a list it
        // did not come with.
        x.tail.clear();
    });
}

// Reads a member, not the block, so neither this nor the flags below depend on the block's records
// being readable.
int32_t WorkingPathResource::get_Version() {
    return version_;
}
void WorkingPathResource::set_Version(int32_t v) {
    version_ = v;
}
bool WorkingPathResource::get_IsDisabled() {
    return disabled_;
}
void WorkingPathResource::set_IsDisabled(bool v) {
    disabled_ = v;
}
bool WorkingPathResource::get_IsNotLinked() {
    return not_linked_;
}
void WorkingPathResource::set_IsNotLinked(bool v) {
    not_linked_ = v;
}
bool WorkingPathResource::get_IsInverted() {
    return inverted_;
}
void WorkingPathResource::set_IsInverted(bool v) {
    inverted_ = v;
}

// ----------------------------------------------------------- UrlListResource

UrlListResourceModel::UrlListResourceModel() {
    init(epsd::resource_id::url_list, epsd::UrlList{});
}
std::shared_ptr<UrlListResource> UrlListResource::ctor_000_UrlListResource() {
    return std::make_shared<UrlListResource>();
}
int32_t UrlListResource::get_Count() {
    return static_cast<int32_t>(value().entries.size());
}
// New entries are 'slic' entries with id 0 and no URL.
void UrlListResource::set_Count(int32_t v) {
    if (v < 0) throw engine::ArgumentOutOfRangeException("The count cannot be negative. (Parameter 'value')");
    // 1048576 entries is the most accepted. The check comes before the resize, so a huge count is
    // refused without allocating memory.
    if (v > 0x100000) throw engine::ArgumentOutOfRangeException("The count is too large. (Parameter 'value')");
    // Shrinking drops entries from the end; the entries that stay keep their kind, id and URL.
    edit([&](Value& x) { x.entries.resize(static_cast<std::size_t>(v)); });
}

namespace {
// Shared by the three array setters. The caller's apply writes one field of an entry, so setting
// the ids leaves kinds and URLs alone.
template <class T, class F>
void set_entries(UrlListResource& self, const std::shared_ptr<Array<T>>& v, F apply) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const std::size_t count = static_cast<std::size_t>(self.get_Count());
    // With two URLs in the list, an array of three throws here and no entry is changed. The equal
    // length also makes the indexing in the loop below valid.
    if (v->items.size() != count)
        throw engine::ArgumentException("The list has " + std::to_string(count) + " URLs, not " +
                                        std::to_string(v->items.size()) + ": set the count first. (Parameter 'value')");
    // edit_entries is public, which lets this free function change the entries.
    self.edit_entries([&](std::vector<epsd::UrlList::Entry>& entries) {
        for (std::size_t i = 0; i < count; ++i) apply(entries[i], v->items[i]);
    });
}
}  // namespace

std::shared_ptr<Array<int32_t>> UrlListResource::get_Longs() {
    std::vector<int32_t> out;
    // The four-character kind is handed out as a plain 32-bit number, and set_Longs casts it back.
    for (const auto& e : value().entries) out.push_back(static_cast<int32_t>(e.kind));
    return std::make_shared<Array<int32_t>>(std::move(out));
}
void UrlListResource::set_Longs(const std::shared_ptr<Array<int32_t>>& v) {
    set_entries(*this, v, [](epsd::UrlList::Entry& e, int32_t x) { e.kind = static_cast<epsd::FourCC>(x); });
}
std::shared_ptr<Array<int32_t>> UrlListResource::get_Ids() {
    std::vector<int32_t> out;
    for (const auto& e : value().entries) out.push_back(static_cast<int32_t>(e.id));
    return std::make_shared<Array<int32_t>>(std::move(out));
}
void UrlListResource::set_Ids(const std::shared_ptr<Array<int32_t>>& v) {
    set_entries(*this, v, [](epsd::UrlList::Entry& e, int32_t x) { e.id = static_cast<std::uint32_t>(x); });
}
std::shared_ptr<Array<String>> UrlListResource::get_Texts() {
    std::vector<String> out;
    for (const auto& e : value().entries) out.push_back(utf16_to_utf8(e.url));
    return std::make_shared<Array<String>>(std::move(out));
}
void UrlListResource::set_Texts(const std::shared_ptr<Array<String>>& v) {
    // An absent string gives an empty URL instead of an error, so one entry can be cleared while
    // the others are set.
    set_entries(*this, v,
                [](epsd::UrlList::Entry& e, const String& x) { e.url = x ? utf8_to_utf16(*x) : std::u16string(); });
}

}  // namespace vemora::interop::api::fileformats::psd::resources
