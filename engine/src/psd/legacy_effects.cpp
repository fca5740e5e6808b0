#include "vemora/engine/psd/legacy_effects.hpp"

#include "vemora/engine/psd/color_descriptor.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/effect_schema.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

namespace vemora::engine::psd {

namespace {

using descriptor::Descriptor;
using DValue = descriptor::Value;

// Where an effect's settings lie in its legacy record: a switch, a blend
// mode (at its signature), an opacity byte, a 16.16 number, a colour (and
// the copy version 2 records keep after the fields), or an enumeration.
enum class LegacyType { flag, mode, opacity, fixed, color, style, direction, source };
struct LegacyField {
    const char* item;
    LegacyType type;
    std::size_t at, copy = 0;
    // A field older records may lack: the record is read without it.
    bool optional = false;
};
struct LegacyKind {
    const char* key;
    const char* item;
    std::size_t size;  // of a version 2 record
    std::vector<LegacyField> fields;
};

// The fields of each kind, read and written: in the order the descriptor
// read from them holds its items.
const std::vector<LegacyKind>& legacy_kinds() {
    using T = LegacyType;
    static const std::vector<LegacyField> shadow = {
        {"enab", T::flag, 38},  {"Md  ", T::mode, 30},  {"Opct", T::opacity, 40},    {"uglg", T::flag, 39},
        {"lagl", T::fixed, 12}, {"Dstn", T::fixed, 16}, {"blur", T::fixed, 4},       {"Clr ", T::color, 20, 41}};
    static const std::vector<LegacyKind> kinds = {
        {"dsdw", "DrSh", 51, shadow},
        {"isdw", "IrSh", 51, shadow},
        {"oglw", "OrGl", 42,
         {{"enab", T::flag, 30}, {"Md  ", T::mode, 22}, {"Opct", T::opacity, 31}, {"blur", T::fixed, 4},
          {"Clr ", T::color, 12, 32}}},
        // An inner glow lights the edge unless the record says the centre.
        {"iglw", "IrGl", 43,
         {{"enab", T::flag, 30}, {"Md  ", T::mode, 22}, {"Opct", T::opacity, 31}, {"blur", T::fixed, 4},
          {"glwS", T::source, 32, 0, true}, {"Clr ", T::color, 12, 33}}},
        {"bevl", "ebbl", 78,
         {{"enab", T::flag, 55}, {"bvlS", T::style, 52}, {"bvlD", T::direction, 57}, {"hglM", T::mode, 16},
          {"hglO", T::opacity, 53}, {"sdwM", T::mode, 24}, {"sdwO", T::opacity, 54}, {"uglg", T::flag, 56},
          {"lagl", T::fixed, 4}, {"blur", T::fixed, 12}, {"hglC", T::color, 32, 58}, {"sdwC", T::color, 42, 68}}},
        {"sofi", "SoFi", 34,
         {{"enab", T::flag, 23}, {"Md  ", T::mode, 4}, {"Opct", T::opacity, 22}, {"Clr ", T::color, 12, 24}}},
    };
    return kinds;
}

// The bytes a field takes.
std::size_t width(LegacyType t) {
    switch (t) {
        case LegacyType::fixed:
            return 4;
        case LegacyType::mode:
            return 8;
        case LegacyType::color:
            return 10;
        default:
            return 1;
    }
}

// The bytes a record needs for every field it must have.
std::size_t needed(const LegacyKind& kind) {
    std::size_t n = 0;
    for (const LegacyField& f : kind.fields)
        if (!f.optional) n = std::max(n, f.at + width(f.type));
    return n;
}

// The bevel styles as the record numbers them (0 and 2 both inner), and
// as it is written (the number one past the index).
constexpr const char* kStylesRead[] = {"InrB", "OtrB", "InrB", "Embs", "PlEb", "strokeEmboss"};
constexpr const char* kStylesWritten[] = {"OtrB", "InrB", "Embs", "PlEb", "strokeEmboss"};

// One record's body, read at offsets.
struct LegacyRecord {
    std::span<const std::uint8_t> body;

