// XmpPacketWrapper: an XMP packet. Until the XMP model exists it holds the
// packet as the bytes a file stores, which is what the writers embed.
#pragma once

#include "gen/interop/xmp/xmp/xmp_packet_wrapper_base.hpp"

#include <cstdint>
#include <vector>

namespace vemora::interop::api::xmp {

class XmpPacketWrapperModel : public gen::XmpPacketWrapperBase {
public:
    XmpPacketWrapperModel() = default;
    explicit XmpPacketWrapperModel(std::vector<std::uint8_t> packet) : packet(std::move(packet)) {}
    std::vector<std::uint8_t> packet;  // the serialised packet, never empty
};

}  // namespace vemora::interop::api::xmp
