// Every row of every fill kind's table against what the compositor paints
// with: an absent item reads as the table says and is painted so, and a
// value written through the table is the value painted.
#include "vemora/engine/psd/fill_schema.hpp"
#include "composite/fill_layer.hpp"
#include "vemora/engine/psd/stroke_style.hpp"

#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/composite/pattern.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace vemora::engine;
namespace fills = psd::fills;
namespace dsc = psd::descriptor;
using fills::Item;
using fills::Kind;

constexpr Kind all_kinds[] = {Kind::ColorFill,      Kind::GradientFill, Kind::PatternFill,
                              Kind::Gradient,       Kind::ColorStop,    Kind::TransparencyStop,
                              Kind::GradientOffset, Kind::PatternPhase, Kind::PatternRef};
// A kind added to the schema but not listed above stops the build here. Otherwise its table would
// be left out of the walk and nothing would fail.
static_assert(std::size(all_kinds) == fills::kind_count);

// The items a noise gradient draws by (a gradient of stops has none).
bool noise_item(Item item) {
    // Two callers rely on this list. bare() turns a gradient into a noise gradient for these
    // items, and not_painted() keeps a list row in the walk only if it is named here, so Minimum
    // and Maximum are tested while the stop lists are skipped.
    switch (item) {
        case Item::ShowTransparency:
        case Item::VectorColor:
        case Item::ColorModel:
        case Item::Seed:
        case Item::Roughness:
        case Item::Minimum:
        case Item::Maximum:
            return true;
        default:
            return false;
    }
}

// The smallest record of the kind that is painted, every item of its own
// absent: a noise gradient for the noise items.
dsc::Descriptor bare(Kind kind, Item item) {
    dsc::Descriptor d;
    d.class_id = "null";
    if (kind == Kind::Gradient) {
        d.class_id = "Grdn";
        // Form is set only on behalf of another item. When Form itself is the row under test it
        // stays absent, so that its own default is what gets read and painted.
        if (noise_item(item)) fills::writer(d, kind).set_enumeration(Item::Form, fills::gradient_forms[1]);
    }
    return d;
}

// What the compositor paints a record of `kind` with, placed where such a
// record lives: in a gradient or pattern fill, or in a fill's gradient.
struct Painted {
    // Only one half is filled by a call to painted(): geometry and gradient for a fill that holds
    // a gradient, placement and pattern for one that does not. The other half keeps its defaults
    // and says nothing about the record.
    composite::GradientGeometry geometry;
    composite::Gradient gradient;
    composite::PatternPlacement placement;
    std::string pattern;
};

// Builds a fresh fill around the record on each call and leaves the record untouched, so a test
// can paint it, write one item and paint it again to see what that item changed.
Painted painted(Kind kind, const dsc::Descriptor& record) {
    dsc::Descriptor fill;
    Painted p;
    // The list under test is replaced by one holding the record alone. That is why
    // painted_number() finds the stop at index 0, whichever of the two stop kinds is walked.
    auto in_gradient = [&](Item list) {
        dsc::Descriptor g = fills::new_gradient();
        fills::writer(g, Kind::Gradient).set_list(list, {dsc::Value::of_object(record)});
        fills::add_gradient_fill(fill);
        fills::writer(fill, Kind::GradientFill).set_object(Item::Gradient, g);
    };
    switch (kind) {
        case Kind::GradientFill:
            fill = record;
            // A gradient fill without a gradient cannot be painted: parse_fill_gradient() throws
            // on it, and the check further down would take it for a pattern fill. A new gradient
            // is put in, but a record that has one keeps its own.
            if (!fills::Settings(fill, kind).object(Item::Gradient))
                fills::writer(fill, kind).set_object(Item::Gradient, fills::new_gradient());
            break;
        case Kind::GradientOffset:
        case Kind::Gradient:
            // For an offset, the gradient has to come from add_gradient_fill(), since the choice
            // of parsers below depends on the fill holding one.
            fills::add_gradient_fill(fill);
            fills::writer(fill, Kind::GradientFill)
                .set_object(kind == Kind::Gradient ? Item::Gradient : Item::Offset, record);
            break;
        case Kind::ColorStop:
            in_gradient(Item::ColorStops);
            break;
        case Kind::TransparencyStop:
            in_gradient(Item::TransparencyStops);
            break;
        case Kind::PatternFill:
            fill = record;
            break;
        case Kind::PatternPhase:
        case Kind::PatternRef:
            fills::add_pattern_fill(fill);
            fills::writer(fill, Kind::PatternFill)
                .set_object(kind == Kind::PatternPhase ? Item::Phase : Item::Pattern, record);
            break;
        case Kind::ColorFill:
            // A colour fill has nothing to parse here, and its result stays at the defaults. A
            // number or switch row in its table that got past not_painted() would fail the walk,
            // as painted_number() and painted_flag() have no case for this kind.
            return p;
    }
    // The parsers are chosen by what the finished fill holds and not by the kind, so the kinds
    // nested inside a fill need no second switch.
    if (fills::Settings(fill, Kind::GradientFill).object(Item::Gradient)) {
        p.geometry = composite::parse_gradient_geometry(fill);
        p.gradient = composite::parse_fill_gradient(fill);
    } else {
        p.placement = composite::parse_pattern_placement(fill);
        p.pattern = composite::pattern_id(fill);
    }
    return p;
}

