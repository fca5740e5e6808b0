// A layer's vector data beyond the raw path records: the records grouped
// into path shapes (one subpath each: its length record and its knots),
// and the vector origination data (the vogk block: the origin settings of
// each shape, a descriptor list).
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/paths.hpp"
#include "vemora/engine/psd/vector_shapes.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vemora::engine::psd {

// One subpath: the length record that opens it (kept with the bytes it was
// read from) and its knot records, held by reference.
class PathShape {
public:
    using Knots = std::vector<std::shared_ptr<BezierKnotRecord>>;

    PathShape();  // a closed shape of no knots that combines with the shapes before it
    // Null `length` stands for a new length record; null knots are refused
    // (ArgumentNullException).
    PathShape(const LengthRecord* length, Knots knots);

    const Knots& items() const { return knots_; }
    void set_items(Knots knots);

    bool is_closed() const { return length_.is_closed(); }
    // The knots follow: a knot's record kind says open or closed too.
    void set_is_closed(bool closed);
    std::int32_t path_operations() const { return length_.path_operations(); }
    void set_path_operations(std::int32_t operation) { length_.set_path_operations(operation); }
    std::uint16_t shape_index() const { return length_.shape_index(); }
    void set_shape_index(std::uint16_t index) { length_.set_shape_index(index); }

    // The length record, counting the knots, then the knots.
    std::vector<std::shared_ptr<VectorPathRecord>> to_records() const;

private:
    LengthRecord length_;
    Knots knots_;
};

// The shapes of a list of records: each length record and the knots it
// counts (fewer where the list ends first). Records outside subpaths (fill
// rules, clipboard) are left out.
std::vector<std::shared_ptr<PathShape>> path_shapes(const std::vector<PathRecord>& records);

// The vogk block: a version, then a versioned descriptor whose
// keyDescriptorList holds one descriptor per shape.
struct VectorOriginationBlock {
    FourCC key = fourcc("vogk");
    std::uint32_t version = 1;
    std::uint32_t descriptor_version = 16;
    descriptor::Descriptor descriptor;
    std::vector<std::uint8_t> tail;  // bytes after the descriptor
};

// ImageLoadException when the bytes do not hold origination data.
VectorOriginationBlock parse_vector_origination(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode(const VectorOriginationBlock& block);

// The settings of each shape, new objects read from the descriptor list.
std::vector<std::shared_ptr<VectorShapeOriginSettings>> origin_settings(const VectorOriginationBlock& block);
// The list becomes these settings: an entry that was there keeps the
// items these settings do not name (and its order); absent items are
// removed. Null settings are refused (ArgumentNullException).
void set_origin_settings(VectorOriginationBlock& block,
                         const std::vector<std::shared_ptr<VectorShapeOriginSettings>>& settings);

}  // namespace vemora::engine::psd
