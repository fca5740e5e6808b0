#include "vemora/engine/image/image.hpp"

#include "image/image_parts.hpp"

#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/image/transform.hpp"
#include "vemora/engine/imaging/raw_data.hpp"
#include "vemora/engine/parallel.hpp"
#include "vemora/engine/psd/animation.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/layer_groups.hpp"
#include "vemora/engine/psd/layer_hash.hpp"

#include <algorithm>
#include <cstring>

namespace vemora::engine::image {

namespace {

// The composite of a document, band by band; owns its compositor.
class CompositeRows final : public RowSource {
public:
    // The document's appearance, or one layer's alone.
    CompositeRows(std::shared_ptr<const psd::Document> document, SampleType type, std::optional<psd::Rect> region,
                  std::optional<std::size_t> layer = std::nullopt)
        : document_(std::move(document)),
          compositor_(*document_),
          rows_(layer ? compositor_.layer_rows(*layer, type, region) : compositor_.rows(type, region)) {}
    int width() const override { return rows_->width(); }
    int height() const override { return rows_->height(); }
    PixelFormat format() const override { return rows_->format(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) override {
        rows_->read_rows(y, count, dst, dst_stride);
    }

private:
    std::shared_ptr<const psd::Document> document_;
    composite::Compositor compositor_;
    std::unique_ptr<RowSource> rows_;
};

}  // namespace

// --------------------------------------------------------------- PsdImage

namespace {

// The document's global light as stored (the angle and altitude
// resources, each present or not), which layer effects may follow.
std::vector<std::uint8_t> global_light(const psd::Document& d) {
    std::vector<std::uint8_t> out;
    for (const std::uint16_t id : {psd::resource_id::global_angle, psd::resource_id::global_altitude}) {
        const psd::ImageResource* r = d.resources().find(id);
        out.push_back(r ? 1 : 0);
        if (!r) continue;
        const std::uint64_t size = r->data.size();
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
        out.insert(out.end(), r->data.begin(), r->data.end());
    }
    return out;
}

// The decoded planes of a layer packed as a save in `compression` and
// `version` writes them (RLE when none is named), held in memory in their
// place: they decode again when read, and a save of the document in its
// own version writes them as they are.
void pack_planes(psd::Layer& layer, std::optional<psd::Compression> compression, psd::PsdVersion version) {
    const int count_width = version == psd::PsdVersion::Psb ? 4 : 2;
    std::vector<psd::Channel>& channels = layer.channels();
    parallel_for(channels.size(), [&](std::size_t i) {
        psd::Channel& c = channels[i];
        const psd::PlaneFormat f = c.format();
        if (c.has_stored() || !c.decoded() || f.plane_bytes() == 0) return;
        psd::Compression method = compression.value_or(psd::Compression::RLE);
        if (method == psd::Compression::ZipPrediction && f.depth == 1) method = psd::Compression::Zip;
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        try {
            bytes = std::make_shared<const std::vector<std::uint8_t>>(
                psd::encode_plane(f, c.pixels().data(), method, count_width));
        } catch (const ImageSaveException&) {
            // Rows too long for the counts of this version: the plane stays
            // as it is, for the writer to pack as the file's version allows.
            return;
        }
        psd::StoredLayout stored;
        stored.compression = method;
        stored.bytes.length = bytes->size();
        stored.bytes.memory = std::move(bytes);
        stored.count_width = count_width;
        if (method == psd::Compression::RLE) stored.rows_offset = static_cast<std::uint64_t>(f.height) * count_width;
        c = psd::Channel(c.id(), f, std::move(stored));
    });
}

// The composite of a document, computed on first use (after `prepare`),
// and anew when the global light its effects were drawn with changes.
PixelStore composite_store(const std::shared_ptr<psd::Document>& document, std::function<void()> prepare = {}) {
    auto light = std::make_shared<std::vector<std::uint8_t>>();
    const std::shared_ptr<const psd::Document> doc = document;
    return PixelStore(
        static_cast<int>(document->width()), static_cast<int>(document->height()),
        PixelFormat{ColorModel::RGB, true, sample_type_of_depth(document->depth())},
        [doc, light, prepare = std::move(prepare)] {
            if (prepare) prepare();
            *light = global_light(*doc);
            composite::Compositor compositor(*doc);
            return compositor.render(sample_type_of_depth(doc->depth()));
        },
        [doc, light] { return *light == global_light(*doc); });
}

}  // namespace

PsdImage::PsdImage(std::shared_ptr<psd::Document> document)
    : RasterImage(composite_store(document), std::nullopt), document_(std::move(document)) {
    file_format_ = FileFormat::Psd;
    const psd::Document& d = *document_;
    flat_when_composed_ = d.layers().empty();
    // Photoshop shows the merged image of a flat file as its background.
    if (flat_when_composed_ && d.merged_from_file() && !d.merged_alpha()) merged_layer_name_ = "Background";
    merged_light_ = global_light(d);
    PsdOptions o;
    o.color_mode = d.color_mode();
    o.channel_bits_count = d.depth();
    o.channels_count = d.header().channels;
    o.version = d.version();
    // A resolution block too short to read leaves the image at no stated
    // resolution rather than refusing the whole document: the block keeps
    // its bytes, and whoever reads it is told what is wrong with it.
    try {
        if (auto info = d.resources().get<psd::ResolutionInfo>(psd::resource_id::resolution_info)) {
            resolution_ = {info->h_dpi.to_double(), info->v_dpi.to_double()};
            o.resolution_settings = resolution_;
        }
    } catch (const PsdImageResourceException&) {
    }
    if (const psd::ImageResource* xmp = d.resources().find(psd::resource_id::xmp)) metadata_.xmp_data = xmp->data;
    metadata_.icc_profile = d.icc_profile();
    original_options_ = o;
}

namespace {

// Whether the pixels of a painted shape are still those a save painted.
bool pixels_stand(const psd::Layer& record, const psd::Layer::PaintedShape& painted) {
    return psd::layer_painted_hash(record) == painted.content;
}

}  // namespace

int PsdImage::bits_per_pixel() const {
    if (pixels_modified()) return RasterImage::bits_per_pixel();
    return document_->header().channels * document_->depth();
}

drawing::PixelDataFormat::Ptr PsdImage::raw_data_format() const {
    const psd::Document& d = *document_;
    const PixelFormat composite = pixel_format();
    if (pixels_modified()) return imaging::raw_format_of(composite);
    const int channels = d.header().channels;
    const SampleType type = composite.type;
    auto of_model = [&](ColorModel model) {
        return imaging::raw_format_of(PixelFormat{model, channels > color_channels(model), type});
    };
    switch (d.color_mode()) {
        case psd::ColorMode::Bitmap:
            return drawing::PixelDataFormat::rgb_indexed_1_bpp();
        case psd::ColorMode::Indexed:
            return drawing::PixelDataFormat::rgb_indexed_8_bpp();
        case psd::ColorMode::Grayscale:
            return of_model(ColorModel::Gray);
        case psd::ColorMode::RGB:
            return of_model(ColorModel::RGB);
        case psd::ColorMode::CMYK:
            return of_model(ColorModel::CMYK);
        case psd::ColorMode::Lab:
            return of_model(ColorModel::Lab);
        default:
            return imaging::raw_format_of(composite);
    }
}

std::shared_ptr<LayerImage> PsdImage::layer(const std::shared_ptr<psd::Layer>& record) {
    if (!record) throw ArgumentNullException("The layer record is null.");
    if (const auto it = view_of_record_.find(record.get()); it != view_of_record_.end())
        if (auto view = it->second.lock(); view && view->record_ref() == record) {
            if (view->document() != document_) view->moved_to(document_);
            view->set_owner(weak_from_this());
            // Its record may have become a group since it was handed out.
            if (record->is_group()) note_group(view);
            return view;
        }
    auto view = std::make_shared<LayerImage>(document_, record);
    view->set_owner(weak_from_this());
    keep_view(view);
    return view;
}

void PsdImage::keep_view(const std::shared_ptr<LayerImage>& view) const {
    if (layer_views_.size() >= std::max<std::size_t>(64, 2 * views_pruned_at_)) {
        std::erase_if(layer_views_, [](const std::weak_ptr<LayerImage>& v) { return v.expired(); });
        std::erase_if(view_of_record_, [](const auto& entry) { return entry.second.expired(); });
        std::erase_if(group_views_, [](const auto& entry) { return entry.second.expired(); });
        views_pruned_at_ = layer_views_.size();
    }
    layer_views_.push_back(view);
    if (view->record_ref()->is_group()) note_group(view);
    // An earlier live view of the record keeps answering for it.
    auto& held = view_of_record_[view->record_ref().get()];
    if (auto earlier = held.lock(); !earlier || earlier->record_ref() != view->record_ref()) held = view;
}

void PsdImage::note_group(const std::shared_ptr<LayerImage>& view) const {
    // An entry of a view that went keeps its address for a new one.
    std::weak_ptr<LayerImage>& held = group_views_[view.get()];
    if (held.lock() != view) held = view;
}

void PsdImage::layers_changed() {
    take_written_pixels(true);
    draw_edited_shapes();
    merged_stale_ = true;
    recompose();
    // Only the pixels of groups picture other layers.
    std::vector<std::shared_ptr<LayerImage>> groups;
    for (const auto& [at, held] : group_views_)
        if (auto view = held.lock(); view && view->document() == document_) groups.push_back(std::move(view));
    for (const std::shared_ptr<LayerImage>& view : groups) view->layers_changed();
}

void PsdImage::layers_redrawn() {
    merged_outdated_ = true;
    layers_changed();
}

void PsdImage::patterns_changed(const std::vector<psd::Pattern>& before) {
    sync_layers();
    const std::vector<std::size_t> users = composite::redraw_pattern_users(*document_, before);
    if (users.empty()) return;
    for (const std::weak_ptr<LayerImage>& held : layer_views_)
        if (auto view = held.lock(); view && view->document() == document_)
            if (const auto at = view->find_index();
                at && std::find(users.begin(), users.end(), *at) != users.end())
                view->record_changed();
    merged_outdated_ = true;
    layers_changed();
}

void PsdImage::recompose() {
    // The composite reads the channels: edited layer pixels go in first.
    store_ = composite_store(document_, [this] { sync_layers(); });
    bits_per_pixel_ = 0;
    flat_when_composed_ = document_->layers().empty();
}

namespace {

// Gives a layer made from an image without transparency an opaque
// transparency plane: a pixel layer without one shows nothing.
void make_opaque(psd::Layer& layer, const psd::PlaneFormat& plane, int depth) {
    std::vector<std::uint8_t> opaque(plane.plane_bytes(), 0xFF);
    if (depth == 32) {
        const float one = 1.0f;
        for (std::size_t i = 0; i + 4 <= opaque.size(); i += 4) std::memcpy(&opaque[i], &one, 4);
    }
    layer.set_channel(psd::channel_id::transparency, plane, std::move(opaque));
}

}  // namespace

void PsdImage::take_written_pixels(bool as_layer) {
    if (!flat_when_composed_) return;
    psd::Document& d = *document_;
    if (!pixels_modified()) {
        // The picture the merged image alone holds goes into a layer of its
        // own once the document takes layers.
        if (as_layer && merged_layer_name_ && d.layers().empty() && !d.merged_alpha() && !d.merged().empty()) {
            const int colors = psd::color_channel_count(d.color_mode(), d.header().channels);
            psd::Layer& kept = d.add_layer(*merged_layer_name_, psd::Rect{0, 0, static_cast<std::int32_t>(d.height()),
                                                                static_cast<std::int32_t>(d.width())});
            const psd::PlaneFormat plane = d.merged().front().format();
            for (int c = 0; c < colors && c < static_cast<int>(d.merged().size()); ++c)
                kept.set_channel(static_cast<std::int16_t>(c), plane, d.merged()[static_cast<std::size_t>(c)].pixels());
            make_opaque(kept, plane, d.depth());
            merged_layer_name_.reset();
            recompose();
        }
        return;
    }
    // Made in RGB or grey at 8 or 16 bits, then brought to the document's
    // own mode and depth. A document-wide edit leaves them where that would
    // change what the document holds beside them: 32-bit samples, which the
    // way there takes through linear light, and channels beyond one alpha,
    // which it does not carry. Layers coming take them in all the same, as
    // without them they would show nothing of the picture.
    const int colors = psd::color_channel_count(d.color_mode(), d.header().channels);
    if (!as_layer && (d.depth() == 32 || d.header().channels > colors + 1)) return;
    PsdOptions o;
    o.color_mode = d.color_mode() == psd::ColorMode::Grayscale ? psd::ColorMode::Grayscale : psd::ColorMode::RGB;
    o.channel_bits_count = d.depth() > 8 ? 16 : 8;
    o.channels_count = (o.color_mode == psd::ColorMode::RGB ? 3 : 1) + (d.header().channels > colors ? 1 : 0);
    o.version = d.version();
    CropRows rows(pixels(), drawing::Rectangle{0, 0, width(), height()});
    psd::Document made = psd_document(rows, o, resolution_, metadata_, as_layer);
    if (made.color_mode() != d.color_mode() || made.depth() != d.depth()) {
        // A mode the pixels cannot be brought to (indexed, duotone, ...)
        // leaves them written over the document, as they were.
        const int extra = made.header().channels - (o.color_mode == psd::ColorMode::RGB ? 3 : 1);
        try {
            convert(made, ConvertTarget{d.color_mode(), d.depth(), colors + extra, {}});
        } catch (const NotSupportedException&) {
            return;
        } catch (const ArgumentException&) {
            return;
        }
    }
    d.header().width = made.width();
    d.header().height = made.height();
    d.header().channels = made.header().channels;
    d.merged_mutable() = made.merged();
    d.set_merged_alpha(made.merged_alpha());
    if (made.layers().empty())
        merged_layer_name_ = "Layer 1";
    else
        merged_layer_name_.reset();
    if (!made.layers().empty()) {
        const psd::Layer& from = made.layers()[0];
        psd::Layer& kept = d.add_layer(from.name(), from.bounds(), 0);
        for (const psd::Channel& c : from.channels()) kept.set_channel(c.id(), c.format(), c.pixels());
    }
    recompose();
}

void PsdImage::sync_layers() const {
    for (const std::weak_ptr<LayerImage>& held : layer_views_)
        if (auto view = held.lock(); view && view->document() == document_) view->sync();
    edited_.clear();
}

void PsdImage::hold_edited(std::shared_ptr<LayerImage> layer) {
    merged_stale_ = true;
    if (std::find(edited_.begin(), edited_.end(), layer) == edited_.end()) edited_.push_back(std::move(layer));
}

void PsdImage::cache_data() {
    BufferHintScope hint(buffer_size_hint_);
    sync_layers();
    document_->decode_all();
    RasterImage::cache_data();
}

PsdImage::DocumentEdit PsdImage::begin_document_edit() {
    take_written_pixels(false);
    sync_layers();
    draw_edited_shapes();
    // Painted shapes whose pixels were edited since keep them as they are;
    // the others go on standing for their settings once transformed.
    for (psd::Layer& record : document_->layers())
        if (const auto& painted = record.painted_shape(); painted && !pixels_stand(record, *painted))
            record.set_painted_shape(std::nullopt);
    shapes_noted_ = true;
    return DocumentEdit(*this);
}

void PsdImage::resize(int new_width, int new_height, imaging::ResizeType type) {
    // A refused size leaves the document as it was.
    imaging::check_new_size(width(), height(), new_width, new_height);
    // Pixels written over the document are what it shows and saves.
    take_written_pixels(false);
    if (pixels_modified()) return RasterImage::resize(new_width, new_height, type);
    const DocumentEdit edit = begin_document_edit();
    imaging::ResizeSettings settings;
    settings.mode = type;
    image::resize(*document_, new_width, new_height, settings);
    document_changed();
}

void PsdImage::rotate_flip(imaging::RotateFlipType type) {
    imaging::check_rotate_flip(type);  // before the document changes
    take_written_pixels(false);
    if (pixels_modified()) return RasterImage::rotate_flip(type);
    const DocumentEdit edit = begin_document_edit();
    image::rotate_flip(*document_, type);
    document_changed();
}

void PsdImage::document_changed() {
    // The painted shapes noted before the edit show its pixels now.
    if (shapes_noted_)
        for (psd::Layer& record : document_->layers())
            if (record.painted_shape())
                record.set_painted_shape(
                    psd::Layer::PaintedShape{psd::layer_blocks_hash(record), psd::layer_painted_hash(record)});
    shapes_noted_ = false;
    // The layer images read their records again; those whose records left
    // the document go on as layers of their own.
    for (const std::weak_ptr<LayerImage>& held : layer_views_)
        if (auto view = held.lock(); view && view->document() == document_) {
            if (view->find_index())
                view->record_changed();
            else
                view->detach();
        }
    // Document-wide edits keep the merged image in step themselves.
    recompose();
    touch();
    content_edited_ = true;
    PsdOptions o;
    if (original_options_)
        if (const auto* own = std::get_if<PsdOptions>(&*original_options_)) o = *own;
    const psd::Document& d = *document_;
    o.color_mode = d.color_mode();
    o.channel_bits_count = d.depth();
    o.channels_count = d.header().channels;
    original_options_ = o;
}

std::unique_ptr<RowSource> PsdImage::rows(const drawing::Rectangle& bounds) const {
    sync_layers();
    // Until the pixels are asked for, a save composites band by band.
    if (store_.loaded()) return RasterImage::rows(bounds);
    psd::Rect region{bounds.y(), bounds.x(), bounds.y() + bounds.height(), bounds.x() + bounds.width()};
    return std::make_unique<CompositeRows>(document_, sample_type_of_depth(document_->depth()), region);
}

std::vector<RasterImage::SavePage> PsdImage::pages(const formats::MultiPageSelection& selection,
                                                   const drawing::Rectangle& bounds) const {
    if (pixels_modified())
        throw NotImplementedException(
            "not implemented: the layers of a PSD document whose pixels were edited as pages");
    const psd::LayerList& layers = document_->layers();
    std::vector<std::size_t> records;  // page -> layer record
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].is_section_divider()) continue;
        records.push_back(i);
        titles.push_back(layers[i].name());
    }
    // A document without layers is its composite, as a raster image is.
    if (records.empty()) return RasterImage::pages(selection, bounds);
    const std::vector<std::size_t> picked = selected_pages(selection, titles);
    const drawing::Rectangle area = page_area(selection, bounds, width(), height());
    const psd::Rect region{area.y(), area.x(), area.y() + area.height(), area.x() + area.width()};
    const SampleType type = sample_type_of_depth(document_->depth());
    std::vector<SavePage> out;
    if (selection.merge_layers) {
        // Only the selected layers, the groups that hold them and what
        // selected groups hold take part; every other layer is hidden.
        std::vector<int> parent(layers.size(), -1);
        std::vector<int> open;
        for (std::size_t k = layers.size(); k-- > 0;) {
            parent[k] = open.empty() ? -1 : open.back();
            if (layers[k].is_group())
                open.push_back(static_cast<int>(k));
            else if (layers[k].is_section_divider() && !open.empty())
                open.pop_back();
        }
        // `chosen`: a selected layer; `needed`: one of them or a group
        // holding one.
        std::vector<bool> chosen(layers.size(), false), needed(layers.size(), false);
        for (std::size_t p : picked) {
            chosen[records[p]] = true;
            for (int k = static_cast<int>(records[p]); k >= 0; k = parent[static_cast<std::size_t>(k)])
                needed[static_cast<std::size_t>(k)] = true;
        }
        // Layers asked for show even when the file hides them; all of them
        // merged is the document as it looks.
        const bool asked =
            selection.mode != formats::MultiPageSelection::Mode::AllPages || !selection.layer_names.empty();
        auto merged = std::make_shared<psd::Document>(*document_);
        for (std::size_t k = 0; k < layers.size(); ++k) {
            if (layers[k].is_section_divider()) continue;
            bool inside_chosen = false;
            for (int g = parent[k]; g >= 0 && !inside_chosen; g = parent[static_cast<std::size_t>(g)])
                inside_chosen = chosen[static_cast<std::size_t>(g)];
            // Inside a chosen group a layer shows as the file has it.
            if (inside_chosen) continue;
            if (!needed[k])
                merged->layers()[k].set_visible(false);
            else if (asked)
                merged->layers()[k].set_visible(true);
        }
        std::string title;
        for (std::size_t p : picked) title += (title.empty() ? "" : ", ") + titles[p];
        out.push_back({std::make_unique<CompositeRows>(std::move(merged), type, region), title});
        return out;
    }
    for (std::size_t p : picked)
        out.push_back({std::make_unique<CompositeRows>(document_, type, region, records[p]), titles[p]});
    return out;
}

