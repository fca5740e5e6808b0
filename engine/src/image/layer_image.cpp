#include "vemora/engine/image/layer_image.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/geometry.hpp"
#include "vemora/engine/image/smart_object.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/psd/layer_groups.hpp"
#include "vemora/engine/psd/layer_hash.hpp"
#include "vemora/engine/psd/layer_metadata.hpp"
#include "vemora/engine/psd/text_engine_data.hpp"
#include "vemora/engine/image/transform.hpp"
#include "vemora/engine/psd/type_tool.hpp"
#include "vemora/engine/psd/warp.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <unordered_set>
#include <utility>

namespace vemora::engine::image {

namespace {

// The private document of a layer on its own: RGB with transparency, of the
// layer's size.
std::shared_ptr<psd::Document> private_document(const psd::Rect& bounds, int depth) {
    const auto w = static_cast<std::uint32_t>(std::max<std::int64_t>(1, bounds.width()));
    const auto h = static_cast<std::uint32_t>(std::max<std::int64_t>(1, bounds.height()));
    return std::make_shared<psd::Document>(psd::Document::create(w, h, psd::ColorMode::RGB, depth, 4));
}

// A record of `from` in `to`'s colour mode and depth.
int document_color_channels(const psd::Document& d) {
    return psd::color_channel_count(d.color_mode(), d.header().channels);
}

void convert_record(const psd::Document& from, const psd::Document& to, psd::Layer& record) {
    if (from.color_mode() == to.color_mode() && from.depth() == to.depth()) return;
    const Raster rgba = from.layer_rgba(record, to.depth() == 8 ? SampleType::UInt8 : SampleType::Float32);
    write_layer_pixels(to, record, rgba);
    if (from.depth() != to.depth()) convert_mask_depths(record, from.depth(), to.depth());
}

// The rectangle a record's pixels cover in `doc`: its bounds, for a group
// the bounds of the layers in it, for an artboard its rectangle. `near`:
// where the record lay last, moved to where it lies.
psd::Rect area_of(const psd::Document& doc, const psd::Layer& rec, std::size_t& near) {
    if (!rec.is_group()) return rec.bounds();
    // An artboard is drawn as a canvas of its own, held to its rectangle:
    // its pixels are that rectangle's. One whose block cannot be read is
    // drawn as a plain group.
    try {
        if (const auto board = psd::read_artboard(rec)) return board->rect();
    } catch (const Exception&) {
    }
    const auto at = doc.layers().index_of(rec, near);
    if (!at) return psd::Rect{};
    near = *at;
    return psd::group_bounds(doc.layers(), *at);
}

}  // namespace

LayerImage::LayerImage(std::shared_ptr<psd::Document> document, std::shared_ptr<psd::Layer> record)
    : RasterImage(Raster(), std::nullopt), document_(std::move(document)), record_(std::move(record)) {
    if (!document_ || !record_) throw ArgumentNullException("A layer needs its record and its document.");
    store_ = channel_store();
    file_format_ = FileFormat::Psd;
    PsdOptions o;
    o.color_mode = psd::ColorMode::RGB;
    o.channel_bits_count = document_->depth() == 16 ? 16 : 8;
    o.channels_count = 4;
    original_options_ = o;
}

std::shared_ptr<LayerImage> LayerImage::standalone(psd::Layer record, int depth) {
    record.set_depth(depth);
    auto doc = private_document(record.bounds(), depth);
    auto shared = std::make_shared<psd::Layer>(std::move(record));
    doc->layers().push_back(shared);
    auto image = std::make_shared<LayerImage>(std::move(doc), std::move(shared));
    image->standalone_ = true;
    return image;
}

std::shared_ptr<LayerImage> LayerImage::empty() {
    psd::Layer record;
    record.blending_ranges().present = true;
    record.blending_ranges().channels.resize(3);
    return standalone(std::move(record));
}

std::shared_ptr<LayerImage> LayerImage::of_raster(const RasterImage& raster) {
    psd::Layer record;
    record.blending_ranges().present = true;
    record.blending_ranges().channels.resize(3);
    auto doc = private_document(psd::Rect{0, 0, raster.height(), raster.width()}, 8);
    write_layer_pixels(*doc, record, raster.pixels());
    return standalone(std::move(record));
}

std::shared_ptr<LayerImage> LayerImage::of_planes(const psd::Rect& bounds, const std::vector<std::uint8_t>& red,
                                                  const std::vector<std::uint8_t>& green,
                                                  const std::vector<std::uint8_t>& blue, std::string_view name) {
    if (bounds.right < bounds.left || bounds.bottom < bounds.top)
        throw ArgumentException("The bounds have a negative width or height.");
    const auto n = static_cast<std::size_t>(bounds.width() * bounds.height());
    for (const auto* plane : {&red, &green, &blue})
        if (plane->size() != n)
            throw ArgumentException("A colour plane holds " + std::to_string(plane->size()) +
                                    " bytes; the bounds need width x height = " + std::to_string(n) + ".");
    psd::Layer record;
    record.set_depth(8);
    record.set_bounds(bounds);
    record.set_name(name);
    const psd::PlaneFormat f{bounds.width(), bounds.height(), 8};
    record.set_channel(psd::channel_id::transparency, f, std::vector<std::uint8_t>(n, 255));
    record.set_channel(0, f, red);
    record.set_channel(1, f, green);
    record.set_channel(2, f, blue);
    record.blending_ranges().present = true;
    record.blending_ranges().channels.resize(3);
    return standalone(std::move(record));
}

psd::Layer& LayerImage::record() const {
    sync();
    return *record_;
}

std::optional<std::size_t> LayerImage::find_index() const {
    const auto at = document_->layers().index_of(*record_, *place_);
    if (at) *place_ = *at;
    return at;
}

std::size_t LayerImage::index() const {
    auto at = find_index();
    if (!at) throw InvalidOperationException("The layer is no longer in its document.");
    return *at;
}

psd::Rect LayerImage::area() const {
    return area_of(*document_, *record_, *place_);
}

PixelStore LayerImage::channel_store() const {
    const SampleType type = sample_type_of_depth(document_->depth());
    const PixelFormat format{ColorModel::RGB, true, type};
    if (record_->is_group()) {
        // A group's pixels are its layers composited alone, as the
        // compositor draws the group, over the bounds they cover. Finding
        // those walks the group's layers: it waits until the size is asked
        // for, so that listing the groups of a document of many, or
        // editing one, takes no walk of each.
        auto b = std::make_shared<psd::Rect>();
        return PixelStore(
            [doc = document_, rec = record_, b, near = place_] {
                *b = area_of(*doc, *rec, *near);
                return std::pair<int, int>(static_cast<int>(b->width()), static_cast<int>(b->height()));
            },
            format,
            [doc = document_, rec = record_, type, format, b, near = place_] {
                const auto at = doc->layers().index_of(*rec, *near);
                if (!at || b->empty())
                    return Raster(static_cast<int>(b->width()), static_cast<int>(b->height()), format);
                return composite::Compositor(*doc).render_layer(*at, type, *b);
            });
    }
    const psd::Rect& b = record_->bounds();
    return PixelStore(static_cast<int>(b.width()), static_cast<int>(b.height()), format,
                      [doc = document_, rec = record_, type] { return doc->layer_rgba(*rec, type); });
}

void LayerImage::layers_changed() {
    // A group's pixels picture its layers: drawn anew once they change.
    if (record_->is_group() && !store_.modified()) store_ = channel_store();
}

void LayerImage::pixels_touched() {
    if (record_->is_group()) {
        // The pixels of a group are its layers'; they are not stored.
        store_ = channel_store();
        throw NotSupportedException("The pixels of a layer group are the composite of its layers; edit its layers.");
    }
    dirty_ = true;
    // The document keeps this image until its pixels are in the record,
    // whoever else lets it go.
    if (auto doc = owner_.lock(); doc && doc->document() == document_) doc->hold_edited(shared_from_this());
    appearance_changed();
}

void LayerImage::appearance_changed() {
    if (auto doc = owner_.lock(); doc && doc->document() == document_) {
        // An edit of the record may have made it a group.
        if (record_->is_group()) doc->note_group(shared_from_this());
        doc->layers_changed();
    }
}

void LayerImage::sync() const {
    if (!dirty_) return;
    dirty_ = false;
    write_layer_pixels(*document_, *record_, store_.get());
}

void LayerImage::record_changed() {
    sync();
    store_ = channel_store();
    bits_per_pixel_ = 0;
    appearance_changed();
}

void LayerImage::moved_to(std::shared_ptr<psd::Document> document) {
    sync();
    document_ = std::move(document);
    standalone_ = false;
    record_->set_depth(document_->depth());
    store_ = channel_store();
}

void LayerImage::detach() {
    sync();
    const psd::Document& from = *document_;
    const psd::Rect& b = record_->bounds();
    auto doc = std::make_shared<psd::Document>(psd::Document::create(
        static_cast<std::uint32_t>(std::max<std::int64_t>(1, b.width())),
        static_cast<std::uint32_t>(std::max<std::int64_t>(1, b.height())), from.color_mode(), from.depth(),
        psd::color_channel_count(from.color_mode(), from.header().channels) + 1, from.version()));
    doc->color_mode_data() = from.color_mode_data();
    carry_linked_files(from, *doc, *record_);
    composite::carry_patterns(from, *doc, *record_);
    doc->layers().push_back(record_);
    document_ = std::move(doc);
    owner_.reset();
    standalone_ = true;
}

std::shared_ptr<LayerImage> LayerImage::copy() const {
    sync();
    auto image = std::make_shared<LayerImage>(document_, std::make_shared<psd::Layer>(*record_));
    image->detach();
    return image;
}

void LayerImage::merge_into(LayerImage& target) const {
    if (&target == this || target.record_ == record_) throw ArgumentException("A layer cannot be merged into itself.");
    sync();
    target.sync();
    const psd::Document& into = *target.document_;
    // The two records alone, in the target's document settings: the target
    // as plain pixels under this layer as it shows.
    psd::Document work = psd::Document::create(
        std::max<std::uint32_t>(1, into.width()), std::max<std::uint32_t>(1, into.height()), into.color_mode(),
        into.depth(), psd::color_channel_count(into.color_mode(), into.header().channels) + 1);
    work.color_mode_data() = into.color_mode_data();
    psd::Layer below = *target.record_;
    below.mask().reset();
    below.set_opacity(255);
    below.set_blend_mode(psd::BlendMode::Normal);
    below.set_visible(true);
    below.set_clipping(0);
    below.blocks().set(psd::ByteValueBlock{psd::fourcc("iOpa"), 255});
    psd::Layer above = *record_;
    above.set_visible(true);
    above.set_clipping(0);
    convert_record(*document_, work, above);
    // The two draw with their documents' patterns.
    composite::carry_patterns(into, work, below);
    composite::carry_patterns(*document_, work, above);
    work.layers().push_back(std::move(below));
    work.layers().push_back(std::move(above));
    const psd::Rect& a = target.record_->bounds();
    const psd::Rect& b = record_->bounds();
    psd::Rect area = a.empty()   ? b
                     : b.empty() ? a
                                 : psd::Rect{std::min(a.top, b.top), std::min(a.left, b.left),
                                             std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
    if (area.empty()) return;
    composite::Compositor compositor(work);
    const Raster merged = compositor.render(sample_type_of_depth(into.depth()), area);
    psd::Layer& out = *target.record_;
    out.set_bounds(area);
    write_layer_pixels(into, out, merged);
    target.record_changed();
}

void LayerImage::draw_image(int x, int y, const RasterImage& image) {
    Raster& dst = edit_pixels();
    const Raster src = imaging::convert(image.pixels(), PixelFormat{ColorModel::RGB, true, SampleType::Float32});
    const PixelFormat f = dst.format();
    const int n = f.channels();
    auto get = [&](const std::uint8_t* row, std::size_t i) -> float {
        switch (f.type) {
            case SampleType::UInt8:
                return row[i] / 255.0f;
            case SampleType::UInt16:
                return reinterpret_cast<const std::uint16_t*>(row)[i] / 65535.0f;
            case SampleType::Float32:
                return reinterpret_cast<const float*>(row)[i];
        }
        return 0;
    };
    auto put = [&](std::uint8_t* row, std::size_t i, float v) {
        switch (f.type) {
            case SampleType::UInt8:
                row[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
                break;
            case SampleType::UInt16:
                reinterpret_cast<std::uint16_t*>(row)[i] =
                    static_cast<std::uint16_t>(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f);
                break;
            case SampleType::Float32:
                reinterpret_cast<float*>(row)[i] = v;
                break;
        }
    };
    for (int sy = 0; sy < src.height(); ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= dst.height()) continue;
        const float* s = src.row_as<float>(sy);
        std::uint8_t* d = dst.row(dy);
        for (int sx = 0; sx < src.width(); ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= dst.width()) continue;
            const float* sp = s + static_cast<std::size_t>(sx) * 4;
            const std::size_t at = static_cast<std::size_t>(dx) * n;
            const float sa = std::clamp(sp[3], 0.0f, 1.0f), da = get(d, at + 3);
            const float oa = sa + da * (1 - sa);
            for (int c = 0; c < 3; ++c) {
                const float v = oa > 0 ? (sp[c] * sa + get(d, at + c) * da * (1 - sa)) / oa : 0;
                put(d, at + c, v);
            }
            put(d, at + 3, oa);
        }
    }
}

Raster LayerImage::render() const {
    sync();
    const psd::Rect b = area();
    if (b.empty()) return Raster(0, 0, PixelFormat{ColorModel::RGB, true, sample_type_of_depth(document_->depth())});
    composite::Compositor compositor(*document_);
    return compositor.render_layer(index(), sample_type_of_depth(document_->depth()), b);
}

int LayerImage::bits_per_pixel() const {
    return RasterImage::bits_per_pixel();
}

void LayerImage::cache_data() {
    for (const psd::Channel& c : record_->channels()) c.decode();
    RasterImage::cache_data();
}

void LayerImage::resize(int new_width, int new_height, imaging::ResizeType type) {
    imaging::ResizeSettings settings;
    settings.mode = type;
    resize(new_width, new_height, settings);
}

void LayerImage::resize(int new_width, int new_height, const imaging::ResizeSettings& settings) {
    if (new_width <= 0 || new_height <= 0)
        throw ArgumentOutOfRangeException("The new width and height must be positive.");
    sync();
    const psd::Rect from = record_->bounds();
    set_pixels(imaging::resize(pixels(), new_width, new_height, settings));
    sync();
    scale_layer_masks(*document_, *record_, from, record_->bounds(), settings);
    appearance_changed();
}

void LayerImage::crop(int x, int y, Raster kept) {
    sync();
    const psd::Rect& b = record_->bounds();
    const psd::Rect area{b.top + y, b.left + x, b.top + y + kept.height(), b.left + x + kept.width()};
    set_pixels(std::move(kept));
    // What is kept stays where it was in the document.
    record_->set_bounds(area);
    sync();
    crop_layer_masks(*record_, area);
    appearance_changed();
}

void LayerImage::rotate_flip(imaging::RotateFlipType type) {
    RasterImage::rotate_flip(type);
    sync();
}

std::unique_ptr<RowSource> LayerImage::rows(const drawing::Rectangle& bounds) const {
    Raster shown = render();
    if (bounds.x() != 0 || bounds.y() != 0 || bounds.width() != shown.width() || bounds.height() != shown.height())
        shown = imaging::crop(shown, bounds.x(), bounds.y(), bounds.width(), bounds.height());
    return std::make_unique<RasterRowSource>(std::make_shared<const Raster>(std::move(shown)));
}

void LayerImage::encode(Stream& out, const SaveOptions& options, const drawing::Rectangle& bounds) const {
    RasterImage::encode(out, options, bounds);
}

// ------------------------------------------------- the document's layers

namespace {

// The document's blocks that carrying a layer in writes (its pattern lists
// and its lists of linked files), as they were, to be put back when a later
// layer of the same move cannot come in.
class CarriedBlocks {
public:
    explicit CarriedBlocks(psd::TaggedBlocks& blocks) : blocks_(blocks) {
        for (const char* k : keys) {
            const psd::TaggedBlock* b = std::as_const(blocks).find(psd::fourcc(k));
            kept_.push_back(b ? std::optional<psd::TaggedBlock>(*b) : std::nullopt);
        }
    }
    void restore() {
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            const psd::FourCC key = psd::fourcc(keys[i]);
            psd::TaggedBlock* now = blocks_.find(key);
            if (!kept_[i]) {
                if (now) blocks_.remove(key);
            } else if (now) {
                *now = *kept_[i];
            }
        }
    }

private:
    static constexpr const char* keys[] = {"Patt", "Pat2", "Pat3", "lnk2", "lnk3", "lnkD", "lnkE"};
    psd::TaggedBlocks& blocks_;
    std::vector<std::optional<psd::TaggedBlock>> kept_;
};

}  // namespace

