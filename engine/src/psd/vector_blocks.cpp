// Path shapes over path records, and the vector origination data.
#include "vemora/engine/psd/vector_blocks.hpp"

#include "descriptor_reader.hpp"
#include "drawing/numeric.hpp"
#include "layout.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>

namespace vemora::engine::psd {

namespace d = descriptor;

// ---- path shapes -----------------------------------------------------------

PathShape::PathShape() {
    // This default lasts only for a shape built without a length record; the other constructor
    // replaces the whole record when it is given one.
    length_.set_path_operations(static_cast<std::int32_t>(PathOperation::Combine));
}

// The length record is rebuilt from its raw form before set_items runs, because set_items stamps
// the shape's open or closed state on each knot. A null length keeps the defaults.
PathShape::PathShape(const LengthRecord* length, Knots knots) : PathShape() {
    if (length) length_ = LengthRecord(length->raw());
    set_items(std::move(knots));
}

void PathShape::set_items(Knots knots) {
    // The null check finishes before anything is modified, so a throw leaves the shape and all the
    // passed knots as they were.
    for (const auto& k : knots)
        if (!k) throw ArgumentNullException("A Bezier knot record is null. (Parameter 'bezierPoints')");
    // A knot's record kind says open or closed too: the shape's knots say
    // what the shape is.
    for (const auto& k : knots) k->set_is_closed(is_closed());
    knots_ = std::move(knots);
}

// Record and knots change together, which keeps each knot's kind in agreement with the shape. The
// knots are shared pointers, so other holders see the change too.
void PathShape::set_is_closed(bool closed) {
    length_.set_is_closed(closed);
    for (const auto& k : knots_) k->set_is_closed(closed);
}

// The length record is a fresh one whose count is taken from the knots held now, so a stale count
// in length_ never gets out. The knots themselves are shared with the result, not cloned.
std::vector<std::shared_ptr<VectorPathRecord>> PathShape::to_records() const {
    auto length = std::make_shared<LengthRecord>(length_.raw());
    // Taking the minimum before the cast keeps a huge size from wrapping to a negative count.
    length->set_bezier_knot_records_count(static_cast<std::int32_t>(std::min<std::size_t>(knots_.size(), 0x10000)));
    std::vector<std::shared_ptr<VectorPathRecord>> out{length};
    out.insert(out.end(), knots_.begin(), knots_.end());
    return out;
}

// Each length record opens a shape and claims the knots directly after it, up to its count. The
// run also ends at the first record that is not a knot: a count of 3 followed by two knots and
// another length record gives a shape of two knots. Records outside such a run are skipped.
std::vector<std::shared_ptr<PathShape>> path_shapes(const std::vector<PathRecord>& records) {
    std::vector<std::shared_ptr<PathShape>> out;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!records[i].is_length()) continue;
        const LengthRecord length(records[i]);
        PathShape::Knots knots;
        std::size_t j = i + 1;
        for (; j < records.size() && knots.size() < length.record_count() && records[j].is_knot(); ++j)
            knots.push_back(std::make_shared<BezierKnotRecord>(records[j]));
        out.push_back(std::make_shared<PathShape>(&length, std::move(knots)));
        // Steps back by one because the loop increments i: with a length at 0 and knots at 1 and
        // 2, j is 3, i becomes 2, and the next pass looks at 3.
        i = j - 1;
    }
    return out;
}

// ---- vector origination data ----------------------------------------------

