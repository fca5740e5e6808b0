// The placed-layer and smart-object records: each property reads the
// record from the block and an edit writes it back, so a record nobody
// edits keeps its bytes.
#include "api/convert.hpp"
#include "api/effects/descriptor_site.hpp"
#include "api/layerresources/layer_property_resources.hpp"
#include "api/layerresources/link_data_source.hpp"
#include "api/layerresources/structures.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/pl_ld_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/placed_layer_type_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/placed_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/smart_object_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/smart_resource_creator_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/so_ld_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/so_le_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/typetoolinfostructures/unit_types_base.hpp"
#include "vemora/engine/psd/linked_files.hpp"
#include "vemora/engine/psd/warp.hpp"
#include "vemora/interop/text.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;
namespace edesc = engine::psd::descriptor;
namespace rb = resource_blocks;
namespace ewarp = engine::psd::warp;

namespace {

constexpr epsd::FourCC kPlLd = epsd::fourcc("PlLd");
constexpr epsd::FourCC kSoLd = epsd::fourcc("SoLd");
constexpr epsd::FourCC kSoLE = epsd::fourcc("SoLE");

// Runs during static initialisation, through the bool it sets. The two spellings 'PlLd' and 'plLd'
// make the same class, while the two smart-object keys have a class each.
const bool kinds_registered = rb::register_kinds({
    {kPlLd, &make_layer_resource<PlLdResource>},
    {epsd::fourcc("plLd"), &make_layer_resource<PlLdResource>},
    {kSoLd, &make_layer_resource<SoLdResource>},
    {kSoLE, &make_layer_resource<SoLeResource>},
});

// A key of four characters becomes a character code, any other length a string identifier: "PgNm"
// is a code, "totalPages" a string. The two forms are written differently in a descriptor, so new
// items should get their key here or name the form themselves.
edesc::Identifier key_of(std::string_view key) {
    return key.size() == 4 ? edesc::Identifier(key) : edesc::Identifier::string(key);
}

// A number into an item, in the item's own type where it has one (a unit
// float keeps its unit), else as `fresh` says.
void set_number(edesc::Descriptor& d, std::string_view key, double v, bool fresh_integer) {
    // The old item is changed in place, so its type and unit stay. An integer item drops the
    // fraction: 2.7 is stored as 2, whatever fresh_integer says.
    if (edesc::Value* old = d.find(key)) {
        if (old->type == edesc::type::integer || old->type == edesc::type::large_integer) {
            old->integer = static_cast<std::int64_t>(v);
            return;
        }
        if (old->type == edesc::type::double_ || old->type == edesc::type::unit_float) {
            old->number = v;
            return;
        }
    }
    // Reached when the item is absent or is neither an integer nor a floating-point number; only
    // here does fresh_integer choose the type.
    d.set(key_of(key),
          fresh_integer ? edesc::Value::of_integer(static_cast<std::int32_t>(v)) : edesc::Value::of_double(v));
}

// An absent item gives an empty string, so a caller can't tell it from an item whose text is
// empty.
std::string text_item(const edesc::Descriptor& d, std::string_view key) {
    const edesc::Value* v = d.find(key);
    return v ? utf16_to_utf8(v->plain_text()) : std::string();
}

// A sub-descriptor, made (of class `class_id`) when absent.
edesc::Descriptor& object_item(edesc::Descriptor& d, std::string_view key, const char* class_id) {
    if (edesc::Descriptor* o = d.object(key)) return *o;
    edesc::Descriptor fresh;
    fresh.class_id = class_id;
    d.set(key_of(key), edesc::Value::of_object(fresh));
    // Looked up again because `fresh` is a local that was handed over as a value; the caller needs
    // the one that now lives in d. The reference points into d, so use it before adding or
    // removing items there.
    return *d.object(key);
}

// No corners becomes a null array, not eight zeros, so a missing transform stays distinct from one
// collapsed at the origin.
std::shared_ptr<Array<double>> corner_array(const std::optional<epsd::Corners>& c) {
    if (!c) return nullptr;
    return make_array<double>(std::vector<double>(c->begin(), c->end()));
}

// Turns a caller's array into corners, or throws. The setters call it before they read the record,
// so a null array or a wrong count, such as the six numbers of an affine matrix, changes nothing.
epsd::Corners corners_arg(const std::shared_ptr<Array<double>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    if (v->items.size() != 8)
        throw engine::ArgumentException(
            "A transform holds eight numbers: x and y of four corners. (Parameter 'value')");
    epsd::Corners c{};
    for (std::size_t i = 0; i < 8; ++i) c[i] = v->items[i];
    return c;
}

// The warp of a new record: none, over empty bounds.
edesc::Descriptor plain_warp() {
    return ewarp::make(ewarp::Style::None, ewarp::Bounds{});
}

// A null unique_id asks for a generated one; the second id is generated in either case. The
// corners start as eight zeros, so the caller has to set a transform to give the placement a size.
epsd::SmartObjectRecord new_smart_record(const GuidValue* unique_id, bool has_comp_info) {
    epsd::SmartObjectRecord r;
    r.version = 5;
    r.descriptor = epsd::new_smart_object_descriptor(unique_id ? text_of_guid(*unique_id) : epsd::new_unique_id(),
                                                     epsd::new_unique_id(), 0, 0, 72, epsd::Corners{});
    // The new descriptor is trimmed when no comp information is wanted.
    // SmartObjectResource::get_CompId then answers -1, and its setter makes the part again.
    if (!has_comp_info) r.descriptor.remove("compInfo");
    r.descriptor.set("warp", edesc::Value::of_object(plain_warp()));
    return r;
}

epsd::PlacedLayerRecord new_placed_record() {
    epsd::PlacedLayerRecord r;
    r.unique_id = epsd::new_unique_id();
    r.warp = plain_warp();
    return r;
}

}  // namespace