std::shared_ptr<PsdImage> PsdImage::of_raster(const RasterImage& raster, const PsdOptions& options) {
    const drawing::Rectangle all{0, 0, raster.width(), raster.height()};
    CropRows source(raster.pixels(), all);
    auto doc =
        std::make_shared<psd::Document>(psd_document(source, options, raster.resolution(), raster.metadata(), true));
    auto image = std::make_shared<PsdImage>(std::move(doc));
    PsdOptions o = std::get<PsdOptions>(*image->original_options_);
    o.compression = options.compression;
    image->original_options_ = o;
    return image;
}

void PsdImage::set_original_options(const PsdOptions& options) {
    original_options_ = options;
}

void PsdImage::check_writable() const {
    switch (read_only_) {
        case ReadOnlyMode::None:
            return;
        case ReadOnlyMode::MetadataEdit:
            if (!content_edited()) return;
            throw InvalidOperationException(
                "The document was opened for metadata edits only; its layers or pixels were edited and cannot be "
                "saved.");
        default:
            throw InvalidOperationException("The document was opened read-only and cannot be saved as PSD.");
    }
}

void PsdImage::paint_drawn_shapes() const {
    psd::LayerList& list = document_->layers();
    for (std::size_t i = 0; i < list.size(); ++i) {
        psd::Layer& record = list[i];
        if (!record.bounds().empty() || !psd::is_shape_layer(record) || !paint_shape_pixels(*document_, record))
            continue;
        record.set_painted_shape(
            psd::Layer::PaintedShape{psd::layer_blocks_hash(record), psd::layer_painted_hash(record)});
        for (const std::weak_ptr<LayerImage>& held : layer_views_)
            if (auto view = held.lock(); view && view->record_ref().get() == &record) view->record_changed();
    }
}