std::shared_ptr<LayerImage> PsdImage::adopt(const std::shared_ptr<LayerImage>& layer) {
    return adopt_all({layer}).front();
}

std::vector<std::shared_ptr<LayerImage>> PsdImage::adopt_all(const std::vector<std::shared_ptr<LayerImage>>& layers) {
    // First what can refuse, on copies of the records: nothing has moved
    // when a layer cannot come in.
    std::vector<std::optional<psd::Layer>> records(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const std::shared_ptr<LayerImage>& layer = layers[i];
        if (!layer) throw ArgumentNullException("The layer is null.");
        layer->sync();
        if (layer->document() == document_) continue;
        psd::Layer& record = records[i].emplace(*layer->record_ref());
        convert_record(*layer->document(), *document_, record);
        record.set_depth(document_->depth());
        psd::give_empty_planes(record, document_color_channels(*document_));
    }
    // Then what the records paint with comes in; should that fail for one,
    // the document's lists go back to what they were.
    CarriedBlocks carried(document_->global_blocks());
    try {
        for (std::size_t i = 0; i < layers.size(); ++i) {
            if (!records[i]) continue;
            carry_linked_files(*layers[i]->document(), *document_, *records[i]);
            composite::carry_patterns(*layers[i]->document(), *document_, *records[i]);
        }
    } catch (...) {
        carried.restore();
        throw;
    }
    std::vector<std::shared_ptr<LayerImage>> adopted;
    adopted.reserve(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const std::shared_ptr<LayerImage>& layer = layers[i];
        if (!records[i]) {
            adopted.push_back(this->layer(layer->record_ref()));
        } else if (layer->is_standalone()) {
            // A layer on its own moves in.
            *layer->record_ref() = std::move(*records[i]);
            keep_view(layer);
            layer->moved_to(document_);
            layer->set_owner(weak_from_this());
            adopted.push_back(layer);
        } else {
            // A layer of another document stays there; this one takes a copy.
            adopted.push_back(this->layer(std::make_shared<psd::Layer>(std::move(*records[i]))));
        }
    }
    return adopted;
}

