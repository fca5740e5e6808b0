// Smart filters as views over the entries of a smart-object layer's filter
// list; their pixels are the engine's (the same code that draws the layer
// from its contents).
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/add_noise_smart_filter_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/displace_smart_filter_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/displacement_method_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/gaussian_blur_smart_filter_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/noise_distribution_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/sharpen_smart_filter_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/smart_filter_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/smart_filters_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/undefined_areas_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/unknown_smart_filter_model.hpp"

#include "gen/interop/image/raster_image_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/descriptor_structure_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_model.hpp"
#include "gen/interop/psd/fileformats/core/blending/blend_mode_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/image/smart_filter_apply.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/psd/layer.hpp"
#include "vemora/engine/psd/types.hpp"
#include "vemora/engine/stream.hpp"
#include "vemora/interop/text.hpp"

#include <cmath>
#include <filesystem>
#include <iterator>
#include <random>

namespace vemora::interop::api::fileformats::psd::layers::smartfilters {

namespace eimg = engine::image;
namespace epsd = engine::psd;
namespace lr = layerresources;
using ApiBlendMode = ::vemora::interop::api::fileformats::core::blending::BlendMode;

namespace {

namespace sf = engine::psd::smart_filters;

// Turns descriptor entries into filter objects and back. A filter holds a shared descriptor tree
// and a path into it, so its reads and edits go to the tree itself; a filter made on its own gets
// a private tree whose root is the entry. The list walks the layer's tree down to the filter
// entries and hands out one filter for each object it finds there. Assigning the list copies the
// entries in, writes the tree and then binds the given filters to their new places. Drawing is
// separate: the apply calls work on a given image or mask, while the layer itself is redrawn
// through the callback the list was built with.
std::int32_t kind_id(const char* kind) {
    return static_cast<std::int32_t>(epsd::fourcc(kind));
}

// Settings of a kind's class, holding the items `fill` writes.
template <class F>
edesc::Descriptor settings_of(SmartKind kind, F&& fill) {
    // The class id names the kind, and the writer refers to this descriptor, so what `fill` sets
    // lands in the value returned even though its lambda takes the writer by value.
    edesc::Descriptor d;
    d.class_id = sf::code_of(kind);
    fill(sf::writer(d, kind));
    return d;
}

}  // namespace

namespace {

// Binding comes right after construction because entry() throws on a filter with no root. The kind
// of the entry is not compared with T here; the caller has to pick the matching class.
template <class T>
std::shared_ptr<T> make_over(std::shared_ptr<lr::DescriptorRoot> root, lr::NodeRef path) {
    auto f = std::make_shared<T>();
    f->bind(std::move(root), std::move(path));
    return f;
}

// The entry becomes the root value of a tree of its own and the path stays empty, so the filter
// stands for the root itself. Edits then change this private tree and no layer.
template <class T>
std::shared_ptr<T> make_standalone(edesc::Descriptor entry) {
    return make_over<T>(
        lr::DescriptorRoot::of_node(lr::StructureNode{std::nullopt, edesc::Value::of_object(std::move(entry))}), {});
}

}  // namespace

std::shared_ptr<SmartFilter> filter_over(std::shared_ptr<lr::DescriptorRoot> root, lr::NodeRef path) {
    // Looked up before any move: root and path are handed on in just one of the returns below, and
    // the checks need both intact.
    const lr::NodeView n = root->find(path);
    if (!n.value || !n.value->object) throw engine::FormatException("A smart filter of the list is no descriptor.");
    const std::string kind = sf::kind_of(*n.value->object);
    if (kind == sf::gaussian_blur) return make_over<GaussianBlurSmartFilter>(std::move(root), std::move(path));
    if (kind == sf::add_noise) return make_over<AddNoiseSmartFilter>(std::move(root), std::move(path));
    if (kind == sf::sharpen) return make_over<SharpenSmartFilter>(std::move(root), std::move(path));
    if (kind == sf::displace) return make_over<DisplaceSmartFilter>(std::move(root), std::move(path));
    // Kinds with no class here are kept rather than refused, so their entries still show in the
    // list and are copied back unchanged when the list is assigned.
    return make_over<UnknownSmartFilter>(std::move(root), std::move(path));
}

// Unlike make_standalone, the class is chosen from the entry at run time, which suits callers such
// as Clone that hold a filter by its base class.
std::shared_ptr<SmartFilter> standalone_filter(edesc::Descriptor entry) {
    auto root = lr::DescriptorRoot::of_node(lr::StructureNode{std::nullopt, edesc::Value::of_object(std::move(entry))});
    return filter_over(std::move(root), {});
}

// ------------------------------------------------------------ the base

void SmartFilterModel::bind(std::shared_ptr<lr::DescriptorRoot> root, lr::NodeRef path) {
    // Binding moves the view and nothing else: no entry is written, and the one the filter stood
    // for before keeps its content.
    root_ = std::move(root);
    path_ = std::move(path);
}

// The path is followed again on each call, so no pointer into the tree is kept between calls. Its
// steps are positions: a filter bound to element 2 reads whatever object is element 2 at that
// moment. The reference returned is meant for immediate use, as an edit may replace the node
// behind it.
const edesc::Descriptor& SmartFilterModel::entry() const {
    if (!root_) throw engine::InvalidOperationException("The smart filter stands for no filter.");
    const lr::NodeView n = root_->find(path_);
    if (!n.value || !n.value->object) throw engine::FormatException("The smart filter is no descriptor.");
    return *n.value->object;
}

void SmartFilterModel::edit(const std::function<void(edesc::Descriptor&)>& change) {
    entry();  // the node stands
    const lr::NodeView n = root_->find(path_);
    change(*n.value->object);
    // Reached only when `change` returns normally. The change is made in the tree first, and this
    // call then lets the tree's owner store it; without it the layer's block would keep the old
    // bytes.
    root_->changed();
}

void SmartFilter::call_000_Apply(const std::shared_ptr<::vemora::interop::api::RasterImage>& raster_image) {
    if (!raster_image) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'rasterImage')");
    eimg::RasterImage& image = raster_image->raster();
    // The format is noted before the work, which is done in 8-bit RGBA whatever the image holds,
    // so that the result can go back in the image's own format.
    const engine::PixelFormat format = image.pixels().format();
    engine::Raster rgba = engine::imaging::convert_any(image.pixels(), engine::PixelFormat::rgba8());
    eimg::apply_smart_filter(entry(), rgba);
    // The image receives its new pixels in this one step, after the filter has finished; if the
    // filter throws, set_pixels is not reached. An image already in 8-bit RGBA takes the result
    // without a second conversion.
    image.set_pixels(format == engine::PixelFormat::rgba8() ? std::move(rgba)
                                                            : engine::imaging::convert_any(rgba, format));
}

