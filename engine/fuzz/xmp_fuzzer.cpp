// XMP packets, identifiers and dates read from any bytes: what parses is
// written again and must read back the same.
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/xmp.hpp"

#include <cstdint>

using namespace vemora::engine;
using namespace vemora::engine::formats::xmp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes as a GUID identifier: one that parses reads back the same
    // from the text written for it.
    if (auto id = parse_guid_text(std::string_view(reinterpret_cast<const char*>(data), size))) {
        const auto again = parse_guid_text(id->prefix + guid_text(id->guid));
        if (!again || again->guid != id->guid || again->prefix != id->prefix) __builtin_trap();
    }
    // The bytes as a date: one that parses reads back the same from the
    // text written for it, at the same precision.
    if (auto date = parse_date(std::string_view(reinterpret_cast<const char*>(data), size))) {
        const auto again = parse_date(date_text(*date));
        if (!again || again->seconds != date->seconds || again->fraction != date->fraction ||
            again->offset_minutes != date->offset_minutes || again->precision != date->precision)
            __builtin_trap();
    }
    Packet packet;
    try {
        packet = parse_packet(std::span<const std::uint8_t>(data, size));
    } catch (const XmpException&) {
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = serialize_packet(packet);
    } catch (const ArgumentException&) {
        return 0;  // a name or character that XML cannot carry again
    }
    const Packet back = parse_packet(bytes);
    if (back.packages.size() != packet.packages.size()) __builtin_trap();
    for (std::size_t i = 0; i < packet.packages.size(); ++i)
        if (back.packages[i].ns != packet.packages[i].ns ||
            back.packages[i].properties != packet.packages[i].properties)
            __builtin_trap();
    return 0;
}
