// The creation time of a layer's custom metadata item, and layer ids.
#include "vemora/engine/psd/layer_metadata.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <limits>

namespace vemora::engine::psd {

namespace {

constexpr const char* kLayerTime = "layerTime";

}  // namespace

std::optional<double> custom_metadata_time(std::span<const std::uint8_t> item) {
    const descriptor::Descriptor d = descriptor::parse_versioned(item);
    if (const descriptor::Value* v = d.find(kLayerTime)) return v->as_number();
    return std::nullopt;
}

std::vector<std::uint8_t> with_custom_metadata_time(std::span<const std::uint8_t> item, double seconds) {
    descriptor::Descriptor d;
    d.class_id = "metadata";
    if (!item.empty()) {
        try {
            d = descriptor::parse_versioned(item);  // keeps the other values
        } catch (const FormatException&) {
            // Unreadable: replaced by a descriptor of the time alone.
        }
    }
    d.set(kLayerTime, descriptor::Value::of_double(seconds));
    std::vector<std::uint8_t> out = descriptor::write_versioned(d);
    // A descriptor read up to an item of a kind the reader does not know
    // keeps the rest as bytes; an item set after them would be lost.
    bool kept = false;
    try {
        kept = descriptor::parse_versioned(out) == d;
    } catch (const FormatException&) {
    }
    if (!kept)
        throw FormatException(
            "The custom metadata item holds a value of a kind that is not read; the time cannot be set without "
            "losing it.");
    out.resize((out.size() + 3) / 4 * 4, 0);
    return out;
}

std::optional<double> creation_time(const MetadataBlock& block) {
    for (const MetadataBlock::Item& item : block.items) {
        if (item.key != custom_metadata_key) continue;
        try {
            if (auto t = custom_metadata_time(item.data)) return t;
        } catch (const FormatException&) {
            // A damaged item tells no time.
        }
    }
    return std::nullopt;
}

void set_creation_time(MetadataBlock& block, double seconds) {
    auto item = std::find_if(block.items.begin(), block.items.end(),
                             [](const MetadataBlock::Item& i) { return i.key == custom_metadata_key; });
    if (item == block.items.end()) {
        MetadataBlock::Item fresh;
        fresh.key = custom_metadata_key;
        item = block.items.insert(block.items.end(), fresh);
    }
    item->data = with_custom_metadata_time(item->data, seconds);
}

void give_layer_id(LayerList& layers, Layer& layer) {
    const auto id = layer.layer_id();
    std::uint32_t next = 1;
    bool taken = false;
    for (const Layer& other : layers) {
        const auto o = other.layer_id();
        if (!o) continue;
        if (&other != &layer && o == id) taken = true;
        if (*o >= next && *o != std::numeric_limits<std::uint32_t>::max()) next = *o + 1;
    }
    if (id && !taken) return;
    layer.blocks().set(LayerIdBlock{fourcc("lyid"), next});
}

}  // namespace vemora::engine::psd
