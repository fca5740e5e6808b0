// Blending-option flags, effects descriptors, fill settings and
// filter-effect masks over their tagged blocks.
#include "api/layerresources/effect_resources.hpp"
#include "api/layerresources/effect_resource_kinds.hpp"

#include "api/effects/descriptor_site.hpp"

#include "api/image/stream_container.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_type_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/interpolation_method_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/base_fx_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/boolean_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/clbl_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/f_xid_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/filter_effect_mask_data_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/gd_fl_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/ifxs_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/imfx_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/infx_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/iopa_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/knko_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lfx_2_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/pt_fl_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/so_co_resource_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/channel_information_model.hpp"
#include "vemora/engine/psd/fill_schema.hpp"
#include "vemora/engine/psd/tagged_blocks.hpp"
#include "vemora/engine/stream_container.hpp"
#include "vemora/interop/text.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;
namespace desc = engine::psd::descriptor;
namespace fs = ::vemora::interop::api::fileformats::psd::layers::fillsettings;

namespace {

// One set of descriptor helpers serves the resources and the fill and
// effect classes.
using styling::color_of;
using styling::drop_padding;
using styling::padded;
using styling::rgb_descriptor;

// Turns tagged blocks into typed resources and back: flags as one byte, effects and fills as
// descriptors, filter effects as lists of mask records. Getters parse the payload again on each
// call, so the block's bytes are the only state. Setters build a whole new payload and pass it to
// store(), which replaces the bytes and then reports the change. Constructors encode a payload
// first and hand it to made(), which wraps it in a block the new resource owns. The keys below tie
// a block to its class through the registration that follows them.
constexpr epsd::FourCC kClbl = epsd::fourcc("clbl");
constexpr epsd::FourCC kInfx = epsd::fourcc("infx");
constexpr epsd::FourCC kKnko = epsd::fourcc("knko");
constexpr epsd::FourCC kIopa = epsd::fourcc("iOpa");
constexpr epsd::FourCC kLfx2 = epsd::fourcc("lfx2");
constexpr epsd::FourCC kLfxs = epsd::fourcc("lfxs");
constexpr epsd::FourCC kLmfx = epsd::fourcc("lmfx");
constexpr epsd::FourCC kSoCo = epsd::fourcc("SoCo");
constexpr epsd::FourCC kPtFl = epsd::fourcc("PtFl");
constexpr epsd::FourCC kGdFl = epsd::fourcc("GdFl");
constexpr epsd::FourCC kFXid = epsd::fourcc("FXid");
constexpr epsd::FourCC kFEid = epsd::fourcc("FEid");

// The lambda runs while the library's static objects are initialised, so the kinds are known
// without a call from elsewhere. It relies on the constants above being constexpr, which have
// their values before any such initialiser runs.
const bool registered = [] {
    register_layer_resource_kind(kClbl, &make_layer_resource<ClblResource>);
    register_layer_resource_kind(kInfx, &make_layer_resource<InfxResource>);
    register_layer_resource_kind(kKnko, &make_layer_resource<KnkoResource>);
    register_layer_resource_kind(kIopa, &make_layer_resource<IopaResource>);
    register_layer_resource_kind(kLfx2, &make_layer_resource<Lfx2Resource>);
    // The class names do not follow the keys here: 'lfxs' is served by IfxsResource and 'lmfx' by
    // ImfxResource.
    register_layer_resource_kind(kLfxs, &make_layer_resource<IfxsResource>);
    register_layer_resource_kind(kLmfx, &make_layer_resource<ImfxResource>);
    register_layer_resource_kind(kSoCo, &make_layer_resource<SoCoResource>);
    register_layer_resource_kind(kPtFl, &make_layer_resource<PtFlResource>);
    register_layer_resource_kind(kGdFl, &make_layer_resource<GdFlResource>);
    register_layer_resource_kind(kFXid, &make_layer_resource<FXidResource>);
    // Both filter-effect keys lead to one class, so code that needs to tell them apart must look
    // at the block's key and not at the resource's type.
    register_layer_resource_kind(kFEid, &make_layer_resource<FXidResource>);
    return true;
}();

// Writes edited bytes into the resource's block (its framing as read
// holds while the length does). Every one of these blocks shows (the blending flags,
// the fill opacity, the effects, the fills), so the layer is drawn anew.
void store(LayerResourceModel& r, std::vector<std::uint8_t> bytes) {
    // The payload is replaced before changed() is called, so whatever reacts to the change finds
    // the new bytes. Setters should end here rather than touch the block themselves, or the layer
    // would keep its old picture.
    r.edit_block().replace_payload(std::move(bytes));
    r.changed();
}

// A new resource of a block of its own, framed by the writer's rules.
template <class T>
std::shared_ptr<T> made(epsd::FourCC key, std::vector<std::uint8_t> data) {
    // The resource is made empty and then given its block by reset(), which moves the block in, so
    // the resource shares no bytes with the caller. The data must be a finished payload, padding
    // included, since nothing is added to it here.
    auto r = std::make_shared<T>();
    epsd::TaggedBlock block;
    block.key = key;
    block.data = std::move(data);
    block.keep_layout = false;
    r->reset(std::move(block), 1);
    return r;
}

// ------------------------------------------------------------ one-byte blocks

std::vector<std::uint8_t> byte_block(epsd::FourCC key, std::uint8_t value) {
    // The result is the payload alone. The key chooses the codec but is not part of the bytes, so
    // made() and store() can both take the result as it is.
    return epsd::encode_block(epsd::BlockValue(epsd::ByteValueBlock{key, value}));
}

}  // namespace

