/*
 * Describes the nested descriptors of smart filters as constant tables and uses them to read, name
 * and build those descriptors. The nesting runs from a smart object to its style, from the style
 * to a list of entries, and from an entry to its blending and its settings. Each table row gives
 * an item its key, value type, unit, default and, for objects and enumerations, its class or type.
 * Reading goes through `Settings` and building through `writer`, both given the Kind whose table
 * applies. A filter's settings have no handle of their own: `settings_ref` reaches them through
 * the entry that holds them.
 */
#include "vemora/engine/psd/smart_filter_schema.hpp"

#include "vemora/engine/psd/color_descriptor.hpp"

namespace vemora::engine::psd::smart_filters {

namespace {

using descriptor::Descriptor;
using descriptor::Value;
using I = Item;
using T = Type;

// An absent item means what the engine draws it as: filters switched on,
// opaque and normal; settings as Photoshop's dialogs start them, but a
// blur of no radius, which is not drawn.
constexpr Spec smart_object_table[] = {
    {I::Filters, "filterFX", T::Object, nullptr, 0, "filterFXStyle"},
};
// These defaults stand for items missing from a file and are not what a new style gets:
// `new_style` writes ValidAtPosition, MaskEnabled and MaskExtendWithWhite as true, while an absent
// one reads as false here.
constexpr Spec style_table[] = {
    {I::Enabled, "enab", T::Boolean, nullptr, 1},
    {I::ValidAtPosition, "validAtPosition", T::Boolean, nullptr, 0},
    {I::MaskEnabled, "filterMaskEnable", T::Boolean, nullptr, 0},
    {I::MaskLinked, "filterMaskLinked", T::Boolean, nullptr, 0},
    {I::MaskExtendWithWhite, "filterMaskExtendWithWhite", T::Boolean, nullptr, 0},
    {I::List, "filterFXList", T::List, nullptr, 0, "filterFX"},
};
// Settings has no class in its row because the class differs from filter to filter; `SettingsRef`
// supplies it from `code_of`, and `new_entry` takes it with the descriptor it is handed.
constexpr Spec entry_table[] = {
    {I::Name, "Nm  ", T::Text, nullptr, 0},
    {I::Blend, "blendOptions", T::Object, nullptr, 0, "blendOptions"},
    {I::Enabled, "enab", T::Boolean, nullptr, 1},
    {I::HasOptions, "hasoptions", T::Boolean, nullptr, 0},
    {I::Foreground, "FrgC", T::Color, nullptr, 0, "RGBC"},
    {I::Background, "BckC", T::Color, nullptr, 0, "RGBC"},
    {I::Settings, "Fltr", T::Object, nullptr, 0},
    {I::FilterId, "filterID", T::Integer, nullptr, 0},
};
constexpr Spec blend_table[] = {
    {I::Opacity, "Opct", T::Number, "#Prc", 100},
    {I::Mode, "Md  ", T::Enumeration, nullptr, 0, "BlnM", "Nrml"},
};
constexpr Spec gaussian_blur_table[] = {
    {I::Radius, "Rds ", T::Number, "#Pxl", 0},
};
constexpr Spec add_noise_table[] = {
    {I::Distribution, "Dstr", T::Enumeration, nullptr, 0, "Dstr", "Unfr", distributions},
    {I::Amount, "Nose", T::Number, "#Prc", 12.5},
    {I::Monochromatic, "Mnch", T::Boolean, nullptr, 0},
    {I::Seed, "FlRs", T::Integer, nullptr, 0},
};
constexpr Spec displace_table[] = {
    {I::HorizontalScale, "HrzS", T::Integer, nullptr, 10},
    {I::VerticalScale, "VrtS", T::Integer, nullptr, 10},
    {I::Method, "DspM", T::Enumeration, nullptr, 0, "DspM", "StrF", methods},
    {I::UndefinedAreas, "UndA", T::Enumeration, nullptr, 0, "UndA", "RptE", undefined_areas},
    {I::MapPath, "DspF", T::Text, nullptr, 0},
    {I::MapData, "DspD", T::Raw, nullptr, 0},
};
constexpr Spec curves_table[] = {
    {I::Adjustments, "Adjs", T::List, nullptr, 0, "CrvA"},
};

}  // namespace

const char* name_of(Kind kind) {
    switch (kind) {
        case Kind::SmartObject:
            return "smart object";
        case Kind::Style:
            return "smart filters";
        case Kind::Entry:
            return "smart filter";
        case Kind::Blend:
            return "smart filter blending";
        case Kind::GaussianBlur:
            return "gaussian blur";
        case Kind::AddNoise:
            return "add noise";
        case Kind::Displace:
            return "displace";
        case Kind::Curves:
            return "curves";
    }
    // Reached only by a value outside the enumeration, since the switch has a case for each Kind
    // it names.
    return "smart filter";
}

// The spans refer to constants that last as long as the program, so callers may keep them. A value
// outside the cases gives an empty span, not an error.
std::span<const Spec> table(Kind kind) {
    switch (kind) {
        case Kind::SmartObject:
            return smart_object_table;
        case Kind::Style:
            return style_table;
        case Kind::Entry:
            return entry_table;
        case Kind::Blend:
            return blend_table;
        case Kind::GaussianBlur:
            return gaussian_blur_table;
        case Kind::AddNoise:
            return add_noise_table;
        case Kind::Displace:
            return displace_table;
        case Kind::Curves:
            return curves_table;
    }
    return {};
}

const Spec* spec(Kind kind, Item item) {
    return schema::find(table(kind), item);
}

// Tells which filter an entry holds, as a code that `settings_kind` can map to a table. The
// sources are tried in order: a settings class known to be decisive, then the integer filter id,
// then whatever class the settings have. The result is empty when the entry has neither settings
// nor an integer id.
std::string kind_of(const Descriptor& entry) {
    const Settings e(entry, Kind::Entry);
    const Descriptor* settings = e.object(Item::Settings);
    std::string cls = settings ? settings->class_id.text : std::string();
    // Only these two classes settle the matter alone. Settings of the add noise or displace class
    // still yield to the filter id when there is one, and their class counts only without it.
    if (cls == gaussian_blur || cls == curves) return cls;
    // The filter's id names its kind where the settings' class does not.
    const Value* id = entry.find(e.row(Item::FilterId).key);
    // The id is the four-character code kept as a signed integer, the reverse of the cast at the
    // end of `new_entry`.
    if (id && id->type == descriptor::type::integer) return fourcc_string(static_cast<FourCC>(id->integer));
    return cls;
}

// The inverse of `code_of` for the four filters that have a settings table. No value means that
// the filter's settings cannot be read through a table here, not that the entry is malformed.
std::optional<Kind> settings_kind(std::string_view kind) {
    if (kind == gaussian_blur) return Kind::GaussianBlur;
    if (kind == add_noise) return Kind::AddNoise;
    if (kind == displace) return Kind::Displace;
    if (kind == curves) return Kind::Curves;
    return std::nullopt;
}

// Kinds that are not a filter's settings give "null", which is a class id in its own right and not
// a null pointer, so the result can be used as text without a check.
const char* code_of(Kind kind) {
    switch (kind) {
        case Kind::GaussianBlur:
            return gaussian_blur;
        case Kind::AddNoise:
            return add_noise;
        case Kind::Displace:
            return displace;
        case Kind::Curves:
            return curves;
        default:
            return "null";
    }
}

namespace {

// Presents the settings inside an entry as a descriptor of its own. It keeps no copy: every read
// and edit goes through the entry's reference, so it follows later changes to the entry, and the
// document and layer blocks are the entry's.
class SettingsRef : public DescriptorRef {
public:
    SettingsRef(Ref entry, Kind kind) : entry_(std::move(entry)), kind_(kind) {}
    Descriptor read() const override {
        const Descriptor e = entry_->read();
        // The pointer leads into the local `e`, so the settings are returned as a copy before `e`
        // goes away.
        if (const Descriptor* s = Settings(e, Kind::Entry).object(Item::Settings)) return *s;
        // An entry without settings reads as an empty descriptor of the filter's class, for which
        // the table's defaults then apply. Reading adds nothing to the entry.
        Descriptor empty;
        empty.class_id = code_of(kind_);
        return empty;
    }
    void edit(const std::function<void(Descriptor&)>& change) override {
        entry_->edit([&](Descriptor& e) {
            auto w = writer(e, Kind::Entry);
            change(w.object(Item::Settings, code_of(kind_)));
            // Set after every edit, even one that leaves the settings empty, whereas `new_entry`
            // derives the flag from whether there are any items.
            w.set_flag(Item::HasOptions, true);
        });
    }
    std::shared_ptr<Document> document() const override { return entry_->document(); }
    void document_changed() override { entry_->document_changed(); }
    TaggedBlocks* layer_blocks() const override { return entry_->layer_blocks(); }

private:
    Ref entry_;
    Kind kind_;
};

}  // namespace

Ref settings_ref(Ref entry, Kind kind) {
    return std::make_shared<SettingsRef>(std::move(entry), kind);
}

// Builds a complete entry that is enabled, opaque and in normal mode, with white as the foreground
// and black as the background. `kind` goes into the filter id, while the class of the settings is
// the one the caller gave them.
Descriptor new_entry(std::string_view kind, std::u16string_view name, Descriptor settings) {
    Descriptor e;
    e.class_id = "filterFX";
    auto w = writer(e, Kind::Entry);
    w.set_text(Item::Name, name);
    Descriptor blend;
    blend.class_id = "blendOptions";
    auto b = writer(blend, Kind::Blend);
    b.set_number(Item::Opacity, 100);
    b.set_mode(Item::Mode, BlendMode::Normal);
    w.set_object(Item::Blend, std::move(blend));
    w.set_flag(Item::Enabled, true);
    // Has to come before `settings` is moved into the entry below; after the move its items could
    // no longer be relied on.
    w.set_flag(Item::HasOptions, !settings.items.empty());
    w.set_object(Item::Foreground, color_descriptor({ColorModel::RGB, {255, 255, 255, 0}}));
    w.set_object(Item::Background, color_descriptor({ColorModel::RGB, {0, 0, 0, 0}}));
    w.set_object(Item::Settings, std::move(settings));
    // `fourcc` takes a terminated string and a string view need not end in a null, hence the copy.
    w.set_number(Item::FilterId, static_cast<std::int32_t>(fourcc(std::string(kind).c_str())));
    return e;
}

// Writes every row of the style table, so nothing in a new style depends on the defaults for
// absent items. The filter list is present but empty.
Descriptor new_style() {
    Descriptor fx;
    fx.class_id = "filterFXStyle";
    auto w = writer(fx, Kind::Style);
    w.set_flag(Item::Enabled, true);
    w.set_flag(Item::ValidAtPosition, true);
    w.set_flag(Item::MaskEnabled, true);
    w.set_flag(Item::MaskLinked, false);
    w.set_flag(Item::MaskExtendWithWhite, true);
    w.set_list(Item::List, {});
    return fx;
}

}  // namespace vemora::engine::psd::smart_filters