    bool has(std::size_t at, std::size_t n) const { return at <= body.size() && n <= body.size() - at; }
    std::uint8_t u8(std::size_t at) const { return body[at]; }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>((body[at] << 8) | body[at + 1]); }
    std::uint32_t u32(std::size_t at) const { return (std::uint32_t(u16(at)) << 16) | u16(at + 2); }

    // The field as the descriptor item it stands for; nullopt for a colour
    // in no space a descriptor names.
    std::optional<DValue> value(const LegacyField& f) const {
        const std::size_t at = f.at;
        switch (f.type) {
            case LegacyType::flag:
                return DValue::of_bool(u8(at) != 0);
            case LegacyType::mode: {
                const auto key = static_cast<BlendMode>(u32(at + 4));
                const auto name = descriptor::blend_mode_name_of(key);
                return DValue::of_enum("BlnM", name ? *name : descriptor::Identifier("Nrml"));
            }
            case LegacyType::opacity:
                return DValue::of_unit_float(fourcc("#Prc"), u8(at) * 100.0 / 255.0);
            case LegacyType::fixed: {
                // 16.16 fixed point: an angle, or a length in pixels.
                const double v = static_cast<double>(static_cast<std::int32_t>(u32(at))) / 65536.0;
                return DValue::of_unit_float(fourcc(std::string_view(f.item) == "lagl" ? "#Ang" : "#Pxl"), v);
            }
            case LegacyType::color: {
                std::array<std::uint16_t, 4> words{};
                for (std::size_t i = 0; i < 4; ++i) words[i] = u16(at + 2 + 2 * i);
                if (auto c = structure_color(u16(at), words)) return DValue::of_object(std::move(*c));
                return std::nullopt;
            }
            case LegacyType::style: {
                const std::uint8_t s = u8(at);
                return DValue::of_enum("BESl",
                                       descriptor::Identifier(s < std::size(kStylesRead) ? kStylesRead[s] : "InrB"));
            }
            case LegacyType::direction:
                return DValue::of_enum("BESs", u8(at) ? "Out " : "In  ");
            case LegacyType::source:
                return DValue::of_enum("IGSr", u8(at) ? "SrcE" : "SrcC");
        }
        return std::nullopt;
    }
};

descriptor::Identifier item_key(std::string_view key) {
    return key.size() == 4 ? descriptor::Identifier(key) : descriptor::Identifier::string(key);
}

// One record as the descriptor of its kind; nullopt when it is cut short.
// A colour in no space a descriptor names stays out: the effect is then
// reported, not drawn.
std::optional<Descriptor> legacy_effect(const LegacyKind& kind, const LegacyRecord& r) {
    if (!r.has(0, needed(kind))) return std::nullopt;
    Descriptor e;
    e.class_id = kind.item;
    e.set("present", DValue::of_bool(true));
    for (const LegacyField& f : kind.fields)
        if (r.has(f.at, width(f.type)))
            if (auto v = r.value(f)) e.set(item_key(f.item), std::move(*v));
    return e;
}

// The effect of a kind a descriptor holds (the topmost of a list), or null
// when it has none or keeps it only as an unused kind.
const Descriptor* legacy_kind_effect(const Descriptor& d, std::string_view item) {
    const std::optional<effects::Kind> kind = effects::kind_of_item(item);
    if (!kind) return nullptr;
    const Descriptor* e = nullptr;
    if (const DValue* list = effects::effect_list(d, *kind)) {
        for (const DValue& v : list->list)
            if (v.object) {
                e = v.object.get();
                break;
            }
    } else {
        e = d.object(item);
    }
    return e && e->boolean("present", true) ? e : nullptr;
}

void put_u16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    put_u16(b, at, static_cast<std::uint16_t>(v >> 16));
    put_u16(b, at + 2, static_cast<std::uint16_t>(v));
}
// A colour descriptor as a colour structure (space and four components);
// false for a colour it cannot hold.
bool put_legacy_color(std::vector<std::uint8_t>& b, std::size_t at, const Descriptor& c) {
    if (!is_color_class(c.class_id.text)) return false;
    std::uint16_t space = 0;
    std::array<std::uint16_t, 4> v{};
    set_structure_color(c, space, v);
    put_u16(b, at, space);
    for (std::size_t i = 0; i < 4; ++i) put_u16(b, at + 2 + 2 * i, v[i]);
    return true;
}

