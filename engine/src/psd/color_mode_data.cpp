// Colour mode data: the palette of indexed documents, duotone inks, HDR
// toning of 32-bit documents; kept as bytes.
#include "sections.hpp"

namespace vemora::engine::psd::detail {

void read_color_mode_data(Reader& r, std::vector<std::uint8_t>& data) {
    const std::uint32_t length = r.u32("colour mode data length");
    data = r.bytes(length, "colour mode data");
}

void write_color_mode_data(ByteWriter& w, const std::vector<std::uint8_t>& data) {
    w.u32(static_cast<std::uint32_t>(data.size()));
    w.bytes(data);
}

}  // namespace vemora::engine::psd::detail
