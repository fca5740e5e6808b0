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
#include "vemora/interop/text.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace vemora::interop::api::fileformats::psd::layers::smartfilters {

namespace eimg = engine::image;
namespace epsd = engine::psd;
namespace lr = layerresources;
using ApiBlendMode = ::vemora::interop::api::fileformats::core::blending::BlendMode;

namespace {

constexpr const char* kGaussianBlur = "GsnB";
constexpr const char* kAddNoise = "AdNs";
constexpr const char* kSharpen = "Shrp";
constexpr const char* kDisplace = "Dspl";

std::int32_t kind_id(const char* kind) {
    return static_cast<std::int32_t>(epsd::fourcc(kind));
}

edesc::Descriptor rgb_color(double r, double g, double b) {
    edesc::Descriptor c;
    c.class_id = "RGBC";
    c.set("Rd  ", edesc::Value::of_double(r));
    c.set("Grn ", edesc::Value::of_double(g));
    c.set("Bl  ", edesc::Value::of_double(b));
    return c;
}

edesc::Descriptor settings_of_class(const char* kind) {
    edesc::Descriptor d;
    d.class_id = kind;
    return d;
}

void check_finite(double v) {
    if (!std::isfinite(v)) throw engine::ArgumentException("The value is not a finite number. (Parameter 'value')");
}

}  // namespace

// ------------------------------------------------------------ entries

edesc::Descriptor new_filter_entry(std::string_view kind, std::u16string_view name, edesc::Descriptor settings) {
    edesc::Descriptor e;
    e.class_id = "filterFX";
    e.set("Nm  ", edesc::Value::of_text(name));
    edesc::Descriptor blend;
    blend.class_id = "blendOptions";
    blend.set("Opct", edesc::Value::of_unit_float(epsd::fourcc("#Prc"), 100));
    blend.set("Md  ", edesc::Value::of_enum("BlnM", "Nrml"));
    e.set("blendOptions", edesc::Value::of_object(std::move(blend)));
    e.set("enab", edesc::Value::of_bool(true));
    e.set("hasoptions", edesc::Value::of_bool(!settings.items.empty()));
    e.set("FrgC", edesc::Value::of_object(rgb_color(255, 255, 255)));
    e.set("BckC", edesc::Value::of_object(rgb_color(0, 0, 0)));
    e.set("Fltr", edesc::Value::of_object(std::move(settings)));
    e.set("filterID", edesc::Value::of_integer(static_cast<std::int32_t>(epsd::fourcc(std::string(kind).c_str()))));
    return e;
}

namespace {

template <class T>
std::shared_ptr<T> make_over(std::shared_ptr<lr::DescriptorRoot> root, lr::NodeRef path) {
    auto f = std::make_shared<T>();
    f->bind(std::move(root), std::move(path));
    return f;
}

template <class T>
std::shared_ptr<T> make_standalone(edesc::Descriptor entry) {
    return make_over<T>(
        lr::DescriptorRoot::of_node(lr::StructureNode{std::nullopt, edesc::Value::of_object(std::move(entry))}), {});
}

}  // namespace

std::shared_ptr<SmartFilter> filter_over(std::shared_ptr<lr::DescriptorRoot> root, lr::NodeRef path) {
    const lr::NodeView n = root->find(path);
    if (!n.value || !n.value->object) throw engine::FormatException("A smart filter of the list is no descriptor.");
    const std::string kind = eimg::smart_filter_kind(*n.value->object);
    if (kind == kGaussianBlur) return make_over<GaussianBlurSmartFilter>(std::move(root), std::move(path));
    if (kind == kAddNoise) return make_over<AddNoiseSmartFilter>(std::move(root), std::move(path));
    if (kind == kSharpen) return make_over<SharpenSmartFilter>(std::move(root), std::move(path));
    if (kind == kDisplace) return make_over<DisplaceSmartFilter>(std::move(root), std::move(path));
    return make_over<UnknownSmartFilter>(std::move(root), std::move(path));
}