// ------------------------------------------------------------ the record

bool PlacedResourceModel::smart() const {
    // The block's key alone decides, without a look at the bytes. Nearly every property below
    // branches on this, since one class serves two unlike record layouts.
    return epsd::is_smart_object_key(block().key);
}
epsd::PlacedLayerRecord PlacedResourceModel::placed_record() const {
    // Parsed from the block on every call, and the result is a copy: a change to it is lost unless
    // it goes back through store().
    return epsd::parse_placed_layer(block().data);
}
epsd::SmartObjectRecord PlacedResourceModel::smart_record() const {
    // Guards the parser from a placed-layer record's bytes, which have another layout. Smart-only
    // properties rely on this throw, as they don't test the key themselves.
    if (!smart()) throw engine::InvalidOperationException("The resource holds no smart-object record.");
    return epsd::parse_smart_object(block().data);
}
void PlacedResourceModel::store(const epsd::PlacedLayerRecord& record) {
    // The bytes are complete before the block is touched, so a record that fails to encode leaves
    // the old one. changed() follows once the new bytes are in.
    std::vector<std::uint8_t> bytes = epsd::encode_placed_layer(record);
    rb::store(*this, std::move(bytes));
    changed();
}
void PlacedResourceModel::store(const epsd::SmartObjectRecord& record) {
    rb::store(*this, epsd::encode_smart_object(record));
    changed();
}
void PlacedResourceModel::edit_smart(const std::function<void(edesc::Descriptor&)>& edit) {
    // The edit works on a parsed copy and store() runs only after it returns. An edit that throws,
    // as for a mesh of the wrong size, therefore leaves the block as it was.
    epsd::SmartObjectRecord r = smart_record();
    edit(r.descriptor);
    store(r);
}
edesc::Descriptor PlacedResourceModel::warp() const {
    if (!smart()) return placed_record().warp;
    const epsd::SmartObjectRecord r = smart_record();
    const edesc::Descriptor* w = r.descriptor.object("warp");
    // Returned by value because w points into the local record. A smart object without a warp
    // gives an empty descriptor and not an error, and the getters built on this then fall back to
    // their own defaults.
    return w ? *w : edesc::Descriptor{};
}
void PlacedResourceModel::edit_warp(const std::function<void(edesc::Descriptor&)>& edit) {
    if (!smart()) {
        epsd::PlacedLayerRecord r = placed_record();
        edit(r.warp);
        store(r);
        return;
    }
    // A smart object without a 'warp' item gets one here, so a warp setter can add the item while
    // a getter never does. The nested edit ends in one store() for the whole record.
    edit_smart([&](edesc::Descriptor& d) { edit(object_item(d, "warp", "warp")); });
}

// ------------------------------------------------------------ PlacedResource

int32_t PlacedResource::get_Version() {
    return static_cast<int32_t>(smart() ? smart_record().version : placed_record().version);
}
GuidValue PlacedResource::get_UniqueId() {
    // One identity in two places: the 'Idnt' text of the descriptor, or the unique_id field. A
    // descriptor without 'Idnt' passes an empty string to guid_of_text.
    return guid_of_text(smart() ? text_item(smart_descriptor(), "Idnt") : placed_record().unique_id);
}
void PlacedResource::set_UniqueId(const GuidValue& v) {
    const std::string text = text_of_guid(v);
    if (smart()) {
        // The descriptor holds its text as UTF-16, whereas the placed-layer record below takes the
        // same text as a plain string.
        edit_smart([&](edesc::Descriptor& d) { d.set("Idnt", edesc::Value::of_text(utf8_to_utf16(text))); });
        return;
    }
    epsd::PlacedLayerRecord r = placed_record();
    r.unique_id = text;
    store(r);
}

