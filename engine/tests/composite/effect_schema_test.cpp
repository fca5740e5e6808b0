// Every row of every effect kind's table against what the compositor draws
// with: an absent item reads as the table says and is drawn so, and a
// value written through the table is the value drawn.
#include "composite/effects.hpp"

#include "vemora/engine/psd/effect_schema.hpp"
#include "vemora/engine/psd/fill_schema.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

using namespace vemora::engine;
namespace fx = psd::effects;
namespace dsc = psd::descriptor;
using composite::detail::FxParams;
using fx::Item;

composite::detail::FxContext context() {
    composite::detail::FxContext cx;
    cx.global_angle = 77;
    cx.global_altitude = 41;
    cx.color = [](const dsc::Descriptor&) { return std::optional<composite::detail::FxColor>(composite::detail::FxColor{}); };
    cx.pattern = [](const dsc::Descriptor&) {
        auto p = std::make_shared<composite::PatternImage>();
        p->width = p->height = 1;
        p->values = {0, 0, 0, 1};
        return std::shared_ptr<const composite::PatternImage>(p);
    };
    cx.texture = cx.pattern;
    cx.layer_box = cx.canvas = psd::Rect{0, 0, 10, 10};
    return cx;
}

// The smallest effect of the kind that is drawn: switched on, with the
// paint it needs, every other item absent.
dsc::Descriptor bare(fx::Kind kind) {
    dsc::Descriptor d;
    d.class_id = fx::keys_of(kind).single;
    d.set("enab", dsc::Value::of_bool(true));
    for (Item c : {Item::Color, Item::HighlightColor, Item::ShadowColor})
        if (fx::spec(kind, c)) {
            dsc::Descriptor rgb;
            rgb.class_id = "RGBC";
            fx::set_object(d, kind, c, rgb);
        }
    if (kind == fx::Kind::GradientOverlay) psd::fills::add_gradient_fill(d);
    if (kind == fx::Kind::PatternOverlay) psd::fills::add_pattern_fill(d);
    return d;
}

// The one effect the compositor reads from an effects descriptor holding
// `e`; nullopt when it draws none.
std::optional<FxParams> drawn(fx::Kind kind, const dsc::Descriptor& e) {
    dsc::Descriptor all;
    all.set(dsc::Identifier(fx::keys_of(kind).single), dsc::Value::of_object(e));
    const composite::detail::LayerEffects out = composite::detail::parse_layer_effects(all, context());
    if (out.effects.size() != 1) return std::nullopt;
    return out.effects.front();
}

// What the compositor draws a number item as, in the item's own units;
// nullopt for an item it draws nothing by.
std::optional<double> drawn_number(const FxParams& p, Item item) {
    switch (item) {
        case Item::Opacity:
        case Item::HighlightOpacity:
            return p.opacity * 100.0;
        case Item::ShadowOpacity:
            return p.shadow_opacity * 100.0;
        case Item::Angle:
            return p.angle;
        case Item::Distance:
            return p.distance;
        case Item::Size:
        case Item::StrokeSize:
            return p.size;
        case Item::Spread:
            return p.spread * 100.0;
        case Item::Noise:
            return p.noise * 100.0;
        case Item::Range:
            return p.range * 100.0;
        case Item::Jitter:
            return p.jitter * 100.0;
        case Item::Altitude:
            return p.altitude;
        case Item::Depth:
            return p.depth * 100;
        case Item::Soften:
            return p.soften;
        case Item::TextureDepth:
            return p.texture_depth * 100;
        default:
            return std::nullopt;
    }
}

std::optional<bool> drawn_flag(const FxParams& p, Item item) {
    switch (item) {
        case Item::KnocksOut:
            return p.knocks_out;
        case Item::Invert:
            return p.invert;
        case Item::UseGlobalLight:
            return p.angle == 77;
        case Item::GlossAntiAlias:
            return p.gloss_smooth;
        case Item::UseContour:
            return p.shaped;
        case Item::UseTexture:
            return p.texture != nullptr;
        case Item::InvertTexture:
            return p.texture_invert;
        default:
            return std::nullopt;
    }
}

// An enumeration as the compositor draws it, told apart by a number.
std::optional<double> drawn_choice(const FxParams& p, fx::Kind kind, Item item) {
    switch (item) {
        case Item::Mode:
        case Item::HighlightMode:
            return static_cast<double>(p.mode);
        case Item::ShadowMode:
            return static_cast<double>(p.shadow_mode);
        case Item::Technique:
            return p.precise;
        case Item::Source:
            return p.edge_source;
        case Item::Position:
            return p.position;
        case Item::BevelStyle:
            return p.bevel_style;
        case Item::Direction:
            return p.up;
        default:
            (void)kind;
            return std::nullopt;
    }
}

// Items that change nothing the compositor draws (or, being absent, leave
// nothing to draw), which the object model still reads and writes.
bool not_drawn(Item item) {
    switch (item) {
        case Item::ShowInDialog:
        case Item::AntiAlias:
        case Item::Overprint:
        case Item::Contour:      // drawn as a curve, compared in the effects tests
        case Item::GlossContour:
        case Item::Color:        // an effect without its colour is not drawn
        case Item::HighlightColor:
        case Item::ShadowColor:
        case Item::PaintType:  // chooses the paint, compared in the stroke tests
            return true;
        default:
            return false;
    }
}