// The block is decoded by its key into a variant, and only the one-byte alternative is accepted. A
// block of another kind ends in a FormatException that names its key, not in a misread first byte.
std::uint8_t byte_value(const LayerResourceModel& r) {
    const epsd::BlockValue v = epsd::decode_block(r.block());
    if (const auto* b = std::get_if<epsd::ByteValueBlock>(&v)) return b->value;
    throw engine::FormatException("The '" + epsd::fourcc_string(r.block().key) + "' block holds no one-byte value.");
}

// The key is taken from the block as it stands, so the value changes and the kind does not. The
// old payload is not decoded first: its padding is written afresh along with the value.
void set_byte_value(LayerResourceModel& r, std::uint8_t value) {
    store(r, byte_block(r.block().key, value));
}

namespace {

// The payload a `data` constructor is given: the four bytes of the block
// (the value and three bytes of padding), checked before anything is made.
std::vector<std::uint8_t> byte_data(const Bytes& data, epsd::FourCC key) {
    // Null is tested before the length, so a missing buffer and an empty one give different
    // exceptions: null gives ArgumentNullException, and zero bytes fail the length test below with
    // ArgumentException.
    if (data.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'data')");
    if (data.length != 4)
        throw engine::ArgumentException("The '" + epsd::fourcc_string(key) + "' block holds 4 bytes, not " +
                                        std::to_string(data.length) + ". (Parameter 'data')");
    std::vector<std::uint8_t> bytes(data.data, data.data + data.length);
    // The probe is decoded only for the exception a bad payload would raise; its value is dropped.
    // The caller's bytes are returned as given, not encoded again, so 1, 0, 0, 0 goes into the new
    // block as exactly those four bytes.
    epsd::TaggedBlock probe;
    probe.key = key;
    probe.data = bytes;
    (void)epsd::decode_block(probe);
    return bytes;
}

// ------------------------------------------------------------ descriptor blocks

std::string key_text(const LayerResourceModel& r) {
    return epsd::fourcc_string(r.block().key);
}

// Each call parses the payload anew and returns a separate copy, so changing the result does
// nothing to the block until it is encoded and stored. The key text is a temporary that lives only
// until the parser returns.
epsd::DescriptorBlock fill_of(const LayerResourceModel& r) {
    return epsd::parse_descriptor_block(r.block().data, key_text(r).c_str());
}

// Edits the block's descriptor in place and writes the block anew: items
// the edit does not touch keep their values and order.
void edit_fill(LayerResourceModel& r, const std::function<void(desc::Descriptor&)>& edit) {
    // The edit works on a parsed copy. If parsing, the edit or the encoding throws, store() is not
    // reached and the block keeps its old bytes.
    epsd::DescriptorBlock b = fill_of(r);
    edit(b.body);
    // The bytes after the descriptor can end in the old padding. It is taken off before padded()
    // adds the padding for the new length; otherwise old padding would be kept as content and
    // could grow with repeated edits.
    drop_padding(b.tail);
    store(r, padded(epsd::encode(b)));
}

// The descriptor of a resource's block, attached or its own.
class ResourceRef : public epsd::DescriptorRef {
public:
    // Holding the resource by shared_ptr keeps it alive for as long as a fill or one of its parts
    // refers to it, even after the caller has let go of the resource.
    explicit ResourceRef(std::shared_ptr<LayerResourceModel> r) : r_(std::move(r)) {}
    // What is returned is a snapshot of the descriptor. Changes made to it are lost; they have to
    // go through edit(), which also stores the block.
    desc::Descriptor read() const override { return fill_of(*r_).body; }
    void edit(const std::function<void(desc::Descriptor&)>& change) override { edit_fill(*r_, change); }

private:
    std::shared_ptr<LayerResourceModel> r_;
};

// The effects have a parser of their own, because their block carries a version of its own besides
// the descriptor's; get_DescriptorVersion reads the latter.
epsd::EffectsBlock effects_of(const LayerResourceModel& r) {
    return epsd::parse_effects_block(r.block().data, key_text(r).c_str());
}

// An effects descriptor with every effect switched on and nothing in it:
// the scale of the effects and the master switch.
std::vector<std::uint8_t> empty_effects() {
    epsd::EffectsBlock b;
    // The space in "Scl " belongs to the key, which has four characters. The switch's name is
    // longer than four, so it is made as a string identifier. The scale comes first and the switch
    // second, and this is the order in which they are written.
    b.body.items.push_back({"Scl ", desc::Value::of_unit_float(epsd::fourcc("#Prc"), 100)});
    b.body.items.push_back({desc::Identifier::string("masterFXSwitch"), desc::Value::of_bool(true)});
    return padded(epsd::encode(b));
}

// Only the body is set: the version stays at the block's default and the tail stays empty, so
// unlike edit_fill there is no old padding to remove.
std::vector<std::uint8_t> fill_bytes(desc::Descriptor body) {
    epsd::DescriptorBlock b;
    b.body = std::move(body);
    return padded(epsd::encode(b));
}

}  // namespace