// The fixed fields of a placed-layer record and the items of a
// smart-object descriptor that hold the same values.
#define VEMORA_PLACED_INTEGER(Name, field, item, absent)                             \
    int32_t PlacedResource::get_##Name() {                                           \
        if (smart()) return styling::integer_of(smart_descriptor(), item, absent);   \
        return static_cast<int32_t>(placed_record().field);                          \
    }                                                                                \
    void PlacedResource::set_##Name(int32_t v) {                                     \
        if (smart()) {                                                               \
            edit_smart([&](edesc::Descriptor& d) { set_number(d, item, v, true); }); \
            return;                                                                  \
        }                                                                            \
        epsd::PlacedLayerRecord r = placed_record();                                 \
        r.field = static_cast<std::uint32_t>(v);                                     \
        store(r);                                                                    \
    }
// The last argument is what the getter gives when a smart descriptor lacks the item; it plays no
// part for a placed-layer record, whose fields are fixed. There a negative number is stored as its
// unsigned bits, so -1 becomes 4294967295 and reads back as -1.
VEMORA_PLACED_INTEGER(PageNumber, page_number, "PgNm", 1)
VEMORA_PLACED_INTEGER(TotalPages, total_pages, "totalPages", 1)
VEMORA_PLACED_INTEGER(AntiAliasPolicy, anti_alias, "Annt", 16)
#undef VEMORA_PLACED_INTEGER

PlacedLayerType PlacedResource::get_PlacedLayerType() {
    // The number is cast without a check, so a value with no enumerator still comes through
    // unchanged. An absent 'Type' reads as 0.
    if (smart()) return static_cast<PlacedLayerType>(styling::integer_of(smart_descriptor(), "Type", 0));
    return static_cast<PlacedLayerType>(placed_record().layer_type);
}
void PlacedResource::set_PlacedLayerType(PlacedLayerType v) {
    if (smart()) {
        // The enum goes through double because set_number takes one; the flag makes a new item an
        // integer.
        edit_smart([&](edesc::Descriptor& d) { set_number(d, "Type", static_cast<double>(v), true); });
        return;
    }
    epsd::PlacedLayerRecord r = placed_record();
    r.layer_type = static_cast<std::uint32_t>(v);
    store(r);
}

// The edges of the warp's bounds (zero where the warp has none).
#define VEMORA_WARP_EDGE(Name, edge)                                      \
    double PlacedResource::get_##Name() {                                 \
        const std::optional<ewarp::Bounds> b = ewarp::bounds(warp());     \
        return b ? b->edge : 0;                                           \
    }                                                                     \
    void PlacedResource::set_##Name(double v) {                           \
        edit_warp([&](edesc::Descriptor& w) {                             \
            ewarp::Bounds b = ewarp::bounds(w).value_or(ewarp::Bounds{}); \
            b.edge = v;                                                   \
            ewarp::set_bounds(w, b);                                      \
        });                                                               \
    }
// Each setter rewrites all four edges but changes one, so the opposite edge stays put and the size
// changes: with left 0 and right 100, setting Left to 20 leaves a width of 80. Where the warp had
// no bounds, the other three edges become zero.
VEMORA_WARP_EDGE(Left, left)
VEMORA_WARP_EDGE(Top, top)
VEMORA_WARP_EDGE(Right, right)
VEMORA_WARP_EDGE(Bottom, bottom)
#undef VEMORA_WARP_EDGE