// Turns the compositor's values back into the table's units, so that both sides compare directly.
// No value means that no painted number is known for this kind and item; this depends on those two
// alone, never on what was painted.
std::optional<double> painted_number(Kind kind, Item item, const Painted& p) {
    const composite::Gradient& g = p.gradient;
    switch (kind) {
        case Kind::GradientFill:
            if (item == Item::Angle) return p.geometry.angle;
            // The compositor keeps scale as a factor and the table as a percentage: 37 written is
            // painted as 0.37 and comes back as 37. The angle is the same number on both sides.
            if (item == Item::Scale) return p.geometry.scale * 100;
            break;
        case Kind::GradientOffset:
            // Offsets are percentages in the table and fractions of the box in the geometry, so 25
            // is painted as 0.25. Any item other than Horizontal is taken as the vertical one.
            return (item == Item::Horizontal ? p.geometry.offset_x : p.geometry.offset_y) * 100;
        case Kind::PatternFill:
            if (item == Item::Angle) return p.placement.angle;
            if (item == Item::Scale) return p.placement.scale * 100;
            break;
        case Kind::PatternPhase:
            // Unlike a gradient's offset, a pattern's phase is compared without scaling.
            return item == Item::Horizontal ? p.placement.origin_x : p.placement.origin_y;
        case Kind::Gradient:
            // Smoothness and roughness run from 0 to 4096 in the table and from 0 to 1 in the
            // compositor: 2048 is painted as 0.5. Stop locations below are scaled in the same way.
            if (item == Item::Smoothness) return g.smoothness * 4096;
            if (item == Item::Seed) return g.seed;
            if (item == Item::Roughness) return g.roughness * 4096;
            // Only the first of the four limits is compared. The test writes one value to all
            // four, so the first can stand for the rest.
            if (item == Item::Minimum) return g.minimum[0] * 100;
            if (item == Item::Maximum) return g.maximum[0] * 100;
            break;
        case Kind::ColorStop:
            // The painted gradient holds just the stop under test. Should the parser drop it, at()
            // throws and the test fails, where plain indexing would read past the end.
            if (item == Item::Location) return g.color_stops.at(0).location * 4096;
            if (item == Item::Midpoint) return g.color_stops.at(0).midpoint * 100;
            break;
        case Kind::TransparencyStop:
            if (item == Item::Opacity) return g.transparency_stops.at(0).opacity * 100;
            if (item == Item::Location) return g.transparency_stops.at(0).location * 4096;
            if (item == Item::Midpoint) return g.transparency_stops.at(0).midpoint * 100;
            break;
        default:
            break;
    }
    return std::nullopt;
}

std::optional<bool> painted_flag(Kind kind, Item item, const Painted& p) {
    if (kind == Kind::GradientFill) {
        if (item == Item::Reverse) return p.geometry.reverse;
        if (item == Item::Dither) return p.geometry.dither;
        if (item == Item::Align) return p.geometry.align;
    }
    // Both items come back as the placement's single align flag.
    if (kind == Kind::PatternFill && (item == Item::Linked || item == Item::Align)) return p.placement.align;
    if (kind == Kind::Gradient) {
        if (item == Item::ShowTransparency) return p.gradient.show_transparency;
        if (item == Item::VectorColor) return p.gradient.vector_color;
    }
    return std::nullopt;
}

