// EXIF structures read from any bytes: what parses is written again and
// must read back to the same directories.
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/exif.hpp"

#include <cstdint>

using namespace vemora::engine;
using namespace vemora::engine::formats;

namespace {

bool same(const std::vector<TiffTag>& a, const std::vector<TiffTag>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].type != b[i].type || a[i].count != b[i].count) return false;
        // A maker note's header-relative offsets move with it; its size
        // and everything else stay.
        if (a[i].id == exif_tag::maker_note ? a[i].data.size() != b[i].data.size() : a[i].data != b[i].data)
            return false;
    }
    return true;
}

// The same bytes as a TIFF file whose first page carries EXIF directories:
// what its page's directory points at is read; the directories laid out for
// a TIFF writer, behind a page directory pointing at them, read back the
// same.
void tiff_page(std::span<const std::uint8_t> file) {
    if (file.size() < 8) return;
    const bool big = file[0] == 'M';
    auto u32 = [big](const std::uint8_t* p) {
        return big ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                   : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    };
    ExifRecord record;
    try {
        record = parse_tiff_page_exif(file, u32(file.data() + 4));
    } catch (const Exception&) {
        return;
    }
    constexpr std::uint32_t page_at = 8, base = page_at + 2 + 2 * 12 + 4;
    ExifDirectories dirs;
    try {
        dirs = serialize_exif_directories(record, base);
    } catch (const ArgumentException&) {
        return;
    }
    std::vector<std::uint8_t> out(base);
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        out[at + (big ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
        out[at + (big ? 1 : 0)] = static_cast<std::uint8_t>(v);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out[at + static_cast<std::size_t>(big ? 3 - k : k)] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    out[0] = out[1] = big ? 'M' : 'I';
    put16(2, 42);
    put32(4, page_at);
    put16(page_at, 2);
    const std::pair<std::uint16_t, std::uint32_t> pointers[2] = {{exif_tag::exif_ifd, dirs.exif_at},
                                                                 {exif_tag::gps_ifd, dirs.gps_at}};
    std::size_t at = page_at + 2;
    for (const auto& [id, where] : pointers) {
        // A pointer to nothing stands for no directory: a tag no reader of
        // the page keeps.
        put16(at, where ? id : 0x9999);
        put16(at + 2, 4);
        put32(at + 4, 1);
        put32(at + 8, where);
        at += 12;
    }
    out.insert(out.end(), dirs.bytes.begin(), dirs.bytes.end());
    const ExifRecord back = parse_tiff_page_exif(out, page_at);
    if (!same(back.exif, record.exif) || !same(back.gps, record.gps) || !same(back.interop, record.interop))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tiff_page(std::span<const std::uint8_t>(data, size));
    ExifRecord record;
    try {
        record = parse_exif(std::span<const std::uint8_t>(data, size));
    } catch (const Exception&) {
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = serialize_exif(record);
    } catch (const ArgumentException&) {
        return 0;  // counts the standard fixes, or entries that do not fit
    }
    const ExifRecord back = parse_exif(bytes);
    if (!same(back.common, record.common) || !same(back.exif, record.exif) || !same(back.gps, record.gps) ||
        back.thumbnail != record.thumbnail)
        __builtin_trap();
    if (record.big_endian) {
        // A structure with a user comment decodes whatever its code says.
        if (const TiffTag* c = find_tag(record.exif, exif_tag::user_comment)) (void)decode_user_comment(*c, true);
    }
    return 0;
}