#define VEMORA_WARP_NUMBER(Name, field)                                     \
    double PlacedResource::get_##Name() {                                   \
        return ewarp::field(warp());                                        \
    }                                                                       \
    void PlacedResource::set_##Name(double v) {                             \
        edit_warp([&](edesc::Descriptor& w) { ewarp::set_##field(w, v); }); \
    }
VEMORA_WARP_NUMBER(Value, value)
VEMORA_WARP_NUMBER(Perspective, perspective)
VEMORA_WARP_NUMBER(PerspectiveOther, perspective_other)
#undef VEMORA_WARP_NUMBER

// The mesh orders (the warp's reader has no writer of them).
int32_t PlacedResource::get_UOrder() {
    return ewarp::u_order(warp());
}
void PlacedResource::set_UOrder(int32_t v) {
    // Only the order is written. The mesh points keep their number, so a caller who changes the
    // order of a custom mesh has to supply matching points as well.
    edit_warp([&](edesc::Descriptor& w) { set_number(w, "uOrder", v, true); });
}
int32_t PlacedResource::get_VOrder() {
    return ewarp::v_order(warp());
}
void PlacedResource::set_VOrder(int32_t v) {
    edit_warp([&](edesc::Descriptor& w) { set_number(w, "vOrder", v, true); });
}

std::shared_ptr<Array<double>> PlacedResource::get_TransformMatrix() {
    // Null when the descriptor yields no corners under 'Trnf'. Otherwise the array is a copy, and
    // changing its numbers has no effect until it is passed to the setter.
    if (smart()) return corner_array(epsd::corners_of(smart_descriptor(), "Trnf"));
    return corner_array(placed_record().transform);
}
void PlacedResource::set_TransformMatrix(const std::shared_ptr<Array<double>>& v) {
    // Checked first, for both kinds of record, so a bad array throws before anything is parsed or
    // stored.
    const epsd::Corners c = corners_arg(v);
    if (smart()) {
        edit_smart([&](edesc::Descriptor& d) {
            // An affine placement keeps its non-affine corners equal to
            // the affine ones, so that drawing the layer (which places on
            // the non-affine corners) follows the new ones.
            if (d.find("nonAffineTransform") &&
                epsd::corners_of(d, "nonAffineTransform") == epsd::corners_of(d, "Trnf"))
                epsd::set_corners(d, "nonAffineTransform", c);
            // Written last because the comparison above needs the old corners. Written first, it
            // would make the two sets differ, and an affine placement would keep its old
            // non-affine corners.
            epsd::set_corners(d, "Trnf", c);
        });
        return;
    }
    epsd::PlacedLayerRecord r = placed_record();
    r.transform = c;
    store(r);
}

// ------------------------------------------------------------ PlLd

void PlLdResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int32_t PlLdResource::getsa_TypeToolKey() {
    // The key of the class, not of a block: a resource read from a 'plLd' block still gets 'PlLd'
    // here.
    return rb::key_code(kPlLd);
}

// ------------------------------------------------------------ SmartObjectResource

void SmartObjectResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
int32_t SmartObjectResource::get_CompId() {
    // The copy is held in a local because `info` points into it; calling object() on the temporary
    // would leave the pointer dangling.
    const edesc::Descriptor d = smart_descriptor();
    const edesc::Descriptor* info = d.object("compInfo");
    // The answer is -1 both when 'compInfo' is missing and when it is there without a 'compID'.
    return info ? styling::integer_of(*info, "compID", -1) : -1;
}
void SmartObjectResource::set_CompId(int32_t v) {
    // Makes 'compInfo' when it is absent, so setting an id also works on a record created without
    // comp information. The other items of an existing part stay.
    edit_smart([&](edesc::Descriptor& d) { set_number(object_item(d, "compInfo", "null"), "compID", v, true); });
}
int32_t SmartObjectResource::get_OriginalCompId() {
    const edesc::Descriptor d = smart_descriptor();
    const edesc::Descriptor* info = d.object("compInfo");
    return info ? styling::integer_of(*info, "originalCompID", -1) : -1;
}
GuidValue SmartObjectResource::get_UniqueId() {
    // This and the forwarding properties below add no logic of their own; a change to how a shared
    // value is read or written belongs in PlacedResource.
    return PlacedResource::get_UniqueId();
}
void SmartObjectResource::set_UniqueId(const GuidValue& v) {
    PlacedResource::set_UniqueId(v);
}
GuidValue SmartObjectResource::get_PlacedId() {
    return guid_of_text(text_item(smart_descriptor(), "placed"));
}
void SmartObjectResource::set_PlacedId(const GuidValue& v) {
    const std::string text = text_of_guid(v);
    edit_smart([&](edesc::Descriptor& d) {
        // "placed" has six letters and so is named as a string identifier outright, the form
        // key_of would choose. This id belongs to the smart record alone and is separate from the
        // 'Idnt' one.
        d.set(edesc::Identifier::string("placed"), edesc::Value::of_text(utf8_to_utf16(text)));
    });
}
int32_t SmartObjectResource::get_PageNumber() {
    return PlacedResource::get_PageNumber();
}
void SmartObjectResource::set_PageNumber(int32_t v) {
    PlacedResource::set_PageNumber(v);
}
int32_t SmartObjectResource::get_TotalPages() {
    return PlacedResource::get_TotalPages();
}
void SmartObjectResource::set_TotalPages(int32_t v) {
    PlacedResource::set_TotalPages(v);
}
int32_t SmartObjectResource::get_AntiAliasPolicy() {
    return PlacedResource::get_AntiAliasPolicy();
}
void SmartObjectResource::set_AntiAliasPolicy(int32_t v) {
    PlacedResource::set_AntiAliasPolicy(v);
}
PlacedLayerType SmartObjectResource::get_PlacedLayerType() {
    return PlacedResource::get_PlacedLayerType();
}
void SmartObjectResource::set_PlacedLayerType(PlacedLayerType v) {
    PlacedResource::set_PlacedLayerType(v);
}
std::shared_ptr<Array<double>> SmartObjectResource::get_TransformMatrix() {
    return PlacedResource::get_TransformMatrix();
}
void SmartObjectResource::set_TransformMatrix(const std::shared_ptr<Array<double>>& v) {
    PlacedResource::set_TransformMatrix(v);
}
std::shared_ptr<Array<double>> SmartObjectResource::get_NonAffineTransformMatrix() {
    return corner_array(epsd::corners_of(smart_descriptor(), "nonAffineTransform"));
}
void SmartObjectResource::set_NonAffineTransformMatrix(const std::shared_ptr<Array<double>>& v) {
    const epsd::Corners c = corners_arg(v);
    // Changes these corners only and leaves 'Trnf'. Once the two differ, set_TransformMatrix no
    // longer carries the non-affine corners along, so a later move of the layer has to set both.
    edit_smart([&](edesc::Descriptor& d) { epsd::set_corners(d, "nonAffineTransform", c); });
}

#define VEMORA_SMART_INTEGER(Name, item, absent)                                 \
    int32_t SmartObjectResource::get_##Name() {                                  \
        return styling::integer_of(smart_descriptor(), item, absent);            \
    }                                                                            \
    void SmartObjectResource::set_##Name(int32_t v) {                            \
        edit_smart([&](edesc::Descriptor& d) { set_number(d, item, v, true); }); \
    }