// An enumeration as the compositor paints it: the index of its value in
// the row's list.
std::optional<std::size_t> painted_choice(Kind kind, Item item, const Painted& p) {
    // The direct casts below hold only while the compositor's enumerators stand in the same order
    // as the values in the schema's row. Reordering either side alone makes the walk fail.
    switch (item) {
        case Item::Style:
            return static_cast<std::size_t>(p.geometry.type);
        case Item::Interpolation:
            return static_cast<std::size_t>(p.gradient.interpolation);
        case Item::Form:
            return static_cast<std::size_t>(p.gradient.kind);
        case Item::ColorModel:
            // The colour model is matched by name instead of cast, so its enumerators may be in
            // any order. The numbers returned are positions in the row's list of values.
            switch (p.gradient.color_model) {
                case composite::NoiseColorModel::RGB:
                    return 0;
                case composite::NoiseColorModel::HSB:
                    return 1;
                case composite::NoiseColorModel::Lab:
                    return 2;
            }
            break;
        default:
            (void)kind;
            break;
    }
    return std::nullopt;
}

std::optional<std::string> painted_text(Kind kind, Item item, const Painted& p) {
    if (kind == Kind::PatternRef && item == Item::Identifier) return p.pattern;
    // Each UTF-16 unit of the name is cut to one char, which keeps plain ASCII such as the test's
    // "Ab1" intact but would not keep other text.
    if (kind == Kind::Gradient && item == Item::Name)
        return std::string(p.gradient.name.begin(), p.gradient.name.end());
    return std::nullopt;
}

// Items the compositor paints nothing by, which the object model still
// reads and writes: colours (compared in the gradient and fill tests), a
// stop's kind, a pattern's name, and the records and lists whose own
// items are walked as their kinds.
bool not_painted(Kind kind, const fills::Spec& s) {
    // Noise limits are the one sort of list that stays in the walk.
    if (s.type == fills::Type::Color || s.type == fills::Type::Object ||
        (s.type == fills::Type::List && !noise_item(s.item)))
        return true;
    return s.item == Item::StopType || (kind == Kind::PatternRef && s.item == Item::Name);
}

double another(const fills::Spec& s) {
    // The value must differ from the row's default, or a write that had no effect would pass: a
    // default of 100 gives 37, a default of 37 gives 61. Both are whole, so integer rows hold them
    // exactly, and both fit within a percentage.
    return s.number == 37 ? 61 : 37;
}

