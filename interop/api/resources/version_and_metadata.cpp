/*
 * Implements the version, watermark and XMP blocks. The first two go through value and edit, which
 * decode and encode the block on each call, while XMP reads and replaces the raw bytes directly.
 * Nothing decoded is cached, so a getter always reflects the current data of the block.
 */
#include "gen/interop/resources/fileformats/psd/resources/version_info_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/watermark_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/xmp_resource_model.hpp"
#include "gen/interop/xmp/xmp/xmp_packet_wrapper_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

namespace epsd = engine::psd;

VersionInfoResourceModel::VersionInfoResourceModel() {
    init(epsd::resource_id::version_info, epsd::VersionInfo{});
}
std::shared_ptr<VersionInfoResource> VersionInfoResource::ctor_000_VersionInfoResource() {
    return std::make_shared<VersionInfoResource>();
}
uint32_t VersionInfoResource::get_Version() {
    return value().version;
}
void VersionInfoResource::set_Version(uint32_t v) {
    edit([&](Value& x) { x.version = v; });
}
bool VersionInfoResource::get_HasRealMergedData() {
    return value().has_real_merged_data;
}
void VersionInfoResource::set_HasRealMergedData(bool v) {
    edit([&](Value& x) { x.has_real_merged_data = v; });
}
String VersionInfoResource::get_ReaderName() {
    return utf16_to_utf8(value().reader_name);
}
void VersionInfoResource::set_ReaderName(const String& v) {
    // A null name is stored as an empty one, so the getter afterwards returns an empty string and
    // not null. The writer name works the same way.
    edit([&](Value& x) { x.reader_name = v ? utf8_to_utf16(*v) : std::u16string(); });
}
String VersionInfoResource::get_WriterName() {
    return utf16_to_utf8(value().writer_name);
}
void VersionInfoResource::set_WriterName(const String& v) {
    edit([&](Value& x) { x.writer_name = v ? utf8_to_utf16(*v) : std::u16string(); });
}
uint32_t VersionInfoResource::get_FileVersion() {
    return value().file_version;
}
void VersionInfoResource::set_FileVersion(uint32_t v) {
    edit([&](Value& x) { x.file_version = v; });
}

WatermarkResourceModel::WatermarkResourceModel() {
    Value v;
    v.id = epsd::resource_id::watermark;
    // One zero byte, which get_IsWatermark reads as false.
    v.values = {0};
    init(epsd::resource_id::watermark, v);
}
std::shared_ptr<WatermarkResource> WatermarkResource::ctor_000_WatermarkResource() {
    return std::make_shared<WatermarkResource>();
}
bool WatermarkResource::get_IsWatermark() {
    const auto v = value();
    // Data without any byte counts as false, and any nonzero first byte as true; later bytes are
    // ignored.
    return !v.values.empty() && v.values[0] != 0;
}
void WatermarkResource::set_IsWatermark(bool v) {
    // Replaces the whole list with a single 0 or 1, so further bytes that were in the block are
    // dropped.
    edit([&](Value& x) { x.values = {static_cast<std::uint8_t>(v ? 1 : 0)}; });
}

XmpResourceModel::XmpResourceModel() {
    init(epsd::resource_id::xmp, epsd::OpaqueResource{});
}
std::shared_ptr<XmpResource> XmpResource::ctor_000_XmpResource() {
    return std::make_shared<XmpResource>();
}
// The packet as the block stores it; none while the block is empty.
std::shared_ptr<xmp::XmpPacketWrapper> XmpResource::get_XmpData() {
    // Tests the raw bytes, so no wrapper is made for a block that has no packet.
    if (resource().data.empty()) return nullptr;
    return std::make_shared<xmp::XmpPacketWrapper>(resource().data);
}
void XmpResource::set_XmpData(const std::shared_ptr<xmp::XmpPacketWrapper>& v) {
    // Null empties the block, after which get_XmpData returns null again. Otherwise the packet's
    // bytes replace the old data in full.
    resource().data = v ? v->bytes() : std::vector<std::uint8_t>{};
}

}  // namespace vemora::interop::api::fileformats::psd::resources