// The filter drawn over the layer's user mask, as grey: a mask's levels
// are treated as the colour of an opaque image.
void SmartFilter::call_000_ApplyToMask(
    const std::shared_ptr<::vemora::interop::api::fileformats::psd::layers::Layer>& layer_with_mask) {
    if (!layer_with_mask) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'layerWithMask')");
    eimg::apply_smart_filter_to_mask(entry(), layer_with_mask->record());
    // The mask was changed directly in the layer's record, so the layer has to be told.
    layer_with_mask->record_changed();
}

std::shared_ptr<SmartFilter> SmartFilter::call_000_Clone() {
    // The entry is copied into the by-value parameter, so the clone has its own tree: editing it
    // leaves the layer alone until it is given to set_Filters.
    return standalone_filter(entry());
}

std::shared_ptr<lr::typetoolinfostructures::DescriptorStructure> SmartFilter::get_SourceDescriptor() {
    // Called for its checks alone: an unbound filter or a node that is no descriptor throws here
    // instead of being wrapped. The structure returned is built over the same root and path as the
    // filter, not over a copy of the entry.
    entry();
    return std::dynamic_pointer_cast<lr::typetoolinfostructures::DescriptorStructure>(
        lr::wrap_structure(root(), path()));
}

String SmartFilter::get_Name() {
    // A missing name reads as empty text. Stored text may end in NULs, which the loop below drops:
    // "Blur" followed by two NULs gives "Blur".
    std::u16string text = filter().text(SmartItem::Name).value_or(u"");
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return utf16_to_utf8(text);
}