namespace {

// True when every group start has the record that ends it below it, and
// every end its start above (records bottom first).
template <class Records>
bool groups_pair(const Records& records) {
    std::size_t open = 0;
    for (const psd::Layer* r : records) {
        if (r->is_section_divider())
            ++open;
        else if (r->is_group() && open-- == 0)
            return false;
    }
    return open == 0;
}

}  // namespace

std::vector<std::shared_ptr<LayerImage>> PsdImage::set_layers(const std::vector<std::shared_ptr<LayerImage>>& layers) {
    // A list that would break the document's groups is refused before any
    // layer moves (a file read with unpaired groups may keep them).
    std::vector<const psd::Layer*> incoming, current;
    for (const std::shared_ptr<LayerImage>& l : layers)
        if (l) incoming.push_back(l->record_ref().get());
    for (const psd::Layer& r : document_->layers()) current.push_back(&r);
    if (!groups_pair(incoming) && groups_pair(current))
        throw ArgumentException(
            "The layers would leave a group without its start or its end: a group moves with the record that ends it.");
    // So are a null layer and one that would stand twice: a layer of this
    // document or one of its own is adopted as it is (a layer of another
    // document gives a copy each time), and adopting moves it here and
    // brings what it paints with, which a refusal must not leave behind.
    // Records are looked up by address in sets: a list of many layers
    // takes time linear in its length.
    std::unordered_set<const psd::Layer*> kept;
    for (const std::shared_ptr<LayerImage>& l : layers) {
        if (!l) throw ArgumentNullException("The layer is null.");
        if (l->document() != document_ && !l->is_standalone()) continue;
        if (!kept.insert(l->record_ref().get()).second)
            throw ArgumentException("A layer cannot stand twice in a document's layers.");
    }
    std::vector<std::shared_ptr<LayerImage>> adopted = adopt_all(layers);
    // Pixels written over a document without layers stay below the layers
    // given, in the layer they go into; taken once nothing can refuse the
    // layers, so that a refused list leaves the document as it was.
    const std::size_t seen = document_->layers().size();
    take_written_pixels(true);
    if (document_->layers().size() > seen) adopted.insert(adopted.begin(), layer(document_->layers().share(0)));
    kept.clear();
    for (const std::shared_ptr<LayerImage>& v : adopted) kept.insert(v->record_ref().get());
    psd::LayerList& list = document_->layers();
    // The records that leave: their images go on as layers of their own.
    std::unordered_set<const psd::Layer*> leaving, before;
    for (const psd::Layer& r : list) {
        before.insert(&r);
        if (!kept.count(&r)) leaving.insert(&r);
    }
    if (!leaving.empty())
        for (const std::weak_ptr<LayerImage>& held : layer_views_)
            if (auto view = held.lock(); view && leaving.count(view->record_ref().get())) view->detach();
    list.clear();
    for (const std::shared_ptr<LayerImage>& v : adopted) list.push_back(v->record_ref());
    // A layer new to the document gets an id of its own.
    for (const std::shared_ptr<LayerImage>& v : adopted)
        if (!before.count(v->record_ref().get())) psd::give_layer_id(list, *v->record_ref());
    layers_changed();
    return adopted;
}