// These exist only in a smart-object descriptor, so there is no placed-layer branch: on another
// kind of record smart_record() throws. The last argument is the getter's answer for an absent
// item.
VEMORA_SMART_INTEGER(Crop, "Crop", 1)
VEMORA_SMART_INTEGER(FrameCount, "frameCount", 1)
VEMORA_SMART_INTEGER(Comp, "comp", -1)
#undef VEMORA_SMART_INTEGER

#define VEMORA_SMART_PART(Name, type, part, class_id, item, absent, is_integer)                                     \
    type SmartObjectResource::get_##Name() {                                                                        \
        const edesc::Descriptor d = smart_descriptor();                                                             \
        const edesc::Descriptor* o = d.object(part);                                                                \
        return static_cast<type>(o ? o->number(item, absent) : absent);                                             \
    }                                                                                                               \
    void SmartObjectResource::set_##Name(type v) {                                                                  \
        edit_smart([&](edesc::Descriptor& d) { set_number(object_item(d, part, class_id), item, v, is_integer); }); \
    }
VEMORA_SMART_PART(Width, double, "Sz  ", "Pnt ", "Wdth", 0, false)
VEMORA_SMART_PART(Height, double, "Sz  ", "Pnt ", "Hght", 0, false)
VEMORA_SMART_PART(FrameStepNumerator, int32_t, "frameStep", "null", "numerator", 0, true)
VEMORA_SMART_PART(FrameStepDenominator, int32_t, "frameStep", "null", "denominator", 600, true)
VEMORA_SMART_PART(DurationNumerator, int32_t, "duration", "null", "numerator", 0, true)
VEMORA_SMART_PART(DurationDenominator, int32_t, "duration", "null", "denominator", 600, true)
#undef VEMORA_SMART_PART

double SmartObjectResource::get_Resolution() {
    // An absent resolution reads as 72, the same figure a new record is made with.
    return smart_descriptor().number("Rslt", 72);
}
void SmartObjectResource::set_Resolution(double v) {
    edit_smart([&](edesc::Descriptor& d) {
        // An existing item keeps its unit through set_number. A missing one can't be left to
        // set_number, which would create a plain double with no unit, so it is made here as a
        // density.
        if (d.find("Rslt"))
            set_number(d, "Rslt", v, false);
        else
            d.set("Rslt", edesc::Value::of_unit_float(epsd::fourcc("#Rsl"), v));
    });
}

// The warp is custom: its mesh is its own (else a style bends it).
bool PlacedResource::get_IsCustom() {
    return ewarp::style(warp()) == ewarp::Style::Custom;
}
void PlacedResource::set_IsCustom(bool v) {
    edit_warp([&](edesc::Descriptor& w) {
        const bool custom = ewarp::style(w) == ewarp::Style::Custom;
        // Only a real change of state is acted on. Setting true on a custom warp keeps its mesh,
        // and setting false on a styled warp keeps its style.
        if (v && !custom) {
            // A custom mesh that starts as the identity of the bounds.
            const ewarp::Bounds b = ewarp::bounds(w).value_or(ewarp::Bounds{});
            // u counts the points across and n the points down, so the mesh has u * n points.
            const int u = ewarp::u_order(w), n = ewarp::v_order(w);
            std::vector<engine::drawing::Vec2> points;
            // Points run row by row, left to right, spread evenly over the bounds. With 4 by 4
            // points over 300 by 300 from the origin, the second is (100, 0) and the fifth (0,
            // 100). An order of 1 would divide by zero, hence the max with 1.
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < u; ++i)
                    points.push_back(
                        {b.left + b.width() * i / std::max(1, u - 1), b.top + b.height() * j / std::max(1, n - 1)});
            ewarp::set_style(w, ewarp::Style::Custom);
            // A warp that already carries mesh points keeps them; the identity mesh only fills an
            // empty one.
            if (ewarp::mesh_points(w).empty()) ewarp::set_mesh_points(w, points);
        } else if (!v && custom) {
            // The result is no warp style at all. Whatever style came before the custom one isn't
            // remembered.
            ewarp::set_style(w, ewarp::Style::None);
        }
    });
}