// shared_from_this requires that a shared_ptr already owns the resource; for one on the stack it
// throws std::bad_weak_ptr. It returns a pointer to a base type, hence the cast back to
// LayerResourceModel. A new reference is made on each call.
epsd::Ref resource_ref(LayerResourceModel& r) {
    return std::make_shared<ResourceRef>(std::dynamic_pointer_cast<LayerResourceModel>(r.shared_from_this()));
}

// ------------------------------------------------------------ BooleanResource

void BooleanResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    // The qualified name calls the base's version directly. A plain call_000_Save here would call
    // this method again without end. The other Save methods below forward in the same way.
    LayerResource::call_000_Save(stream_container, psd_version);
}

// Photoshop's defaults: clipped layers blend as a group; interior effects
// do not blend with the layer; no knockout.
std::shared_ptr<ClblResource> ClblResource::ctor_000_ClblResource() {
    return made<ClblResource>(kClbl, byte_block(kClbl, 1));
}
std::shared_ptr<ClblResource> ClblResource::ctor_001_ClblResource(bool blend_clipped_elements) {
    return made<ClblResource>(kClbl, byte_block(kClbl, blend_clipped_elements ? 1 : 0));
}
// The data is checked by byte_data before made() runs, so a wrong buffer leaves no half-built
// resource. The byte need not be 0 or 1 by any check here, unlike in the constructor that takes a
// bool.
std::shared_ptr<ClblResource> ClblResource::ctor_002_ClblResource(const Bytes& data) {
    return made<ClblResource>(kClbl, byte_data(data, kClbl));
}

std::shared_ptr<InfxResource> InfxResource::ctor_000_InfxResource(bool blend_interior_elements) {
    return made<InfxResource>(kInfx, byte_block(kInfx, blend_interior_elements ? 1 : 0));
}
std::shared_ptr<InfxResource> InfxResource::ctor_001_InfxResource() {
    return made<InfxResource>(kInfx, byte_block(kInfx, 0));
}
std::shared_ptr<InfxResource> InfxResource::ctor_002_InfxResource(const Bytes& data) {
    return made<InfxResource>(kInfx, byte_data(data, kInfx));
}

std::shared_ptr<KnkoResource> KnkoResource::ctor_000_KnkoResource(bool knockout) {
    return made<KnkoResource>(kKnko, byte_block(kKnko, knockout ? 1 : 0));
}
std::shared_ptr<KnkoResource> KnkoResource::ctor_001_KnkoResource() {
    return made<KnkoResource>(kKnko, byte_block(kKnko, 0));
}
std::shared_ptr<KnkoResource> KnkoResource::ctor_002_KnkoResource(const Bytes& data) {
    return made<KnkoResource>(kKnko, byte_data(data, kKnko));
}

