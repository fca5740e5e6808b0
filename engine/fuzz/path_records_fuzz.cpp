// Fuzzes the path record parser: any bytes as one record and as a list of
// records, each read through every field of its kind and written back; the
// list is also traced as a shape's outline, subpaths combined.
// Engine exceptions are the expected way to refuse input; a crash, a
// sanitizer report or a record that does not write back to its bytes is a
// finding.
#include "vemora/engine/psd/path_mask.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/paths.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace vemora::engine;
using namespace vemora::engine::psd;

namespace {

void exercise(VectorPathRecord& record) {
    if (auto* knot = dynamic_cast<BezierKnotRecord*>(&record)) {
        knot->set_path_points(knot->path_points());
        knot->set_image_size(3000, 2000);
        knot->set_points(knot->points());
    } else if (auto* length = dynamic_cast<LengthRecord*>(&record)) {
        (void)length->record_count();
        (void)length->path_operations();
        try {
            (void)length->shape_index();
        } catch (const OverflowException&) {
        }
    } else if (auto* clip = dynamic_cast<ClipboardRecord*>(&record)) {
        (void)clip->bounding_rect();
        (void)clip->resolution();
    } else if (auto* fill = dynamic_cast<InitialFillRuleRecord*>(&record)) {
        (void)fill->is_fill_starts_with_all_pixels();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        auto record = VectorPathRecord::produce(bytes);
        const auto before = record->bytes();
        exercise(*record);
        if (record->bytes() != before) std::abort();  // an unedited field moved
    } catch (const Exception&) {
    }
    std::vector<std::uint8_t> tail;
    const auto records = read_path_records(bytes, &tail);
    std::vector<std::uint8_t> again;
    write_path_records(records, again);
    again.insert(again.end(), tail.begin(), tail.end());
    if (again.size() != size || (size && std::memcmp(again.data(), data, size) != 0)) std::abort();
    // Shapes of up to some hundred records, so that each input stays quick.
    if (records.size() <= 256)
        if (const auto outline = psd::PathMask(records, 64, 64).combined_outline())
            for (const auto& line : *outline)
                if (line.points.size() < 3 || !line.closed) std::abort();
    return 0;
}
