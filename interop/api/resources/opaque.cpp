/*
 * Handles resources whose content is passed through as bytes, without being taken apart: caption
 * digest, halftone and transfer data, ICC profile and unknown blocks. Their accessors read and
 * assign resource().data directly instead of going through value() and edit(). The
 * untagged-profile flag is the exception, being a byte list that is read through value() and
 * changed through edit(). Setters of raw data share bytes_of, which refuses null and copies the
 * rest.
 */
#include "gen/interop/resources/fileformats/psd/resources/caption_digest_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/color_halftone_information_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/color_transfer_functions_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/icc_profile_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/icc_untagged_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/unknown_resource_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

namespace epsd = engine::psd;

namespace {
// The result owns its bytes, so the caller may reuse or free the buffer afterwards. It throws
// before the caller's assignment takes place, so a null argument leaves the resource's old data
// untouched.
std::vector<std::uint8_t> bytes_of(const Bytes& v) {
    if (v.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    return std::vector<std::uint8_t>(v.data, v.data + v.length);
}
}  // namespace

// The digest of an empty caption until one is set.
CaptionDigestResourceModel::CaptionDigestResourceModel() {
    init(epsd::resource_id::caption_digest,
         OpaqueValue{epsd::resource_id::caption_digest, std::vector<std::uint8_t>(16, 0)});
}
std::shared_ptr<CaptionDigestResource> CaptionDigestResource::ctor_000_CaptionDigestResource() {
    return std::make_shared<CaptionDigestResource>();
}
ByteArray CaptionDigestResource::get_Digest() {
    return resource().data;
}
void CaptionDigestResource::set_Digest(const Bytes& v) {
    // The bytes replace the old digest at whatever length they come in; the length is not compared
    // with the 16 bytes of a new resource.
    resource().data = bytes_of(v);
}

ColorHalftoneInformationResourceModel::ColorHalftoneInformationResourceModel() {
    // The default value carries no content of its own; the id reaches the resource as the first
    // argument of init.
    init(epsd::resource_id::color_halftone, OpaqueValue{});
}
std::shared_ptr<ColorHalftoneInformationResource>
ColorHalftoneInformationResource::ctor_000_ColorHalftoneInformationResource() {
    return std::make_shared<ColorHalftoneInformationResource>();
}
ByteArray ColorHalftoneInformationResource::get_HalftoneData() {
    return resource().data;
}
void ColorHalftoneInformationResource::set_HalftoneData(const Bytes& v) {
    resource().data = bytes_of(v);
}

ColorTransferFunctionsResourceModel::ColorTransferFunctionsResourceModel() {
    init(epsd::resource_id::color_transfer, OpaqueValue{});
}
std::shared_ptr<ColorTransferFunctionsResource>
ColorTransferFunctionsResource::ctor_000_ColorTransferFunctionsResource() {
    return std::make_shared<ColorTransferFunctionsResource>();
}
ByteArray ColorTransferFunctionsResource::get_ColorTransferData() {
    return resource().data;
}
void ColorTransferFunctionsResource::set_ColorTransferData(const Bytes& v) {
    // Swaps the whole block content, with no merging of single curves.
    resource().data = bytes_of(v);
}

IccProfileResourceModel::IccProfileResourceModel() {
    init(epsd::resource_id::icc_profile, OpaqueValue{});
}
std::shared_ptr<IccProfileResource> IccProfileResource::ctor_000_IccProfileResource() {
    return std::make_shared<IccProfileResource>();
}

IccUntaggedResourceModel::IccUntaggedResourceModel() {
    Value v;
    v.id = epsd::resource_id::icc_untagged;
    // The list needs one byte from the start, or get_Profile on a new resource would throw.
    v.values = {1};
    init(epsd::resource_id::icc_untagged, v);
}
std::shared_ptr<IccUntaggedResource> IccUntaggedResource::ctor_000_IccUntaggedResource() {
    return std::make_shared<IccUntaggedResource>();
}
uint8_t IccUntaggedResource::get_Profile() {
    const auto v = value();
    // A block from a document can hold an empty list, so this is checked before element 0 is read.
    if (v.values.empty()) throw engine::InvalidOperationException("The untagged-profile block holds no value.");
    return v.values[0];
}
void IccUntaggedResource::set_Profile(uint8_t v) {
    // The list becomes this one byte, which also repairs an empty block for later reads.
    edit([&](Value& x) { x.values = {v}; });
}

ByteArray UnknownResource::get_Data() {
    // The content is given as it stands in the block, since its meaning is not known here.
    return resource().data;
}

}  // namespace vemora::interop::api::fileformats::psd::resources