// A new fill opacity is opaque.
std::shared_ptr<IopaResource> IopaResource::ctor_000_IopaResource() {
    return made<IopaResource>(kIopa, byte_block(kIopa, 255));
}
// The first byte is the opacity on a scale of 0 to 255, so 128, 0, 0, 0 gives about half.
std::shared_ptr<IopaResource> IopaResource::ctor_001_IopaResource(const Bytes& data) {
    return made<IopaResource>(kIopa, byte_data(data, kIopa));
}
void IopaResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}

// ------------------------------------------------------------ effects

void BaseFxResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
// The version is read from the payload, so a block that does not parse as effects raises an
// exception here rather than giving a default.
int32_t BaseFxResource::get_DescriptorVersion() {
    return static_cast<int32_t>(effects_of(*this).descriptor_version);
}

// The three effects constructors start from the same payload and differ only in the key, which
// decides the kind of block that is written.
std::shared_ptr<IfxsResource> IfxsResource::ctor_000_IfxsResource() {
    return made<IfxsResource>(kLfxs, empty_effects());
}
std::shared_ptr<ImfxResource> ImfxResource::ctor_000_ImfxResource() {
    return made<ImfxResource>(kLmfx, empty_effects());
}
std::shared_ptr<Lfx2Resource> Lfx2Resource::ctor_000_Lfx2Resource() {
    return made<Lfx2Resource>(kLfx2, empty_effects());
}

// ------------------------------------------------------------ solid colour

// A new solid fill is black, as Photoshop's first fill layer is.
std::shared_ptr<SoCoResource> SoCoResource::ctor_000_SoCoResource() {
    // The writer fills this local body in place, so all items must be set before the body is moved
    // into fill_bytes.
    desc::Descriptor body;
    epsd::fills::writer(body, FillKind::ColorFill)
        .set_object(FillItem::Color, rgb_descriptor(engine::drawing::Color::from_argb(255, 0, 0, 0)));
    return made<SoCoResource>(kSoCo, fill_bytes(std::move(body)));
}
void SoCoResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
// Unlike the pattern's offset, a missing colour has no default: the getter throws instead of
// reporting black, so a damaged fill is not taken for a black one.
Color SoCoResource::get_Color() {
    const std::optional<desc::Descriptor> c = fill().object(FillItem::Color);
    if (!c) throw engine::FormatException("The solid fill holds no colour.");
    return Color(color_of(*c));
}
// The colour is written as RGB; the fill has no alpha of its own (the
// layer's opacities give it), so the colour's alpha is not kept.
void SoCoResource::set_Color(const Color& v) {
    // The write reaches edit_fill through the reference: the descriptor is parsed, its colour
    // object replaced and the block stored, with the fill's other items kept.
    fill().set_object(FillItem::Color, rgb_descriptor(v.value));
}

// ------------------------------------------------------------ pattern

namespace {

desc::Descriptor pattern_body(const String& name, const String& id) {
    desc::Descriptor body;
    // The two names given to text_arg are the caller's parameter names, so a complaint about an
    // argument can say which one it means. The body is made for a new block; an existing pattern
    // is edited through PtFlResource::pattern().
    epsd::fills::set_pattern(body, styling::text_arg(name, "patternName"), styling::text_arg(id, "patternId"));
    return body;
}

}  // namespace

std::shared_ptr<PtFlResource> PtFlResource::ctor_000_PtFlResource() {
    return made<PtFlResource>(kPtFl, fill_bytes(pattern_body(std::string(), std::string())));
}
std::shared_ptr<PtFlResource> PtFlResource::ctor_001_PtFlResource(const String& pattern_name,
                                                                  const String& pattern_id) {
    return made<PtFlResource>(kPtFl, fill_bytes(pattern_body(pattern_name, pattern_id)));
}
void PtFlResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
// Absent items mean Photoshop's defaults: no phase, 100 %, 0 degrees,
// linked with the layer.
Point PtFlResource::get_Offset() {
    const FillRef p = phase();
    return Point(engine::drawing::Point(p.whole(FillItem::Horizontal), p.whole(FillItem::Vertical)));
}
void PtFlResource::set_Offset(const Point& v) {
    // Both coordinates are set in one edit. Two separate edits would parse and store the block
    // twice, and the layer would be reported as changed with only one coordinate new. The lambda
    // may capture v by reference because the edit runs before this method returns.
    phase().edit([&](epsd::schema::Writer<FillItem> w) {
        w.set_number(FillItem::Horizontal, v.value.x());
        w.set_number(FillItem::Vertical, v.value.y());
    });
}

