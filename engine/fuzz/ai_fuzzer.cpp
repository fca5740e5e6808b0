// Illustrator documents read from any bytes: what parses writes back to the
// same bytes and draws onto a small page without failing, its last page too.
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/ai.hpp"

#include <cstdint>

using namespace vemora::engine;
using namespace vemora::engine::formats::ai;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Document doc;
    try {
        doc = Document::parse(std::span<const std::uint8_t>(data, size));
    } catch (const ImageLoadException&) {
        return 0;
    }
    if (doc.write() != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();
    RenderOptions options;
    options.width = 64;
    options.height = 64;
    try {
        (void)render(doc, options);
        // The drawing's bounds, and the page drawn as that part alone.
        if (auto bounds = artwork_bounds(doc)) {
            options.region = *bounds;
            (void)render(doc, options);
        }
    } catch (const ImageLoadException&) {
        // A raster image whose data breaks is refused when it is drawn.
    }
    // A later page of a PDF-based file, read and drawn on its own.
    if (doc.page_count > 1) {
        options.region.reset();
        try {
            (void)render(doc.pdf_page(doc.page_count - 1), options);
        } catch (const ImageLoadException&) {
        }
    }
    return 0;
}