// A value for a number item other than its default, within what the
// compositor draws unclamped.
double another(const fx::Spec& s) {
    if (s.item == Item::Depth) return 250;
    if (s.unit && std::string(s.unit) == "#Prc") return s.number == 37 ? 61 : 37;
    return s.number == 12 ? 9 : 12;
}

TEST(EffectSchema, EveryItemIsDrawnAsTheTableReadsIt) {
    for (const fx::KindKeys& k : fx::kinds) {
        for (const fx::Spec& s : fx::table(k.kind)) {
            SCOPED_TRACE(std::string(k.name) + " '" + s.key + "'");
            dsc::Descriptor e = bare(k.kind);
            // The light of the global angle is left for the global-light item.
            if (fx::spec(k.kind, Item::UseGlobalLight) && s.item != Item::UseGlobalLight)
                fx::set_flag(e, k.kind, Item::UseGlobalLight, false);
            if (s.item == Item::Enabled || s.item == Item::Present) {
                const fx::Settings read(e, k.kind);
                if (s.item == Item::Present) {
                    EXPECT_EQ(read.flag(s.item), s.number != 0);
                    EXPECT_TRUE(drawn(k.kind, e));
                }
                e.remove(s.key);
                EXPECT_EQ(fx::Settings(e, k.kind).flag(s.item), s.number != 0);
                EXPECT_EQ(drawn(k.kind, e).has_value(), s.number != 0);
                continue;
            }
            e.remove(s.key);
            const std::optional<FxParams> absent = drawn(k.kind, e);
            if (not_drawn(s.item)) continue;
            ASSERT_TRUE(absent) << "not drawn";
            const fx::Settings read(e, k.kind);
            switch (s.type) {
                case fx::Type::Number: {
                    ASSERT_EQ(read.number(s.item), s.number);
                    const std::optional<double> at = drawn_number(*absent, s.item);
                    ASSERT_TRUE(at) << "the compositor reads no such number";
                    EXPECT_NEAR(*at, s.number, 1e-4);
                    const double v = another(s);
                    fx::set_number(e, k.kind, s.item, v);
                    ASSERT_EQ(fx::Settings(e, k.kind).number(s.item), v);
                    const std::optional<FxParams> set = drawn(k.kind, e);
                    ASSERT_TRUE(set);
                    EXPECT_NEAR(*drawn_number(*set, s.item), v, 1e-4);
                    break;
                }
                case fx::Type::Boolean: {
                    const std::optional<bool> at = drawn_flag(*absent, s.item);
                    ASSERT_TRUE(at) << "the compositor reads no such switch";
                    EXPECT_EQ(read.flag(s.item), s.number != 0);
                    EXPECT_EQ(*at, s.number != 0);
                    fx::set_flag(e, k.kind, s.item, s.number == 0);
                    const std::optional<FxParams> set = drawn(k.kind, e);
                    ASSERT_TRUE(set);
                    EXPECT_EQ(*drawn_flag(*set, s.item), s.number == 0);
                    break;
                }
                case fx::Type::Enumeration: {
                    const std::optional<double> at = drawn_choice(*absent, k.kind, s.item);
                    ASSERT_TRUE(at) << "the compositor reads no such enumeration";
                    EXPECT_EQ(read.enumeration(s.item), s.enum_value);
                    // The absent item is drawn as its stored default is.
                    fx::set_enumeration(e, k.kind, s.item, s.enum_value);
                    const std::optional<FxParams> stored = drawn(k.kind, e);
                    ASSERT_TRUE(stored);
                    EXPECT_EQ(*drawn_choice(*stored, k.kind, s.item), *at);
                    break;
                }
                default:  // colours and contours: compared in the effects tests
                    break;
            }
        }
    }
}

TEST(EffectSchema, EveryKindHasATableAndNewEffectsKeepToIt) {
    for (const fx::KindKeys& k : fx::kinds) {
        SCOPED_TRACE(k.name);
        ASSERT_FALSE(fx::table(k.kind).empty());
        EXPECT_EQ(fx::kind_of_item(k.single), k.kind);
        if (k.kind == fx::Kind::Satin || k.kind == fx::Kind::BevelEmboss) {
            EXPECT_THROW(fx::new_effect(k.kind), NotSupportedException);
            continue;
        }
        // Every item a new effect holds is one of its kind's, of the type
        // the table names.
        const dsc::Descriptor made = fx::new_effect(k.kind);
        EXPECT_EQ(made.class_id.text, k.single);
        for (const fx::Spec& s : fx::table(k.kind)) {
            const dsc::Value* v = made.find(s.key);
            if (!v) continue;
            switch (s.type) {
                case fx::Type::Boolean:
                    EXPECT_EQ(v->type, dsc::type::boolean) << s.key;
                    break;
                case fx::Type::Number:
                    EXPECT_TRUE(v->as_number()) << s.key;
                    break;
                case fx::Type::Enumeration:
                    EXPECT_EQ(v->type, dsc::type::enumerated) << s.key;
                    EXPECT_EQ(v->id.text, s.enum_type) << s.key;
                    break;
                default:
                    EXPECT_TRUE(v->object) << s.key;
                    break;
            }
        }
        EXPECT_TRUE(drawn(k.kind, made)) << "a new effect is drawn";
    }
}

}  // namespace
