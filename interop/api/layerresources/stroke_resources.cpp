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
    // The default branch takes Butt together with anything else the engine's enum may hold, so
    // reading a style never throws here. engine_cap, the way back, is strict instead.
    switch (c) {
        case ss::Cap::Round:
            return LineCapType::ROUND_CAP;
        case ss::Cap::Square:
            return LineCapType::SQUARE_CAP;
        default:
            return LineCapType::BUTT_CAP;
    }
}
// The switch has no default because an enum variable can hold a number that none of its names
// stands for, such as a cast from 99. Such a value falls out of the switch and reaches the throw.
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
// Miter is the fallback here, which matches the value a new StrokeSettings starts with.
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
// Callers convert before they open an edit, so a refused join leaves the style or the member as it
// was.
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
// Inside is the fallback for a value that is neither Center nor Outside, again the same as the
// default of alignment_.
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
// Strict like engine_cap and engine_join: a number outside the three positions throws and is never
// stored.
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

}  // namespace

// ------------------------------------------------------------ StrokeSettings

std::shared_ptr<StrokeSettings> StrokeSettings::ctor_000_StrokeSettings() {
    return std::make_shared<StrokeSettings>();
}
// A view reads the stroke style as it stands, an absent item as the
// compositor strokes it.
LineCapType StrokeSettings::get_LineCap() {
    if (site) return cap_of(ss::cap(site->read()));
    return cap_;
}
void StrokeSettings::set_LineCap(LineCapType v) {
    // Converted even when the settings stand alone and keep the API's own value, so an undefined
    // cap is refused in both modes before anything changes.
    const ss::Cap c = engine_cap(v);
    // Returning the void result of the edit leaves the function here: for a view, cap_ is not
    // touched and keeps its old value. The other setters of this class split the two modes in the
    // same way.
    if (site) return site->edit([&](edesc::Descriptor& d) { ss::set_cap(d, c); });
    cap_ = v;
}
LineJoinType StrokeSettings::get_LineJoin() {
    if (site) return join_of(ss::join(site->read()));
    return join_;
}
void StrokeSettings::set_LineJoin(LineJoinType v) {
    const ss::Join j = engine_join(v);
    if (site) return site->edit([&](edesc::Descriptor& d) { ss::set_join(d, j); });
    join_ = v;
}
bool StrokeSettings::get_Enabled() {
    // Plain flags and numbers go through the engine's item table by StyleItem, with a StyleRef
    // built for this one call. Cap, join, alignment and dashes have functions of their own in ss.
    if (site) return StyleRef(site).flag(StyleItem::Enabled);
    return enabled_;
}
void StrokeSettings::set_Enabled(bool v) {
    if (site) return StyleRef(site).set_flag(StyleItem::Enabled, v);
    enabled_ = v;
}
double StrokeSettings::get_Size() {
    if (site) return StyleRef(site).number(StyleItem::Width);
    return size_;
}
void StrokeSettings::set_Size(double v) {
    if (site) return StyleRef(site).set_number(StyleItem::Width, v);
    size_ = v;
}
std::shared_ptr<Array<double>> StrokeSettings::get_LineDashSet() {
    // Both modes hand out a new array. Changing its elements changes neither the style nor
    // dashes_; the array has to be given back to set_LineDashSet for that.
    if (site) return std::make_shared<Array<double>>(ss::dashes(site->read()));
    return std::make_shared<Array<double>>(dashes_);
}
void StrokeSettings::set_LineDashSet(const std::shared_ptr<Array<double>>& v) {
    // Null counts as no dashes and clears the pattern, unlike
    // VstkResource::set_StrokeStyleLineDashSet, which refuses null. The values are copied, so the
    // caller's array stays independent.
    std::vector<double> dashes = v ? v->items : std::vector<double>{};
    if (site) return site->edit([&](edesc::Descriptor& d) { ss::set_dashes(d, dashes); });
    dashes_ = std::move(dashes);
}
std::shared_ptr<fillsettings::IFillSettings> StrokeSettings::get_Fill() {
    // A view builds the fill from the style's content at each call and gives null when there is
    // none; settings of their own return the very object they were given.
    if (site) return stroke_content_of(site);
    return fill_;
}
void StrokeSettings::set_Fill(const std::shared_ptr<fillsettings::IFillSettings>& v) {
    // A view stores a copy of the fill in the style, so later edits of v do not reach it. Without
    // a site the object itself is shared, and later edits of v do show.
    if (site) return set_stroke_content(site, v);
    fill_ = v;
}
StrokePosition StrokeSettings::get_LineAlignment() {
    if (site) return position_of(ss::alignment(site->read()));
    return alignment_;
}
void StrokeSettings::set_LineAlignment(StrokePosition v) {
    const ss::Alignment a = engine_alignment(v);
    if (site) return site->edit([&](edesc::Descriptor& d) { ss::set_alignment(d, a); });
    alignment_ = v;
}

