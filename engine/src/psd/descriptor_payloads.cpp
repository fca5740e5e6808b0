#include "vemora/engine/psd/descriptor_payloads.hpp"

#include "io.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::engine::psd::descriptor {

namespace {

using detail::ByteReader;

std::uint32_t le32(ByteReader& in) {
    const std::vector<std::uint8_t> b = in.bytes(4);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

void put_le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Mac Roman and UTF-8 texts are taken byte for byte where they are ASCII;
// other Mac Roman bytes stand as themselves in Latin-1 terms.
std::string latin(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

}  // namespace

FilePath parse_file_path(std::span<const std::uint8_t> payload) {
    ByteReader in(payload, "the path item");
    FilePath p;
    const std::vector<std::uint8_t> prefix = in.bytes(4);
    p.prefix.assign(prefix.begin(), prefix.end());
    (void)le32(in);  // the payload's length, which the item's own length already gives
    const std::uint32_t count = le32(in);
    if (count > in.remaining() / 2) in.fail("a path of " + std::to_string(count) + " characters does not fit");
    p.path.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::vector<std::uint8_t> c = in.bytes(2);
        p.path.push_back(static_cast<char16_t>(c[0] | (c[1] << 8)));
    }
    // The terminating zeros some writers count in are not part of the path;
    // a path itself never ends with one.
    while (!p.path.empty() && p.path.back() == u'\0') p.path.pop_back();
    return p;
}

std::vector<std::uint8_t> encode_file_path(const FilePath& p) {
    if (p.prefix.size() != 4)
        throw ArgumentException("A path's prefix has four characters, not " + std::to_string(p.prefix.size()) + ".");
    std::vector<std::uint8_t> out(p.prefix.begin(), p.prefix.end());
    put_le32(out, static_cast<std::uint32_t>(12 + 2 * p.path.size()));
    put_le32(out, static_cast<std::uint32_t>(p.path.size()));
    for (char16_t c : p.path) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

std::optional<std::string> alias_path(std::span<const std::uint8_t> payload) {
    // The fixed part of a version 2 record is 150 bytes; tagged items
    // follow: a tag, a length, the data padded to an even length, up to
    // tag -1.
    constexpr std::size_t fixed = 150;
    if (payload.size() < fixed) return std::nullopt;
    ByteReader head(payload, "the alias record");
    head.skip(4);
    const std::uint16_t size = head.u16();
    const std::uint16_t version = head.u16();
    if (version != 2 || size < fixed || size > payload.size()) return std::nullopt;
    head.skip(50 - 8);
    const std::uint8_t name_length = head.u8();
    if (name_length > 63) return std::nullopt;
    const std::vector<std::uint8_t> name = head.bytes(name_length);
    ByteReader in(payload.subspan(fixed, size - fixed), "the alias record's items");
    std::optional<std::string> hfs, posix;
    while (in.remaining() >= 4) {
        const std::int16_t tag = in.i16();
        const std::uint16_t length = in.u16();
        if (tag == -1) break;
        if (length > in.remaining()) return std::nullopt;
        const std::vector<std::uint8_t> data = in.bytes(length);
        if (length % 2 && in.remaining()) in.skip(1);
        if (tag == 2) hfs = latin(data);
        if (tag == 18) posix = std::string(data.begin(), data.end());
    }
    if (posix) return posix;
    if (hfs) return hfs;
    return latin(name);
}

}  // namespace vemora::engine::psd::descriptor
