/*
 * Computes 32-bit fingerprints of chosen parts of a layer, so that a change in that part can be
 * noticed by comparing two values. Each function feeds one running hash in a fixed order, and
 * `content` is shared by the content and text hashes. Equal values suggest equal input but do not
 * prove it, and values from different functions are not comparable.
 */
#include "vemora/engine/psd/layer_hash.hpp"

#include <cstring>

namespace vemora::engine::psd {

namespace {

// 32-bit FNV-1a: stable across platforms and runs.
class Hash {
public:
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        // Each step depends on the one before, so reordering or adding fields changes the results.
        for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 16777619u;
    }
    // Integers in a fixed (big-endian) order.
    void u64(std::uint64_t v) {
        std::uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
        bytes(b, 8);
    }
    // Negative values are sign-extended: -1 goes in as eight bytes of 0xFF.
    void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
    void rect(const Rect& r) {
        i64(r.top);
        i64(r.left);
        i64(r.bottom);
        i64(r.right);
    }
    void channel(const Channel& c) {
        i64(c.id());
        i64(c.format().width);
        i64(c.format().height);
        i64(c.format().depth);
        const auto& p = c.pixels();
        // The size goes in ahead of the pixels, so bytes cannot shift from one channel to the next
        // unnoticed.
        u64(p.size());
        bytes(p.data(), p.size());
    }
    void range(const BlendRangePair& p) {
        bytes(p.source.data(), p.source.size());
        bytes(p.destination.data(), p.destination.size());
    }
    std::uint32_t value() const { return h_; }

private:
    std::uint32_t h_ = 2166136261u;
};

}  // namespace

std::uint32_t layer_channels_hash(const Layer& layer) {
    Hash h;
    h.u64(layer.channels().size());
    for (const Channel& c : layer.channels()) h.channel(c);
    return h.value();
}

std::uint32_t layer_blending_hash(const Layer& layer) {
    Hash h;
    h.u64(static_cast<std::uint64_t>(layer.effective_blend_mode()));
    h.u64(layer.opacity());
    h.u64(layer.fill_opacity());
    h.u64(layer.clipping());
    // Other flag bits are masked out and do not affect the result.
    h.u64(layer.flags() & (layer_flags::hidden | layer_flags::transparency_protected));
    const BlendingRanges& r = layer.blending_ranges();
    // Adding 1 keeps present ranges without channels (1) apart from absent ranges (0).
    h.u64(r.present ? r.channels.size() + 1 : 0);
    if (r.present) {
        h.range(r.composite);
        for (const auto& p : r.channels) h.range(p);
    }
    return h.value();
}

namespace {

void content(Hash& h, const Layer& layer);

}  // namespace

std::uint32_t layer_content_hash(const Layer& layer) {
    Hash h;
    content(h, layer);
    return h.value();
}

// Mask planes have ids below transparency and are left out, so editing a mask does not change this
// value.
std::uint32_t layer_painted_hash(const Layer& layer) {
    Hash h;
    h.rect(layer.bounds());
    for (const Channel& c : layer.channels())
        if (c.id() >= channel_id::transparency) h.channel(c);
    return h.value();
}

std::uint32_t layer_blocks_hash(const Layer& layer) {
    Hash h;
    h.u64(layer.blocks().items().size());
    // The order of the blocks counts as well as their data.
    for (const TaggedBlock& b : layer.blocks().items()) {
        h.u64(b.key);
        h.u64(b.data.size());
        h.bytes(b.data.data(), b.data.size());
    }
    return h.value();
}

std::uint32_t drawn_text_hash(const Layer& layer) {
    Hash h;
    content(h, layer);
    if (const TaggedBlock* b = layer.blocks().find(fourcc("TySh"))) {
        // An empty text block gives 1 here, and a missing one 0.
        h.u64(b->data.size() + 1);
        h.bytes(b->data.data(), b->data.size());
    } else {
        h.u64(0);
    }
    return h.value();
}

namespace {

void content(Hash& h, const Layer& layer) {
    h.rect(layer.bounds());
    for (const Channel& c : layer.channels())
        if (c.id() >= channel_id::transparency) h.channel(c);
    if (const auto& m = layer.mask()) {
        h.u64(1);
        h.rect(m->bounds);
        h.u64(m->default_color);
        h.u64(m->flags);
        if (m->has_real) {
            h.rect(m->real_bounds);
            h.u64(m->real_default_color);
            h.u64(m->real_flags);
        }
        // Mask planes count only while the layer has a mask.
        for (const Channel& c : layer.channels())
            if (c.id() < channel_id::transparency) h.channel(c);
    } else {
        h.u64(0);
    }
}

}  // namespace

}  // namespace vemora::engine::psd