std::shared_ptr<LayerImage> PsdImage::add_layer(const std::shared_ptr<LayerImage>& layer) {
    std::shared_ptr<LayerImage> view = adopt(layer);
    if (document_->layers().index_of(*view->record_ref()))
        throw ArgumentException("The layer is in the document already.");
    // Pixels written over a document without layers go into a layer below.
    take_written_pixels(true);
    document_->layers().push_back(view->record_ref());
    psd::give_layer_id(document_->layers(), *view->record_ref());
    layers_changed();
    return view;
}

// ------------------------------------------------------------ pixels

bool repaint_fill_pixels(psd::Document& document, psd::Layer& record) {
    const psd::Rect kept = record.bounds();
    const auto at = document.layers().index_of(record);
    if (!at || kept.empty() || !psd::drop_stored_fill_pixels(record)) return false;
    // Without its pixels the compositor draws the layer from its settings.
    std::optional<Raster> drawn;
    try {
        drawn = composite::Compositor(document).layer_content(*at, sample_type_of_depth(document.depth()), kept);
    } catch (const Exception&) {
    }
    record.set_bounds(kept);
    if (!drawn) return false;
    write_layer_pixels(document, record, *drawn, kept);
    return true;
}

namespace {

// The pixels of an RGBA raster that are not wholly transparent, in the
// raster's coordinates; empty when there are none.
psd::Rect covered_pixels(const Raster& rgba) {
    const SampleType type = rgba.format().type;
    const std::size_t size = sample_size(type);
    psd::Rect r{rgba.height(), rgba.width(), 0, 0};
    for (int y = 0; y < rgba.height(); ++y) {
        const std::uint8_t* row = rgba.row(y);
        for (int x = 0; x < rgba.width(); ++x)
            if (imaging::load_sample(row + (static_cast<std::size_t>(x) * 4 + 3) * size, type) > 0) {
                r.top = std::min(r.top, y);
                r.bottom = y + 1;
                r.left = std::min(r.left, x);
                r.right = std::max(r.right, x + 1);
            }
    }
    return r.empty() ? psd::Rect{} : r;
}

}  // namespace