// ------------------------------------------------------------ gradient

// A new gradient fill: black to white, linear, at 90 degrees, as Photoshop
// makes one.
std::shared_ptr<GdFlResource> GdFlResource::ctor_000_GdFlResource() {
    desc::Descriptor body;
    auto w = epsd::fills::writer(body, FillKind::GradientFill);
    w.set_number(FillItem::Angle, 90);
    // The style is taken from the table by position, so the first entry of gradient_styles has to
    // remain the linear one for a new gradient to stay linear.
    w.set_enumeration(FillItem::Style, epsd::fills::gradient_styles[0]);
    w.set_object(FillItem::Gradient, epsd::fills::new_gradient());
    return made<GdFlResource>(kGdFl, fill_bytes(std::move(body)));
}
void GdFlResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}

// ------------------------------------------------------------ filter effects

namespace {

epsd::FilterEffectsBlock filter_effects_of(const LayerResourceModel& r) {
    return epsd::parse_filter_effects(r.block().data);
}

}  // namespace

std::shared_ptr<FXidResource> FXidResource::ctor_000_FXidResource(
    int32_t key, int32_t version,
    const std::shared_ptr<Array<std::shared_ptr<FilterEffectMaskData>>>& filter_effect_masks) {
    // The key comes in as a 32-bit integer and is read as the four characters packed in it. It and
    // the version are checked first, before any mask is looked at, so key 0 or version 4 is
    // refused even with an empty list.
    const auto k = static_cast<epsd::FourCC>(key);
    if (k != kFXid && k != kFEid)
        throw engine::ArgumentException("A filter-effect resource is keyed 'FXid' or 'FEid', not '" +
                                        epsd::fourcc_string(k) + "'. (Parameter 'key')");
    if (version < 1 || version > 3)
        throw engine::ArgumentOutOfRangeException("The filter-effect version is 1 to 3, not " +
                                                  std::to_string(version) + ". (Parameter 'version')");
    epsd::FilterEffectsBlock b;
    b.version = static_cast<std::uint32_t>(version);
    // A null array is accepted and gives a block without masks, but a null entry in an array is an
    // error.
    if (filter_effect_masks)
        for (const auto& m : filter_effect_masks->items) {
            if (!m)
                throw engine::ArgumentNullException("A filter-effect mask is null. (Parameter 'filterEffectMasks')");
            // The record is copied, so the new block does not follow later changes to the mask
            // object, and one object may be given twice.
            b.masks.push_back(m->mask);
        }
    return made<FXidResource>(k, padded(epsd::encode(b)));
}
void FXidResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int32_t FXidResource::get_Version() {
    return static_cast<int32_t>(filter_effects_of(*this).version);
}
std::shared_ptr<Array<std::shared_ptr<FilterEffectMaskData>>> FXidResource::get_FilterEffectMasks() {
    std::vector<std::shared_ptr<FilterEffectMaskData>> out;
    // The loop variable refers into the temporary block, which lives until the loop ends because
    // masks is a data member of it. That is also why its records can be moved out: nobody else
    // sees this parsed copy. With an accessor that returned a reference, the temporary could be
    // gone before the first pass.
    for (epsd::FilterEffectMask& m : filter_effects_of(*this).masks)
        out.push_back(std::make_shared<FilterEffectMaskData>(std::move(m)));
    return std::make_shared<Array<std::shared_ptr<FilterEffectMaskData>>>(std::move(out));
}

namespace {

// A stored rectangle has four edges, the public one a corner and a size: left 10, top 20, right
// 110, bottom 70 becomes x 10, y 20, width 100, height 50. psd_rect goes the other way.
Rectangle rectangle_of(const epsd::Rect& r) {
    return Rectangle(engine::drawing::Rectangle(r.left, r.top, static_cast<std::int32_t>(r.width()),
                                                static_cast<std::int32_t>(r.height())));
}

}  // namespace

