// Stroke settings and the vector stroke blocks. The values of a 'vstk'
// block are those of its descriptor, read and written through the tree
// over the block, so structures handed out (its content) and the typed
// values stay one.
#include "api/layerresources/stroke_resources.hpp"

#include "api/layerresources/structure_kinds.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/strokeresources/stroke_settings_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/strokeresources/vscg_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/strokeresources/vstk_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/descriptor_structure_model.hpp"
#include "gen/interop/psd/fileformats/core/blending/blend_mode_base.hpp"
#include "vemora/engine/psd/stroke_style.hpp"

#include <cmath>

namespace vemora::interop::api::fileformats::psd::layers::layerresources::strokeresources {

namespace ss = engine::psd::stroke_style;
namespace epsd = engine::psd;
using layereffects::StrokePosition;
using typetoolinfostructures::DescriptorStructure;

namespace {

// The API's numbering of caps, joins and alignments against the engine's.
LineCapType cap_of(ss::Cap c) {
    switch (c) {
        case ss::Cap::Round:
            return LineCapType::ROUND_CAP;
        case ss::Cap::Square:
            return LineCapType::SQUARE_CAP;
        default:
            return LineCapType::BUTT_CAP;
    }
}
ss::Cap engine_cap(LineCapType c) {
    switch (c) {
        case LineCapType::ROUND_CAP:
            return ss::Cap::Round;
        case LineCapType::SQUARE_CAP:
            return ss::Cap::Square;
        case LineCapType::BUTT_CAP:
            return ss::Cap::Butt;
    }
    throw engine::InvalidEnumArgumentException("The line cap type " + std::to_string(static_cast<int>(c)) +
                                               " is not defined. (Parameter 'value')");
}
LineJoinType join_of(ss::Join j) {
    switch (j) {
        case ss::Join::Round:
            return LineJoinType::ROUND_JOIN;
        case ss::Join::Bevel:
            return LineJoinType::BEVEL_JOIN;
        default:
            return LineJoinType::MITER_JOIN;
    }
}
ss::Join engine_join(LineJoinType j) {
    switch (j) {
        case LineJoinType::ROUND_JOIN:
            return ss::Join::Round;
        case LineJoinType::BEVEL_JOIN:
            return ss::Join::Bevel;
        case LineJoinType::MITER_JOIN:
            return ss::Join::Miter;
    }
    throw engine::InvalidEnumArgumentException("The line join type " + std::to_string(static_cast<int>(j)) +
                                               " is not defined. (Parameter 'value')");
}
StrokePosition position_of(ss::Alignment a) {
    switch (a) {
        case ss::Alignment::Center:
            return StrokePosition::CENTER;
        case ss::Alignment::Outside:
            return StrokePosition::OUTSIDE;
        default:
            return StrokePosition::INSIDE;
    }
}
ss::Alignment engine_alignment(StrokePosition p) {
    switch (p) {
        case StrokePosition::INSIDE:
            return ss::Alignment::Inside;
        case StrokePosition::CENTER:
            return ss::Alignment::Center;
        case StrokePosition::OUTSIDE:
            return ss::Alignment::Outside;
    }
    throw engine::InvalidEnumArgumentException("The stroke position " + std::to_string(static_cast<int>(p)) +
                                               " is not defined. (Parameter 'value')");
}

template <class T>
T present(std::optional<T> v, const char* key) {
    if (!v) throw engine::InvalidOperationException(std::string("The stroke style holds no '") + key + "' value.");
    return *v;
}

std::int32_t rounded(double v) {
    return static_cast<std::int32_t>(std::llround(v));
}

}  // namespace

// ------------------------------------------------------------ StrokeSettings

std::shared_ptr<StrokeSettings> StrokeSettings::ctor_000_StrokeSettings() {
    return std::make_shared<StrokeSettings>();
}
// A view reads the stroke style as it stands; a missing value reads as
// what a new style holds.
namespace {
template <class T>
T style_value(const StrokeSettings& s, std::optional<T> (*read)(const edesc::Descriptor&), T when_absent) {
    return read(s.site->read()).value_or(when_absent);
}
}  // namespace

LineCapType StrokeSettings::get_LineCap() {
    if (site) return cap_of(style_value(*this, &ss::cap, ss::Cap::Butt));
    return cap_;
}
void StrokeSettings::set_LineCap(LineCapType v) {
    const ss::Cap c = engine_cap(v);
    if (site) return site->edit([&](edesc::Descriptor& d) { ss::set_cap(d, c); });
    cap_ = v;
}
LineJoinType StrokeSettings::get_LineJoin() {
    if (site) return join_of(style_value(*this, &ss::join, ss::Join::Miter));
    return join_;
}
void StrokeSettings::set_LineJoin(LineJoinType v) {
    const ss::Join j = engine_join(v);
    if (site) return site->edit([&](edesc::Descriptor& d) { ss::set_join(d, j); });
    join_ = v;
}
bool StrokeSettings::get_Enabled() {
    if (site) return ss::flag(site->read(), "strokeEnabled").value_or(true);
    return enabled_;
}
void StrokeSettings::set_Enabled(bool v) {
    if (site) return site->edit([&](edesc::Descriptor& d) { ss::set_flag(d, "strokeEnabled", v); });
    enabled_ = v;
}
double StrokeSettings::get_Size() {
    if (site) return ss::number(site->read(), "strokeStyleLineWidth").value_or(1);
    return size_;
}
void StrokeSettings::set_Size(double v) {
    if (site)
        return site->edit(
            [&](edesc::Descriptor& d) { ss::set_number(d, "strokeStyleLineWidth", v, epsd::fourcc("#Pxl")); });
    size_ = v;
}
std::shared_ptr<Array<double>> StrokeSettings::get_LineDashSet() {
    if (site) return std::make_shared<Array<double>>(ss::dashes(site->read()).value_or(std::vector<double>{}));
    return std::make_shared<Array<double>>(dashes_);
}
void StrokeSettings::set_LineDashSet(const std::shared_ptr<Array<double>>& v) {
    std::vector<double> dashes = v ? v->items : std::vector<double>{};
    if (site) return site->edit([&](edesc::Descriptor& d) { ss::set_dashes(d, dashes); });
    dashes_ = std::move(dashes);
}
std::shared_ptr<fillsettings::IFillSettings> StrokeSettings::get_Fill() {
    if (site) return stroke_content_of(site);
    return fill_;
}
void StrokeSettings::set_Fill(const std::shared_ptr<fillsettings::IFillSettings>& v) {
    if (site) return set_stroke_content(site, v);
    fill_ = v;
}
StrokePosition StrokeSettings::get_LineAlignment() {
    if (site) return position_of(style_value(*this, &ss::alignment, ss::Alignment::Inside));
    return alignment_;
}
void StrokeSettings::set_LineAlignment(StrokePosition v) {
    const ss::Alignment a = engine_alignment(v);
    if (site) return site->edit([&](edesc::Descriptor& d) { ss::set_alignment(d, a); });
    alignment_ = v;
}

// ------------------------------------------------------------ vscg

std::shared_ptr<DescriptorRoot> VscgResourceModel::tree() {
    return block_descriptor_root(std::static_pointer_cast<LayerResource>(shared_from_this()), 4);
}

// A new block paints the stroke black: a solid colour ('SoCo') content.
std::shared_ptr<VscgResource> VscgResource::ctor_000_VscgResource() {
    edesc::Descriptor color;
    color.class_id = "RGBC";
    color.set("Rd  ", edesc::Value::of_double(0));
    color.set("Grn ", edesc::Value::of_double(0));
    color.set("Bl  ", edesc::Value::of_double(0));
    edesc::Descriptor content;
    content.set("Clr ", edesc::Value::of_object(std::move(color)));
    epsd::TaggedBlock block;
    block.key = epsd::fourcc("vscg");
    for (int s = 24; s >= 0; s -= 8) block.data.push_back(static_cast<std::uint8_t>(epsd::fourcc("SoCo") >> s));
    const std::vector<std::uint8_t> body = edesc::write_versioned(content);
    block.data.insert(block.data.end(), body.begin(), body.end());
    auto r = std::make_shared<VscgResource>();
    r->reset(std::move(block), 1);
    return r;
}
void VscgResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int32_t VscgResource::get_Length() {
    return static_cast<int32_t>(block().data.size());
}
int32_t VscgResource::get_KeyForData() {
    const std::vector<std::uint8_t>& d = block().data;
    if (d.size() < 4) throw engine::FormatException("The 'vscg' block ends before its data key.");
    return static_cast<int32_t>((std::uint32_t(d[0]) << 24) | (std::uint32_t(d[1]) << 16) | (std::uint32_t(d[2]) << 8) |
                                d[3]);
}
std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> VscgResource::get_Items() {
    return wrap_children(tree(), {});
}
int32_t VscgResource::getsa_TypeToolKey() {
    return static_cast<int32_t>(epsd::fourcc("vscg"));
}

// ------------------------------------------------------------ vstk

std::shared_ptr<DescriptorRoot> VstkResourceModel::tree() {
    return block_descriptor_root(std::static_pointer_cast<LayerResource>(shared_from_this()), 0);
}

edesc::Descriptor VstkResourceModel::style() {
    return ss::parse(block().data);
}

std::shared_ptr<VstkResource> VstkResource::ctor_000_VstkResource() {
    epsd::TaggedBlock block;
    block.key = epsd::fourcc("vstk");
    block.data = ss::encode(ss::default_style());
    auto r = std::make_shared<VstkResource>();
    r->reset(std::move(block), 1);
    return r;
}
void VstkResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int32_t VstkResource::get_Length() {
    return static_cast<int32_t>(block().data.size());
}
int32_t VstkResource::get_StrokeStyleVersion() {
    return rounded(present(ss::number(style(), "strokeStyleVersion"), "strokeStyleVersion"));
}
void VstkResource::set_StrokeStyleVersion(int32_t v) {
    edit_style([&](edesc::Descriptor& d) {
        if (!d.find("strokeStyleVersion"))
            d.set(edesc::Identifier::string("strokeStyleVersion"), edesc::Value::of_integer(v));
        else
            ss::set_number(d, "strokeStyleVersion", v);
    });
}
bool VstkResource::get_StrokeEnabled() {
    return present(ss::flag(style(), "strokeEnabled"), "strokeEnabled");
}
void VstkResource::set_StrokeEnabled(bool v) {
    edit_style([&](edesc::Descriptor& d) { ss::set_flag(d, "strokeEnabled", v); });
}
bool VstkResource::get_FillEnabled() {
    return present(ss::flag(style(), "fillEnabled"), "fillEnabled");
}
void VstkResource::set_FillEnabled(bool v) {
    edit_style([&](edesc::Descriptor& d) { ss::set_flag(d, "fillEnabled", v); });
}
int32_t VstkResource::get_StrokeStyleLineDashOffset() {
    return rounded(present(ss::number(style(), "strokeStyleLineDashOffset"), "strokeStyleLineDashOffset"));
}
void VstkResource::set_StrokeStyleLineDashOffset(int32_t v) {
    edit_style([&](edesc::Descriptor& d) { ss::set_number(d, "strokeStyleLineDashOffset", v, epsd::fourcc("#Pnt")); });
}
double VstkResource::get_StrokeStyleMiterLimit() {
    return present(ss::number(style(), "strokeStyleMiterLimit"), "strokeStyleMiterLimit");
}
void VstkResource::set_StrokeStyleMiterLimit(double v) {
    edit_style([&](edesc::Descriptor& d) { ss::set_number(d, "strokeStyleMiterLimit", v); });
}
LineCapType VstkResource::get_StrokeStyleLineCapType() {
    return cap_of(present(ss::cap(style()), "strokeStyleLineCapType"));
}
void VstkResource::set_StrokeStyleLineCapType(LineCapType v) {
    const ss::Cap c = engine_cap(v);
    edit_style([&](edesc::Descriptor& d) { ss::set_cap(d, c); });
}
// Photoshop's stroke style has no cap width of its own: a cap spans the
// stroke, so the width of the line is the cap's, unless one was set. A set
// width is kept in the style under its own key, which readers of the
// style that do not know it pass over.
double VstkResource::get_StrokeStyleLineCapWidth() {
    const edesc::Descriptor d = style();
    if (const std::optional<double> w = ss::number(d, "strokeStyleLineCapWidth")) return *w;
    return present(ss::number(d, "strokeStyleLineWidth"), "strokeStyleLineWidth");
}
void VstkResource::set_StrokeStyleLineCapWidth(double v) {
    edit_style([&](edesc::Descriptor& d) { ss::set_number(d, "strokeStyleLineCapWidth", v, epsd::fourcc("#Pxl")); });
}
double VstkResource::get_StrokeStyleLineWidth() {
    return present(ss::number(style(), "strokeStyleLineWidth"), "strokeStyleLineWidth");
}
void VstkResource::set_StrokeStyleLineWidth(double v) {
    edit_style([&](edesc::Descriptor& d) { ss::set_number(d, "strokeStyleLineWidth", v, epsd::fourcc("#Pxl")); });
}
LineJoinType VstkResource::get_StrokeStyleLineJoinType() {
    return join_of(present(ss::join(style()), "strokeStyleLineJoinType"));
}
void VstkResource::set_StrokeStyleLineJoinType(LineJoinType v) {
    const ss::Join j = engine_join(v);
    edit_style([&](edesc::Descriptor& d) { ss::set_join(d, j); });
}
StrokePosition VstkResource::get_StrokeStyleLineAlignment() {
    return position_of(present(ss::alignment(style()), "strokeStyleLineAlignment"));
}
void VstkResource::set_StrokeStyleLineAlignment(StrokePosition v) {
    const ss::Alignment a = engine_alignment(v);
    edit_style([&](edesc::Descriptor& d) { ss::set_alignment(d, a); });
}
bool VstkResource::get_StrokeStyleScaleLock() {
    return present(ss::flag(style(), "strokeStyleScaleLock"), "strokeStyleScaleLock");
}
void VstkResource::set_StrokeStyleScaleLock(bool v) {
    edit_style([&](edesc::Descriptor& d) { ss::set_flag(d, "strokeStyleScaleLock", v); });
}
bool VstkResource::get_StrokeStyleStrokeAdjust() {
    return present(ss::flag(style(), "strokeStyleStrokeAdjust"), "strokeStyleStrokeAdjust");
}
void VstkResource::set_StrokeStyleStrokeAdjust(bool v) {
    edit_style([&](edesc::Descriptor& d) { ss::set_flag(d, "strokeStyleStrokeAdjust", v); });
}
core::blending::BlendMode VstkResource::get_StrokeStyleBlendMode() {
    return static_cast<core::blending::BlendMode>(
        static_cast<std::uint32_t>(present(ss::blend_mode(style()), "strokeStyleBlendMode")));
}
void VstkResource::set_StrokeStyleBlendMode(core::blending::BlendMode v) {
    const auto mode = static_cast<epsd::BlendMode>(static_cast<std::uint32_t>(v));
    edit_style([&](edesc::Descriptor& d) { ss::set_blend_mode(d, mode); });
}
int32_t VstkResource::get_StrokeStyleOpacity() {
    return rounded(present(ss::number(style(), "strokeStyleOpacity"), "strokeStyleOpacity"));
}
void VstkResource::set_StrokeStyleOpacity(int32_t v) {
    if (v < 0 || v > 100)
        throw engine::ArgumentOutOfRangeException("The opacity is a percentage from 0 to 100, not " +
                                                  std::to_string(v) + ". (Parameter 'value')");
    edit_style([&](edesc::Descriptor& d) { ss::set_number(d, "strokeStyleOpacity", v, epsd::fourcc("#Prc")); });
}
double VstkResource::get_StrokeStyleResolution() {
    return present(ss::number(style(), "strokeStyleResolution"), "strokeStyleResolution");
}
void VstkResource::set_StrokeStyleResolution(double v) {
    edit_style([&](edesc::Descriptor& d) { ss::set_number(d, "strokeStyleResolution", v); });
}

// The content is the descriptor item of the style: the structure handed
// out is a view of it, so its edits reach the block.
std::shared_ptr<DescriptorStructure> VstkResource::get_StrokeStyleContent() {
    std::shared_ptr<DescriptorRoot> t = tree();
    const edesc::Descriptor& d = root_descriptor(*t);
    for (std::size_t i = 0; i < d.items.size(); ++i)
        if (d.items[i].key.text == "strokeStyleContent" && d.items[i].value.is_object())
            return std::dynamic_pointer_cast<DescriptorStructure>(
                wrap_structure(t, {NodeStep{NodeStep::Kind::Item, static_cast<std::uint32_t>(i)}}));
    return nullptr;
}
void VstkResource::set_StrokeStyleContent(const std::shared_ptr<DescriptorStructure>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    edesc::Value content = std::get<edesc::Value>(v->copy().body);
    edit_style(
        [&](edesc::Descriptor& d) { d.set(edesc::Identifier::string("strokeStyleContent"), std::move(content)); });
}
std::shared_ptr<Array<double>> VstkResource::get_StrokeStyleLineDashSet() {
    return std::make_shared<Array<double>>(present(ss::dashes(style()), "strokeStyleLineDashSet"));
}
void VstkResource::set_StrokeStyleLineDashSet(const std::shared_ptr<Array<double>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    edit_style([&](edesc::Descriptor& d) { ss::set_dashes(d, v->items); });
}
int32_t VstkResource::getsa_TypeToolKey() {
    return static_cast<int32_t>(epsd::fourcc("vstk"));
}

namespace {

const bool vstk_kind = register_layer_resource_kind(epsd::fourcc("vstk"), &make_layer_resource<VstkResource>);
const bool vscg_kind = register_layer_resource_kind(epsd::fourcc("vscg"), &make_layer_resource<VscgResource>);

}  // namespace

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources::strokeresources
