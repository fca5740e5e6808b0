// TIFF directory entries read from any bytes: the first byte chooses
// whether reads past the end throw, the rest is the data, read as a
// directory from offset 0. Each entry read is written back and read again,
// and handed to the options' tag list.
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/tiff_tags.hpp"

#include <cstdint>
#include <memory>

using namespace vemora::engine;
using namespace vemora::engine::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    TiffByteReader reader(std::vector<std::uint8_t>(data + 1, data + size));
    reader.throw_exceptions = (data[0] & 1) != 0;
    TiffOptions options;
    for (std::int64_t pos = 0; pos + 12 <= reader.length() && pos < 12 * 64; pos += 12) {
        try {
            TiffTag tag = TiffTag::read(reader, pos);
            (void)tag.is_valid();
            if (!tag.is_valid()) continue;
            auto out = std::make_shared<MemoryStream>();
            TiffByteWriter writer(out);
            tag.write(writer, 12);
            tag.write_additional_data(writer);
            TiffByteReader back(out->take_bytes());
            TiffTag again = TiffTag::read(back, 0);
            if (again.data != tag.data) __builtin_trap();
            apply_tiff_tag(options, tag);
        } catch (const Exception&) {
        }
    }
    try {
        (void)tiff_tags_of(options);
        (void)check_tiff_options(options);
    } catch (const Exception&) {
    }
    return 0;
}
