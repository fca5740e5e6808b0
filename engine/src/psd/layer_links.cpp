/*
 * Keeps layer links as one 16-bit group id per layer, in record order, with 0 for an unlinked
 * layer. Edits check their indices first, then change a copy of the whole id list, clear groups
 * left with one layer and store the list back, so a refused index leaves the document unchanged.
 */
#include "vemora/engine/psd/layer_links.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/per_layer_resources.hpp"

#include <algorithm>

namespace vemora::engine::psd {

namespace {

// The group of each record, in the records' current order: the stored ids
// follow their records when records move.
std::vector<std::uint16_t> group_ids(const Document& d) {
    std::vector<std::uint16_t> ids = layer_group_ids(d).value_or(std::vector<std::uint16_t>{});
    // A missing or shorter stored list gets 0 for the rest and a longer one is cut, so an index
    // that passed check is valid here.
    ids.resize(d.layers().size(), 0);
    return ids;
}

void store(Document& d, std::vector<std::uint16_t> ids) {
    set_layer_group_ids(d, std::move(ids));
}

void check(const Document& d, std::size_t layer) {
    if (layer >= d.layers().size())
        throw ArgumentOutOfRangeException("Layer " + std::to_string(layer) + " is not in the document (it has " +
                                          std::to_string(d.layers().size()) + ").");
}

// Ends groups that are left with a single layer.
void drop_single(std::vector<std::uint16_t>& ids) {
    for (std::uint16_t& id : ids)
        if (id && std::count(ids.begin(), ids.end(), id) == 1) id = 0;
}

}  // namespace

std::uint16_t link_group_id(const Document& d, std::size_t layer) {
    check(d, layer);
    return group_ids(d)[layer];
}

std::vector<std::size_t> layers_in_link_group(const Document& d, std::uint16_t id) {
    std::vector<std::size_t> out;
    if (id == 0) return out;
    const auto ids = group_ids(d);
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) out.push_back(i);
    return out;
}

std::uint16_t link_layers(Document& d, const std::vector<std::size_t>& layers) {
    for (std::size_t l : layers) check(d, l);
    auto ids = group_ids(d);
    // Ids below the highest are not reused: {0, 2, 5} gives 6. At 0xFFFF the next id would wrap to
    // 0, the mark of an unlinked layer.
    const std::uint16_t highest = ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end());
    if (highest == 0xFFFF) throw InvalidOperationException("The document has no link group id left.");
    const std::uint16_t id = static_cast<std::uint16_t>(highest + 1);
    for (std::size_t l : layers) ids[l] = id;
    drop_single(ids);
    // Linking a single layer, or one layer listed twice, leaves one holder of the new id, which
    // drop_single clears; the result is then 0.
    const std::uint16_t result = std::count(ids.begin(), ids.end(), id) ? id : 0;
    store(d, std::move(ids));
    return result;
}

void unlink_layer(Document& d, std::size_t layer) {
    check(d, layer);
    auto ids = group_ids(d);
    if (ids[layer] == 0) return;
    ids[layer] = 0;
    drop_single(ids);
    store(d, std::move(ids));
}

}  // namespace vemora::engine::psd