namespace {

constexpr const char* list_key = "keyDescriptorList";
constexpr FourCC pixels_unit = fourcc("#Pxl");

// An item of another type is treated like a missing one, so callers need a single null check.
const d::Value* typed(const d::Descriptor& desc, const char* key, FourCC type) {
    const d::Value* v = desc.find(key);
    return v && v->type == type ? v : nullptr;
}

// Accepts a null descriptor so that settings_of can pass on a missing corner unchecked; a missing
// or non-numeric item gives the same fallback.
double number_of(const d::Descriptor* desc, const char* key, double when_absent) {
    if (!desc) return when_absent;
    const d::Value* v = desc->find(key);
    const auto n = v ? v->as_number() : std::nullopt;
    return n ? *n : when_absent;
}

FourCC unit_of(const d::Descriptor& desc, const char* key) {
    const d::Value* v = typed(desc, key, d::type::unit_float);
    return v ? v->unit : pixels_unit;
}

// Reads one list entry leniently: a top-level item that is missing or of an unusable type never
// reaches its setter, while gaps inside a nested object are filled with defaults. write_settings
// is the reverse and must use the same keys.
std::shared_ptr<VectorShapeOriginSettings> settings_of(const d::Descriptor& e) {
    auto s = std::make_shared<VectorShapeOriginSettings>();
    if (const d::Value* v = typed(e, "keyShapeInvalidated", d::type::boolean)) s->set_is_shape_invalidated(v->boolean);
    // Saturation keeps an out-of-range number from overflowing the cast: 1e12 becomes 2147483647.
    if (const d::Value* v = e.find("keyOriginIndex"); v && v->as_number())
        s->set_origin_index(drawing::detail::saturate_to_int32(*v->as_number()));
    if (const d::Value* v = e.find("keyOriginType"); v && v->as_number())
        s->set_origin_type(drawing::detail::saturate_to_int32(*v->as_number()));
    if (const d::Value* v = e.find("keyOriginResolution"); v && v->as_number())
        s->set_origin_resolution(*v->as_number());
    if (const d::Descriptor* box = e.object("keyOriginShapeBBox")) {
        auto b = std::make_shared<VectorShapeBoundingBox>();
        b->quad_version = drawing::detail::saturate_to_int32(number_of(box, "unitValueQuadVersion", 1));
        b->top = number_of(box, "Top ", 0);
        b->left = number_of(box, "Left", 0);
        b->bottom = number_of(box, "Btom", 0);
        b->right = number_of(box, "Rght", 0);
        // One unit stands for all four edges and is read from the top edge alone, with pixels as
        // the fallback when that edge is not a unit float.
        b->points_unit_type = static_cast<std::int32_t>(unit_of(*box, "Top "));
        s->set_origin_shape_box(b);
    }
    if (const d::Descriptor* radii = e.object("keyOriginRRectRadii")) {
        auto r = std::make_shared<VectorShapeRadiiRectangle>();
        r->quad_version = drawing::detail::saturate_to_int32(number_of(radii, "unitValueQuadVersion", 1));
        r->top_right = number_of(radii, "topRight", 0);
        r->top_left = number_of(radii, "topLeft", 0);
        r->bottom_left = number_of(radii, "bottomLeft", 0);
        r->bottom_right = number_of(radii, "bottomRight", 0);
        s->set_origin_radii_rectangle(r);
    }
    if (const d::Descriptor* t = e.object("Trnf")) {
        auto m = std::make_shared<VectorShapeTransform>();
        // The defaults form the identity matrix, so an empty transform object reads as no
        // transform.
        m->xx = number_of(t, "xx", 1);
        m->xy = number_of(t, "xy", 0);
        m->yx = number_of(t, "yx", 0);
        m->yy = number_of(t, "yy", 1);
        m->tx = number_of(t, "tx", 0);
        m->ty = number_of(t, "ty", 0);
        s->set_transform(m);
    }
    if (const d::Descriptor* corners = e.object("keyOriginBoxCorners")) {
        std::vector<double> xy;
        // Two numbers are pushed for each corner even if it is missing, so the array always has
        // the eight entries that set_origin_box_corners demands, as x, y pairs from A to D.
        for (const char* corner : {"rectangleCornerA", "rectangleCornerB", "rectangleCornerC", "rectangleCornerD"}) {
            const d::Descriptor* c = corners->object(corner);
            xy.push_back(number_of(c, "Hrzn", 0));
            xy.push_back(number_of(c, "Vrtc", 0));
        }
        s->set_origin_box_corners(drawing::ArrayArg<double>(xy));
    }
    return s;
}

// The object item `key` of `e`, made with `class_id` when absent.
d::Descriptor& object_item(d::Descriptor& e, const char* key, const char* class_id) {
    // The returned reference points at the object held by e, so writes through it change e itself.
    // An existing object keeps its own class id; class_id applies only to a new one.
    if (d::Descriptor* o = e.object(key)) return *o;
    d::Descriptor fresh;
    fresh.class_id = class_id;
    return *e.set(key, d::Value::of_object(std::move(fresh))).object;
}

// Sets a number where the item stands, keeping its type (a long stays a
// long, a unit float keeps its unit).
void set_number(d::Descriptor& e, const char* key, double v, FourCC type, FourCC unit = pixels_unit) {
    // An existing numeric item overrides the type argument, which therefore matters only for new
    // or non-numeric items. old points into e, so everything needed from it is read before e.set
    // replaces the item.
    d::Value* old = e.find(key);
    if (old && old->as_number()) type = old->type;
    d::Value value;
    if (type == d::type::unit_float)
        value = d::Value::of_unit_float(old && old->type == type ? old->unit : unit, v);
    else if (type == d::type::integer)
        value = d::Value::of_integer(static_cast<std::int32_t>(v));
    else
        value = d::Value::of_double(v);
    e.set(key, std::move(value));
}

// The quad version: documents that leave it out keep leaving it out while
// it has the value readers assume.
void set_quad_version(d::Descriptor& o, std::int32_t v, bool fresh) {
    // The 1 must match the fallback used by settings_of. With v = 1, an existing object without
    // the item stays without it; v = 2 adds it, and a new object always gets it.
    if (fresh || o.find("unitValueQuadVersion") || v != 1) set_number(o, "unitValueQuadVersion", v, d::type::integer);
}

using Numbers = std::initializer_list<std::pair<const char*, double>>;

// Edits the entry in place: a setting that is present is written, an absent one has its item
// removed, and items under keys not handled here stay untouched. That is how data this model does
// not know survives a rewrite.
void write_settings(d::Descriptor& e, const VectorShapeOriginSettings& s) {
    if (s.is_shape_invalidated_present())
        e.set("keyShapeInvalidated", d::Value::of_bool(s.is_shape_invalidated()));
    else
        e.remove("keyShapeInvalidated");
    if (s.is_origin_type_present())
        set_number(e, "keyOriginType", s.origin_type(), d::type::integer);
    else
        e.remove("keyOriginType");
    if (s.is_origin_resolution_present())
        set_number(e, "keyOriginResolution", s.origin_resolution(), d::type::double_);
    else
        e.remove("keyOriginResolution");
    if (const auto& r = s.origin_radii_rectangle()) {
        // Must be worked out before object_item, which creates the object and would make this
        // false every time.
        const bool fresh = !e.object("keyOriginRRectRadii");
        d::Descriptor& o = object_item(e, "keyOriginRRectRadii", "radii");
        set_quad_version(o, r->quad_version, fresh);
        // Radii carry no unit in the settings, so each number keeps the unit it already had, or
        // gets pixels when new.
        set_number(o, "topRight", r->top_right, d::type::unit_float);
        set_number(o, "topLeft", r->top_left, d::type::unit_float);
        set_number(o, "bottomLeft", r->bottom_left, d::type::unit_float);
        set_number(o, "bottomRight", r->bottom_right, d::type::unit_float);
    } else {
        e.remove("keyOriginRRectRadii");
    }
    if (const auto& b = s.origin_shape_box()) {
        const bool fresh = !e.object("keyOriginShapeBBox");
        d::Descriptor& o = object_item(e, "keyOriginShapeBBox", "classFloatRect");
        const FourCC unit = static_cast<FourCC>(b->points_unit_type);
        set_quad_version(o, b->quad_version, fresh);
        for (auto [key, v] : Numbers{{"Top ", b->top}, {"Left", b->left}, {"Btom", b->bottom}, {"Rght", b->right}}) {
            set_number(o, key, v, d::type::unit_float, unit);
            // set_number keeps an existing item's old unit, so a changed points_unit_type would be
            // lost without this step. Edges stored as plain numbers have no unit to set and are
            // left alone. The item is looked up again because set_number has just replaced it.
            if (d::Value* item = o.find(key); item && item->type == d::type::unit_float) item->unit = unit;
        }
    } else {
        e.remove("keyOriginShapeBBox");
    }
    if (const auto& corners = s.origin_box_corners()) {
        d::Descriptor& o = object_item(e, "keyOriginBoxCorners", "null");
        // i runs across all four corners, two numbers each, in the order settings_of collects
        // them; corner C takes entries 4 and 5.
        int i = 0;
        for (const char* corner : {"rectangleCornerA", "rectangleCornerB", "rectangleCornerC", "rectangleCornerD"}) {
            d::Descriptor& c = object_item(o, corner, "Pnt ");
            set_number(c, "Hrzn", (*corners)[i++], d::type::double_);
            set_number(c, "Vrtc", (*corners)[i++], d::type::double_);
        }
    } else {
        e.remove("keyOriginBoxCorners");
    }
    if (const auto& t = s.transform()) {
        d::Descriptor& o = object_item(e, "Trnf", "Trnf");
        for (auto [key, v] :
             Numbers{{"xx", t->xx}, {"xy", t->xy}, {"yx", t->yx}, {"yy", t->yy}, {"tx", t->tx}, {"ty", t->ty}})
            set_number(o, key, v, d::type::double_);
    } else {
        e.remove("Trnf");
    }
    if (s.is_origin_index_present())
        set_number(e, "keyOriginIndex", s.origin_index(), d::type::integer);
    else
        e.remove("keyOriginIndex");
}

}  // namespace

