// A layer's mask record, channel list and blending ranges, and the
// document's global mask record. Each record read from a layer is a view of
// that layer's record (edits go to the layer at once); a record made by its
// constructor holds a record of its own until it is handed to a layer,
// which then takes a copy.
#pragma once

#include "gen/interop/layers/fileformats/psd/layers/blend_range_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/channel_information_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/global_layer_mask_info_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_blending_ranges_data_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_hash_calculator_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_mask_data_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/linked_layers_manager_base.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/layer.hpp"

#include <cstddef>
#include <memory>
#include <optional>

namespace vemora::interop::api::fileformats::psd {
class PsdImage;
}

namespace vemora::interop::api::fileformats::psd::layers {

// Where a view's record lives: in a layer (reached through the layer's
// image, which keeps its pixels and its document's composite in step with
// the record) or in a private record of the view's own.
class RecordHolder {
public:
    RecordHolder() : own_(std::make_shared<engine::psd::Layer>()) {}
    explicit RecordHolder(std::shared_ptr<engine::image::LayerImage> image) : image_(std::move(image)) {}
    // The record, with the layer's pixel edits written into it.
    engine::psd::Layer& record() const { return image_ ? image_->record() : *own_; }
    bool in_layer() const { return image_ != nullptr; }
    // Something that shows changed (mask, blending): the composite is
    // computed anew.
    void shown_changed() const {
        if (image_) image_->appearance_changed();
    }
    // The channels changed: the layer's pixels are read again.
    void channels_changed() const {
        if (image_) image_->record_changed();
    }

private:
    std::shared_ptr<engine::image::LayerImage> image_;
    std::shared_ptr<engine::psd::Layer> own_;
};

// The mask record of a layer, with the user mask (channel -2) and real
// mask (channel -3) pixels. A standalone record keeps them in a private
// layer record, so that both kinds hold their data the same way.
class LayerMaskDataModel : public gen::LayerMaskDataBase {
public:
    // A standalone record: an empty mask, short or full.
    explicit LayerMaskDataModel(bool full = false);

    // Makes this a view of a layer's mask.
    void view(std::shared_ptr<engine::image::LayerImage> image) { holder_ = RecordHolder(std::move(image)); }
    engine::psd::Layer& layer() const { return holder_.record(); }
    // The mask it edits; a layer whose mask was removed gets one back
    // when this view is written to.
    engine::psd::LayerMask& mask() const;
    const engine::psd::LayerMask* find_mask() const;

    // The pixels of mask channel `id` as one byte per sample (the plane's
    // native samples), and the setter that checks their size.
    ByteArray plane(std::int16_t id) const;
    void set_plane(std::int16_t id, const Bytes& data, const engine::psd::Rect& bounds);

    // Copies this record (fields and mask planes) into `target`.
    void copy_to(engine::psd::Layer& target) const;

protected:
    RecordHolder holder_;
};

class ChannelInformationModel : public gen::ChannelInformationBase {
public:
    // A standalone channel (made by the constructor).
    ChannelInformationModel(engine::psd::Compression compression, int bit_depth, int psd_version);
    // A view of channel `index` of a layer.
    ChannelInformationModel(std::shared_ptr<engine::image::LayerImage> image, std::size_t index);
    // A standalone channel read from a record that stores it elsewhere (a
    // filter-effect mask): its id, compression, depth and stored length.
    ChannelInformationModel(std::int16_t id, engine::psd::Compression compression, int bit_depth, std::int64_t length);

    // The channel in the record, or null for a standalone one.
    engine::psd::Channel* channel() const;
    std::int16_t id() const;
    engine::psd::Compression compression() const;

protected:
    std::optional<RecordHolder> holder_;
    std::size_t index_ = 0;
    // Standalone state.
    std::int16_t id_ = 0;
    engine::psd::Compression compression_ = engine::psd::Compression::Raw;
    int bit_depth_ = 8;
    int psd_version_ = 1;
    std::int64_t length_ = 0;
};

class LayerBlendingRangesDataModel : public gen::LayerBlendingRangesDataBase {
public:
    LayerBlendingRangesDataModel();
    explicit LayerBlendingRangesDataModel(std::shared_ptr<engine::image::LayerImage> image)
        : holder_(std::move(image)) {}
    engine::psd::BlendingRanges& ranges() const { return holder_.record().blending_ranges(); }
    const RecordHolder& holder() const { return holder_; }

protected:
    RecordHolder holder_;
};

// One range pair: the composite's or one channel's of a layer, or a
// standalone pair.
class BlendRangeModel : public gen::BlendRangeBase {
public:
    BlendRangeModel() : own_(std::make_shared<engine::psd::BlendRangePair>()) {}
    // Channel `channel` of a record's ranges; -1 for the composite gray.
    BlendRangeModel(RecordHolder holder, int channel) : holder_(std::move(holder)), channel_(channel) {}
    engine::psd::BlendRangePair& pair() const;

protected:
    std::optional<RecordHolder> holder_;
    int channel_ = -1;
    std::shared_ptr<engine::psd::BlendRangePair> own_;
};

class GlobalLayerMaskInfoModel : public gen::GlobalLayerMaskInfoBase {
public:
    GlobalLayerMaskInfoModel() : own_(std::make_shared<engine::psd::GlobalLayerMaskInfo>()) {}
    explicit GlobalLayerMaskInfoModel(std::shared_ptr<engine::psd::Document> document)
        : document_(std::move(document)) {}
    engine::psd::GlobalLayerMaskInfo& info() const { return document_ ? document_->global_mask() : *own_; }
    // Writing a field gives a record that had none its fields.
    engine::psd::GlobalLayerMaskInfo& edit() const;

protected:
    std::shared_ptr<engine::psd::Document> document_;
    std::shared_ptr<engine::psd::GlobalLayerMaskInfo> own_;
};

class LayerHashCalculatorModel : public gen::LayerHashCalculatorBase {
public:
    explicit LayerHashCalculatorModel(std::shared_ptr<engine::image::LayerImage> image) : holder_(std::move(image)) {}
    const engine::psd::Layer& layer() const { return holder_.record(); }

protected:
    RecordHolder holder_;
};

class LinkedLayersManagerModel : public gen::LinkedLayersManagerBase {
public:
    // The manager of a document image's layers.
    explicit LinkedLayersManagerModel(std::shared_ptr<psd::PsdImage> image) : image_(std::move(image)) {}
    engine::psd::Document& document() const;
    psd::PsdImage& image() const { return *image_; }

protected:
    std::shared_ptr<psd::PsdImage> image_;  // never null
};

}  // namespace vemora::interop::api::fileformats::psd::layers