namespace {

epsd::Rect psd_rect(const Rectangle& r) {
    const engine::drawing::Rectangle& v = r.value;
    return epsd::rect_of_area(v.x(), v.y(), v.width(), v.height());
}

// One channel of a new record. A channel of a layer brings its pixels,
// stored with its compression, and must have the size of one of the
// record's rectangles; a channel made on its own has no pixels and is
// stored as absent, as is a null one.
epsd::FilterEffectChannel record_channel(const std::shared_ptr<ChannelInformation>& info, int depth,
                                         const epsd::Rect& rect, const epsd::Rect& mask_rect, const char* name) {
    // This starts out as an absent channel, and the two early returns below hand it back
    // unchanged, so an absent channel still takes up its place in the record.
    epsd::FilterEffectChannel c;
    if (!info) return c;
    const epsd::Channel* ch = info->channel();
    if (!ch) return c;
    const epsd::PlaneFormat& f = ch->format();
    // Only sizes are compared, not positions, and both sides must match the same rectangle. With a
    // record of 100x50 and a mask of 40x40, a plane of 100x50 or 40x40 passes and one of 100x40 is
    // refused.
    auto fits = [&](const epsd::Rect& r) { return f.width == r.width() && f.height == r.height(); };
    if (!fits(rect) && !fits(mask_rect))
        throw engine::ArgumentException(
            std::string("The channel's plane of ") + std::to_string(f.width) + "x" + std::to_string(f.height) +
            " fits neither the record's rectangle nor its mask rectangle. (Parameter '" + name + "')");
    if (f.depth != depth)
        throw engine::ArgumentException(std::string("The channel has ") + std::to_string(f.depth) +
                                        " bits; the record has " + std::to_string(depth) + ". (Parameter '" + name +
                                        "')");
    const epsd::Compression compression = ch->compression();
    c.written = true;
    c.has_compression = true;
    c.compression = static_cast<std::uint16_t>(compression);
    // The pixels are encoded again with the compression the channel already had, and the number
    // stored beside them must be that same one, or a reader would unpack them wrongly.
    c.data = epsd::encode_plane(f, ch->pixels().data(), compression, 2);
    return c;
}

std::shared_ptr<ChannelInformation> channel_info(const epsd::FilterEffectChannel& c, std::int16_t id, int depth) {
    // The length counts the two bytes of the compression number along with the data: 500 bytes of
    // data give 502. A channel that is not written, or has no compression number, reports 0.
    const std::int64_t length = c.written && c.has_compression ? static_cast<std::int64_t>(c.data.size()) + 2 : 0;
    return std::make_shared<ChannelInformation>(id, static_cast<epsd::Compression>(c.compression), depth, length);
}

}  // namespace

std::shared_ptr<FilterEffectMaskData> FilterEffectMaskData::ctor_000_FilterEffectMaskData(
    const String& guid, const Rectangle& rectangle, int32_t pixels_depth, int32_t max_channels,
    const std::shared_ptr<Array<std::shared_ptr<ChannelInformation>>>& channels,
    const std::shared_ptr<ChannelInformation>& user_mask, const Rectangle& mask_rectangle,
    const std::shared_ptr<ChannelInformation>& sheet_mask) {
    if (!guid) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'guid')");
    // The limit is on bytes, not characters, so an identifier with non-ASCII text can reach it
    // with fewer than 255 characters.
    if (guid->size() > 255)
        throw engine::ArgumentException("The identifier holds " + std::to_string(guid->size()) +
                                        " bytes; a record's holds at most 255. (Parameter 'guid')");
    if (pixels_depth != 1 && pixels_depth != 8 && pixels_depth != 16 && pixels_depth != 32)
        throw engine::ArgumentOutOfRangeException("The depth is " + std::to_string(pixels_depth) +
                                                  "; records have 1, 8, 16 or 32 bits. (Parameter 'pixelsDepth')");
    const std::size_t given = channels ? channels->items.size() : 0;
    // The negative test comes first: converted to an unsigned type, -1 would turn into a huge
    // number and pass the second comparison.
    if (max_channels < 0 || static_cast<std::size_t>(max_channels) < given)
        throw engine::ArgumentOutOfRangeException("The record holds at most " + std::to_string(max_channels) +
                                                  " channels, and " + std::to_string(given) +
                                                  " are given. (Parameter 'maxChannels')");
    epsd::FilterEffectMask m;
    m.id = *guid;
    m.rect = psd_rect(rectangle);
    m.depth = static_cast<std::uint32_t>(pixels_depth);
    m.max_channels = static_cast<std::uint32_t>(max_channels);
    // The mask rectangle is worked out before the channels because record_channel accepts a plane
    // that fits either rectangle.
    const epsd::Rect mask_rect = psd_rect(mask_rectangle);
    for (std::size_t i = 0; i < given; ++i)
        m.channels.push_back(record_channel(channels->items[i], pixels_depth, m.rect, mask_rect, "channels"));
    // Channels up to the maximum that are not given are absent.
    m.channels.resize(static_cast<std::size_t>(max_channels));
    // The masks must come after the resize, since the getters find them by position. With a
    // maximum of 24 and 3 channels given, places 3 to 23 are absent, the user mask is at 24, the
    // sheet mask at 25, and the record holds 26.
    m.channels.push_back(record_channel(user_mask, pixels_depth, m.rect, mask_rect, "userMask"));
    m.channels.push_back(record_channel(sheet_mask, pixels_depth, m.rect, mask_rect, "sheetMask"));
    // The mask rectangle is kept in the plane after the record, which then
    // holds no samples of its own.
    m.has_flag = true;
    // An empty mask rectangle is not stored at all, and get_MaskRectangle then returns a default
    // rectangle, so the position of an empty one is not kept.
    m.has_extra = !mask_rect.empty();
    if (m.has_extra) {
        m.extra_rect = mask_rect;
        m.extra.written = true;
        m.extra.has_compression = true;
    }
    return std::make_shared<FilterEffectMaskData>(std::move(m));
}

