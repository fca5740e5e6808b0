// Fuzzes the layer-property records: any bytes as a descriptor record (an
// artboard or metadata-list body), as a custom metadata item, and as the
// blocks of a layer's identity, appearance, metadata and section divider.
// Engine exceptions are the expected way to refuse input; a crash, a
// sanitizer report, or a record that does not write back to the bytes it
// was read from is a finding.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/property_blocks.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace vemora::engine;
using namespace vemora::engine::psd;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const DescriptorRecord r = parse_descriptor_record(bytes);
        const auto again = encode(r);
        if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
        descriptor::Descriptor body = r.body;
        const ArtboardBackground b = artboard_background(body);
        set_artboard_background(body, b);
        (void)encode(DescriptorRecord{r.version, body, r.tail});
    } catch (const Exception&) {
    }
    try {
        (void)custom_metadata_time(bytes);
    } catch (const Exception&) {
    }
    const auto edited = with_custom_metadata_time(bytes, 1.0);
    if (custom_metadata_time(edited) != 1.0) std::abort();
    for (const char* key : {"lclr", "luni", "lyid", "lyvr", "lnsr", "lspf", "shmd", "fxrp", "lsct", "LMsk"}) {
        TaggedBlock block;
        block.key = fourcc(key);
        block.data.assign(bytes.begin(), bytes.end());
        try {
            const BlockValue v = decode_block(block);
            (void)encode_block(v);
            if (const auto* meta = std::get_if<MetadataBlock>(&v)) (void)creation_time(*meta);
        } catch (const Exception&) {
        }
    }
    return 0;
}
