// Edits of a layer's mask and blending ranges that keep the record
// consistent: record sizes, mask planes that follow their edges, and
// applying the user mask, with its density and feather, to the pixels.
#include "sections.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/feather.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/psd/layer.hpp"

#include <algorithm>
#include <cstring>

namespace vemora::engine::psd {

namespace {

// Callers use depth / 8 as the bytes of a sample. A depth of 1 would make that 0, a division by
// zero in convert_plane_depth and a fill loop that never advances in reframe_mask_channel, so it
// is refused here first.
SampleType sample_type(int depth) {
    if (depth != 8 && depth != 16 && depth != 32)
        throw NotImplementedException("Mask planes of " + std::to_string(depth) + " bits are not supported.");
    return sample_type_of_depth(depth);
}

}  // namespace

// Ids above user_mask are the layer's own planes and share its bounds; the rest need a mask. A
// real-mask channel whose record names no real mask falls back to the user mask's bounds, the same
// choice plane_for makes for reading and saving.
Rect channel_edges(const Layer& layer, std::int16_t id) {
    if (id > channel_id::user_mask) return layer.bounds();
    if (!layer.mask())
        throw InvalidOperationException("Channel " + std::to_string(id) +
                                        " is a mask channel and the layer has no mask.");
    const LayerMask& m = *layer.mask();
    return id == channel_id::real_mask && m.has_real ? m.real_bounds : m.bounds;
}

std::uint32_t mask_record_size(const std::optional<LayerMask>& mask) {
    return detail::mask_record_size_of(mask);
}

// Counts the bytes after the length word: 8 for the composite pair, 8 for each channel's pair,
// then the tail. Four channels and no tail give 8 + 32 = 40.
std::uint32_t blending_ranges_size(const BlendingRanges& ranges) {
    if (!ranges.present) return 0;
    return static_cast<std::uint32_t>(8 + 8 * ranges.channels.size() + ranges.tail.size());
}

std::vector<std::uint8_t> convert_plane_depth(const std::vector<std::uint8_t>& pixels, int from_depth, int to_depth) {
    if (from_depth == to_depth) return pixels;
    const SampleType from = sample_type(from_depth), to = sample_type(to_depth);
    const std::size_t in = static_cast<std::size_t>(from_depth / 8), out = static_cast<std::size_t>(to_depth / 8);
    // Rounds down, so bytes at the end that do not make a whole sample are dropped: 5 bytes at 16
    // bits are 2 samples.
    const std::size_t n = pixels.size() / in;
    std::vector<std::uint8_t> result(n * out);
    for (std::size_t i = 0; i < n; ++i)
        imaging::store_sample(result.data() + i * out, to, imaging::load_sample(pixels.data() + i * in, from));
    return result;
}

// Moves the mask's edges and rebuilds its plane to match: samples in both the old and the new
// rectangle keep their place in the document, and the rest take default_color. Without a mask
// nothing happens; with a mask but no channel only the edges change.
void reframe_mask_channel(Layer& layer, std::int16_t id, const Rect& now, std::uint8_t default_color) {
    Channel* c = layer.channel(id);
    auto& mask = layer.mask();
    if (!mask) return;
    Rect& edges = id == channel_id::real_mask && mask->has_real ? mask->real_bounds : mask->bounds;
    // A copy, since edges refers into the mask and is overwritten next; the old position is still
    // needed to find the samples.
    const Rect old = edges;
    edges = now;
    if (!c || old == now) return;
    const int depth = c->format().depth;
    const SampleType type = sample_type(depth);
    const std::size_t bytes = static_cast<std::size_t>(depth / 8);
    const PlaneFormat f{now.width(), now.height(), depth};
    std::vector<std::uint8_t> plane(f.plane_bytes());
    std::vector<std::uint8_t> fill(bytes);
    imaging::store_sample(fill.data(), type, default_color / 255.0f);
    for (std::size_t i = 0; i < plane.size(); i += bytes) std::memcpy(plane.data() + i, fill.data(), bytes);
    const std::vector<std::uint8_t>& src = c->pixels();
    const PlaneFormat& sf = c->format();
    // Bottom and right are exclusive. With old rows 10 to 30 and new rows 20 to 50, rows 20 to 29
    // are copied, from row 10 of the old plane to row 0 of the new one.
    const std::int32_t top = std::max(old.top, now.top), bottom = std::min(old.bottom, now.bottom);
    const std::int32_t left = std::max(old.left, now.left), right = std::min(old.right, now.right);
    // A plane shorter than its format is not copied and leaves the fill alone. The overlap test
    // also keeps right - left from going negative, which as an unsigned size would be huge.
    if (src.size() >= sf.plane_bytes() && top < bottom && left < right)
        for (std::int32_t y = top; y < bottom; ++y)
            std::memcpy(plane.data() + static_cast<std::size_t>(y - now.top) * f.row_bytes() +
                            static_cast<std::size_t>(left - now.left) * bytes,
                        src.data() + static_cast<std::size_t>(y - old.top) * sf.row_bytes() +
                            static_cast<std::size_t>(left - old.left) * bytes,
                        static_cast<std::size_t>(right - left) * bytes);
    c->set_pixels(f, std::move(plane));
}

// Multiplies the user mask into the layer's transparency, then drops the mask and its channels. A
// disabled mask, or a layer without area, skips the multiplication but still loses its mask.
void apply_user_mask(Layer& layer) {
    auto& mask = layer.mask();
    if (!mask) return;
    const LayerMask& m = *mask;
    const Rect b = layer.bounds();
    if (!m.disabled() && b.width() > 0 && b.height() > 0) {
        const int depth = layer.depth();
        const SampleType type = sample_type(depth);
        const std::size_t bytes = static_cast<std::size_t>(depth / 8);
        const PlaneFormat f{b.width(), b.height(), depth};
        std::vector<std::uint8_t> alpha;
        // Transparency of another size or depth is not used; the layer then counts as opaque, and
        // the new plane replaces it.
        if (const Channel* t = layer.channel(channel_id::transparency); t && t->format() == f) {
            alpha = t->pixels();
        } else {
            alpha.resize(f.plane_bytes());
            for (std::size_t i = 0; i < alpha.size(); i += bytes) imaging::store_sample(alpha.data() + i, type, 1.0f);
        }
        const bool parameters = m.flags & mask_flags::has_parameters;
        // Bits 1 and 2 of parameters say whether a user density and a user feather were given;
        // without them the mask has full strength and a sharp edge.
        const float density = parameters && (m.parameters & 1) ? m.user_density / 255.0f : 1.0f;
        const double radius = parameters && (m.parameters & 2) ? imaging::feather_radius(m.user_feather) : 0.0;
        // The mask over the layer, widened by the blur's reach on every
        // side so that the feather sees the mask's edge as the compositor
        // does.
        const int reach = imaging::feather_reach(radius);
        const Rect big{b.top - reach, b.left - reach, b.bottom + reach, b.right + reach};
        const int pw = static_cast<int>(big.width()), ph = static_cast<int>(big.height());
        const Channel* mc = layer.channel(channel_id::user_mask);
        // Without a plane that fits the mask's bounds and the layer's depth, the mask has
        // default_color everywhere, as it does outside its bounds.
        const bool plane = mc && mc->format().width == m.bounds.width() && mc->format().height == m.bounds.height() &&
                           mc->format().depth == depth && mc->pixels().size() >= mc->format().plane_bytes();
        std::vector<float> values(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph),
                                  m.default_color / 255.0f);
        if (plane)
            for (std::int64_t dy = std::max(big.top, m.bounds.top); dy < std::min(big.bottom, m.bounds.bottom); ++dy)
                for (std::int64_t dx = std::max(big.left, m.bounds.left); dx < std::min(big.right, m.bounds.right);
                     ++dx)
                    values[static_cast<std::size_t>(dy - big.top) * pw + static_cast<std::size_t>(dx - big.left)] =
                        imaging::load_sample(
                            mc->pixels().data() +
                                static_cast<std::size_t>(dy - m.bounds.top) * mc->format().row_bytes() +
                                static_cast<std::size_t>(dx - m.bounds.left) * bytes,
                            type);
        std::vector<float> blurred;
        if (reach > 0)
            imaging::feather_blur(values, static_cast<int>(f.width), static_cast<int>(f.height), reach, radius, blurred);
        // The blurred values are indexed by the layer's own width. Unblurred values can be read
        // the same way only because a reach of 0 makes big equal to the layer's bounds.
        const std::vector<float>& v = reach > 0 ? blurred : values;
        for (std::int64_t y = 0; y < f.height; ++y)
            for (std::int64_t x = 0; x < f.width; ++x) {
                const float mv = v[static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) + x];
                std::uint8_t* a =
                    alpha.data() + static_cast<std::size_t>(y) * f.row_bytes() + static_cast<std::size_t>(x) * bytes;
                // A lower density lifts the mask towards 1. With density 0.2, a mask value of 0
                // still leaves 0.8 of the alpha and a value of 1 leaves all of it.
                imaging::store_sample(a, type, imaging::load_sample(a, type) * (density * mv + (1 - density)));
            }
        layer.set_channel(channel_id::transparency, f, std::move(alpha));
    }
    layer.remove_channel(channel_id::user_mask);
    layer.remove_channel(channel_id::real_mask);
    // Comes last because m refers to the mask held in here.
    mask.reset();
}

}  // namespace vemora::engine::psd