// The warp's bounds as a rectangle of whole pixels.
Rectangle PlacedResource::get_Bounds() {
    // Edges are rounded first and the size is their difference, so the far edges land on their own
    // rounded place. With left 0.4 and right 10.6 the edges are 0 and 11 and the width 11;
    // rounding the width of 10.2 would give 10.
    const ewarp::Bounds b = ewarp::bounds(warp()).value_or(ewarp::Bounds{});
    const auto left = static_cast<std::int32_t>(std::lround(b.left));
    const auto top = static_cast<std::int32_t>(std::lround(b.top));
    return Rectangle(engine::drawing::Rectangle(left, top, static_cast<std::int32_t>(std::lround(b.right)) - left,
                                                static_cast<std::int32_t>(std::lround(b.bottom)) - top));
}
void PlacedResource::set_Bounds(const Rectangle& v) {
    const auto& r = v.value;
    edit_warp([&](edesc::Descriptor& w) {
        // The order is top, left, bottom, right, so y comes before x. The casts come before the
        // sums, which are then done in double and can't overflow a 32-bit integer.
        ewarp::set_bounds(
            w, ewarp::Bounds{static_cast<double>(r.y()), static_cast<double>(r.x()),
                             static_cast<double>(r.y()) + r.height(), static_cast<double>(r.x()) + r.width()});
    });
}

namespace {

// The list of one axis of the custom warp's mesh ('Hrzn' or 'Vrtc'); null
// when the warp has no mesh.
const edesc::Value* mesh_axis(const edesc::Descriptor& w, const char* axis) {
    // The result points into w, so w must outlive its use. Callers may pass a temporary warp()
    // because the helpers below copy what they need before they return.
    const edesc::Descriptor* custom = w.object("customEnvelopeWarp");
    const edesc::Descriptor* mesh = custom ? custom->object("meshPoints") : nullptr;
    return mesh ? mesh->find(axis) : nullptr;
}

std::shared_ptr<Array<double>> mesh_numbers(const edesc::Descriptor& w, const char* axis) {
    const edesc::Value* v = mesh_axis(w, axis);
    // No mesh gives null, which differs from a mesh with an empty list.
    if (!v) return nullptr;
    return std::make_shared<Array<double>>(std::vector<double>(v->numbers.begin(), v->numbers.end()));
}

// One axis of the mesh set; the other keeps its numbers, and the two must
// end up of one count.
void set_mesh_numbers(edesc::Descriptor& w, bool horizontal, const std::shared_ptr<Array<double>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // Both axes are read together as points, so that writing one axis back carries the other
    // along.
    std::vector<engine::drawing::Vec2> points = ewarp::mesh_points(w);
    // Without a mesh the first list sets the count: after 16 horizontal numbers, the vertical list
    // must hold 16 too. Until it is set, that other axis has default values.
    if (points.empty()) points.resize(v->items.size());
    if (points.size() != v->items.size())
        throw engine::ArgumentException("The mesh holds " + std::to_string(points.size()) + " points, not " +
                                        std::to_string(v->items.size()) + ". (Parameter 'value')");
    for (std::size_t i = 0; i < points.size(); ++i) (horizontal ? points[i].x : points[i].y) = v->items[i];
    ewarp::set_mesh_points(w, points);
}

typetoolinfostructures::UnitTypes mesh_unit(const edesc::Descriptor& w, const char* axis) {
    const edesc::Value* v = mesh_axis(w, axis);
    // A missing mesh, a missing axis and a unit of zero all read as pixels.
    const epsd::FourCC unit = v && v->unit ? v->unit : epsd::fourcc("#Pxl");
    return static_cast<typetoolinfostructures::UnitTypes>(static_cast<std::int32_t>(unit));
}

void set_mesh_unit(edesc::Descriptor& w, const char* axis, typetoolinfostructures::UnitTypes unit) {
    // The unit sits on the axis list itself, so without a mesh there is nowhere to put it. The
    // call is refused instead of making an empty mesh.
    const edesc::Descriptor* custom = w.object("customEnvelopeWarp");
    if (!custom || !custom->object("meshPoints"))
        throw engine::InvalidOperationException("The warp has no mesh to give a unit.");
    w.object("customEnvelopeWarp")->object("meshPoints")->find(axis)->unit =
        static_cast<epsd::FourCC>(static_cast<std::int32_t>(unit));
}

}  // namespace