// ------------------------------------------------------------ vscg

std::shared_ptr<DescriptorRoot> VscgResourceModel::tree() {
    // The descriptor starts after the four bytes of the content's kind key, hence the 4.
    // shared_from_this needs the resource to be owned by a shared_ptr already, which is why the
    // constructors use make_shared.
    return block_descriptor_root(std::static_pointer_cast<LayerResource>(shared_from_this()), 4);
}

// A new block paints the stroke black: a solid colour ('SoCo') content.
std::shared_ptr<VscgResource> VscgResource::ctor_000_VscgResource() {
    // Built from the inside out: the colour object with its three components, then the content
    // descriptor that holds it under 'Clr ', then the bytes of the block.
    edesc::Descriptor color;
    color.class_id = "RGBC";
    color.set("Rd  ", edesc::Value::of_double(0));
    color.set("Grn ", edesc::Value::of_double(0));
    color.set("Bl  ", edesc::Value::of_double(0));
    edesc::Descriptor content;
    content.set("Clr ", edesc::Value::of_object(std::move(color)));
    epsd::TaggedBlock block;
    block.key = epsd::fourcc("vscg");
    std::vector<std::uint8_t>& data = block.data.edit();
    // The key is written with its high byte first, the order in which get_KeyForData puts it
    // together again. It has to precede the descriptor, since tree() starts reading at offset 4.
    for (int s = 24; s >= 0; s -= 8) data.push_back(static_cast<std::uint8_t>(epsd::fourcc("SoCo") >> s));
    const std::vector<std::uint8_t> body = edesc::write_versioned(content);
    data.insert(data.end(), body.begin(), body.end());
    auto r = std::make_shared<VscgResource>();
    r->reset(std::move(block), 1);
    return r;
}
void VscgResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int32_t VscgResource::get_KeyForData() {
    const std::vector<std::uint8_t>& d = block().data;
    // The four index reads below need this check; a shorter block throws instead of being read
    // past its end.
    if (d.size() < 4) throw engine::FormatException("The 'vscg' block ends before its data key.");
    // Each byte is widened to unsigned before its shift, so a high first byte cannot overflow a
    // signed int. The bytes 53 6F 43 6F give 0x536F436F, which is 'SoCo'.
    return static_cast<int32_t>((std::uint32_t(d[0]) << 24) | (std::uint32_t(d[1]) << 16) | (std::uint32_t(d[2]) << 8) |
                                d[3]);
}
std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> VscgResource::get_Items() {
    // The empty path names the root, so these are the items of the content descriptor itself. A
    // new block gives one structure, the colour under 'Clr '.
    return wrap_children(tree(), {});
}
int32_t VscgResource::getsa_TypeToolKey() {
    return static_cast<int32_t>(epsd::fourcc("vscg"));
}

// ------------------------------------------------------------ vstk

std::shared_ptr<DescriptorRoot> VstkResourceModel::tree() {
    // The descriptor fills this block from its first byte, with no kind key before it as in
    // 'vscg', hence the 0.
    return block_descriptor_root(std::static_pointer_cast<LayerResource>(shared_from_this()), 0);
}

edesc::Descriptor VstkResourceModel::style() {
    // Parsed from the block's bytes at each call and returned by value. Changing the result does
    // not change the block; edit_style does that.
    return ss::parse(block().data);
}

namespace {

// The stroke style's descriptor, through the resource.
class StrokeStyleRef : public epsd::DescriptorRef {
public:
    // The reference shares ownership of the resource, so a StyleRef made by stroke() keeps the
    // resource alive for as long as it is held.
    explicit StrokeStyleRef(std::shared_ptr<VstkResourceModel> r) : r_(std::move(r)) {}
    edesc::Descriptor read() const override { return r_->style(); }
    // The change runs on the root descriptor of the tree and not on a parsed copy, so structures
    // handed out from the same tree and the typed values stay in step.
    void edit(const std::function<void(edesc::Descriptor&)>& change) override {
        r_->edit_style([&](edesc::Descriptor& d) { change(d); });
    }

private:
    std::shared_ptr<VstkResourceModel> r_;
};

}  // namespace