// A mode no descriptor names reads as none.
ApiBlendMode SmartFilter::get_BlendMode() {
    const FilterRef b = blend();
    // Without a mode item there is no name to look up, so the value comes from the engine's table
    // instead. This keeps a missing mode apart from one whose name is unknown, which ends as
    // Absent below.
    if (!b.has(SmartItem::Mode)) return static_cast<ApiBlendMode>(b.mode(SmartItem::Mode));
    const auto mode = edesc::blend_mode_of_name(b.enumeration(SmartItem::Mode));
    return static_cast<ApiBlendMode>(mode ? *mode : epsd::BlendMode::Absent);
}

// ------------------------------------------------------------ Gaussian blur

std::shared_ptr<GaussianBlurSmartFilter> GaussianBlurSmartFilter::ctor_000_GaussianBlurSmartFilter() {
    // The radius is written out even though it is a starting value, so the new entry holds the
    // item from the beginning.
    edesc::Descriptor s = settings_of(SmartKind::GaussianBlur, [](auto w) { w.set_number(SmartItem::Radius, 1.0); });
    return make_standalone<GaussianBlurSmartFilter>(
        sf::new_entry(sf::gaussian_blur, u"Gaussian Blur...", std::move(s)));
}
int32_t GaussianBlurSmartFilter::getsa_FilterType() {
    return kind_id(sf::gaussian_blur);
}

// ------------------------------------------------------------ add noise

std::shared_ptr<AddNoiseSmartFilter> AddNoiseSmartFilter::ctor_000_AddNoiseSmartFilter() {
    // A seed of its own, kept in the entry, so every render of the filter
    // draws the same noise.
    static thread_local std::mt19937 seeds{std::random_device{}()};
    // Clearing the top bit keeps the seed within 0 to 2147483647: a draw of 0xffffffff becomes
    // 0x7fffffff, which fits a signed 32-bit item. The generator is one per thread, so no lock is
    // needed around the draw.
    const auto seed = static_cast<std::int32_t>(seeds() & 0x7fffffff);
    edesc::Descriptor s = settings_of(SmartKind::AddNoise, [&](auto w) {
        w.set_enumeration(SmartItem::Distribution, sf::distributions[0]);
        w.set_number(SmartItem::Amount, 12.5);
        w.set_flag(SmartItem::Monochromatic, false);
        w.set_number(SmartItem::Seed, seed);
    });
    return make_standalone<AddNoiseSmartFilter>(sf::new_entry(sf::add_noise, u"Add Noise...", std::move(s)));
}
int32_t AddNoiseSmartFilter::getsa_FilterType() {
    return kind_id(sf::add_noise);
}

// ------------------------------------------------------------ sharpen

std::shared_ptr<SharpenSmartFilter> SharpenSmartFilter::ctor_000_SharpenSmartFilter() {
    // Sharpen has no settings to fill in, so its settings object carries just the class id and no
    // items.
    edesc::Descriptor none;
    none.class_id = sf::sharpen;
    return make_standalone<SharpenSmartFilter>(sf::new_entry(sf::sharpen, u"Sharpen", std::move(none)));
}
std::shared_ptr<SharpenSmartFilter> SharpenSmartFilter::ctor_001_SharpenSmartFilter(
    const std::shared_ptr<lr::typetoolinfostructures::DescriptorStructure>& source_descriptor) {
    if (!source_descriptor) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'sourceDescriptor')");
    // The node is checked in two steps, first that it holds an object and then that the object is
    // a sharpen filter, because make_standalone would wrap any entry in the class it is told to.
    const lr::NodeView n = source_descriptor->node();
    if (!n.value || !n.value->object) throw engine::ArgumentException("The structure holds no descriptor.");
    if (sf::kind_of(*n.value->object) != sf::sharpen)
        throw engine::ArgumentException("The descriptor is no sharpen filter. (Parameter 'sourceDescriptor')");
    // The descriptor is copied, so later edits of the filter do not reach the structure it was
    // made from.
    return make_standalone<SharpenSmartFilter>(*n.value->object);
}
int32_t SharpenSmartFilter::getsa_FilterType() {
    return kind_id(sf::sharpen);
}