std::shared_ptr<Array<double>> PlacedResource::get_HorizontalMeshPoints() {
    return mesh_numbers(warp(), "Hrzn");
}
void PlacedResource::set_HorizontalMeshPoints(const std::shared_ptr<Array<double>>& v) {
    // The flag picks the axis: true writes the x of each point, false the y.
    edit_warp([&](edesc::Descriptor& w) { set_mesh_numbers(w, true, v); });
}
std::shared_ptr<Array<double>> PlacedResource::get_VerticalMeshPoints() {
    return mesh_numbers(warp(), "Vrtc");
}
void PlacedResource::set_VerticalMeshPoints(const std::shared_ptr<Array<double>>& v) {
    edit_warp([&](edesc::Descriptor& w) { set_mesh_numbers(w, false, v); });
}
typetoolinfostructures::UnitTypes PlacedResource::get_HorizontalMeshPointUnit() {
    return mesh_unit(warp(), "Hrzn");
}
void PlacedResource::set_HorizontalMeshPointUnit(typetoolinfostructures::UnitTypes v) {
    edit_warp([&](edesc::Descriptor& w) { set_mesh_unit(w, "Hrzn", v); });
}
typetoolinfostructures::UnitTypes PlacedResource::get_VerticalMeshPointUnit() {
    return mesh_unit(warp(), "Vrtc");
}
void PlacedResource::set_VerticalMeshPointUnit(typetoolinfostructures::UnitTypes v) {
    edit_warp([&](edesc::Descriptor& w) { set_mesh_unit(w, "Vrtc", v); });
}

// The items of the record's descriptor: the smart-object descriptor, or a
// placed-layer record's warp descriptor. Edits through them are written
// back into the block.
namespace {

std::shared_ptr<DescriptorRoot> items_root(PlacedResource& self) {
    // The closures below hold this pointer, so the resource stays alive as long as a root made
    // from it does, even if the caller drops the resource.
    auto me = std::static_pointer_cast<PlacedResource>(self.shared_from_this());
    if (self.smart()) return block_descriptor_root(std::static_pointer_cast<LayerResource>(me), 8);
    return descriptor_root([me] { return edesc::write_versioned(me->placed_record().warp); },
                           [me](std::vector<std::uint8_t> bytes) {
                               // The record is parsed again at write-back, not captured when the
                               // root was made. Fields edited in the meantime, such as the
                               // transform, are kept and only the warp is replaced.
                               epsd::PlacedLayerRecord r = me->placed_record();
                               r.warp = edesc::parse_versioned(bytes);
                               me->store(r);
                           },
                           0);
}

}  // namespace

std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> PlacedResource::get_Items() {
    return wrap_children(items_root(*this), {});
}
void PlacedResource::set_Items(const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    // The new items are gathered before the root is opened, since v may hold structures that were
    // read from this same record.
    std::vector<edesc::Item> items = items_of(v);
    std::shared_ptr<DescriptorRoot> t = items_root(*this);
    edesc::Descriptor& d = root_descriptor(*t);
    d.items = std::move(items);
    // A count declared for the old list would not describe the new one, so it is dropped. The root
    // is told of the change last, when both list and count are in place.
    d.declared_count.reset();
    t->changed();
}

std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> SmartObjectResource::get_Items() {
    return PlacedResource::get_Items();
}
void SmartObjectResource::set_Items(const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& v) {
    PlacedResource::set_Items(v);
}

// The unit of the resolution ('Rslt'): density, Photoshop's only one.
typetoolinfostructures::UnitTypes SmartObjectResource::get_ResolutionUnit() {
    const edesc::Descriptor d = smart_descriptor();  // read from the block: a copy, kept while v points into it
    const edesc::Value* v = d.find("Rslt");
    // Only a unit float carries a unit; a resolution held as a plain number, or none at all, is
    // reported as density.
    const epsd::FourCC unit = v && v->type == edesc::type::unit_float ? v->unit : epsd::fourcc("#Rsl");
    return static_cast<typetoolinfostructures::UnitTypes>(static_cast<std::int32_t>(unit));
}
void SmartObjectResource::set_ResolutionUnit(typetoolinfostructures::UnitTypes v) {
    edit_smart([&](edesc::Descriptor& d) {
        // The number is kept and only its unit replaced, with no conversion: 72 stays 72. An
        // absent resolution is created as 72 in the given unit.
        const double dpi = d.number("Rslt", 72);
        d.set("Rslt", edesc::Value::of_unit_float(static_cast<epsd::FourCC>(static_cast<std::int32_t>(v)), dpi));
    });
}

// ------------------------------------------------------------ SoLd, SoLE