bool paint_shape_pixels(psd::Document& document, psd::Layer& record) {
    const auto at = document.layers().index_of(record);
    if (!at || !psd::is_shape_layer(record)) return false;
    using M = psd::ColorMode;
    const M mode = document.color_mode();
    if (mode != M::RGB && mode != M::Grayscale && mode != M::CMYK && mode != M::Lab) return false;  // not writable
    // Without its pixels the compositor draws the layer from its settings.
    psd::drop_stored_fill_pixels(record);
    std::optional<composite::Compositor::Shape> drawn;
    try {
        drawn = composite::Compositor(document).layer_shape(*at, sample_type_of_depth(document.depth()));
    } catch (const Exception&) {
    }
    if (!drawn) return false;
    const psd::Rect c = covered_pixels(drawn->pixels);
    if (c.empty()) return true;
    // The margin lies outside what the shape can cover: transparent.
    const psd::Rect kept{c.top - 1, c.left - 1, c.bottom + 1, c.right + 1};
    Raster pixels(static_cast<int>(kept.width()), static_cast<int>(kept.height()), drawn->pixels.format());
    const std::size_t pixel = drawn->pixels.format().pixel_size();
    for (int y = c.top; y < c.bottom; ++y)
        std::memcpy(pixels.row(y - kept.top) + pixel, drawn->pixels.row(y) + static_cast<std::size_t>(c.left) * pixel,
                    static_cast<std::size_t>(c.width()) * pixel);
    const psd::Rect& area = drawn->area;
    write_layer_pixels(document, record, pixels,
                       psd::Rect{area.top + kept.top, area.left + kept.left, area.top + kept.bottom,
                                 area.left + kept.right});
    return true;
}