// Writes one setting of an effect into a record body long enough for it.
void put_legacy_field(std::vector<std::uint8_t>& b, const LegacyField& f, const DValue& v) {
    auto fits = [&](std::size_t at, std::size_t n) { return at <= b.size() && n <= b.size() - at; };
    const std::optional<double> number = v.as_number();
    if ((f.type == LegacyType::opacity || f.type == LegacyType::fixed) && !(number && std::isfinite(*number))) return;
    switch (f.type) {
        case LegacyType::flag:
            if (fits(f.at, 1)) b[f.at] = v.boolean ? 1 : 0;
            return;
        case LegacyType::opacity:
            if (fits(f.at, 1))
                b[f.at] = static_cast<std::uint8_t>(std::lround(std::clamp(*number * 255 / 100, 0.0, 255.0)));
            return;
        case LegacyType::fixed:
            if (fits(f.at, 4)) {
                const double x = std::clamp(*number * 65536, -2147483648.0, 2147483647.0);
                put_u32(b, f.at, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(x))));
            }
            return;
        case LegacyType::mode:
            if (fits(f.at, 8))
                if (const auto mode = descriptor::blend_mode_of_name(v.id2.text))
                    put_u32(b, f.at + 4, static_cast<std::uint32_t>(*mode));
            return;
        case LegacyType::color:
            if (v.object && fits(f.at, 10) && put_legacy_color(b, f.at, *v.object) && f.copy && fits(f.copy, 10))
                put_legacy_color(b, f.copy, *v.object);
            return;
        case LegacyType::style: {
            if (!fits(f.at, 1)) return;
            for (std::size_t i = 0; i < std::size(kStylesWritten); ++i)
                if (v.id2.text == kStylesWritten[i]) {
                    // 0 and 2 both read as inner: one already inner stays.
                    const bool inner = b[f.at] == 0 || b[f.at] == 2;
                    if (!(i == 1 && inner)) b[f.at] = static_cast<std::uint8_t>(i + 1);
                }
            return;
        }
        case LegacyType::direction:
            if (fits(f.at, 1)) b[f.at] = v.id2.text == "Out " ? 1 : 0;
            return;
        case LegacyType::source:
            if (fits(f.at, 1)) b[f.at] = v.id2.text == "SrcE" ? 1 : 0;
            return;
    }
}

// A version 2 record of a kind, every setting at zero before the effect's
// own are written.
std::vector<std::uint8_t> new_legacy_record(const LegacyKind& kind) {
    std::vector<std::uint8_t> b(kind.size, 0);
    put_u32(b, 0, 2);
    for (const LegacyField& f : kind.fields)
        if (f.type == LegacyType::mode) {
            std::copy_n("8BIMnorm", 8, b.begin() + static_cast<std::ptrdiff_t>(f.at));
        }
    return b;
}

// The outer glow's intensity: the whole number after the version and the
// blur, which no descriptor item holds.
constexpr std::size_t kIntensityAt = 8;

}  // namespace

Descriptor legacy_effects_descriptor(std::span<const std::uint8_t> bytes) {
    Descriptor out;
    out.set("Scl ", DValue::of_unit_float(fourcc("#Prc"), 100));
    bool master = true;
    for (const LegacyEffectRecord& rec : legacy_effect_records(bytes)) {
        const LegacyRecord r{bytes.subspan(rec.offset, rec.size)};
        if (rec.key == "cmnS") {
            if (r.has(4, 1)) master = r.u8(4) != 0;
            continue;
        }
        for (const LegacyKind& kind : legacy_kinds())
            if (rec.key == kind.key)
                if (auto e = legacy_effect(kind, r)) out.set(kind.item, DValue::of_object(std::move(*e)));
    }
    out.set("masterFXSwitch", DValue::of_bool(master));
    return out;
}