void PsdImage::draw_edited_shapes() {
    // A document found without painted shapes has none while its records
    // and the shapes painted anywhere stay as they were: an edit of one
    // layer does not look through all of them.
    const NoPaintedShapes now{document_.get(), psd::record_edits(), psd::Layer::painted_shape_sets()};
    if (no_painted_shapes_ == now) return;
    psd::LayerList& list = document_->layers();
    bool any = false;
    for (std::size_t i = 0; i < list.size(); ++i) any = any || list[i].painted_shape();
    if (!any) {
        no_painted_shapes_ = now;
        return;
    }
    no_painted_shapes_.reset();
    for (std::size_t i = 0; i < list.size(); ++i) {
        psd::Layer& record = list[i];
        const std::optional<psd::Layer::PaintedShape> painted = record.painted_shape();
        if (!painted || psd::layer_blocks_hash(record) == painted->blocks) continue;
        record.set_painted_shape(std::nullopt);
        std::shared_ptr<LayerImage> view;
        for (const std::weak_ptr<LayerImage>& held : layer_views_)
            if (auto v = held.lock(); v && v->record_ref().get() == &record) view = std::move(v);
        // Pixels edited since the save are no longer the settings' own:
        // they stay.
        if (view) view->sync();
        if (!pixels_stand(record, *painted) || !psd::drop_stored_fill_pixels(record)) continue;
        if (view) view->record_changed();
    }
}