void write_layer_pixels(const psd::Document& document, psd::Layer& record, const Raster& rgba) {
    const psd::Rect& at = record.bounds();
    write_layer_pixels(document, record, rgba, psd::Rect{at.top, at.left, at.top + rgba.height(), at.left + rgba.width()});
}

void write_layer_pixels(const psd::Document& document, psd::Layer& record, const Raster& rgba,
                        const psd::Rect& bounds) {
    if (bounds.width() != rgba.width() || bounds.height() != rgba.height())
        throw ArgumentException("The layer's new bounds are not of its pixels' size.");
    const psd::ColorMode mode = document.color_mode();
    const int depth = document.depth();
    const SampleType type = sample_type_of_depth(depth);
    if (mode == psd::ColorMode::CMYK || mode == psd::ColorMode::Lab) {
        // Into the document's colours through the colour module: the
        // profile the document's pixels are read with, so that what is
        // written reads back as it was given.
        const bool cmyk = mode == psd::ColorMode::CMYK;
        color::ModelProfiles profiles;
        if (cmyk) profiles.target = document.icc_profile();
        const Raster native =
            imaging::convert_any(rgba, PixelFormat{cmyk ? ColorModel::CMYK : ColorModel::Lab, true, type}, profiles);
        record.set_depth(depth);
        store_layer_pixels(record, bounds, native);
        return;
    }
    if (mode != psd::ColorMode::RGB && mode != psd::ColorMode::Grayscale)
        throw NotSupportedException(
            "Writing pixels into a layer supports RGB, grayscale, CMYK and Lab documents only.");
    const bool gray = mode == psd::ColorMode::Grayscale;
    const PixelFormat native{gray ? ColorModel::Gray : ColorModel::RGB, true, type};
    // Pixels already in the document's form are split as they are.
    Raster converted;
    if (!(rgba.format() == native)) converted = imaging::convert(rgba, native);
    const Raster& px = rgba.format() == native ? rgba : converted;
    const int w = px.width(), h = px.height();
    record.set_depth(depth);
    const psd::PlaneFormat plane{w, h, depth};
    const std::size_t sample = sample_size(type);
    const int channels = native.channels();
    auto plane_of = [&](int c) {
        std::vector<std::uint8_t> bytes(plane.plane_bytes());
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* src = px.row(y);
            std::uint8_t* dst = bytes.data() + static_cast<std::size_t>(y) * w * sample;
            if (sample == 1) {
                for (int x = 0; x < w; ++x) dst[x] = src[static_cast<std::size_t>(x) * channels + c];
                continue;
            }
            for (int x = 0; x < w; ++x)
                std::memcpy(dst + static_cast<std::size_t>(x) * sample,
                            src + (static_cast<std::size_t>(x) * channels + c) * sample, sample);
        }
        return bytes;
    };
    // Colour channels the mode does not have (a record from another mode).
    std::vector<std::int16_t> extra;
    for (const psd::Channel& ch : record.channels())
        if (ch.id() >= channels - 1) extra.push_back(ch.id());
    for (std::int16_t id : extra) record.remove_channel(id);
    // The old pixels of the channels written are not carried to the new
    // bounds: they are replaced whole.
    std::vector<std::pair<std::int16_t, std::vector<std::uint8_t>>> planes;
    for (int c = 0; c < channels - 1; ++c) planes.emplace_back(static_cast<std::int16_t>(c), plane_of(c));
    planes.emplace_back(psd::channel_id::transparency, plane_of(channels - 1));
    store_layer_planes(record, bounds, std::move(planes));
}