std::optional<std::vector<std::uint8_t>> legacy_effects_after_edit(std::span<const std::uint8_t> bytes,
                                                                   const Descriptor& before, const Descriptor& after) {
    LegacyEffectsBlock block;
    try {
        block = parse_legacy_effects(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    static constexpr const char* order[] = {"cmnS", "dsdw", "isdw", "oglw", "iglw", "bevl", "sofi"};
    auto rank = [](const std::string& key) {
        return static_cast<std::size_t>(std::find(std::begin(order), std::end(order), key) - std::begin(order));
    };
    auto find = [&](const char* key) {
        return std::find_if(block.records.begin(), block.records.end(),
                            [&](const LegacyEffectsBlock::Record& r) { return r.key == key; });
    };
    bool counted = false;
    auto insert = [&](LegacyEffectsBlock::Record r) {
        const std::size_t at = rank(r.key);
        auto it = std::find_if(block.records.begin(), block.records.end(),
                               [&](const LegacyEffectsBlock::Record& o) { return rank(o.key) > at; });
        block.records.insert(it, std::move(r));
        counted = true;
    };

    const bool master = after.boolean("masterFXSwitch", true);
    if (master != before.boolean("masterFXSwitch", true)) {
        auto common = find("cmnS");
        if (common == block.records.end())
            insert({"8BIM", "cmnS", {0, 0, 0, 0, static_cast<std::uint8_t>(master), 0, 0}});
        else if (common->body.size() >= 5)
            common->body[4] = master ? 1 : 0;
    }
    for (const LegacyKind& kind : legacy_kinds()) {
        const Descriptor* was = legacy_kind_effect(before, kind.item);
        const Descriptor* now = legacy_kind_effect(after, kind.item);
        if (was == now || (was && now && *was == *now)) continue;
        auto record = find(kind.key);
        if (!now) {
            if (record != block.records.end() && was) {
                block.records.erase(record);
                counted = true;
            }
            continue;
        }
        if (record == block.records.end()) {
            if (!now->boolean("enab", false)) continue;
            LegacyEffectsBlock::Record r{"8BIM", kind.key, new_legacy_record(kind)};
            for (const LegacyField& f : kind.fields)
                if (const DValue* v = now->find(f.item)) put_legacy_field(r.body, f, *v);
            insert(std::move(r));
            continue;
        }
        // Only what the edit changed: the record keeps the rest, and the
        // fields no descriptor item holds (intensity, bevel depth).
        for (const LegacyField& f : kind.fields) {
            const DValue* v = now->find(f.item);
            const DValue* old = was ? was->find(f.item) : nullptr;
            if (v && !(old && *old == *v)) put_legacy_field(record->body, f, *v);
        }
    }
    if (counted) block.count = static_cast<std::uint16_t>(block.records.size());
    return encode(block);
}

std::optional<std::int32_t> legacy_glow_intensity(std::span<const std::uint8_t> bytes) {
    for (const LegacyEffectRecord& r : legacy_effect_records(bytes))
        if (r.key == "oglw" && r.size >= kIntensityAt + 4)
            return static_cast<std::int32_t>(LegacyRecord{bytes.subspan(r.offset, r.size)}.u32(kIntensityAt));
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> with_legacy_glow_intensity(std::span<const std::uint8_t> bytes,
                                                                    std::int32_t intensity) {
    for (const LegacyEffectRecord& r : legacy_effect_records(bytes))
        if (r.key == "oglw" && r.size >= kIntensityAt + 4) {
            std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
            put_u32(out, r.offset + kIntensityAt, static_cast<std::uint32_t>(intensity));
            return out;
        }
    return std::nullopt;
}

}  // namespace vemora::engine::psd
