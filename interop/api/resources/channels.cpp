/*
 * Reads and writes three small image resources of a document: alpha channel names, quick mask
 * state and transparency index. Each model constructor calls init with a resource id and a
 * starting value, and the ctor_000 factories wrap such a new object in a shared pointer. Getters
 * convert what value() returns to the API's types, while setters convert first and then change the
 * value inside edit(). The API's numbers are signed but stored unsigned, so casts run both ways.
 */
#include "gen/interop/resources/fileformats/psd/resources/quick_mask_information_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/transparency_index_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/unicode_alpha_names_resource_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

namespace epsd = engine::psd;

UnicodeAlphaNamesResourceModel::UnicodeAlphaNamesResourceModel() {
    init(epsd::resource_id::unicode_alpha_names, epsd::UnicodeAlphaNames{});
}
std::shared_ptr<UnicodeAlphaNamesResource> UnicodeAlphaNamesResource::ctor_000_UnicodeAlphaNamesResource() {
    return std::make_shared<UnicodeAlphaNamesResource>();
}
String UnicodeAlphaNamesResource::get_AlphaNames() {
    return utf16_to_utf8(epsd::join_alpha_names(value()));
}
// None leaves no names.
void UnicodeAlphaNamesResource::set_AlphaNames(const String& v) {
    // Converted before edit() starts, so a conversion that throws leaves the stored names as they
    // were.
    const epsd::UnicodeAlphaNames names = epsd::split_alpha_names(v ? utf8_to_utf16(*v) : std::u16string());
    edit([&](Value& x) { x = names; });
}

QuickMaskInformationResourceModel::QuickMaskInformationResourceModel() {
    init(epsd::resource_id::quick_mask, epsd::QuickMaskInfo{});
}
std::shared_ptr<QuickMaskInformationResource> QuickMaskInformationResource::ctor_000_QuickMaskInformationResource() {
    return std::make_shared<QuickMaskInformationResource>();
}
int16_t QuickMaskInformationResource::get_ChannelId() {
    return static_cast<int16_t>(value().channel_id);
}
void QuickMaskInformationResource::set_ChannelId(int16_t v) {
    // The cast keeps the 16 bits: -2 is stored as 65534, and the getter's cast back gives -2
    // again.
    edit([&](Value& x) { x.channel_id = static_cast<std::uint16_t>(v); });
}
bool QuickMaskInformationResource::get_IsMaskEmpty() {
    // A stored byte other than 0 reads as true, but the setter writes just 1 or 0.
    return value().mask_empty != 0;
}
void QuickMaskInformationResource::set_IsMaskEmpty(bool v) {
    edit([&](Value& x) { x.mask_empty = v ? 1 : 0; });
}

TransparencyIndexResourceModel::TransparencyIndexResourceModel() {
    Value v;
    v.id = epsd::resource_id::transparency_index;
    // One zero goes in so that get_TransparencyIndex on a new resource finds an index instead of
    // throwing.
    v.values = {0};
    init(epsd::resource_id::transparency_index, v);
}
std::shared_ptr<TransparencyIndexResource> TransparencyIndexResource::ctor_000_TransparencyIndexResource() {
    return std::make_shared<TransparencyIndexResource>();
}
int16_t TransparencyIndexResource::get_TransparencyIndex() {
    const auto v = value();
    if (v.values.empty()) throw engine::InvalidOperationException("The transparency index block holds no index.");
    return static_cast<int16_t>(v.values[0]);
}
void TransparencyIndexResource::set_TransparencyIndex(int16_t v) {
    // Replaces the whole list, so an empty block gains its index and values after the first are
    // dropped.
    edit([&](Value& x) { x.values = {static_cast<std::uint16_t>(v)}; });
}

}  // namespace vemora::interop::api::fileformats::psd::resources
