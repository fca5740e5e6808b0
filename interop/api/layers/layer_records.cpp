// The Layer members over its mask, blending ranges and channel list, and
// the members that take layers: hashes and links.
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/adjustment_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/blend_range_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/channel_information_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_blending_ranges_data_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_hash_calculator_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_mask_data_full_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_mask_data_short_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/linked_layers_manager_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"
#include "vemora/engine/psd/layer_groups.hpp"
#include "vemora/engine/psd/layer_hash.hpp"
#include "vemora/engine/psd/layer_links.hpp"

#include <algorithm>

namespace vemora::interop::api::fileformats::psd::layers {

namespace epsd = engine::psd;
using engine::ArgumentException;
using engine::ArgumentNullException;

// ---- Layer: mask

std::shared_ptr<LayerMaskData> Layer::get_LayerMaskData() {
    // A layer without a mask gives null here, not an empty record. The class is picked from
    // has_real at the moment of the call: a mask with real-mask data comes back as the full kind,
    // any other as the short kind.
    const auto& mask = record().mask();
    if (!mask) return nullptr;
    std::shared_ptr<LayerMaskData> view;
    if (mask->has_real)
        view = std::make_shared<LayerMaskDataFull>();
    else
        view = std::make_shared<LayerMaskDataShort>();
    // Points the new object at this layer's image in place of the private record its constructor
    // made, so that reads and edits reach the layer.
    view->view(layer_image_ref());
    return view;
}

// Null takes the mask away; a record is copied in, so later edits of a standalone record do not
// reach the layer.
void Layer::set_LayerMaskData(const std::shared_ptr<LayerMaskData>& v) {
    epsd::Layer& l = record();
    if (!v) {
        // The two pixel channels go together with the record, so that no mask channel stays behind
        // without a mask that gives its bounds.
        l.remove_channel(epsd::channel_id::user_mask);
        l.remove_channel(epsd::channel_id::real_mask);
        l.mask().reset();
    } else {
        v->copy_to(l);
    }
    // Runs for both branches, since losing a mask changes the composite just as gaining one does.
    appearance_changed();
}

void Layer::call_000_AddLayerMask(const std::shared_ptr<LayerMaskData>& layer_mask) {
    // Null is an error here, while set_LayerMaskData takes it as a request to remove the mask.
    if (!layer_mask) throw ArgumentNullException("The layer mask is null.");
    layer_mask->copy_to(record());
    appearance_changed();
}

void Layer::call_000_ApplyLayerMask() {
    // The const reference makes the checks below use the const accessors; the edit asks for the
    // record again once they have passed.
    const epsd::Layer& r = record();
    // A group, an adjustment layer and a shape drawn from its settings keep
    // no pixels of their own that could take the mask in. A fill layer, a
    // text layer and a smart object may hold pixels, but the next edit of
    // their settings or contents draws them anew: the mask would be lost
    // either way, and the layer would show unmasked.
    bool redrawn = epsd::is_fill_layer(r);
    // One of these blocks is enough to mark the layer as redrawn, whether or not it holds pixels
    // now.
    for (const char* key : {"TySh", "SoLd", "SoLE", "PlLd", "plLd"})
        redrawn = redrawn || r.blocks().find(epsd::fourcc(key));
    // An absent or disabled mask passes this check. With an enabled mask, a redrawn layer is
    // refused whatever its bounds, while a group, an adjustment layer or a fill is refused only
    // when its bounds are empty. So a group with empty bounds throws, and an ordinary 100x50 pixel
    // layer goes on. The throw comes before any change to the record.
    if (r.mask() && !r.mask()->disabled() &&
        (redrawn ||
         (r.bounds().empty() &&
          (r.is_group() || dynamic_cast<const adjustmentlayers::AdjustmentLayer*>(this) || epsd::fill_kind(r)))))
        throw engine::InvalidOperationException(
            "The layer keeps no pixels of its own to apply its mask to; a group, an adjustment layer, a fill, a text "
            "layer or a smart object is drawn from its settings or contents and keeps its mask.");
    // The record is edited first and the image told afterwards: record_changed has the pixels read
    // again, which appearance_changed would not do.
    epsd::apply_user_mask(record());
    record_changed();
}

// ---- Layer: blending ranges

std::shared_ptr<LayerBlendingRangesData> Layer::get_LayerBlendingRangesData() {
    // Makes a new view at each call; two of them edit the same ranges of the same layer.
    return std::make_shared<LayerBlendingRangesData>(layer_image_ref());
}

void Layer::set_LayerBlendingRangesData(const std::shared_ptr<LayerBlendingRangesData>& v) {
    // The conditional yields a value, so the ranges are copied before the assignment, even when v
    // is a view of this same layer. Null puts default ranges back.
    record().blending_ranges() = v ? v->ranges() : epsd::BlendingRanges{};
    appearance_changed();
}

// ---- Layer: channels

std::shared_ptr<Array<std::shared_ptr<ChannelInformation>>> Layer::get_ChannelInformation() {
    std::vector<std::shared_ptr<ChannelInformation>> out;
    // A view knows its channel by position, so it is tied to the order of the list as it stands
    // now. Replacing the list through set_ChannelInformation can put another channel at that
    // index.
    for (std::size_t i = 0; i < record().channels().size(); ++i)
        out.push_back(std::make_shared<ChannelInformation>(layer_image_ref(), i));
    return std::make_shared<Array<std::shared_ptr<ChannelInformation>>>(std::move(out));
}

// The list names the channels the layer keeps, in order: a channel of this
// layer stays as it is, one of another layer is copied, a standalone one
// becomes a blank channel of the layer's (or its mask's) size. Channels
// the list leaves out are removed.
void Layer::set_ChannelInformation(const std::shared_ptr<Array<std::shared_ptr<ChannelInformation>>>& v) {
    if (!v) throw ArgumentNullException("The channel information is null.");
    epsd::Layer& l = record();
    // The new list is built apart from the layer's own. A throw part way leaves the layer as it
    // was, and items that view this layer's channels can still be read while the list grows.
    std::vector<epsd::Channel> next;
    for (const auto& item : v->items) {
        if (!item) throw ArgumentNullException("A channel information item is null.");
        const std::int16_t id = item->id();
        // The mask ids -2 and -3 pass; -4 is the first one refused.
        if (id < epsd::channel_id::real_mask)
            throw engine::ArgumentOutOfRangeException("Channel ids run from -3 up; " + std::to_string(id) +
                                                      " is none.");
        // Looks through the channels taken so far, so the second item with the same id is the one
        // that throws.
        if (std::any_of(next.begin(), next.end(), [&](const epsd::Channel& c) { return c.id() == id; }))
            throw ArgumentException("The list names channel " + std::to_string(id) + " twice.");
        // The size is worked out for each id, because a mask channel follows the mask's bounds and
        // not the layer's.
        const epsd::Rect edges = epsd::channel_edges(l, id);
        const epsd::PlaneFormat f{edges.width(), edges.height(), l.depth()};
        if (const epsd::Channel* c = item->channel()) {
            // The format holds the depth as well as the size: an 8-bit channel does not fit a
            // 16-bit layer of equal width and height.
            if (c->format() != f)
                throw ArgumentException("Channel " + std::to_string(id) + " of another layer has samples of " +
                                        std::to_string(c->format().width) + "x" + std::to_string(c->format().height) +
                                        "; this layer needs " + std::to_string(f.width) + "x" +
                                        std::to_string(f.height) + ".");
            next.push_back(*c);
        } else {
            // Only the id of a standalone item is used. Its samples start as zeros in this layer's
            // size and depth.
            next.emplace_back(id, f, std::vector<std::uint8_t>(f.plane_bytes()));
        }
    }
    // Last use of the old channels: the views in the list have been copied from by now.
    l.channels() = std::move(next);
    record_changed();
}

// ---- LayerHashCalculator

std::shared_ptr<LayerHashCalculator> LayerHashCalculator::ctor_000_LayerHashCalculator(
    const std::shared_ptr<Layer>& layer) {
    if (!layer) throw ArgumentNullException("The layer is null.");
    return std::make_shared<LayerHashCalculator>(layer->layer_image_ref());
}
int32_t LayerHashCalculator::call_000_GetChannelsHash() {
    // Computed from the layer's record at each call, so edits made since the calculator was built
    // count. The result is signed: 0xFFFFFFFF comes back as -1.
    return static_cast<int32_t>(epsd::layer_channels_hash(layer()));
}
int32_t LayerHashCalculator::call_000_GetBlendingHash() {
    return static_cast<int32_t>(epsd::layer_blending_hash(layer()));
}
int32_t LayerHashCalculator::call_000_GetContentHash() {
    return static_cast<int32_t>(epsd::layer_content_hash(layer()));
}

// ---- LinkedLayersManager

epsd::Document& LinkedLayersManagerModel::document() const {
    return image_->document();
}

namespace {

// Turns a layer into its index in the document and refuses null and layers from elsewhere. Index 0
// is a valid answer; the test below asks whether one was found.
std::size_t index_in(const epsd::Document& d, const std::shared_ptr<Layer>& layer) {
    if (!layer) throw ArgumentNullException("The layer is null.");
    const auto at = d.layers().index_of(layer->record());
    if (!at) throw ArgumentException("The layer '" + layer->record().name() + "' is not in this document.");
    return *at;
}

}  // namespace

int16_t LinkedLayersManager::call_000_LinkLayers(const std::shared_ptr<Array<std::shared_ptr<Layer>>>& layers) {
    if (!layers) throw ArgumentNullException("The layers are null.");
    std::vector<std::size_t> at;
    // Every layer is looked up before any is linked, so a null or foreign layer in the list throws
    // with the document's links unchanged.
    for (const auto& l : layers->items) at.push_back(index_in(document(), l));
    // The id is handed out as a signed 16-bit number: 40000 becomes -25536.
    return static_cast<int16_t>(epsd::link_layers(document(), at));
}

void LinkedLayersManager::call_000_UnlinkLayer(const std::shared_ptr<Layer>& layer) {
    epsd::unlink_layer(document(), index_in(document(), layer));
}

std::shared_ptr<Array<std::shared_ptr<Layer>>> LinkedLayersManager::call_000_GetLayersByLinkGroupId(
    int16_t link_group_id) {
    std::vector<std::shared_ptr<Layer>> out;
    // The cast undoes the one made when ids are handed out: -25536 is looked up as 40000. A group
    // without layers gives an empty array, not null.
    for (std::size_t i : epsd::layers_in_link_group(document(), static_cast<std::uint16_t>(link_group_id)))
        out.push_back(image().layer_at(i));
    return std::make_shared<Array<std::shared_ptr<Layer>>>(std::move(out));
}

int16_t LinkedLayersManager::call_000_GetLinkGroupId(const std::shared_ptr<Layer>& layer) {
    return static_cast<int16_t>(epsd::link_group_id(document(), index_in(document(), layer)));
}

}  // namespace vemora::interop::api::fileformats::psd::layers