TEST(FillSchema, EveryItemIsPaintedAsTheTableReadsIt) {
    std::size_t walked = 0;
    for (const Kind kind : all_kinds) {
        for (const fills::Spec& s : fills::table(kind)) {
            SCOPED_TRACE(std::string(fills::name_of(kind)) + " '" + s.key + "'");
            if (not_painted(kind, s)) continue;
            dsc::Descriptor d = bare(kind, s.item);
            const fills::Settings read(d, kind);
            // Taken before the cases below write to the record, since it has to show what is
            // painted while the item is absent.
            const Painted absent = painted(kind, d);
            switch (s.type) {
                case fills::Type::Number:
                case fills::Type::Integer: {
                    ASSERT_EQ(read.number(s.item), s.number);
                    const std::optional<double> at = painted_number(kind, s.item, absent);
                    // A number row that painted_number() does not know ends the whole test here.
                    // Once this has passed, the later call for the same kind and item is sure to
                    // hold a value and can be dereferenced.
                    ASSERT_TRUE(at) << "the compositor reads no such number";
                    // A tolerance is needed because the value was divided by 100 or 4096 in
                    // parsing and multiplied again here, which may not round back exactly.
                    EXPECT_NEAR(*at, s.number, 1e-6);
                    const double v = another(s);
                    fills::writer(d, kind).set_number(s.item, v);
                    EXPECT_NEAR(*painted_number(kind, s.item, painted(kind, d)), v, 1e-6);
                    break;
                }
                case fills::Type::List: {
                    // A noise gradient's limits: four percentages.
                    EXPECT_EQ(fills::limits(d, s.item)[0], s.number);
                    EXPECT_NEAR(*painted_number(kind, s.item, absent), s.number, 1e-6);
                    const double v = another(s);
                    // All four limits get the same value, since only the first is read back.
                    fills::set_limits(d, s.item, {v, v, v, v});
                    EXPECT_NEAR(*painted_number(kind, s.item, painted(kind, d)), v, 1e-6);
                    break;
                }
                case fills::Type::Boolean: {
                    const std::optional<bool> at = painted_flag(kind, s.item, absent);
                    ASSERT_TRUE(at) << "the compositor reads no such switch";
                    // A switch keeps its default in the row's number, where zero means off. The
                    // value written afterwards is the opposite of that default, so a write without
                    // effect would show.
                    EXPECT_EQ(read.flag(s.item), s.number != 0);
                    EXPECT_EQ(*at, s.number != 0);
                    fills::writer(d, kind).set_flag(s.item, s.number == 0);
                    EXPECT_EQ(*painted_flag(kind, s.item, painted(kind, d)), s.number == 0);
                    break;
                }
                case fills::Type::Enumeration: {
                    // This has to come first: with no values listed, index_of() below would find
                    // nothing to dereference, and the loop would pass without testing anything.
                    ASSERT_FALSE(s.values.empty()) << "an enumeration lists its values";
                    EXPECT_EQ(read.enumeration(s.item), s.enum_value);
                    const std::optional<std::size_t> at = painted_choice(kind, s.item, absent);
                    ASSERT_TRUE(at) << "the compositor reads no such enumeration";
                    EXPECT_EQ(*at, *psd::schema::index_of(s.values, s.enum_value));
                    // The default is written as well as the others, so each listed value is tested
                    // when stored outright, not merely when implied by absence.
                    for (std::size_t i = 0; i < s.values.size(); ++i) {
                        fills::writer(d, kind).set_enumeration(s.item, s.values[i]);
                        EXPECT_EQ(fills::Settings(d, kind).choice(s.item, s.values), i);
                        EXPECT_EQ(*painted_choice(kind, s.item, painted(kind, d)), i) << s.values[i];
                    }
                    break;
                }
                case fills::Type::Text: {
                    // The two readers differ on absent text: the settings report none, while the
                    // compositor holds an empty string. An item unknown to painted_text() gives no
                    // value, which is not equal to "" and so fails.
                    EXPECT_FALSE(read.text(s.item));
                    EXPECT_EQ(painted_text(kind, s.item, absent), "");
                    fills::writer(d, kind).set_text(s.item, u"Ab1");
                    EXPECT_EQ(painted_text(kind, s.item, painted(kind, d)), "Ab1");
                    break;
                }
                default:
                    ADD_FAILURE() << "a row of no painted type";
                    break;
            }
            // Rows skipped by not_painted() never get here, so this counts rows that were really
            // compared.
            ++walked;
        }
    }
    // Guards against a walk that passes because it skipped too much, for instance if not_painted()
    // grew too wide.
    EXPECT_GT(walked, 25u);
}

