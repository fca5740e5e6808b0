#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/blend_range_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/channel_information_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/global_layer_mask_info_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_blending_ranges_data_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_mask_data_full_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_mask_data_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_mask_data_short_model.hpp"
#include "gen/interop/psd/fileformats/psd/compression_method_model.hpp"

#include <algorithm>
#include <limits>

namespace vemora::interop::api::fileformats::psd::layers {

namespace epsd = engine::psd;
using engine::ArgumentException;
using engine::ArgumentNullException;

namespace {

::vemora::interop::api::Rectangle rectangle_of(const epsd::Rect& r) {
    return ::vemora::interop::api::Rectangle(
        engine::drawing::Rectangle::from_left_top_right_bottom(r.left, r.top, r.right, r.bottom));
}
epsd::Rect rect_of(const ::vemora::interop::api::Rectangle& r) {
    const auto& v = r.value;
    return epsd::Rect{v.top(), v.left(), v.bottom(), v.right()};
}

// A range as an int: black low, black high, white low, white high, the
// first byte highest.
std::int32_t pack(const epsd::BlendRange& r) {
    return static_cast<std::int32_t>((std::uint32_t(r[0]) << 24) | (std::uint32_t(r[1]) << 16) |
                                     (std::uint32_t(r[2]) << 8) | r[3]);
}
epsd::BlendRange unpack(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return {std::uint8_t(u >> 24), std::uint8_t(u >> 16), std::uint8_t(u >> 8), std::uint8_t(u)};
}

}  // namespace

// ---- LayerMaskData

LayerMaskDataModel::LayerMaskDataModel(bool full) {
    layer().mask() = epsd::LayerMask{};
    layer().mask()->has_real = full;
}

epsd::LayerMask& LayerMaskDataModel::mask() const {
    holder_.shown_changed();
    auto& m = layer().mask();
    if (!m) m = epsd::LayerMask{};
    return *m;
}

const epsd::LayerMask* LayerMaskDataModel::find_mask() const {
    const auto& m = layer().mask();
    return m ? &*m : nullptr;
}

ByteArray LayerMaskDataModel::plane(std::int16_t id) const {
    const epsd::Channel* c = layer().channel(id);
    if (!c) return std::nullopt;
    return c->pixels();
}

void LayerMaskDataModel::set_plane(std::int16_t id, const Bytes& data, const epsd::Rect& bounds) {
    if (data.is_null()) {
        mask();
        layer().remove_channel(id);
        return;
    }
    const epsd::PlaneFormat f{bounds.width(), bounds.height(), layer().depth()};
    if (static_cast<std::uint64_t>(data.length) != f.plane_bytes())
        throw ArgumentException("The mask data holds " + std::to_string(data.length) + " bytes; a mask of " +
                                std::to_string(f.width) + "x" + std::to_string(f.height) + " samples of " +
                                std::to_string(f.depth) + " bits needs " + std::to_string(f.plane_bytes()) + ".");
    mask();
    layer().set_channel(id, f, std::vector<std::uint8_t>(data.data, data.data + data.length));
}

void LayerMaskDataModel::copy_to(epsd::Layer& target) const {
    const epsd::Layer& own = layer();
    if (&target == &own) return;
    const auto& source = own.mask();
    target.remove_channel(epsd::channel_id::user_mask);
    target.remove_channel(epsd::channel_id::real_mask);
    target.mask() = source;
    if (!source) return;
    for (std::int16_t id : {epsd::channel_id::user_mask, epsd::channel_id::real_mask}) {
        const epsd::Channel* c = own.channel(id);
        if (!c) continue;
        target.set_channel(id, {c->format().width, c->format().height, target.depth()},
                           epsd::convert_plane_depth(c->pixels(), c->format().depth, target.depth()));
    }
}

int32_t LayerMaskData::get_DataSize() {
    return static_cast<int32_t>(epsd::mask_record_size(layer().mask()));
}

namespace {
// Moves one edge of the user mask, its plane following.
template <class Edit>
void edit_bounds(LayerMaskDataModel& m, Edit edit) {
    epsd::Rect r = m.mask().bounds;
    edit(r);
    epsd::reframe_mask_channel(m.layer(), epsd::channel_id::user_mask, r, m.mask().default_color);
}
template <class Edit>
void edit_real_bounds(LayerMaskDataModel& m, Edit edit) {
    epsd::LayerMask& mask = m.mask();
    if (!mask.has_real) {
        mask.has_real = true;
        mask.real_bounds = mask.bounds;
    }
    epsd::Rect r = mask.real_bounds;
    edit(r);
    epsd::reframe_mask_channel(m.layer(), epsd::channel_id::real_mask, r, mask.real_default_color);
}
}  // namespace

int32_t LayerMaskData::get_Top() {
    return find_mask() ? find_mask()->bounds.top : 0;
}
void LayerMaskData::set_Top(int32_t v) {
    edit_bounds(*this, [&](epsd::Rect& r) { r.top = v; });
}
int32_t LayerMaskData::get_Left() {
    return find_mask() ? find_mask()->bounds.left : 0;
}
void LayerMaskData::set_Left(int32_t v) {
    edit_bounds(*this, [&](epsd::Rect& r) { r.left = v; });
}
int32_t LayerMaskData::get_Bottom() {
    return find_mask() ? find_mask()->bounds.bottom : 0;
}
void LayerMaskData::set_Bottom(int32_t v) {
    edit_bounds(*this, [&](epsd::Rect& r) { r.bottom = v; });
}
int32_t LayerMaskData::get_Right() {
    return find_mask() ? find_mask()->bounds.right : 0;
}
void LayerMaskData::set_Right(int32_t v) {
    edit_bounds(*this, [&](epsd::Rect& r) { r.right = v; });
}
uint8_t LayerMaskData::get_DefaultColor() {
    return find_mask() ? find_mask()->default_color : 0;
}
void LayerMaskData::set_DefaultColor(uint8_t v) {
    mask().default_color = v;
}
LayerMaskFlags LayerMaskData::get_Flags() {
    return static_cast<LayerMaskFlags>(find_mask() ? find_mask()->flags : 0);
}
void LayerMaskData::set_Flags(LayerMaskFlags v) {
    mask().flags = static_cast<std::uint8_t>(v);
}
ByteArray LayerMaskData::get_ImageData() {
    return plane(epsd::channel_id::user_mask);
}
void LayerMaskData::set_ImageData(const Bytes& v) {
    set_plane(epsd::channel_id::user_mask, v, mask().bounds);
}
::vemora::interop::api::Rectangle LayerMaskData::get_MaskRectangle() {
    return rectangle_of(find_mask() ? find_mask()->bounds : epsd::Rect{});
}
void LayerMaskData::set_MaskRectangle(const ::vemora::interop::api::Rectangle& v) {
    edit_bounds(*this, [&](epsd::Rect& r) { r = rect_of(v); });
}

// ---- LayerMaskDataFull: the real mask's fields and plane.

std::shared_ptr<LayerMaskDataFull> LayerMaskDataFull::ctor_000_LayerMaskDataFull() {
    auto m = std::make_shared<LayerMaskDataFull>();
    m->mask().has_real = true;
    return m;
}
ByteArray LayerMaskDataFull::get_UserMaskData() {
    return plane(epsd::channel_id::real_mask);
}
void LayerMaskDataFull::set_UserMaskData(const Bytes& v) {
    edit_real_bounds(*this, [](epsd::Rect&) {});
    set_plane(epsd::channel_id::real_mask, v, mask().real_bounds);
}
uint8_t LayerMaskDataFull::get_BackgroundColor() {
    return find_mask() ? find_mask()->real_default_color : 0;
}
void LayerMaskDataFull::set_BackgroundColor(uint8_t v) {
    edit_real_bounds(*this, [](epsd::Rect&) {});
    mask().real_default_color = v;
}
LayerMaskFlags LayerMaskDataFull::get_RealFlags() {
    return static_cast<LayerMaskFlags>(find_mask() ? find_mask()->real_flags : 0);
}
void LayerMaskDataFull::set_RealFlags(LayerMaskFlags v) {
    edit_real_bounds(*this, [](epsd::Rect&) {});
    mask().real_flags = static_cast<std::uint8_t>(v);
}
int32_t LayerMaskDataFull::get_EnclosingTop() {
    return find_mask() ? find_mask()->real_bounds.top : 0;
}
void LayerMaskDataFull::set_EnclosingTop(int32_t v) {
    edit_real_bounds(*this, [&](epsd::Rect& r) { r.top = v; });
}
int32_t LayerMaskDataFull::get_EnclosingLeft() {
    return find_mask() ? find_mask()->real_bounds.left : 0;
}
void LayerMaskDataFull::set_EnclosingLeft(int32_t v) {
    edit_real_bounds(*this, [&](epsd::Rect& r) { r.left = v; });
}
int32_t LayerMaskDataFull::get_EnclosingBottom() {
    return find_mask() ? find_mask()->real_bounds.bottom : 0;
}
void LayerMaskDataFull::set_EnclosingBottom(int32_t v) {
    edit_real_bounds(*this, [&](epsd::Rect& r) { r.bottom = v; });
}
int32_t LayerMaskDataFull::get_EnclosingRight() {
    return find_mask() ? find_mask()->real_bounds.right : 0;
}
void LayerMaskDataFull::set_EnclosingRight(int32_t v) {
    edit_real_bounds(*this, [&](epsd::Rect& r) { r.right = v; });
}
::vemora::interop::api::Rectangle LayerMaskDataFull::get_UserMaskRectangle() {
    return rectangle_of(find_mask() ? find_mask()->real_bounds : epsd::Rect{});
}
void LayerMaskDataFull::set_UserMaskRectangle(const ::vemora::interop::api::Rectangle& v) {
    edit_real_bounds(*this, [&](epsd::Rect& r) { r = rect_of(v); });
}

// ---- LayerMaskDataShort: two bytes after the fields.

std::shared_ptr<LayerMaskDataShort> LayerMaskDataShort::ctor_000_LayerMaskDataShort() {
    return std::make_shared<LayerMaskDataShort>();
}
int16_t LayerMaskDataShort::get_Padding() {
    const epsd::LayerMask* m = find_mask();
    if (!m || m->padding.size() < 2) return 0;
    return static_cast<int16_t>((m->padding[0] << 8) | m->padding[1]);
}
void LayerMaskDataShort::set_Padding(int16_t v) {
    auto& p = mask().padding;
    if (p.size() < 2) p.resize(2);
    p[0] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// ---- GlobalLayerMaskInfo

epsd::GlobalLayerMaskInfo& GlobalLayerMaskInfoModel::edit() const {
    epsd::GlobalLayerMaskInfo& g = info();
    g.present = true;
    g.has_fields = true;
    return g;
}

std::shared_ptr<GlobalLayerMaskInfo> GlobalLayerMaskInfo::ctor_000_GlobalLayerMaskInfo() {
    return std::make_shared<GlobalLayerMaskInfo>();
}
int64_t GlobalLayerMaskInfo::get_Length() {
    const epsd::GlobalLayerMaskInfo& g = info();
    if (!g.present) return 0;
    return (g.has_fields ? 13 : 0) + static_cast<int64_t>(g.filler.size());
}
int16_t GlobalLayerMaskInfo::get_OverlayColorSpace() {
    return static_cast<int16_t>(info().overlay_color_space);
}
void GlobalLayerMaskInfo::set_OverlayColorSpace(int16_t v) {
    edit().overlay_color_space = static_cast<std::uint16_t>(v);
}
// The four colour components: red, green, blue, then the fourth (alpha).
int16_t GlobalLayerMaskInfo::get_RedMask() {
    return static_cast<int16_t>(info().color[0]);
}
void GlobalLayerMaskInfo::set_RedMask(int16_t v) {
    edit().color[0] = static_cast<std::uint16_t>(v);
}
int16_t GlobalLayerMaskInfo::get_GreenMask() {
    return static_cast<int16_t>(info().color[1]);
}
void GlobalLayerMaskInfo::set_GreenMask(int16_t v) {
    edit().color[1] = static_cast<std::uint16_t>(v);
}
int16_t GlobalLayerMaskInfo::get_BlueMask() {
    return static_cast<int16_t>(info().color[2]);
}
void GlobalLayerMaskInfo::set_BlueMask(int16_t v) {
    edit().color[2] = static_cast<std::uint16_t>(v);
}
int16_t GlobalLayerMaskInfo::get_AlphaMask() {
    return static_cast<int16_t>(info().color[3]);
}
void GlobalLayerMaskInfo::set_AlphaMask(int16_t v) {
    edit().color[3] = static_cast<std::uint16_t>(v);
}
int16_t GlobalLayerMaskInfo::get_Opacity() {
    return static_cast<int16_t>(info().opacity);
}
void GlobalLayerMaskInfo::set_Opacity(int16_t v) {
    edit().opacity = static_cast<std::uint16_t>(v);
}
uint8_t GlobalLayerMaskInfo::get_Kind() {
    return info().kind;
}
void GlobalLayerMaskInfo::set_Kind(uint8_t v) {
    edit().kind = v;
}

// ---- ChannelInformation

ChannelInformationModel::ChannelInformationModel(epsd::Compression compression, int bit_depth, int psd_version)
    : compression_(compression), bit_depth_(bit_depth), psd_version_(psd_version) {}

ChannelInformationModel::ChannelInformationModel(std::shared_ptr<engine::image::LayerImage> image, std::size_t index)
    : holder_(RecordHolder(std::move(image))), index_(index) {}

ChannelInformationModel::ChannelInformationModel(std::int16_t id, epsd::Compression compression, int bit_depth,
                                                 std::int64_t length)
    : id_(id), compression_(compression), bit_depth_(bit_depth), length_(length) {}

epsd::Channel* ChannelInformationModel::channel() const {
    if (!holder_) return nullptr;
    epsd::Layer& l = holder_->record();
    if (index_ >= l.channels().size())
        throw engine::InvalidOperationException("The channel is no longer among the layer's channels.");
    return &l.channels()[index_];
}
std::int16_t ChannelInformationModel::id() const {
    const epsd::Channel* c = channel();
    return c ? c->id() : id_;
}
epsd::Compression ChannelInformationModel::compression() const {
    const epsd::Channel* c = channel();
    return c ? c->compression() : compression_;
}

std::shared_ptr<ChannelInformation> ChannelInformation::ctor_000_ChannelInformation(
    CompressionMethod compression_method, int32_t bit_depth, int32_t psd_version) {
    if (bit_depth != 1 && bit_depth != 8 && bit_depth != 16 && bit_depth != 32)
        throw engine::ArgumentOutOfRangeException("The bit depth is " + std::to_string(bit_depth) +
                                                  "; channels have 1, 8, 16 or 32 bits.");
    if (psd_version != 1 && psd_version != 2)
        throw engine::ArgumentOutOfRangeException("The version is " + std::to_string(psd_version) +
                                                  "; documents are of version 1 (PSD) or 2 (PSB).");
    return std::make_shared<ChannelInformation>(static_cast<epsd::Compression>(compression_method), bit_depth,
                                                psd_version);
}
CompressionMethod ChannelInformation::get_CompressionMethod() {
    return static_cast<CompressionMethod>(compression());
}
void ChannelInformation::set_CompressionMethod(CompressionMethod v) {
    const auto c = static_cast<epsd::Compression>(v);
    if (c != epsd::Compression::Raw && c != epsd::Compression::RLE && c != epsd::Compression::Zip &&
        c != epsd::Compression::ZipPrediction)
        throw ArgumentException("The compression method " + std::to_string(static_cast<int>(v)) + " is unknown.");
    epsd::Channel* ch = channel();
    if (!ch) {
        compression_ = c;
        return;
    }
    if (ch->compression() == c && ch->has_stored()) return;
    // Stored again in the new compression, so that saves keep it.
    const int count_width = ch->has_stored() ? ch->stored().count_width : 2;
    const epsd::PlaneFormat f = ch->format();
    auto data =
        std::make_shared<const std::vector<std::uint8_t>>(epsd::encode_plane(f, ch->pixels().data(), c, count_width));
    epsd::StoredLayout stored;
    stored.compression = c;
    stored.bytes.memory = data;
    stored.bytes.length = data->size();
    stored.count_width = count_width;
    stored.rows_offset = c == epsd::Compression::RLE ? static_cast<std::uint64_t>(f.height) * count_width : 0;
    *ch = epsd::Channel(ch->id(), f, std::move(stored));
    holder_->channels_changed();
}
int16_t ChannelInformation::get_ChannelID() {
    return id();
}
void ChannelInformation::set_ChannelID(int16_t v) {
    epsd::Channel* ch = channel();
    if (!ch) {
        id_ = v;
        return;
    }
    if (ch->id() == v) return;
    epsd::Layer& layer = holder_->record();
    if (layer.channel(v)) throw ArgumentException("The layer has a channel " + std::to_string(v) + " already.");
    if (v < epsd::channel_id::real_mask)
        throw engine::ArgumentOutOfRangeException("Channel ids run from -3 up; " + std::to_string(v) + " is none.");
    // The samples must fit the edges the new id stands for.
    const epsd::Rect expected = epsd::channel_edges(layer, v);
    if (ch->format().width != expected.width() || ch->format().height != expected.height())
        throw ArgumentException("The channel's samples do not fit the edges of channel " + std::to_string(v) + ".");
    ch->set_id(v);
    holder_->channels_changed();
}
int64_t ChannelInformation::get_Length() {
    const epsd::Channel* ch = channel();
    if (!ch) return length_;
    if (ch->has_stored())
        return ch->stored().absent ? static_cast<int64_t>(ch->stored().bytes.length)
                                   : 2 + static_cast<int64_t>(ch->stored().bytes.length);
    // Not stored yet: what a save in RLE writes.
    const int count_width = 2;
    return 2 + static_cast<int64_t>(
                   epsd::encode_plane(ch->format(), ch->pixels().data(), epsd::Compression::RLE, count_width).size());
}

// ---- Blending ranges

epsd::BlendRangePair& BlendRangeModel::pair() const {
    if (!holder_) return *own_;
    auto& r = holder_->record().blending_ranges();
    if (channel_ < 0) return r.composite;
    if (static_cast<std::size_t>(channel_) >= r.channels.size())
        throw engine::InvalidOperationException("The layer no longer has a blending range for channel " +
                                                std::to_string(channel_) + ".");
    return r.channels[static_cast<std::size_t>(channel_)];
}

std::shared_ptr<BlendRange> BlendRange::ctor_000_BlendRange() {
    return std::make_shared<BlendRange>();
}
int32_t BlendRange::get_Source() {
    return pack(pair().source);
}
void BlendRange::set_Source(int32_t v) {
    pair().source = unpack(v);
    if (holder_) {
        holder_->record().blending_ranges().present = true;
        holder_->shown_changed();
    }
}
int32_t BlendRange::get_Destination() {
    return pack(pair().destination);
}
void BlendRange::set_Destination(int32_t v) {
    pair().destination = unpack(v);
    if (holder_) {
        holder_->record().blending_ranges().present = true;
        holder_->shown_changed();
    }
}

LayerBlendingRangesDataModel::LayerBlendingRangesDataModel() {
    ranges().present = true;
}

std::shared_ptr<LayerBlendingRangesData> LayerBlendingRangesData::ctor_000_LayerBlendingRangesData() {
    return std::make_shared<LayerBlendingRangesData>();
}
int32_t LayerBlendingRangesData::get_Length() {
    return static_cast<int32_t>(epsd::blending_ranges_size(ranges()));
}
std::shared_ptr<BlendRange> LayerBlendingRangesData::get_CompositeBlendRange() {
    return std::make_shared<BlendRange>(holder(), -1);
}
void LayerBlendingRangesData::set_CompositeBlendRange(const std::shared_ptr<BlendRange>& v) {
    if (!v) throw ArgumentNullException("The composite blend range is null.");
    const epsd::BlendRangePair p = v->pair();
    ranges().composite = p;
    ranges().present = true;
    holder_.shown_changed();
}
std::shared_ptr<Array<std::shared_ptr<BlendRange>>> LayerBlendingRangesData::get_ChannelBlendRanges() {
    std::vector<std::shared_ptr<BlendRange>> out;
    for (std::size_t i = 0; i < ranges().channels.size(); ++i)
        out.push_back(std::make_shared<BlendRange>(holder(), static_cast<int>(i)));
    return std::make_shared<Array<std::shared_ptr<BlendRange>>>(std::move(out));
}
void LayerBlendingRangesData::set_ChannelBlendRanges(const std::shared_ptr<Array<std::shared_ptr<BlendRange>>>& v) {
    if (!v) throw ArgumentNullException("The channel blend ranges are null.");
    std::vector<epsd::BlendRangePair> pairs;
    for (const auto& item : v->items) {
        if (!item) throw ArgumentNullException("A channel blend range is null.");
        pairs.push_back(item->pair());
    }
    ranges().channels = std::move(pairs);
    ranges().present = true;
    holder_.shown_changed();
}

}  // namespace vemora::interop::api::fileformats::psd::layers