std::shared_ptr<SmartFilter> standalone_filter(edesc::Descriptor entry) {
    auto root = lr::DescriptorRoot::of_node(lr::StructureNode{std::nullopt, edesc::Value::of_object(std::move(entry))});
    return filter_over(std::move(root), {});
}

// ------------------------------------------------------------ the base

void SmartFilterModel::bind(std::shared_ptr<lr::DescriptorRoot> root, lr::NodeRef path) {
    root_ = std::move(root);
    path_ = std::move(path);
}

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
    root_->changed();
}

double SmartFilterModel::setting(std::string_view key, double when_absent) const {
    const edesc::Descriptor* s = entry().object("Fltr");
    return s ? s->number(key, when_absent) : when_absent;
}

void SmartFilterModel::edit_settings(const std::function<void(edesc::Descriptor&)>& change) {
    edit([&](edesc::Descriptor& e) {
        edesc::Descriptor* s = e.object("Fltr");
        if (!s) {
            edesc::Descriptor made;
            made.class_id = edesc::Identifier(epsd::fourcc_string(static_cast<epsd::FourCC>(e.number("filterID", 0))));
            s = e.set("Fltr", edesc::Value::of_object(std::move(made))).object.get();
        }
        change(*s);
        e.set("hasoptions", edesc::Value::of_bool(true));
    });
}

void SmartFilter::call_000_Apply(const std::shared_ptr<::vemora::interop::api::RasterImage>& raster_image) {
    if (!raster_image) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'rasterImage')");
    eimg::RasterImage& image = raster_image->raster();
    const engine::PixelFormat format = image.pixels().format();
    engine::Raster rgba = engine::imaging::convert_any(image.pixels(), engine::PixelFormat::rgba8());
    eimg::apply_smart_filter(entry(), rgba);
    image.set_pixels(format == engine::PixelFormat::rgba8() ? std::move(rgba)
                                                            : engine::imaging::convert_any(rgba, format));
}

// The filter drawn over the layer's user mask, as grey: a mask's levels
// are treated as the colour of an opaque image.
void SmartFilter::call_000_ApplyToMask(
    const std::shared_ptr<::vemora::interop::api::fileformats::psd::layers::Layer>& layer_with_mask) {
    if (!layer_with_mask) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'layerWithMask')");
    eimg::apply_smart_filter_to_mask(entry(), layer_with_mask->record());
    layer_with_mask->record_changed();
}

std::shared_ptr<SmartFilter> SmartFilter::call_000_Clone() {
    return standalone_filter(entry());
}

std::shared_ptr<lr::typetoolinfostructures::DescriptorStructure> SmartFilter::get_SourceDescriptor() {
    entry();
    return std::dynamic_pointer_cast<lr::typetoolinfostructures::DescriptorStructure>(
        lr::wrap_structure(root(), path()));
}

String SmartFilter::get_Name() {
    const edesc::Value* v = entry().find("Nm  ");
    if (!v) return std::string();
    std::u16string text = v->plain_text();
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return utf16_to_utf8(text);
}

int32_t SmartFilter::get_FilterId() {
    const edesc::Value* v = entry().find("filterID");
    return v && v->type == edesc::type::integer ? static_cast<std::int32_t>(v->integer) : 0;
}

bool SmartFilter::get_IsEnabled() {
    return entry().boolean("enab", true);
}
void SmartFilter::set_IsEnabled(bool v) {
    edit([&](edesc::Descriptor& e) { e.set("enab", edesc::Value::of_bool(v)); });
}

double SmartFilter::get_Opacity() {
    const edesc::Descriptor* b = entry().object("blendOptions");
    return b ? b->number("Opct", 100) : 100;
}
void SmartFilter::set_Opacity(double v) {
    // A percentage, as the filter's blending options store it.
    if (!(v >= 0 && v <= 100))
        throw engine::ArgumentOutOfRangeException("The opacity must lie between 0 and 100. (Parameter 'value')");
    edit([&](edesc::Descriptor& e) {
        edesc::Descriptor* b = e.object("blendOptions");
        if (!b) {
            edesc::Descriptor made;
            made.class_id = "blendOptions";
            b = e.set("blendOptions", edesc::Value::of_object(std::move(made))).object.get();
        }
        b->set("Opct", edesc::Value::of_unit_float(epsd::fourcc("#Prc"), v));
    });
}

