// What a save brings into step in the image resources: the blocks kept per
// layer follow the records, and the thumbnail follows the merged image.
#include "sections.hpp"
#include "vemora/engine/psd/per_layer_resources.hpp"
#include "vemora/engine/psd/thumbnail.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace vemora::engine::psd::detail {

namespace {

// A per-layer block written in the records' order: its values follow
// their records (layers past the stored ones get the block's default,
// values of removed layers go). An unchanged block keeps its bytes.
template <class T, class V>
void per_layer(ImageResources& res, std::uint16_t id, const std::optional<std::vector<V>>& values) {
    if (!values || !res.find(id)) return;
    T v;
    v.id = id;
    v.values = *values;
    std::vector<std::uint8_t> data = encode_resource(v);
    if (data != res.find(id)->data) res.set_data(id, std::move(data));
}

void sync_selection(ImageResources& res, const LayerList& layers) {
    const ImageResource* r = res.find(resource_id::layer_selection_ids);
    if (!r) return;
    LayerSelectionIds sel;
    try {
        sel = decode_resource_as<LayerSelectionIds>(*r);
    } catch (const PsdImageResourceException&) {
        return;
    }
    std::unordered_set<std::uint32_t> present;
    for (const Layer& l : layers)
        if (auto id = l.layer_id()) present.insert(*id);
    const auto gone =
        std::remove_if(sel.ids.begin(), sel.ids.end(), [&](std::uint32_t id) { return !present.count(id); });
    if (gone == sel.ids.end()) return;
    sel.ids.erase(gone, sel.ids.end());
    res.set(sel);
}

void sync_target(ImageResources& res, std::size_t count) {
    const ImageResource* r = res.find(resource_id::layer_state);
    if (!r) return;
    Int16ListResource state;
    try {
        state = decode_resource_as<Int16ListResource>(*r);
    } catch (const PsdImageResourceException&) {
        return;
    }
    if (state.values.size() == 1 && state.values[0] < count) return;
    const std::uint16_t last = count ? static_cast<std::uint16_t>(std::min<std::size_t>(count - 1, 0xFFFF)) : 0;
    state.values = {state.values.empty() ? last : std::min(state.values[0], last)};
    res.set_data(resource_id::layer_state, encode_resource(state));
}

void sync_thumbnail(ImageResources& res, const Document& d) {
    // Reduced from the composite's rows as they are drawn, once for both.
    std::optional<ThumbnailPixels> px;
    for (std::uint16_t id : {resource_id::thumbnail, resource_id::thumbnail_ps4}) {
        const ImageResource* r = res.find(id);
        if (!r) continue;
        if (!px) px = thumbnail_pixels(*d.merged_rows(SampleType::UInt8));
        Thumbnail t;
        try {
            t = decode_resource_as<Thumbnail>(*r);
        } catch (const PsdImageResourceException&) {
            t = Thumbnail{};
        }
        if (t.format != 0) t.format = 1;
        set_thumbnail_argb(t, px->argb, px->width, px->height, id == resource_id::thumbnail_ps4);
        res.set_data(id, encode_resource(ResourceValue(t)));
    }
}

}  // namespace

ImageResources resources_for_save(const Document& d, bool merged_changed) {
    ImageResources res = d.resources();
    const std::size_t count = d.layers().size();
    per_layer<Int16ListResource>(res, resource_id::layer_group_info, layer_group_ids(d));
    per_layer<ByteListResource>(res, resource_id::layer_groups_enabled, layer_groups_enabled(d));
    sync_selection(res, d.layers());
    if (count) sync_target(res, count);
    if (merged_changed && d.width() > 0 && d.height() > 0) sync_thumbnail(res, d);
    return res;
}

}  // namespace vemora::engine::psd::detail