// Photoshop's new records keep to the tables: every item a constructor
// writes is one of its kind's, of the type the table names.
TEST(FillSchema, NewRecordsKeepToTheirTables) {
    // Checks one level of a record; nested records are passed in separately with their own kind. A
    // failed ASSERT returns from this lambda only, so the records after it are still checked.
    auto keeps = [](const dsc::Descriptor& d, Kind kind) {
        SCOPED_TRACE(fills::name_of(kind));
        for (const dsc::Item& item : d.items) {
            const fills::Spec* row = nullptr;
            for (const fills::Spec& s : fills::table(kind))
                if (item.key.text == s.key) row = &s;
            ASSERT_TRUE(row) << "'" << item.key.text << "' is in no row";
            const dsc::Value& v = item.value;
            switch (row->type) {
                case fills::Type::Boolean:
                    EXPECT_EQ(v.type, dsc::type::boolean) << row->key;
                    break;
                case fills::Type::Number:
                case fills::Type::Integer:
                    // Any value that reads as a number will do; how it is stored is not compared.
                    EXPECT_TRUE(v.as_number()) << row->key;
                    break;
                case fills::Type::Enumeration:
                    EXPECT_EQ(v.type, dsc::type::enumerated) << row->key;
                    // An enumerated value carries two identifiers: id names the enumeration and
                    // id2 the chosen value, as in "GrdF" and "CstS" for a gradient's form.
                    EXPECT_EQ(v.id.text, row->enum_type) << row->key;
                    EXPECT_TRUE(psd::schema::index_of(row->values, v.id2.text)) << row->key;
                    break;
                case fills::Type::Text:
                    EXPECT_EQ(v.type, dsc::type::text) << row->key;
                    break;
                case fills::Type::List:
                    EXPECT_EQ(v.type, dsc::type::list) << row->key;
                    break;
                default:
                    ASSERT_TRUE(v.object) << row->key;
                    // Colours also arrive here and must hold an object, but their class is left
                    // open because it varies with the colour model, such as "RGBC" or "HSBC".
                    if (row->type == fills::Type::Object) {
                        EXPECT_EQ(v.object->class_id.text, row->enum_type) << row->key;
                    }
                    break;
            }
        }
    };
    dsc::Descriptor gradient_fill, pattern_fill;
    fills::add_gradient_fill(gradient_fill);
    fills::add_pattern_fill(pattern_fill);
    keeps(gradient_fill, Kind::GradientFill);
    keeps(pattern_fill, Kind::PatternFill);
    // The constructors have to write these nested records, as the pointers are dereferenced
    // directly.
    keeps(*fills::Settings(gradient_fill, Kind::GradientFill).object(Item::Offset), Kind::GradientOffset);
    keeps(*fills::Settings(pattern_fill, Kind::PatternFill).object(Item::Phase), Kind::PatternPhase);
    keeps(*fills::Settings(pattern_fill, Kind::PatternFill).object(Item::Pattern), Kind::PatternRef);
    for (const dsc::Descriptor& g : {fills::new_gradient(), fills::new_noise_gradient()}) {
        keeps(g, Kind::Gradient);
        // A gradient without one of these lists is accepted: list() then gives null and the loop
        // over its stops is skipped.
        for (const Item list : {Item::ColorStops, Item::TransparencyStops})
            if (const dsc::Value* stops = fills::Settings(g, Kind::Gradient).list(list))
                for (const dsc::Value& stop : stops->list) {
                    // For a list row, enum_type names the class its elements must have.
                    EXPECT_EQ(stop.object->class_id.text, fills::spec(Kind::Gradient, list)->enum_type);
                    keeps(*stop.object, list == Item::ColorStops ? Kind::ColorStop : Kind::TransparencyStop);
                }
    }
    // A new gradient is black to white, opaque, as the compositor paints it.
    const composite::Gradient g = composite::parse_gradient(fills::new_gradient());
    // Stops the test before the indexing below if the gradient does not have its second stop.
    ASSERT_EQ(g.color_stops.size(), 2u);
    EXPECT_EQ(g.color_stops[1].color.values[0], 255);
    EXPECT_EQ(g.transparency_stops[1].opacity, 1);
}

