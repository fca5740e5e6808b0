// XmpPacketWrapper: a whole packet as its frame and packages. Made from the
// bytes a carrier stores, it gives those bytes back unchanged until
// something in it changes; then the packet is written anew.
#pragma once

#include "gen/interop/xmp/xmp/xmp_packet_wrapper_base.hpp"
#include "vemora/engine/formats/xmp.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vemora::interop::api::xmp {

class XmpPacketWrapperModel : public gen::XmpPacketWrapperBase {
public:
    XmpPacketWrapperModel();
    // Reads the packet; bytes that do not parse are kept as they are.
    explicit XmpPacketWrapperModel(std::vector<std::uint8_t> bytes);

    // The packet as a carrier stores it.
    std::vector<std::uint8_t> bytes() const;

    std::shared_ptr<XmpHeaderPi> header;
    std::shared_ptr<XmpTrailerPi> trailer;
    std::shared_ptr<XmpMeta> meta;
    std::vector<std::shared_ptr<XmpPackage>> packages;

private:
    engine::formats::xmp::Packet packet() const;
    engine::formats::xmp::Packet rest_;  // what the frame objects do not hold
    std::vector<std::uint8_t> original_, fingerprint_;
};

}  // namespace vemora::interop::api::xmp