void write_text_pixels(const psd::Document& document, psd::Layer& record, const psd::text::RenderedText& text) {
    write_layer_pixels(document, record, text.rgba, text.bounds);
    record.set_text_fallback(text.fell_back ? std::optional(psd::drawn_text_hash(record)) : std::nullopt);
}

bool draw_text_layer(psd::Document& document, psd::Layer& record, bool warped_too,
                     const psd::text::RenderOptions& options) {
    if (document.color_mode() != psd::ColorMode::RGB && document.color_mode() != psd::ColorMode::Grayscale)
        return false;
    if (record.is_group() || record.is_section_divider()) return false;
    const psd::TaggedBlock* b = record.blocks().find(psd::fourcc("TySh"));
    if (!b) return false;
    const psd::TypeToolBlock block = psd::parse_type_tool(b->data);
    const std::vector<std::uint8_t>* data = block.engine_data();
    if (!data || (!warped_too && !psd::warp::is_identity(block.warp))) return false;
    const psd::text::TextDocument text(psd::text::parse(*data));
    psd::text::RenderedText r;
    try {
        // Text on a path is drawn along the path its document's text
        // engine data gives it, as an edit of its text draws it.
        psd::text::RenderOptions along = options;
        if (!along.path) along.path = psd::text::path_of(document, block);
        r = psd::text::render(block, text, static_cast<int>(document.width()), static_cast<int>(document.height()),
                              along);
    } catch (const NotImplementedException&) {
        return false;
    } catch (const FormatException&) {
        return false;  // a custom warp whose mesh is no grid, or engine data that cannot be read
    }
    write_text_pixels(document, record, r);
    return true;
}

bool redraw_fallback_text(psd::Document& document, const std::string& font) {
    psd::text::RenderOptions options;
    options.replacement_font = font;
    bool any = false;
    for (psd::Layer& l : document.layers())
        if (l.text_fallback() && *l.text_fallback() == psd::drawn_text_hash(l))
            any = draw_text_layer(document, l, true, options) || any;
    return any;
}

}  // namespace vemora::engine::image