ApiBlendMode SmartFilter::get_BlendMode() {
    const edesc::Descriptor* b = entry().object("blendOptions");
    const edesc::Value* m = b ? b->find("Md  ") : nullptr;
    if (!m) return static_cast<ApiBlendMode>(epsd::BlendMode::Normal);
    const auto mode = edesc::blend_mode_of_name(m->id2.text);
    return static_cast<ApiBlendMode>(mode ? *mode : epsd::BlendMode::Absent);
}
void SmartFilter::set_BlendMode(ApiBlendMode v) {
    const auto name = edesc::blend_mode_name_of(static_cast<epsd::BlendMode>(v));
    if (!name) throw engine::ArgumentException("A smart filter cannot blend in this mode. (Parameter 'value')");
    edit([&](edesc::Descriptor& e) {
        edesc::Descriptor* b = e.object("blendOptions");
        if (!b) {
            edesc::Descriptor made;
            made.class_id = "blendOptions";
            b = e.set("blendOptions", edesc::Value::of_object(std::move(made))).object.get();
        }
        b->set("Md  ", edesc::Value::of_enum("BlnM", *name));
    });
}

// ------------------------------------------------------------ unknown kinds

String UnknownSmartFilter::get_Name() {
    return SmartFilter::get_Name();
}
int32_t UnknownSmartFilter::get_FilterId() {
    return SmartFilter::get_FilterId();
}

// ------------------------------------------------------------ Gaussian blur

std::shared_ptr<GaussianBlurSmartFilter> GaussianBlurSmartFilter::ctor_000_GaussianBlurSmartFilter() {
    edesc::Descriptor s = settings_of_class(kGaussianBlur);
    s.set("Rds ", edesc::Value::of_unit_float(epsd::fourcc("#Pxl"), 1.0));
    return make_standalone<GaussianBlurSmartFilter>(new_filter_entry(kGaussianBlur, u"Gaussian Blur...", std::move(s)));
}
String GaussianBlurSmartFilter::get_Name() {
    return SmartFilter::get_Name();
}
int32_t GaussianBlurSmartFilter::get_FilterId() {
    return SmartFilter::get_FilterId();
}
double GaussianBlurSmartFilter::get_Radius() {
    return setting("Rds ", 1.0);
}
void GaussianBlurSmartFilter::set_Radius(double v) {
    // The filter dialog's range of radii.
    if (!(v >= 0.1 && v <= 1000.0))
        throw engine::ArgumentOutOfRangeException("The radius must lie between 0.1 and 1000. (Parameter 'value')");
    edit_settings([&](edesc::Descriptor& s) { s.set("Rds ", edesc::Value::of_unit_float(epsd::fourcc("#Pxl"), v)); });
}
int32_t GaussianBlurSmartFilter::getsa_FilterType() {
    return kind_id(kGaussianBlur);
}

// ------------------------------------------------------------ add noise

