// Fuzzes the layer-property records: any bytes as an artboard block, as a
// custom metadata item, and as the blocks of a layer's identity,
// appearance, metadata and section divider. Engine exceptions are the
// expected way to refuse input; a crash, a sanitizer report, or an edit
// that does not read back is a finding.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/layer_groups.hpp"
#include "vemora/engine/psd/layer_metadata.hpp"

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
        const Artboard a = parse_artboard(bytes);
        if (parse_artboard(encode_artboard(a, bytes)).background != a.background) std::abort();
    } catch (const Exception&) {
    }
    try {
        (void)custom_metadata_time(bytes);
    } catch (const Exception&) {
    }
    try {
        const auto edited = with_custom_metadata_time(bytes, 1.0);
        if (custom_metadata_time(edited) != 1.0) std::abort();
    } catch (const FormatException&) {
    }
    for (const char* key : {"lclr", "luni", "lyid", "lyvr", "lnsr", "lspf", "shmd", "fxrp", "lsct", "LMsk"}) {
        TaggedBlock block;
        block.key = fourcc(key);
        block.data = BlockBytes(bytes.begin(), bytes.end());
        try {
            const BlockValue v = decode_block(block);
            (void)encode_block(v);
            if (const auto* meta = std::get_if<MetadataBlock>(&v)) (void)creation_time(*meta);
        } catch (const Exception&) {
        }
    }
    return 0;
}