template <>
struct detail::Layout<VectorOriginationBlock> {
    template <class IO>
    static void fields(IO& io, detail::Ref<IO, VectorOriginationBlock> block) {
        // One field list serves both reading and writing, so the order of these calls is the byte
        // order of the block. The remainder goes into tail last, which lets bytes after the
        // descriptor be written back.
        io.u32(block.version);
        io.u32(block.descriptor_version);
        io.descriptor(block.descriptor);
        io.rest(block.tail);
    }
};

VectorOriginationBlock parse_vector_origination(std::span<const std::uint8_t> bytes) {
    try {
        // Only format errors are rewrapped, with the block's name added; other exceptions pass
        // through unchanged.
        return layout::read<VectorOriginationBlock>(bytes, "the 'vogk' block");
    } catch (const FormatException& e) {
        throw ImageLoadException(std::string("Cannot read the 'vogk' block: ") + e.what());
    }
}

std::vector<std::uint8_t> encode(const VectorOriginationBlock& block) {
    return layout::write(block);
}

// A missing list gives an empty result. Entries that are not objects are skipped, so a position
// here can differ from the position in the list. The settings are separate objects: edits reach
// the block only through set_origin_settings.
std::vector<std::shared_ptr<VectorShapeOriginSettings>> origin_settings(const VectorOriginationBlock& block) {
    std::vector<std::shared_ptr<VectorShapeOriginSettings>> out;
    const d::Value* list = typed(block.descriptor, list_key, d::type::list);
    if (!list) return out;
    for (const d::Value& item : list->list)
        if (item.is_object()) out.push_back(settings_of(*item.object));
    return out;
}