std::shared_ptr<AddNoiseSmartFilter> AddNoiseSmartFilter::ctor_000_AddNoiseSmartFilter() {
    edesc::Descriptor s = settings_of_class(kAddNoise);
    s.set("Dstr", edesc::Value::of_enum("Dstr", "Unfr"));
    s.set("Nose", edesc::Value::of_unit_float(epsd::fourcc("#Prc"), 12.5));
    s.set("Mnch", edesc::Value::of_bool(false));
    // A seed of its own, kept in the entry, so every render of the filter
    // draws the same noise.
    static thread_local std::mt19937 seeds{std::random_device{}()};
    s.set("FlRs", edesc::Value::of_integer(static_cast<std::int32_t>(seeds() & 0x7fffffff)));
    return make_standalone<AddNoiseSmartFilter>(new_filter_entry(kAddNoise, u"Add Noise...", std::move(s)));
}
String AddNoiseSmartFilter::get_Name() {
    return SmartFilter::get_Name();
}
int32_t AddNoiseSmartFilter::get_FilterId() {
    return SmartFilter::get_FilterId();
}
NoiseDistribution AddNoiseSmartFilter::get_Distribution() {
    const edesc::Descriptor* s = entry().object("Fltr");
    return s ? static_cast<NoiseDistribution>(eimg::noise_settings_of(*s).gaussian ? 1 : 0) : NoiseDistribution{};
}
void AddNoiseSmartFilter::set_Distribution(NoiseDistribution v) {
    const auto n = static_cast<std::int32_t>(v);
    if (n != 0 && n != 1)
        undefined_enum_value(n, "NoiseDistribution");
    edit_settings([&](edesc::Descriptor& s) { s.set("Dstr", edesc::Value::of_enum("Dstr", n ? "Gsn " : "Unfr")); });
}
double AddNoiseSmartFilter::get_AmountNoise() {
    return setting("Nose", 12.5);
}
void AddNoiseSmartFilter::set_AmountNoise(double v) {
    if (!(v >= 0.1 && v <= 400))
        throw engine::ArgumentOutOfRangeException("The amount must lie between 0.1 and 400. (Parameter 'value')");
    edit_settings([&](edesc::Descriptor& s) { s.set("Nose", edesc::Value::of_unit_float(epsd::fourcc("#Prc"), v)); });
}
bool AddNoiseSmartFilter::get_IsMonochromatic() {
    const edesc::Descriptor* s = entry().object("Fltr");
    return s && s->boolean("Mnch", false);
}
void AddNoiseSmartFilter::set_IsMonochromatic(bool v) {
    edit_settings([&](edesc::Descriptor& s) { s.set("Mnch", edesc::Value::of_bool(v)); });
}
int32_t AddNoiseSmartFilter::getsa_FilterType() {
    return kind_id(kAddNoise);
}

// ------------------------------------------------------------ sharpen

std::shared_ptr<SharpenSmartFilter> SharpenSmartFilter::ctor_000_SharpenSmartFilter() {
    return make_standalone<SharpenSmartFilter>(new_filter_entry(kSharpen, u"Sharpen", settings_of_class(kSharpen)));
}
std::shared_ptr<SharpenSmartFilter> SharpenSmartFilter::ctor_001_SharpenSmartFilter(
    const std::shared_ptr<lr::typetoolinfostructures::DescriptorStructure>& source_descriptor) {
    if (!source_descriptor) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'sourceDescriptor')");
    const lr::NodeView n = source_descriptor->node();
    if (!n.value || !n.value->object) throw engine::ArgumentException("The structure holds no descriptor.");
    if (eimg::smart_filter_kind(*n.value->object) != kSharpen)
        throw engine::ArgumentException("The descriptor is no sharpen filter. (Parameter 'sourceDescriptor')");
    return make_standalone<SharpenSmartFilter>(*n.value->object);
}
String SharpenSmartFilter::get_Name() {
    return SmartFilter::get_Name();
}
int32_t SharpenSmartFilter::get_FilterId() {
    return SmartFilter::get_FilterId();
}
int32_t SharpenSmartFilter::getsa_FilterType() {
    return kind_id(kSharpen);
}

// ------------------------------------------------------------ displace

