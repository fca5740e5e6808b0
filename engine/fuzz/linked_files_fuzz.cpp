// Fuzzes the linked-file reader: any bytes as a linked-files block.
// Engine exceptions are the expected way to refuse input; a crash, a
// sanitizer report, or records that do not write back to the bytes they
// were read from is a finding.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/linked_files.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace vemora::engine;
using namespace vemora::engine::psd;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    LinkedFiles files;
    try {
        files = parse_linked_files(bytes);
    } catch (const Exception&) {
        return 0;
    }
    const auto again = encode_linked_files(files);
    if (again.size() != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
    for (const LinkedFile& f : files.files) {
        (void)f.linked_text("fullPath");
        (void)f.linked_item_text("adobeStockLicenseState");
    }
    return 0;
}
