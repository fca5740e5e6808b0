// Colour mode data: the palette of indexed documents, duotone inks, HDR
// toning of 32-bit documents; kept as bytes after their length.
#include "layout.hpp"
#include "sections.hpp"

namespace vemora::engine::psd::detail {

void read_color_mode_data(Reader& r, std::vector<std::uint8_t>& data) {
    StreamBytes in(r, "colour mode data");
    BasicLayoutReader<StreamBytes>(in).sized_bytes(data);
}

void write_color_mode_data(ByteWriter& w, const std::vector<std::uint8_t>& data) {
    LayoutWriter(w).sized_bytes(data);
}

}  // namespace vemora::engine::psd::detail