std::shared_ptr<DisplaceSmartFilter> DisplaceSmartFilter::ctor_000_DisplaceSmartFilter(
    const String& displace_map_path, bool is_displacement_map_embedded) {
    if (!displace_map_path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'displaceMapPath')");
    edesc::Descriptor s = settings_of_class(kDisplace);
    s.set("HrzS", edesc::Value::of_integer(10));
    s.set("VrtS", edesc::Value::of_integer(10));
    s.set("DspM", edesc::Value::of_enum("DspM", "StrF"));
    s.set("UndA", edesc::Value::of_enum("UndA", "RptE"));
    s.set("DspF", edesc::Value::of_text(utf8_to_utf16(*displace_map_path)));
    if (is_displacement_map_embedded) {
        // The map is read now, on this explicit request, and travels with
        // the document from then on.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(*displace_map_path, ec))
            throw engine::FileNotFoundException("The displacement map '" + *displace_map_path + "' is not found.");
        std::ifstream in(*displace_map_path, std::ios::binary);
        edesc::Value data;
        data.type = edesc::type::raw_data;
        data.raw.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        eimg::displacement_map_of(data.raw);  // a map no decoder reads is refused here
        s.set(eimg::kDisplacementMapKey, std::move(data));
    }
    return make_standalone<DisplaceSmartFilter>(new_filter_entry(kDisplace, u"Displace...", std::move(s)));
}
String DisplaceSmartFilter::get_Name() {
    return SmartFilter::get_Name();
}
int32_t DisplaceSmartFilter::get_FilterId() {
    return SmartFilter::get_FilterId();
}
double DisplaceSmartFilter::get_HorizontalScale() {
    return setting("HrzS", 10);
}
void DisplaceSmartFilter::set_HorizontalScale(double v) {
    check_finite(v);
    if (std::abs(v) > 999)
        throw engine::ArgumentOutOfRangeException("The scale must lie between -999 and 999. (Parameter 'value')");
    edit_settings([&](edesc::Descriptor& s) { s.set("HrzS", edesc::Value::of_double(v)); });
}
double DisplaceSmartFilter::get_VerticalScale() {
    return setting("VrtS", 10);
}
void DisplaceSmartFilter::set_VerticalScale(double v) {
    check_finite(v);
    if (std::abs(v) > 999)
        throw engine::ArgumentOutOfRangeException("The scale must lie between -999 and 999. (Parameter 'value')");
    edit_settings([&](edesc::Descriptor& s) { s.set("VrtS", edesc::Value::of_double(v)); });
}
DisplacementMethod DisplaceSmartFilter::get_DisplacementMethod() {
    const edesc::Descriptor* s = entry().object("Fltr");
    return static_cast<DisplacementMethod>(s && eimg::displace_settings_of(*s).tile ? 0 : 1);
}
void DisplaceSmartFilter::set_DisplacementMethod(DisplacementMethod v) {
    const auto n = static_cast<std::int32_t>(v);
    if (n != 0 && n != 1)
        undefined_enum_value(n, "DisplacementMethod");
    edit_settings(
        [&](edesc::Descriptor& s) { s.set("DspM", edesc::Value::of_enum("DspM", n == 0 ? "Tile" : "StrF")); });
}
UndefinedAreas DisplaceSmartFilter::get_UndefinedAreas() {
    const edesc::Descriptor* s = entry().object("Fltr");
    return static_cast<UndefinedAreas>(s && eimg::displace_settings_of(*s).wrap ? 1 : 0);
}
void DisplaceSmartFilter::set_UndefinedAreas(UndefinedAreas v) {
    const auto n = static_cast<std::int32_t>(v);
    if (n != 0 && n != 1)
        undefined_enum_value(n, "UndefinedAreas");
    edit_settings(
        [&](edesc::Descriptor& s) { s.set("UndA", edesc::Value::of_enum("UndA", n == 1 ? "WrpA" : "RptE")); });
}
bool DisplaceSmartFilter::get_IsDisplacementMapEmbedded() {
    const edesc::Descriptor* s = entry().object("Fltr");
    return s && s->find(eimg::kDisplacementMapKey);
}
String DisplaceSmartFilter::get_DisplacementMapPath() {
    const edesc::Descriptor* s = entry().object("Fltr");
    const edesc::Value* v = s ? s->find("DspF") : nullptr;
    if (!v || v->type != edesc::type::text) return std::nullopt;
    return utf16_to_utf8(v->plain_text());
}
ObjectRef DisplaceSmartFilter::get_DisplaceMapData() {
    const edesc::Descriptor* s = entry().object("Fltr");
    const edesc::Value* v = s ? s->find(eimg::kDisplacementMapKey) : nullptr;
    if (!v) return nullptr;
    return std::make_shared<Array<std::uint8_t>>(v->raw);
}
int32_t DisplaceSmartFilter::getsa_FilterType() {
    return kind_id(kDisplace);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::smartfilters

// ------------------------------------------------------------ the list

namespace vemora::interop::api::fileformats::psd::layers::smartfilters {

namespace {

constexpr const char* kFilterFx = "filterFX";
constexpr const char* kFilterList = "filterFXList";

// The index of the item with `key` in `d`, if any.
std::optional<std::uint32_t> item_index(const edesc::Descriptor& d, std::string_view key) {
    for (std::size_t i = 0; i < d.items.size(); ++i)
        if (d.items[i].key.text == key) return static_cast<std::uint32_t>(i);
    return std::nullopt;
}

// A filter object as Photoshop starts one: on, valid where it stands, the
// filter mask on and extended with white.
edesc::Descriptor new_filter_fx() {
    edesc::Descriptor fx;
    fx.class_id = "filterFXStyle";
    fx.set("enab", edesc::Value::of_bool(true));
    fx.set("validAtPosition", edesc::Value::of_bool(true));
    fx.set("filterMaskEnable", edesc::Value::of_bool(true));
    fx.set("filterMaskLinked", edesc::Value::of_bool(false));
    fx.set("filterMaskExtendWithWhite", edesc::Value::of_bool(true));
    fx.set(kFilterList, edesc::Value::of_list({}));
    return fx;
}

}  // namespace

const edesc::Descriptor* SmartFiltersModel::filter_fx() const {
    return lr::root_descriptor(*root_).object(kFilterFx);
}

bool SmartFiltersModel::flag(std::string_view key) const {
    const edesc::Descriptor* fx = filter_fx();
    return fx && fx->boolean(key, false);
}

void SmartFilters::call_000_UpdateResourceValues() {
    redraw_();
}
bool SmartFilters::get_IsEnabled() {
    return flag("enab");
}
bool SmartFilters::get_IsValidAtPosition() {
    return flag("validAtPosition");
}
bool SmartFilters::get_IsMaskEnabled() {
    return flag("filterMaskEnable");
}
bool SmartFilters::get_IsMaskLinked() {
    return flag("filterMaskLinked");
}
bool SmartFilters::get_IsMaskExtendWithWhite() {
    return flag("filterMaskExtendWithWhite");
}

// Each filter of the list, of its kind's class, standing for its entry in
// the layer's block.
std::shared_ptr<Array<std::shared_ptr<SmartFilter>>> SmartFilters::get_Filters() {
    std::vector<std::shared_ptr<SmartFilter>> out;
    const edesc::Descriptor& root = lr::root_descriptor(*root_);
    const auto fx_at = item_index(root, kFilterFx);
    if (fx_at && root.items[*fx_at].value.object) {
        const edesc::Descriptor& fx = *root.items[*fx_at].value.object;
        if (const auto list_at = item_index(fx, kFilterList)) {
            const edesc::Value& list = fx.items[*list_at].value;
            for (std::size_t i = 0; i < list.list.size(); ++i) {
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
    for (const auto& f : v->items) {
        if (!f) throw engine::ArgumentNullException("A smart filter is null. (Parameter 'value')");
        entries.push_back(edesc::Value::of_object(f->entry()));
    }
    edesc::Descriptor& root = lr::root_descriptor(*root_);
    if (!root.object(kFilterFx)) root.set(kFilterFx, edesc::Value::of_object(new_filter_fx()));
    edesc::Descriptor& fx = *root.object(kFilterFx);
    fx.set(kFilterList, edesc::Value::of_list(std::move(entries)));
    root_->changed();
    const std::uint32_t fx_at = *item_index(root, kFilterFx);
    const std::uint32_t list_at = *item_index(fx, kFilterList);
    for (std::size_t i = 0; i < v->items.size(); ++i)
        v->items[i]->bind(root_, {{lr::NodeStep::Kind::Item, fx_at},
                                  {lr::NodeStep::Kind::Item, list_at},
                                  {lr::NodeStep::Kind::Element, static_cast<std::uint32_t>(i)}});
}

}  // namespace vemora::interop::api::fileformats::psd::layers::smartfilters
