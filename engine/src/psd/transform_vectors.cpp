#include "psd/transform_vectors.hpp"

#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/paths.hpp"

#include <algorithm>
#include <cstring>

namespace vemora::engine::psd {

namespace {

// The vmsk and vsms blocks start with a version and flags.
constexpr std::size_t kVectorMaskHeader = 8;

// The saved paths and the working path hold path records from their
// first byte.
bool is_path_resource(std::uint16_t id) {
    return id == 1025 || (id >= 2000 && id <= 2997);
}

std::int32_t fixed_of(double fraction) {
    // The format holds [-128, 128); a point moved that far off the canvas
    // is kept at its edge rather than refused, the save still being valid.
    return to_fixed_8_24(std::clamp(fraction, -128.0, 127.999999));
}

// Moves the knots of the records in `bytes` (from `from` on) in place;
// bytes after the last whole record stay as they are.
void move_records(std::vector<std::uint8_t>& bytes, std::size_t from, const CanvasMove& move) {
    if (move.old_width <= 0 || move.old_height <= 0 || move.new_width <= 0 || move.new_height <= 0) return;
    for (std::size_t at = from; at + PathRecord::size <= bytes.size(); at += PathRecord::size) {
        PathRecord record = PathRecord::parse(std::span<const std::uint8_t>(bytes.data() + at, PathRecord::size));
        if (!record.is_knot()) continue;
        const std::array<FixedPathPoint, 3> points = record.knot_fixed_points();
        for (int i = 0; i < 3; ++i) {
            const double x = from_fixed_8_24(points[static_cast<std::size_t>(i)].x) * static_cast<double>(move.old_width);
            const double y = from_fixed_8_24(points[static_cast<std::size_t>(i)].y) * static_cast<double>(move.old_height);
            const auto [u, v] = move.point(x, y);
            record.set_u32_at(8 * i, static_cast<std::uint32_t>(fixed_of(v / static_cast<double>(move.new_height))));
            record.set_u32_at(8 * i + 4, static_cast<std::uint32_t>(fixed_of(u / static_cast<double>(move.new_width))));
        }
        const std::array<std::uint8_t, PathRecord::size> out = record.bytes();
        std::memcpy(bytes.data() + at, out.data(), out.size());
    }
}

}  // namespace

void move_vector_data(Document& document, const CanvasMove& move) {
    const FourCC mask_keys[] = {fourcc("vmsk"), fourcc("vsms")};
    for (Layer& layer : document.layers())
        for (TaggedBlock& block : layer.blocks().items())
            if (std::find(std::begin(mask_keys), std::end(mask_keys), block.key) != std::end(mask_keys))
                move_records(block.data, kVectorMaskHeader, move);
    for (ImageResource& resource : document.resources().items())
        if (is_path_resource(resource.id)) move_records(resource.data, 0, move);
}

}  // namespace vemora::engine::psd