StyleRef VstkResourceModel::stroke() {
    // The cast goes back from the base that shared_from_this returns to the model, whose style and
    // edit_style the reference calls.
    return StyleRef(std::make_shared<StrokeStyleRef>(std::dynamic_pointer_cast<VstkResourceModel>(shared_from_this())));
}

std::shared_ptr<VstkResource> VstkResource::ctor_000_VstkResource() {
    epsd::TaggedBlock block;
    block.key = epsd::fourcc("vstk");
    // The engine's default style is encoded at once, so the getters and tree() have a complete
    // descriptor to read from the start.
    block.data = ss::encode(ss::default_style());
    auto r = std::make_shared<VstkResource>();
    r->reset(std::move(block), 1);
    return r;
}
void VstkResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
LineCapType VstkResource::get_StrokeStyleLineCapType() {
    return cap_of(ss::cap(style()));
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
    const StyleRef s = stroke();
    // Both the test and the read use one view, so they see the same state of the style. With a
    // line width of 3 and no cap width the result is 3; with a cap width of 5 it is 5, whatever
    // the line width.
    return s.read([](const engine::psd::schema::View<StyleItem>& v) {
        return v.has(StyleItem::CapWidth) ? v.number(StyleItem::CapWidth) : v.number(StyleItem::Width);
    });
}
LineJoinType VstkResource::get_StrokeStyleLineJoinType() {
    return join_of(ss::join(style()));
}
void VstkResource::set_StrokeStyleLineJoinType(LineJoinType v) {
    const ss::Join j = engine_join(v);
    edit_style([&](edesc::Descriptor& d) { ss::set_join(d, j); });
}
StrokePosition VstkResource::get_StrokeStyleLineAlignment() {
    return position_of(ss::alignment(style()));
}
void VstkResource::set_StrokeStyleLineAlignment(StrokePosition v) {
    const ss::Alignment a = engine_alignment(v);
    edit_style([&](edesc::Descriptor& d) { ss::set_alignment(d, a); });
}

// The content is the descriptor item of the style: the structure handed
// out is a view of it, so its edits reach the block.
std::shared_ptr<DescriptorStructure> VstkResource::get_StrokeStyleContent() {
    std::shared_ptr<DescriptorRoot> t = tree();
    const edesc::Descriptor& d = root_descriptor(*t);
    const char* key = ss::spec(StyleItem::Content)->key;
    // The item is found by key and must hold an object; a value of another type under that key is
    // passed over and the result is null. Its position i becomes the single step of the path from
    // the root.
    for (std::size_t i = 0; i < d.items.size(); ++i)
        if (d.items[i].key.text == key && d.items[i].value.is_object())
            return std::dynamic_pointer_cast<DescriptorStructure>(
                wrap_structure(t, {NodeStep{NodeStep::Kind::Item, static_cast<std::uint32_t>(i)}}));
    return nullptr;
}
void VstkResource::set_StrokeStyleContent(const std::shared_ptr<DescriptorStructure>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // copy() gives a node apart from the tree v belongs to, so v may even be the present content
    // of this style. Later edits of v do not reach the block.
    edesc::Value content = std::get<edesc::Value>(v->copy().body);
    edit_style([&](edesc::Descriptor& d) {
        // Stored under the style's content key, whatever key name v carries itself.
        d.set(engine::psd::schema::key_of(ss::spec(StyleItem::Content)->key), std::move(content));
    });
}
std::shared_ptr<Array<double>> VstkResource::get_StrokeStyleLineDashSet() {
    return std::make_shared<Array<double>>(ss::dashes(style()));
}
void VstkResource::set_StrokeStyleLineDashSet(const std::shared_ptr<Array<double>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // The null check has to come before the edit, since the lambda reads v->items while the style
    // is open.
    edit_style([&](edesc::Descriptor& d) { ss::set_dashes(d, v->items); });
}
int32_t VstkResource::getsa_TypeToolKey() {
    return static_cast<int32_t>(epsd::fourcc("vstk"));
}

namespace {

// These constants exist for their initializers: they run during static initialization and
// register, for each block key, the function that makes its resource.
const bool vstk_kind = register_layer_resource_kind(epsd::fourcc("vstk"), &make_layer_resource<VstkResource>);
const bool vscg_kind = register_layer_resource_kind(epsd::fourcc("vscg"), &make_layer_resource<VscgResource>);

}  // namespace

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources::strokeresources
