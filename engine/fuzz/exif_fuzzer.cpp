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
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].type != b[i].type || a[i].count != b[i].count || a[i].data != b[i].data)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