std::shared_ptr<Array<std::shared_ptr<ChannelInformation>>> FilterEffectMaskData::get_Channels() {
    std::vector<std::shared_ptr<ChannelInformation>> out;
    // The smaller count is used because a record may store fewer channels than its maximum, and
    // the masks after the maximum must stay out. With 26 stored and a maximum of 24, 24 are
    // returned; absent ones among them are included with length 0.
    const std::size_t n = std::min<std::size_t>(mask.max_channels, mask.channels.size());
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(channel_info(mask.channels[i], static_cast<std::int16_t>(i), static_cast<int>(mask.depth)));
    return std::make_shared<Array<std::shared_ptr<ChannelInformation>>>(std::move(out));
}
// The two channels after the colour ones: the user mask, then the sheet
// mask; a record that stores fewer has none.
std::shared_ptr<ChannelInformation> FilterEffectMaskData::get_UserMask() {
    const std::size_t at = mask.max_channels;
    // Null means the record ends before this place. A mask that has its place but was not written
    // still gives an object, with length 0.
    if (at >= mask.channels.size()) return nullptr;
    return channel_info(mask.channels[at], epsd::channel_id::user_mask, static_cast<int>(mask.depth));
}
std::shared_ptr<ChannelInformation> FilterEffectMaskData::get_SheetMask() {
    // The maximum is widened before 1 is added, so on a 64-bit platform the sum cannot wrap round
    // to 0 and pick the first colour channel.
    const std::size_t at = static_cast<std::size_t>(mask.max_channels) + 1;
    if (at >= mask.channels.size()) return nullptr;
    return channel_info(mask.channels[at], epsd::channel_id::real_mask, static_cast<int>(mask.depth));
}

// The record's channels stay compressed as stored: a record is written
// back with the bytes it was read with.
void FilterEffectMaskData::call_000_SaveData(const std::shared_ptr<StreamContainer>& stream_container) {
    engine::StreamContainer& out = container_arg(stream_container, "streamContainer");
    epsd::FilterEffectsBlock one;
    // The encoder works on whole blocks, so the record is put alone into a block and the 12 bytes
    // of header are cut off the result. Those bytes come before the record, so a change to the
    // header's size must change the 12 as well. No padding is added here, as padded() belongs to
    // the whole block's payload.
    one.masks.push_back(mask);
    const std::vector<std::uint8_t> bytes = epsd::encode(one);
    // The record without the block's version and length.
    out.write(std::span<const std::uint8_t>(bytes).subspan(12));
}
Rectangle FilterEffectMaskData::get_Rectangle() {
    return rectangle_of(mask.rect);
}
Rectangle FilterEffectMaskData::get_MaskRectangle() {
    // Without the extra plane its rectangle has no meaning, so the flag is tested before the field
    // is read.
    if (!mask.has_extra) return Rectangle(engine::drawing::Rectangle());
    return rectangle_of(mask.extra_rect);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