std::shared_ptr<SoLdResource> SoLdResource::ctor_000_SoLdResource(const GuidValue& unique_id, bool /*is_custom*/,
                                                                  bool has_comp_info) {
    // The caller's id becomes the record's unique id. The record is encoded straight into a block,
    // so a new resource is read and edited through the same path as one from a document.
    return rb::made<SoLdResource>(
        rb::block_of(kSoLd, epsd::encode_smart_object(new_smart_record(&unique_id, has_comp_info))));
}
std::shared_ptr<SoLdResource> SoLdResource::ctor_001_SoLdResource() {
    // No id is given, so both ids are generated, and the comp information is kept.
    return rb::made<SoLdResource>(rb::block_of(kSoLd, epsd::encode_smart_object(new_smart_record(nullptr, true))));
}
int32_t SoLdResource::getsa_TypeToolKey() {
    return rb::key_code(kSoLd);
}
std::shared_ptr<SoLeResource> SoLeResource::ctor_000_SoLeResource(const GuidValue& unique_id, bool /*is_custom*/,
                                                                  bool has_comp_info) {
    // The record is built just as for SoLdResource; the block's key is what makes it a 'SoLE'.
    return rb::made<SoLeResource>(
        rb::block_of(kSoLE, epsd::encode_smart_object(new_smart_record(&unique_id, has_comp_info))));
}
std::shared_ptr<SoLeResource> SoLeResource::ctor_001_SoLeResource() {
    return rb::made<SoLeResource>(rb::block_of(kSoLE, epsd::encode_smart_object(new_smart_record(nullptr, true))));
}
int32_t SoLeResource::getsa_TypeToolKey() {
    return rb::key_code(kSoLE);
}

// ------------------------------------------------------------ SmartResourceCreator

std::shared_ptr<SmartResourceCreator> SmartResourceCreator::ctor_000_SmartResourceCreator() {
    return std::make_shared<SmartResourceCreator>();
}
std::shared_ptr<SmartResourceCreator> SmartResourceCreator::ctor_001_SmartResourceCreator(bool is_custom,
                                                                                          bool has_comp_info) {
    auto c = std::make_shared<SmartResourceCreator>();
    c->is_custom = is_custom;
    // Consulted only when a smart record is made from scratch. A smart template brings its own
    // comp information, or its lack of it.
    c->has_comp_info = has_comp_info;
    return c;
}
std::shared_ptr<SmartResourceCreator> SmartResourceCreator::ctor_002_SmartResourceCreator(
    const std::shared_ptr<PlacedResource>& template_) {
    auto c = std::make_shared<SmartResourceCreator>();
    if (template_) {
        // The record is parsed and kept as a copy, so later edits to the template don't reach the
        // creator. At most one of the two templates is set; a null argument sets neither, and
        // records are then generated from the defaults.
        if (template_->smart())
            c->smart_template = template_->smart_record();
        else
            c->placed_template = template_->placed_record();
    }
    return c;
}
// New records take the template's placement and fresh ids: a record is
// one placement of one linked file, never another's.
std::shared_ptr<PlLdResource> SmartResourceCreator::call_000_GeneratePlacedResource() {
    epsd::PlacedLayerRecord r = placed_template ? *placed_template : new_placed_record();
    // A smart template has another layout, so only its corners and warp carry over, each if
    // present. The page, type and anti-alias fields keep the values of a new record.
    if (!placed_template && smart_template) {
        if (auto c = epsd::corners_of(smart_template->descriptor, "Trnf")) r.transform = *c;
        if (const edesc::Descriptor* w = smart_template->descriptor.object("warp")) r.warp = *w;
    }
    // Set after the copying, because a placed template brings its own id, which must not be
    // repeated.
    r.unique_id = epsd::new_unique_id();
    return rb::made<PlLdResource>(rb::block_of(kPlLd, epsd::encode_placed_layer(r)));
}
namespace {
epsd::SmartObjectRecord generated_smart(const SmartResourceCreator& c) {
    // A smart template is copied whole, with its size, resolution and comp items, and not only its
    // placement.
    epsd::SmartObjectRecord r = c.smart_template ? *c.smart_template : new_smart_record(nullptr, c.has_comp_info);
    if (!c.smart_template && c.placed_template) {
        // Both sets of corners get the same values, which marks the placement as affine:
        // PlacedResource::set_TransformMatrix then moves them together.
        epsd::set_corners(r.descriptor, "Trnf", c.placed_template->transform);
        epsd::set_corners(r.descriptor, "nonAffineTransform", c.placed_template->transform);
        r.descriptor.set("warp", edesc::Value::of_object(c.placed_template->warp));
    }
    // Both ids are replaced whatever the source. For a smart template this is what separates the
    // new record from the one it was copied from.
    r.descriptor.set("Idnt", edesc::Value::of_text(utf8_to_utf16(epsd::new_unique_id())));
    r.descriptor.set(edesc::Identifier::string("placed"), edesc::Value::of_text(utf8_to_utf16(epsd::new_unique_id())));
    return r;
}
}  // namespace
std::shared_ptr<SoLdResource> SmartResourceCreator::call_000_GenerateSmartEmbeddedResource() {
    // Embedded and external resources get the same generated record and differ only in block key.
    // Each call generates anew, so two resources from one creator get separately generated ids.
    return rb::made<SoLdResource>(rb::block_of(kSoLd, epsd::encode_smart_object(generated_smart(*this))));
}
std::shared_ptr<SoLeResource> SmartResourceCreator::call_000_GenerateSmartExternalResource() {
    return rb::made<SoLeResource>(rb::block_of(kSoLE, epsd::encode_smart_object(generated_smart(*this))));
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
