// File header: 26 bytes.
#include "layout.hpp"
#include "sections.hpp"

namespace vemora::engine::psd {

template <>
struct detail::Layout<Header> {
    // Lists the fields in file order for both reading and writing. Their sizes, 4 + 2 + 6 + 2 + 4
    // + 4 + 2 + 2, add up to kHeaderSize, and the offsets given to fail_at() in read_header()
    // follow from them: channels at 12, height at 14, width at 18. Moving a field means changing
    // those too.
    template <class IO>
    static void fields(IO& io, Ref<IO, Header> h) {
        io.constant(fourcc("8BPS"), [] { fail_at(0, "the signature is not '8BPS'"); });
        io.u16_as(h.version);
        io(h.reserved);
        io.u16(h.channels);
        io.u32(h.height);
        io.u32(h.width);
        io.u16(h.depth);
        io.u16_as(h.color_mode);
    }
};

}  // namespace vemora::engine::psd

namespace vemora::engine::psd::detail {

namespace {

constexpr std::size_t kHeaderSize = 26;

}  // namespace

// Takes the 26 bytes in one go, decodes them and then checks the values, so a failure names the
// offset of the field at fault.
void read_header(Reader& r, Header& h) {
    if (r.size() < static_cast<std::int64_t>(kHeaderSize))
        r.fail("the file is " + std::to_string(r.size()) + " bytes, too short for a PSD header");
    const std::vector<std::uint8_t> bytes = r.bytes(kHeaderSize, "the header");
    ByteReader in(bytes, "the header");
    layout::read_into(in, h);
    // The enumeration can hold whatever 16-bit number the file had, so the check is made on the
    // plain number.
    const auto version = static_cast<unsigned>(h.version);
    if (version != 1 && version != 2)
        fail_at(4, "version " + std::to_string(version) + " is neither 1 (PSD) nor 2 (PSB)");
    const auto mode = static_cast<std::uint16_t>(h.color_mode);
    // The side limit depends on the version: a width of 40000 is refused in version 1 and accepted
    // in version 2.
    const std::uint32_t max_size = version == 1 ? 30000 : 300000;
    if (h.channels < 1 || h.channels > 56)
        fail_at(12, "channel count " + std::to_string(h.channels) + " is not 1 to 56");
    if (h.height < 1 || h.height > max_size)
        fail_at(14, "height " + std::to_string(h.height) + " is not 1 to " + std::to_string(max_size));
    if (h.width < 1 || h.width > max_size)
        fail_at(18, "width " + std::to_string(h.width) + " is not 1 to " + std::to_string(max_size));
    if (h.depth != 1 && h.depth != 8 && h.depth != 16 && h.depth != 32)
        fail_at(22, "depth " + std::to_string(h.depth) + " is not 1, 8, 16 or 32");
    if (!is_known_color_mode(mode)) fail_at(24, "colour mode " + std::to_string(mode) + " is unknown");
    // Bitmap and a depth of 1 must come together. Bitmap at depth 8 fails, and so does another
    // mode at depth 1.
    if ((h.color_mode == ColorMode::Bitmap) != (h.depth == 1))
        fail_at(22, "depth " + std::to_string(h.depth) + " does not suit colour mode " + std::to_string(mode));
}

void check_header(const Header& h) {
    // A header the reader would refuse is refused before anything is
    // written, so no file comes out that cannot be opened again.
    auto refuse = [](const std::string& what) { throw ImageSaveException("Cannot save the document: " + what + "."); };
    const auto version = static_cast<unsigned>(h.version);
    if (version != 1 && version != 2) refuse("version " + std::to_string(version) + " is neither 1 (PSD) nor 2 (PSB)");
    const std::uint32_t max_size = version == 1 ? 30000 : 300000;
    if (h.channels < 1 || h.channels > 56) refuse("channel count " + std::to_string(h.channels) + " is not 1 to 56");
    if (h.width < 1 || h.width > max_size || h.height < 1 || h.height > max_size)
        refuse("size " + std::to_string(h.width) + "x" + std::to_string(h.height) + " is not 1 to " +
               std::to_string(max_size) + " pixels each way");
    if (h.depth != 1 && h.depth != 8 && h.depth != 16 && h.depth != 32)
        refuse("depth " + std::to_string(h.depth) + " is not 1, 8, 16 or 32");
    const int mode = static_cast<int>(h.color_mode);
    if (!is_known_color_mode(mode)) refuse("colour mode " + std::to_string(mode) + " is unknown");
    if ((h.color_mode == ColorMode::Bitmap) != (h.depth == 1))
        refuse("depth " + std::to_string(h.depth) + " does not suit colour mode " + std::to_string(mode));
    // This test has no counterpart in read_header(). Channels beyond those the colour mode needs
    // are allowed, fewer are not.
    if (h.channels < color_channel_count(h.color_mode, h.channels))
        refuse("colour mode " + std::to_string(mode) + " needs " +
               std::to_string(color_channel_count(h.color_mode, h.channels)) + " channels, the header has " +
               std::to_string(h.channels));
}

// The check comes first, so a refused header throws before a byte reaches the writer.
void write_header(ByteWriter& w, const Header& h) {
    check_header(h);
    layout::write_to(w, h);
}

}  // namespace vemora::engine::psd::detail