// Pairs settings with the old object entries by position, not by origin index, so reordering the
// settings attaches them to other entries' unhandled items. With old entries object, number,
// object and three settings, the two objects are updated, the number is dropped and a third entry
// is created. Surplus old entries disappear.
void set_origin_settings(VectorOriginationBlock& block,
                         const std::vector<std::shared_ptr<VectorShapeOriginSettings>>& settings) {
    // Nulls are rejected before any work, so a throw leaves the block unchanged.
    for (const auto& s : settings)
        if (!s) throw ArgumentNullException("An origin settings item is null. (Parameter 'value')");
    std::vector<d::Value> old;
    if (const d::Value* list = typed(block.descriptor, list_key, d::type::list)) old = list->list;
    std::vector<d::Value> items;
    std::size_t next_old = 0;
    for (const auto& s : settings) {
        while (next_old < old.size() && !old[next_old].is_object()) ++next_old;
        d::Value item;
        if (next_old < old.size()) {
            item = old[next_old++];
        } else {
            item = d::Value::of_object(d::Descriptor{});
        }
        // Relies on item holding an object, which both branches above ensure: one skips other
        // entries, the other makes an empty descriptor.
        write_settings(*item.object, *s);
        items.push_back(std::move(item));
    }
    d::Value list = d::Value::of_list(std::move(items));
    block.descriptor.set(list_key, std::move(list));
}

}  // namespace vemora::engine::psd