// ------------------------------------------------------------ displace

std::shared_ptr<DisplaceSmartFilter> DisplaceSmartFilter::ctor_000_DisplaceSmartFilter(
    const String& displace_map_path, bool is_displacement_map_embedded) {
    // A null path is refused, but an empty one passes this test. When the map is not embedded, the
    // path is just stored, without looking whether the file exists.
    if (!displace_map_path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'displaceMapPath')");
    edesc::Descriptor s = settings_of(SmartKind::Displace, [&](auto w) {
        w.set_number(SmartItem::HorizontalScale, 10);
        w.set_number(SmartItem::VerticalScale, 10);
        w.set_enumeration(SmartItem::Method, sf::methods[1]);
        w.set_enumeration(SmartItem::UndefinedAreas, sf::undefined_areas[0]);
        w.set_text(SmartItem::MapPath, utf8_to_utf16(*displace_map_path));
    });
    if (is_displacement_map_embedded) {
        // The map is read now, on this explicit request, and travels with
        // the document from then on.
        std::error_code ec;
        engine::check_path(*displace_map_path);
        // The overload with an error code returns false instead of throwing, so a folder, a
        // missing file and a path that cannot be examined end in the same exception.
        if (!std::filesystem::is_regular_file(*displace_map_path, ec))
            throw engine::FileNotFoundException("The displacement map '" + *displace_map_path + "' is not found.");
        edesc::Value data;
        data.type = edesc::type::raw_data;
        data.raw = engine::read_file(*displace_map_path);
        eimg::displacement_map_of(data.raw);  // a map no decoder reads is refused here
        // The bytes go in as a ready-made raw value under the key from the engine's table, the
        // same key get_DisplaceMapData looks up.
        s.set(engine::psd::schema::key_of(sf::spec(SmartKind::Displace, SmartItem::MapData)->key), std::move(data));
    }
    return make_standalone<DisplaceSmartFilter>(sf::new_entry(sf::displace, u"Displace...", std::move(s)));
}
String DisplaceSmartFilter::get_DisplacementMapPath() {
    // The settings are held in a local because `v` points into them; searching the result of
    // read() directly would leave the pointer dangling.
    const edesc::Descriptor s = settings(SmartKind::Displace).ref()->read();
    const edesc::Value* v = s.find(sf::spec(SmartKind::Displace, SmartItem::MapPath)->key);
    // A missing item, or one that is not text, gives a null string, which callers can tell from a
    // path that is present but empty.
    if (!v || v->type != edesc::type::text) return std::nullopt;
    return utf16_to_utf8(v->plain_text());
}
ObjectRef DisplaceSmartFilter::get_DisplaceMapData() {
    const edesc::Descriptor s = settings(SmartKind::Displace).ref()->read();
    const edesc::Value* v = s.find(sf::spec(SmartKind::Displace, SmartItem::MapData)->key);
    // Null means that no map is embedded. Otherwise the caller gets a copy of the bytes, and
    // writing to that array does not change the filter.
    if (!v) return nullptr;
    return std::make_shared<Array<std::uint8_t>>(v->raw);
}
int32_t DisplaceSmartFilter::getsa_FilterType() {
    return kind_id(sf::displace);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::smartfilters

// ------------------------------------------------------------ the list

namespace vemora::interop::api::fileformats::psd::layers::smartfilters {

namespace {

// The index of the row's item in `d`, if any.
std::optional<std::uint32_t> item_index(const edesc::Descriptor& d, SmartKind kind, SmartItem item) {
    // Positions are needed rather than pointers, as the steps of a node path are indexes. If a key
    // occurs twice, the first one counts.
    const std::string_view key = sf::spec(kind, item)->key;
    for (std::size_t i = 0; i < d.items.size(); ++i)
        if (d.items[i].key.text == key) return static_cast<std::uint32_t>(i);
    return std::nullopt;
}

}  // namespace

// The pointer leads into the layer's tree, so it is fetched anew for each question and not stored.
const edesc::Descriptor* SmartFiltersModel::filter_fx() const {
    return sf::Settings(lr::root_descriptor(*root_), SmartKind::SmartObject).object(SmartItem::Filters);
}

// A layer without a filter style has none of its switches on.
bool SmartFiltersModel::flag(SmartItem item) const {
    const edesc::Descriptor* fx = filter_fx();
    return fx && sf::Settings(*fx, SmartKind::Style).flag(item);
}

void SmartFilters::call_000_UpdateResourceValues() {
    redraw_();
}

// Each filter of the list, of its kind's class, standing for its entry in
// the layer's block.
std::shared_ptr<Array<std::shared_ptr<SmartFilter>>> SmartFilters::get_Filters() {
    std::vector<std::shared_ptr<SmartFilter>> out;
    const edesc::Descriptor& root = lr::root_descriptor(*root_);
    // Each level may be missing: no filter style, a style item that is no object, or a style
    // without a list. All of these give an empty array, not null.
    const auto fx_at = item_index(root, SmartKind::SmartObject, SmartItem::Filters);
    if (fx_at && root.items[*fx_at].value.object) {
        const edesc::Descriptor& fx = *root.items[*fx_at].value.object;
        if (const auto list_at = item_index(fx, SmartKind::Style, SmartItem::List)) {
            const edesc::Value& list = fx.items[*list_at].value;
            for (std::size_t i = 0; i < list.list.size(); ++i) {
                // An element that is no object is skipped, but `i` still counts it. A list of
                // object, number, object gives two filters, bound to elements 0 and 2, so their
                // paths match the stored list and not the array returned.
                if (!list.list[i].object) continue;
                out.push_back(filter_over(root_, {{lr::NodeStep::Kind::Item, *fx_at},
                                                  {lr::NodeStep::Kind::Item, *list_at},
                                                  {lr::NodeStep::Kind::Element, static_cast<std::uint32_t>(i)}}));
            }
        }
    }
    return std::make_shared<Array<std::shared_ptr<SmartFilter>>>(std::move(out));
}

// The list becomes copies of the given filters, in their order (so a
// filter of another layer may be given); each given filter then stands for
// its entry here. The layer is drawn anew by update_resource_values.
void SmartFilters::set_Filters(const std::shared_ptr<Array<std::shared_ptr<SmartFilter>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<edesc::Value> entries;
    // All entries are copied before the tree is touched. A null or unbound filter therefore throws
    // while the old list is still whole, and filters taken from this very list can be given back
    // reordered, since their entries are read before being replaced.
    for (const auto& f : v->items) {
        if (!f) throw engine::ArgumentNullException("A smart filter is null. (Parameter 'value')");
        entries.push_back(edesc::Value::of_object(f->entry()));
    }
    edesc::Descriptor& root = lr::root_descriptor(*root_);
    auto w = sf::writer(root, SmartKind::SmartObject);
    // A layer without filters has no style object yet, so one is made to hold the list. An
    // existing one is kept, and with it its other items, such as the switches.
    if (!w.view().object(SmartItem::Filters)) w.set_object(SmartItem::Filters, sf::new_style());
    // Taken after the style is sure to exist, so the dereference cannot meet a null.
    edesc::Descriptor& fx = *root.object(sf::spec(SmartKind::SmartObject, SmartItem::Filters)->key);
    sf::writer(fx, SmartKind::Style).set_list(SmartItem::List, std::move(entries));
    root_->changed();
    // Looked up after the writes, because setting an item that was missing adds it and gives it a
    // position it did not have before.
    const std::uint32_t fx_at = *item_index(root, SmartKind::SmartObject, SmartItem::Filters);
    const std::uint32_t list_at = *item_index(fx, SmartKind::Style, SmartItem::List);
    // Element i of the new list came from filter i, so the indexes agree. A filter given twice
    // makes two entries and ends up standing for the later one, as its second bind replaces the
    // first.
    for (std::size_t i = 0; i < v->items.size(); ++i)
        v->items[i]->bind(root_, {{lr::NodeStep::Kind::Item, fx_at},
                                  {lr::NodeStep::Kind::Item, list_at},
                                  {lr::NodeStep::Kind::Element, static_cast<std::uint32_t>(i)}});
}

}  // namespace vemora::interop::api::fileformats::psd::layers::smartfilters