void PsdImage::encode(Stream& out, const SaveOptions& options, const drawing::Rectangle& bounds) const {
    const auto* o = std::get_if<PsdOptions>(&options);
    if (o) check_psd_options(*o);
    if (o) check_writable();
    sync_layers();
    // Text the default font stood in for is drawn with the options'
    // replacement font, in a copy of the document that this output is
    // written from.
    if (const std::string& font = base_of(options).default_replacement_font; !font.empty() && !pixels_modified()) {
        const bool any = std::any_of(document_->layers().begin(), document_->layers().end(), [](const psd::Layer& l) {
            return l.text_fallback() && *l.text_fallback() == psd::drawn_text_hash(l);
        });
        auto drawn = any ? std::make_shared<psd::Document>(*document_) : nullptr;
        if (drawn && redraw_fallback_text(*drawn, font)) {
            PsdImage output(drawn);
            output.merged_stale_ = true;
            output.resolution_ = resolution_;
            output.metadata_ = metadata_;
            SaveOptions plain = options;
            base_of(plain).default_replacement_font.clear();
            output.encode(out, plain, bounds);
            return;
        }
    }
    bool whole = bounds.x() == 0 && bounds.y() == 0 && bounds.width() == width() && bounds.height() == height();
    // Options of another colour mode or depth convert the document, its
    // layers and image resources with it, in a copy that this output is
    // written from; where the conversion cannot be made, the composite
    // alone is written below.
    if (o && whole && !pixels_modified() &&
        (o->color_mode != document_->color_mode() || o->channel_bits_count != document_->depth())) {
        ConvertTarget target{o->color_mode, o->channel_bits_count, o->channels_count, {}};
        // Each layer converted is packed as this save writes it, so that the
        // copy holds its layers about as large as the file does, in the
        // version the options ask for. (Where the writer still takes
        // another, too large a document for PSD, it packs the rows again.)
        const psd::PsdVersion version = o->version.value_or(document_->header().version);
        target.layer_converted = [&](psd::Layer& layer) { pack_planes(layer, o->compression, version); };
        // The merged image is packed as the writer packs it (RLE unless raw
        // is asked for), in the version it is written in.
        if (o->compression != psd::Compression::Raw)
            target.merged_count_width = version == psd::PsdVersion::Psb ? 4 : 2;
        // Layers packed with RLE (as pack_planes packs them) are packed
        // band by band already.
        if (o->compression.value_or(psd::Compression::RLE) == psd::Compression::RLE)
            target.layer_count_width = version == psd::PsdVersion::Psb ? 4 : 2;
        std::shared_ptr<psd::Document> converted;
        try {
            check_conversion(*document_, target);
            converted = std::make_shared<psd::Document>(*document_);
            convert(*converted, target);
        } catch (const NotSupportedException&) {
            converted.reset();
        } catch (const ArgumentException&) {
            converted.reset();
        }
        if (converted) {
            PsdImage output(converted);
            output.merged_stale_ = merged_stale_;
            output.merged_outdated_ = merged_outdated_;
            output.merged_light_ = merged_light_;
            output.resolution_ = resolution_;
            output.metadata_ = metadata_;
            output.metadata_.icc_profile = converted->icc_profile();
            // A packet the options carry states the new mode too.
            SaveOptions written = options;
            if (auto* po = std::get_if<PsdOptions>(&written);
                po && !po->xmp_data.empty() && converted->color_mode() != document_->color_mode())
                po->xmp_data = converted_xmp(po->xmp_data, converted->color_mode(), converted->icc_profile());
            output.encode(out, written, bounds);
            return;
        }
    }
    // The document itself, with its layers, while its pixels stand.
    if (o && whole && !pixels_modified() && o->color_mode == document_->color_mode() &&
        o->channel_bits_count == document_->depth()) {
        psd::SaveOptions save;
        save.compression = o->compression;
        save.version = o->version;
        // The active frame's stored states say what the records show now.
        psd::animation::store_followed_states(*document_);
        // Readers that show the merged image see the layers as they are now;
        // the stored one pictures the global light as it was.
        if (global_light(*document_) != merged_light_) merged_outdated_ = true;
        // So do readers that show the layers' own pixels: the shape layers
        // drawn from their settings keep the pixels these paint from now on.
        if (merged_stale_ || merged_outdated_) paint_drawn_shapes();
        if (merged_stale_ || o->refresh_merged || merged_outdated_) {
            refresh_merged(*document_, o->refresh_merged || merged_outdated_);
            merged_stale_ = merged_outdated_ = false;
            merged_light_ = global_light(*document_);
        }
        // What the options leave out or replace is so for this file only.
        std::optional<psd::ImageResources> own_resources;
        std::optional<psd::TaggedBlock> text_engine;
        std::size_t text_engine_at = 0;
        const psd::FourCC txt2 = psd::fourcc("Txt2");
        const bool own_xmp = !o->xmp_data.empty();
        if (o->resources || o->update_metadata || own_xmp) own_resources = document_->resources();
        if (o->resources) document_->resources().items() = *o->resources;
        if (o->update_metadata || own_xmp) {
            // The options' packet, else the document's.
            const psd::ImageResource* xmp = document_->resources().find(psd::resource_id::xmp);
            const std::vector<std::uint8_t> packet =
                own_xmp ? o->xmp_data : xmp ? xmp->data : std::vector<std::uint8_t>{};
            document_->resources().set_data(psd::resource_id::xmp, saved_xmp(*o, packet));
        }
        if (o->drop_text_engine_data)
            if (const psd::TaggedBlock* b = document_->global_blocks().find(txt2)) {
                auto& items = document_->global_blocks().items();
                text_engine_at = static_cast<std::size_t>(b - items.data());
                text_engine = std::move(items[text_engine_at]);
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(text_engine_at));
            }
        struct Restore {
            psd::Document& d;
            std::optional<psd::ImageResources>& resources;
            std::optional<psd::TaggedBlock>& text;
            std::size_t text_at;
            ~Restore() {
                if (resources) d.resources() = std::move(*resources);
                if (text) {
                    auto& items = d.global_blocks().items();
                    items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(text_at, items.size())),
                                 std::move(*text));
                }
            }
        } restore{*document_, own_resources, text_engine, text_engine_at};
        document_->save(out, save);
        return;
    }
    // A document of one flattened image would drop the layers of this one.
    if (o && pixels_modified() && !document_->layers().empty())
        throw NotImplementedException("not implemented: writing edited pixels back into a layered PSD document");
    RasterImage::encode(out, options, bounds);
}

}  // namespace vemora::engine::image
