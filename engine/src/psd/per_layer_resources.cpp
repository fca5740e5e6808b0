/*
 * Reads and writes two image resources that hold one value per layer, and keeps those values with
 * their layers when the layers are reordered. `stamp_layer_order` gives each layer its index under
 * a fresh stamp and saves a copy of both resources' bytes in the document. A later read follows
 * those indexes as long as the resource still has the saved bytes, and otherwise goes by position.
 * A change to the group ids must therefore end with a new stamp.
 */
#include "vemora/engine/psd/per_layer_resources.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/image_resources.hpp"

#include <atomic>

namespace vemora::engine::psd {

namespace {

std::uint64_t next_stamp() {
    // The first stamp is 1, which leaves zero to mean that a document was never stamped. The
    // counter is shared by all documents and atomic, so two threads cannot draw the same number.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// The stored values of resource `id` for each record now: where the
// resource still holds the bytes of the stamp, by the record's stored
// place; otherwise by the record's position.
template <class T, class V>
std::optional<std::vector<V>> current_values(const Document& d, std::uint16_t id, V fill) {
    const ImageResource* r = d.resources().find(id);
    if (!r) return std::nullopt;
    T stored;
    try {
        stored = decode_resource_as<T>(*r);
    } catch (const PsdImageResourceException&) {
        return std::nullopt;  // a block the reader cannot type is not ours to read
    }
    const Document::LayerOrderStamp& stamp = d.layer_order_stamp();
    const std::vector<std::uint8_t>& stamped =
        id == resource_id::layer_group_info ? stamp.group_info : stamp.groups_enabled;
    // Different bytes mean the resource was replaced after the stamp, so the saved indexes no
    // longer describe it.
    const bool follow = stamp.stamp != 0 && stamped == r->data;
    std::vector<V> out;
    out.reserve(d.layers().size());
    std::size_t position = 0;
    for (const Layer& layer : d.layers()) {
        std::optional<std::size_t> at;
        // With stored values 5, 7 and the two layers swapped since the stamp, following gives 7,
        // 5. A layer without a place under this stamp gets `fill`.
        if (!follow)
            at = position;
        else if (const auto& place = layer.stored_place(); place && place->stamp == stamp.stamp)
            at = place->index;
        // A list shorter than the layers is also completed with `fill`.
        out.push_back(at && *at < stored.values.size() ? stored.values[*at] : fill);
        ++position;
    }
    return out;
}

std::vector<std::uint8_t> data_of(const Document& d, std::uint16_t id) {
    const ImageResource* r = d.resources().find(id);
    return r ? r->data : std::vector<std::uint8_t>{};
}

}  // namespace

std::optional<std::vector<std::uint16_t>> layer_group_ids(const Document& d) {
    return current_values<Int16ListResource>(d, resource_id::layer_group_info, std::uint16_t(0));
}

std::optional<std::vector<std::uint8_t>> layer_groups_enabled(const Document& d) {
    return current_values<ByteListResource>(d, resource_id::layer_groups_enabled, std::uint8_t(1));
}

void set_layer_group_ids(Document& d, std::vector<std::uint16_t> ids) {
    // 1072 first, while the stamp still says where its values belong.
    if (std::optional<std::vector<std::uint8_t>> enabled = layer_groups_enabled(d)) {
        ByteListResource r;
        r.id = resource_id::layer_groups_enabled;
        r.values = std::move(*enabled);
        // Skips the replacement when the values already stand in the present layer order.
        if (encode_resource(r) != data_of(d, r.id)) d.resources().set(r);
    }
    Int16ListResource r;
    r.id = resource_id::layer_group_info;
    r.values = std::move(ids);
    d.resources().set(r);
    // Must come last, so that the saved bytes and indexes match what was just stored.
    stamp_layer_order(d);
}

// Expects both resources to be in the present layer order already, as it records that order
// without rewriting them.
void stamp_layer_order(Document& d) {
    Document::LayerOrderStamp stamp;
    stamp.stamp = next_stamp();
    std::size_t index = 0;
    for (Layer& layer : d.layers()) layer.set_stored_place(Layer::StoredPlace{stamp.stamp, index++});
    stamp.group_info = data_of(d, resource_id::layer_group_info);
    stamp.groups_enabled = data_of(d, resource_id::layer_groups_enabled);
    d.set_layer_order_stamp(std::move(stamp));
}

}  // namespace vemora::engine::psd
