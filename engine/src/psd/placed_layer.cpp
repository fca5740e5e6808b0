// The placed-layer and smart-object records, each one layout of fields
// read and written.
#include "vemora/engine/psd/placed_layer.hpp"

#include "io.hpp"
#include "layout.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

#include <limits>

namespace vemora::engine::psd {

using detail::Ref;
namespace d = descriptor;

// Each record's fields once, in file order, for reading and writing.
template <>
struct detail::Layout<PlacedLayerRecord> {
    template <class IO>
    static void fields(IO& io, Ref<IO, PlacedLayerRecord> p) {
        // The tag comes first so that require can refuse a foreign record before the later fields
        // are handled. The lines below follow the order of the bytes, so moving one changes the
        // format.
        io.u32(p.type);
        io.require(p.type == fourcc("plcL"),
                   [&] { return "'" + fourcc_string(p.type) + "' is no placed-layer record"; });
        io.u32(p.version);
        io.pascal(p.unique_id, 1, "placed layer's unique id");
        io.u32(p.page_number);
        io.u32(p.total_pages);
        io.u32(p.anti_alias);
        io.u32(p.layer_type);
        io(p.transform);
        io.u32(p.warp_version);
        io.versioned(p.warp);
        // Must stay last: it takes whatever bytes follow the warp, so a parsed record can be
        // encoded again with data that no field here names.
        io.rest(p.tail);
    }
};

template <>
struct detail::Layout<SmartObjectRecord> {
    template <class IO>
    static void fields(IO& io, Ref<IO, SmartObjectRecord> s) {
        io.u32(s.tag);
        io.require(s.tag == fourcc("soLD"), [&] { return "'" + fourcc_string(s.tag) + "' is no smart-object record"; });
        io.u32(s.version);
        io.versioned(s.descriptor);
        io.rest(s.tail);
    }
};

PlacedLayerRecord parse_placed_layer(std::span<const std::uint8_t> bytes) {
    return layout::read<PlacedLayerRecord>(bytes, "the placed-layer record");
}

std::vector<std::uint8_t> encode_placed_layer(const PlacedLayerRecord& p) {
    return layout::write(p);
}

SmartObjectRecord parse_smart_object(std::span<const std::uint8_t> bytes) {
    return layout::read<SmartObjectRecord>(bytes, "the smart-object record");
}

std::vector<std::uint8_t> encode_smart_object(const SmartObjectRecord& s) {
    return layout::write(s);
}

bool is_placed_layer_key(FourCC key) {
    return key == fourcc("PlLd") || key == fourcc("plLd");
}
bool is_smart_object_key(FourCC key) {
    return key == fourcc("SoLd") || key == fourcc("SoLE");
}

// The eight entries are four points laid flat, x at even and y at odd positions. A missing key, a
// value that is no list, another count or a single entry that is no number gives nullopt, so a
// caller gets all eight or none.
std::optional<Corners> corners_of(const d::Descriptor& desc, std::string_view key) {
    const d::Value* v = desc.find(key);
    if (!v || v->type != d::type::list || v->list.size() != 8) return std::nullopt;
    Corners c{};
    for (std::size_t i = 0; i < 8; ++i) {
        const std::optional<double> n = v->list[i].as_number();
        if (!n) return std::nullopt;
        c[i] = *n;
    }
    return c;
}

// Writes all eight as doubles, whatever kind was stored under the key before; move_corners is the
// path that keeps the stored kind.
void set_corners(d::Descriptor& desc, std::string_view key, const Corners& corners) {
    std::vector<d::Value> items;
    for (double c : corners) items.push_back(d::Value::of_double(c));
    desc.set(d::Identifier(key), d::Value::of_list(std::move(items)));
}

std::optional<std::string> placed_id_of(const d::Descriptor& smart_object) {
    const d::Value* placed = smart_object.find("placed");
    if (!placed || placed->type != d::type::text) return std::nullopt;
    std::string id;
    // Works on UTF-16 units, so a character outside ASCII becomes '?', and one made of a surrogate
    // pair becomes two.
    for (char16_t c : placed->plain_text()) id += c < 0x80 ? static_cast<char>(c) : '?';
    return id;
}

namespace {

// Corners stored as numbers of any kind keep their kind.
void move_corners(d::Descriptor& desc, std::string_view key, std::int32_t dx, std::int32_t dy) {
    d::Value* v = desc.find(key);
    if (!v || v->type != d::type::list || v->list.size() != 8) return;
    // Integer corners move only where every one stays within its kind's
    // range; else the corners are left as they were read.
    for (std::size_t i = 0; i < 8; ++i) {
        // This first pass only checks, so a list that fails at its last entry has not been half
        // moved.
        const d::Value& n = v->list[i];
        if (!n.as_number()) return;
        // Held in 64 bits, and tested by subtraction because n.integer + by might itself overflow.
        // For an integer corner of 2147483640 and dx = 10, hi - by is 2147483637; the corner lies
        // above it, so nothing moves.
        const std::int64_t by = i % 2 ? dy : dx;
        const bool narrow = n.type == d::type::integer;
        const std::int64_t lo = narrow ? std::numeric_limits<std::int32_t>::min()
                                       : std::numeric_limits<std::int64_t>::min(),
                           hi = narrow ? std::numeric_limits<std::int32_t>::max()
                                       : std::numeric_limits<std::int64_t>::max();
        if ((n.type == d::type::integer || n.type == d::type::large_integer) &&
            (by > 0 ? n.integer > hi - by : n.integer < lo - by))
            return;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        d::Value& n = v->list[i];
        const std::int32_t by = i % 2 ? dy : dx;
        // Adding to the member that matches the stored type keeps integer corners integer; the
        // other numeric kinds hold their value in number.
        if (n.type == d::type::integer || n.type == d::type::large_integer)
            n.integer += by;
        else
            n.number += by;
    }
}

}  // namespace

// Shifts the placement stored in the layer's blocks and returns the id of the placed content, or
// nullopt when no block gives one. With both offsets zero it is a pure lookup: the blocks are
// parsed for the id and no payload is replaced.
std::optional<std::string> move_placement(Layer& layer, std::int32_t dx, std::int32_t dy) {
    std::optional<std::string> placed_id;
    for (TaggedBlock& b : layer.blocks().items()) {
        try {
            if (is_smart_object_key(b.key)) {
                SmartObjectRecord s = parse_smart_object(b.data);
                // A smart-object id replaces one found earlier, while a placed-layer id is taken
                // only when none is known, so the smart-object record wins in whichever order the
                // blocks come.
                if (std::optional<std::string> id = placed_id_of(s.descriptor)) placed_id = std::move(id);
                if (!dx && !dy) continue;
                move_corners(s.descriptor, "Trnf", dx, dy);
                move_corners(s.descriptor, "nonAffineTransform", dx, dy);
                // The payload is swapped only once the whole record has been encoded, so an
                // exception on the way leaves the block's old bytes in place and the loop goes on
                // with the next block.
                b.replace_payload(encode_smart_object(s));
            } else if (is_placed_layer_key(b.key)) {
                PlacedLayerRecord p = parse_placed_layer(b.data);
                if (!placed_id) placed_id = p.unique_id;
                if (!dx && !dy) continue;
                // The transform alternates x and y like the corner lists: with dx = 5 and dy = -2,
                // a point (10, 20) becomes (15, 18).
                for (std::size_t i = 0; i < p.transform.size(); ++i) p.transform[i] += i % 2 ? dy : dx;
                b.replace_payload(encode_placed_layer(p));
            }
        } catch (const Exception&) {
            // a record this reader cannot follow stays as it was read
        }
    }
    return placed_id;
}

void move_filter_mask(Document& document, std::string_view placed_id, std::int32_t dx, std::int32_t dy) {
    if (!dx && !dy) return;
    // The bounds are patched where they lie: the size stays, and so does
    // the block's framing.
    for (TaggedBlock& b : document.global_blocks().items())
        if (b.key == fourcc("FEid") || b.key == fourcc("FXid")) move_filter_effect_record(b.data.edit(), placed_id, dx, dy);
}

d::Descriptor new_smart_object_descriptor(const std::string& unique_id, const std::string& placed_id, double width,
                                          double height, double resolution, const Corners& corners) {
    // Ids come in as UTF-8 and are stored as UTF-16 text, the type placed_id_of insists on when it
    // looks up "placed".
    const auto text = [](const std::string& s) { return d::Value::of_text(detail::utf8_to_utf16(s)); };
    d::Descriptor out;
    out.set("Idnt", text(unique_id));
    out.set(d::Identifier::string("placed"), text(placed_id));
    out.set("PgNm", d::Value::of_integer(1));
    out.set(d::Identifier::string("totalPages"), d::Value::of_integer(1));
    out.set("Crop", d::Value::of_integer(1));
    d::Descriptor fraction;
    fraction.class_id = "null";
    fraction.set(d::Identifier::string("numerator"), d::Value::of_integer(0));
    fraction.set(d::Identifier::string("denominator"), d::Value::of_integer(600));
    out.set(d::Identifier::string("frameStep"), d::Value::of_object(fraction));
    out.set(d::Identifier::string("duration"), d::Value::of_object(fraction));
    out.set(d::Identifier::string("frameCount"), d::Value::of_integer(1));
    out.set("Annt", d::Value::of_integer(16));
    out.set("Type", d::Value::of_integer(2));
    // Both lists start out equal and as doubles, so a later move_placement shifts them alike,
    // through the floating-point branch of move_corners where no integer range applies.
    set_corners(out, "Trnf", corners);
    set_corners(out, "nonAffineTransform", corners);
    d::Descriptor size;
    size.class_id = "Pnt ";
    size.set("Wdth", d::Value::of_double(width));
    size.set("Hght", d::Value::of_double(height));
    out.set("Sz  ", d::Value::of_object(size));
    out.set("Rslt", d::Value::of_unit_float(fourcc("#Rsl"), resolution));
    out.set(d::Identifier::string("comp"), d::Value::of_integer(-1));
    d::Descriptor comp;
    comp.class_id = "null";
    comp.set(d::Identifier::string("compID"), d::Value::of_integer(-1));
    comp.set(d::Identifier::string("originalCompID"), d::Value::of_integer(-1));
    out.set(d::Identifier::string("compInfo"), d::Value::of_object(comp));
    return out;
}

}  // namespace vemora::engine::psd