// Every row of the stroke style's table against what the compositor
// strokes with.
TEST(StrokeStyleSchema, EveryItemIsStrokedAsTheTableReadsIt) {
    namespace ss = psd::stroke_style;
    using SI = ss::Item;
    using composite::detail::StrokeParams;
    // These three lambdas play the part of the painted_ functions above, with one difference: here
    // a missing value makes the walk skip the row instead of failing it.
    auto number = [](SI item, const StrokeParams& p) -> std::optional<double> {
        switch (item) {
            case SI::Width:
                return p.pen.width;
            case SI::MiterLimit:
                return p.pen.miter_limit;
            case SI::DashOffset:
                return p.pen.dash_offset;
            case SI::Opacity:
                return p.opacity * 100.0;
            default:
                return std::nullopt;
        }
    };
    auto flag = [](SI item, const StrokeParams& p) -> std::optional<bool> {
        if (item == SI::Enabled) return p.enabled;
        if (item == SI::FillEnabled) return p.fill_on;
        return std::nullopt;
    };
    auto choice = [](SI item, const StrokeParams& p) -> std::optional<std::size_t> {
        using drawing::CapStyle;
        using drawing::JoinStyle;
        using drawing::StrokeAlignment;
        switch (item) {
            case SI::Cap:
                // The start cap stands for both ends. The results are positions in the row's list,
                // with whatever is neither flat nor round counted as 2; join and alignment below
                // work alike.
                return p.pen.start_cap == CapStyle::Flat ? 0 : p.pen.start_cap == CapStyle::Round ? 1 : 2;
            case SI::Join:
                return p.pen.join == JoinStyle::Miter ? 0 : p.pen.join == JoinStyle::Round ? 1 : 2;
            case SI::Alignment:
                return p.pen.alignment == StrokeAlignment::Inside   ? 0
                       : p.pen.alignment == StrokeAlignment::Center ? 1
                                                                    : 2;
            default:
                return std::nullopt;
        }
    };
    std::size_t walked = 0;
    for (const ss::Spec& s : ss::table()) {
        SCOPED_TRACE(s.key);
        // The dash offset moves the dashes of a dashed stroke only.
        dsc::Descriptor d;
        // The dashes must be in place before the absent state is taken on the next line, so that
        // the offset's default is read from a dashed stroke too.
        if (s.item == SI::DashOffset) ss::set_dashes(d, {2, 1});
        const StrokeParams absent = composite::detail::stroke_params(d);
        const ss::Settings read(d);
        auto w = ss::writer(d);
        switch (s.type) {
            case fills::Type::Number:
            case fills::Type::Integer:
                if (!number(s.item, absent)) continue;  // the version, resolution and cap width stroke nothing
                EXPECT_EQ(read.number(s.item), s.number);
                EXPECT_NEAR(*number(s.item, absent), s.number, 1e-6);
                w.set_number(s.item, 7);
                EXPECT_NEAR(*number(s.item, composite::detail::stroke_params(d)), 7, 1e-6);
                break;
            case fills::Type::Boolean:
                if (!flag(s.item, absent)) continue;  // scale lock and stroke adjust
                EXPECT_EQ(read.flag(s.item), s.number != 0);
                EXPECT_EQ(*flag(s.item, absent), s.number != 0);
                w.set_flag(s.item, s.number == 0);
                EXPECT_EQ(*flag(s.item, composite::detail::stroke_params(d)), s.number == 0);
                break;
            case fills::Type::Enumeration:
                // The blend mode is compared as a BlendMode and not as a position in a list, so it
                // is handled before the check that the row lists its values. Its break leaves only
                // the switch, and the row is still counted.
                if (s.item == SI::Mode) {
                    EXPECT_EQ(absent.mode, read.mode(s.item));
                    EXPECT_EQ(absent.mode, psd::BlendMode::Normal);
                    w.set_mode(s.item, psd::BlendMode::Multiply);
                    EXPECT_EQ(composite::detail::stroke_params(d).mode, psd::BlendMode::Multiply);
                    break;
                }
                ASSERT_FALSE(s.values.empty());
                EXPECT_EQ(*choice(s.item, absent), *psd::schema::index_of(s.values, s.enum_value));
                for (std::size_t i = 0; i < s.values.size(); ++i) {
                    w.set_enumeration(s.item, s.values[i]);
                    EXPECT_EQ(*choice(s.item, composite::detail::stroke_params(d)), i) << s.values[i];
                }
                break;
            case fills::Type::List:
                // An absent dash list means a solid stroke, so the compositor's list is empty.
                EXPECT_TRUE(absent.pen.dashes.empty());
                ss::set_dashes(d, {3, 1});
                EXPECT_EQ(composite::detail::stroke_params(d).pen.dashes, (std::vector<double>{3, 1}));
                break;
            default:
                continue;  // the content: painted as a fill
        }
        ++walked;
    }
    // The count is exact because unknown rows are skipped silently: four numbers, two switches,
    // three choices, the blend mode and the dash list make 11. A row that fell out of the walk, or
    // a new one that joins it, shows up here.
    EXPECT_EQ(walked, 11u);
}

}  // namespace
