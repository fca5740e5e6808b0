// The text, portion, style and paragraph objects over the engine's text
// model, and the font records of a layer's font set.
#include "api/layers/text.hpp"

#include "api/image/registries.hpp"
#include "gen/interop/color/color_model.hpp"
#include "gen/interop/geometry/font_style_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/text/text_font_info_model.hpp"
#include "gen/interop/psd/fileformats/psd/auto_kerning_model.hpp"
#include "gen/interop/psd/fileformats/psd/font_baseline_model.hpp"
#include "gen/interop/psd/fileformats/psd/font_caps_model.hpp"
#include "gen/interop/psd/fileformats/psd/justification_mode_model.hpp"
#include "gen/interop/psd/fileformats/psd/leading_type_model.hpp"
#include "gen/interop/psd/fileformats/psd/text_orientation_model.hpp"
#include "vemora/engine/drawing/font_settings.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/interop/text.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::interop::api::fileformats::psd::layers::text {

namespace etx = engine::psd::text;
using Node = etx::Node;
using fileformats::psd::AutoKerning;
using fileformats::psd::FontBaseline;
using fileformats::psd::FontCaps;
using fileformats::psd::JustificationMode;
using fileformats::psd::LeadingType;
using fileformats::psd::TextOrientation;

String string_of(std::u16string_view s) {
    return utf16_to_utf8(s);
}

// The comparison is negated so that NaN is refused too: NaN > 0 is false. Zero, negative sizes and
// infinity are refused as well.
void check_font_size(double size) {
    if (!(size > 0) || !std::isfinite(size))
        throw engine::ArgumentOutOfRangeException("The font size must be positive.");
}

// Brings line ends to the single '\r' that ends a paragraph in the portions. In "a\r\nb\nc" the
// '\r' before '\n' is skipped and each '\n' becomes '\r', which gives "a\rb\rc"; a lone '\r'
// stays. Null gives an empty text. ParagraphObject::siblings() relies on this form to find where
// paragraphs end.
std::u16string paragraph_text(const String& s) {
    std::u16string in = utf8_to_utf16(s.value_or(""));
    std::u16string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n') continue;
        out.push_back(in[i] == u'\n' ? u'\r' : in[i]);
    }
    return out;
}

// The shared list is what the objects below edit; the document's own portions are replaced by
// copies of it here. Later edits to a portion therefore reach the document only with the next
// call. The order matters: apply() has to see the full new list.
void TextState::apply_portions() {
    doc.portions().clear();
    for (const auto& p : portions) doc.portions().push_back(*p);
    doc.apply();
}

namespace {

constexpr const char* kNamespace = "Vemora.PSD.FileFormats.Psd.Layers.Text";

using PortionRef = std::shared_ptr<etx::Portion>;
using StateRef = std::shared_ptr<TextState>;

// What the style, paragraph and portion objects share: the text they
// belong to and their portion. Two objects over the same portion are equal.
template <class I>
class PortionView : public Object, public I {
public:
    // A view holds shared references and no data of its own, so it keeps its portion and text
    // alive and any number of views can edit the same portion.
    PortionView(StateRef state, PortionRef portion, const char* type_name)
        : state_(std::move(state)),
          portion_(std::move(portion)),
          type_(plugin_type(I::type_info, kNamespace, type_name)) {}
    const TypeInfo& type() const override { return type_; }
    // Built from the portion's address, so equal views hash alike. The shift by 4 drops low bits
    // that alignment leaves mostly equal, and the shift by 36 folds the high bits in. For
    // 0x7f1234567890 the two parts are 0x7f123456789 and 0x7f1, and the low 32 bits of their XOR
    // are 0x23456078.
    std::int32_t hash_code() const override {
        auto p = reinterpret_cast<std::uintptr_t>(portion_.get());
        return static_cast<std::int32_t>((p >> 4) ^ (p >> 36));
    }
    // The cast is to the view of the same interface, so a style and a paragraph over one portion
    // are not equal, although their hash codes agree. Portions are compared by identity: two with
    // the same text and settings differ.
    bool equals(const Object& other) const override {
        auto* that = dynamic_cast<const PortionView*>(&other);
        return that && that->portion_ == portion_;
    }
    const PortionRef& portion() const { return portion_; }
    const StateRef& state() const { return state_; }

protected:
    StateRef state_;
    PortionRef portion_;
    const TypeInfo& type_;
};

// The engine data writes finite numbers only: NaN or an infinity would be
// saved as a number the text was not drawn with.
double finite_setting(double v) {
    if (!std::isfinite(v))
        throw engine::ArgumentException("A text setting must be a finite number. (Parameter 'value')");
    return v;
}

// A value of a style or paragraph dictionary, made or replaced so that a
// number keeps the form (integer or real) the format gives it.
void put_number(Node& dict, std::string_view key, double v, bool integer) {
    // Checked before the dictionary is touched, so a refused value leaves the old one in place.
    finite_setting(v);
    // An existing number is changed in place. A real setting whose node is an integer gets a new
    // real node, so that 12.5 written over an integer 12 keeps its fraction; an integer setting is
    // rounded first.
    if (Node* n = dict.find(key); n && n->kind == Node::Kind::Number) {
        n->set_number(integer ? std::round(v) : v);
        if (!integer && n->is_integer()) *n = Node::real(v);
        return;
    }
    // Reached when the key is missing or holds something other than a number; the value is then
    // set as a new node of the wanted form.
    dict.set(key, integer ? Node::integer(static_cast<std::int64_t>(std::llround(v))) : Node::real(v));
}

void put_bool(Node& dict, std::string_view key, bool v) {
    dict.set(key, Node::boolean_of(v));
}

// Takes the null that a lookup gives for a missing key, so that getters can name their default in
// one place; a node that is not a number gives the fallback through number_or().
double number_of(const Node* n, double fallback) {
    return n ? n->number_or(fallback) : fallback;
}
bool flag_of(const Node* n, bool fallback) {
    return n ? n->bool_or(fallback) : fallback;
}

// Whether two portions' values of these keys are written alike.
template <class A, class B>
bool same_values(std::initializer_list<const char*> keys, A a, B b) {
    // A key missing on both sides counts as alike. Missing on one side only is a difference, even
    // if the other side holds the very value a getter would fall back to. Present values are
    // compared by their written form, with no tolerance for nearly equal numbers.
    for (const char* k : keys) {
        const Node* x = a(k);
        const Node* y = b(k);
        if (!x != !y) return false;
        if (x && etx::write(*x) != etx::write(*y)) return false;
    }
    return true;
}

// Truncates toward zero: 7.9 gives 7 and -7.9 gives -7. Numbers outside the range, such as
// 3000000000, give 0, and so does NaN, which fails both comparisons. The test must come first
// because casting such a value is undefined behaviour.
std::int32_t int32_of(double v) {
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return 0;
    return static_cast<std::int32_t>(v);
}

// Reads the four values in the order alpha, red, green, blue, each from 0 to 1. If the node is
// missing or not shaped this way, the whole fallback is used, never a mix of the two.
engine::drawing::Color color_of(const Node* c, engine::drawing::Color fallback) {
    if (!c || !c->is_dict()) return fallback;
    const Node* values = c->find("Values");
    if (!values || !values->is_array() || values->items.size() != 4) return fallback;
    auto channel = [&](std::size_t i) {
        // An entry that is not a number counts as 0, and values outside 0 to 1 are clamped before
        // scaling: 0.5 gives 127.5, rounded to 128, and 1.7 gives 255.
        const double v = values->items[i].value.number_or(0);
        return static_cast<std::int32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    return engine::drawing::Color::from_argb(channel(0), channel(1), channel(2), channel(3));
}

// The counterpart of color_of(): the channels must be written in the same order, alpha first. A
// byte survives the round trip, since 128 is stored as 128/255, about 0.502, and reads back as
// 128.
Node color_node(const engine::drawing::Color& c) {
    Node n = Node::dict();
    n.set("Type", Node::integer(1));
    Node values = Node::array();
    for (std::uint8_t v : {c.a(), c.r(), c.g(), c.b()}) values.push(Node::real(v / 255.0));
    n.set("Values", std::move(values));
    return n;
}

// Reads ask the document's text model for the value that applies to the portion, while writes go
// into the portion's own style dictionary. A setter changes only the shared portion; the layer's
// data follows when call_000_UpdateLayerData() commits the text.
class StyleObject final : public PortionView<ITextStyle> {
public:
    StyleObject(StateRef s, PortionRef p) : PortionView(std::move(s), std::move(p), "TextStyle") {}

    // The whole run is copied, so keys without a property here come along too. other() throws for
    // a null or foreign style before anything is assigned.
    void call_000_Apply(const std::shared_ptr<ITextStyle>& style) override {
        portion_->style_run = other(style).portion()->style_run;
    }
    bool call_000_IsEqual(const std::shared_ptr<ITextStyle>& style) override {
        // Compares the listed keys only, each as it applies to its portion, so two styles can be
        // equal while other entries of their runs differ.
        const auto& that = other(style);
        return same_values(
            {"Font",
             "FontSize",
             "AutoLeading",
             "Leading",
             "Tracking",
             "Kerning",
             "AutoKerning",
             "FillColor",
             "StrokeColor",
             "HindiNumbers",
             "FauxBold",
             "FauxItalic",
             "Underline",
             "Strikethrough",
             "FontBaseline",
             "BaselineShift",
             "FontCaps",
             "Ligatures",
             "DLigatures",
             "Language",
             "VerticalScale",
             "HorizontalScale",
             "Fractions",
             "NoBreak",
             "ContextualLigatures",
             "BaselineDirection"},
            [this](const char* k) { return value(k); }, [&that](const char* k) { return that.value(k); });
    }

    double get_FontSize() override { return number("FontSize", 12); }
    void set_FontSize(double v) override {
        // Stricter than the check in put_number(), which would let zero and negative numbers
        // through.
        check_font_size(v);
        put_number(dict(), "FontSize", v, false);
    }
    int32_t get_FontIndex() override { return int32_of(number("Font", 0)); }
    String get_FontName() override {
        // The style stores an index into the document's font list, not a name. An index outside
        // the list gives a null name: with three fonts, 0 to 2 are valid, and -1 or 3 yields null.
        const auto fonts = state_->doc.fonts();
        const std::int32_t i = get_FontIndex();
        if (i < 0 || static_cast<std::size_t>(i) >= fonts.size()) return std::nullopt;
        return string_of(fonts[static_cast<std::size_t>(i)].name);
    }
    void set_FontName(const String& v) override {
        if (!v || v->empty()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
        // The name is turned into its index in the document's font list, and that index is stored
        // as an integer.
        put_number(dict(), "Font", state_->doc.font_index(utf8_to_utf16(*v)), true);
    }
    // Under this key a style holds a switch, while a paragraph holds a number under the same key;
    // the two live in different dictionaries.
    bool get_AutoLeading() override { return flag("AutoLeading", true); }
    void set_AutoLeading(bool v) override { put_bool(dict(), "AutoLeading", v); }
    double get_Leading() override { return number("Leading", 0); }
    void set_Leading(double v) override { put_number(dict(), "Leading", v, false); }
    // Stored numbers with a fraction are cut toward zero here, as int32_of() does, while the
    // setter writes an integer.
    int32_t get_Tracking() override { return int32_of(number("Tracking", 0)); }
    void set_Tracking(int32_t v) override { put_number(dict(), "Tracking", v, true); }
    int32_t get_Kerning() override { return int32_of(number("Kerning", 0)); }
    void set_Kerning(int32_t v) override { put_number(dict(), "Kerning", v, true); }
    // The engine data keeps automatic kerning as a switch: metric kerning
    // on, or manual kerning.
    AutoKerning get_AutoKerning() override {
        return flag("AutoKerning", true) ? AutoKerning::METRIC : AutoKerning::MANUAL;
    }
    void set_AutoKerning(AutoKerning v) override {
        // Other modes are refused before the dictionary is touched, so the earlier setting stays.
        if (v == AutoKerning::METRIC || v == AutoKerning::MANUAL) {
            put_bool(dict(), "AutoKerning", v == AutoKerning::METRIC);
            return;
        }
        throw engine::NotSupportedException("Only metric and manual kerning can be stored in the text's data.");
    }
    Color get_FillColor() override {
        // Opaque black stands in both when no fill colour is stored and when the stored node
        // cannot be read as four channels.
        return color_of(value("FillColor"), engine::drawing::Color::from_argb(255, 0, 0, 0));
    }
    // Replaces the whole colour node, not single channels.
    void set_FillColor(const Color& v) override { dict().set("FillColor", color_node(v.value)); }
    Color get_StrokeColor() override {
        return color_of(value("StrokeColor"), engine::drawing::Color::from_argb(255, 0, 0, 0));
    }
    void set_StrokeColor(const Color& v) override { dict().set("StrokeColor", color_node(v.value)); }
    bool get_HindiNumbers() override { return flag("HindiNumbers", false); }
    void set_HindiNumbers(bool v) override { put_bool(dict(), "HindiNumbers", v); }
    bool get_FauxBold() override { return flag("FauxBold", false); }
    void set_FauxBold(bool v) override { put_bool(dict(), "FauxBold", v); }
    bool get_FauxItalic() override { return flag("FauxItalic", false); }
    void set_FauxItalic(bool v) override { put_bool(dict(), "FauxItalic", v); }
    bool get_Underline() override { return flag("Underline", false); }
    void set_Underline(bool v) override { put_bool(dict(), "Underline", v); }
    bool get_Strikethrough() override { return flag("Strikethrough", false); }
    void set_Strikethrough(bool v) override { put_bool(dict(), "Strikethrough", v); }
    // The enumeration's numeric values are the stored numbers, so the casts here and in the setter
    // must stay in step with the enumeration.
    FontBaseline get_FontBaseline() override { return static_cast<FontBaseline>(int32_of(number("FontBaseline", 0))); }
    void set_FontBaseline(FontBaseline v) override {
        put_number(dict(), "FontBaseline", static_cast<int32_t>(v), true);
    }
    double get_BaselineShift() override { return number("BaselineShift", 0); }
    void set_BaselineShift(double v) override { put_number(dict(), "BaselineShift", v, false); }
    FontCaps get_FontCaps() override { return static_cast<FontCaps>(int32_of(number("FontCaps", 0))); }
    void set_FontCaps(FontCaps v) override { put_number(dict(), "FontCaps", static_cast<int32_t>(v), true); }
    // The property names differ from the stored keys: standard ligatures are "Ligatures", on when
    // nothing is stored, and discretionary ones are "DLigatures", off when nothing is stored.
    bool get_StandardLigatures() override { return flag("Ligatures", true); }
    void set_StandardLigatures(bool v) override { put_bool(dict(), "Ligatures", v); }
    bool get_DiscretionaryLigatures() override { return flag("DLigatures", false); }
    void set_DiscretionaryLigatures(bool v) override { put_bool(dict(), "DLigatures", v); }
    // Contextual alternates are off unless the style turns them on, as in
    // Photoshop's normal style.
    bool get_ContextualAlternates() override { return flag("ContextualLigatures", false); }
    void set_ContextualAlternates(bool v) override { put_bool(dict(), "ContextualLigatures", v); }
    // The baseline direction: 1 with the stream (half-width characters of
    // vertical text turn with the column, the standard alignment), 2 across
    // it (they stand upright, Photoshop's default).
    bool get_IsStandardVerticalRomanAlignmentEnabled() override { return number("BaselineDirection", 2) != 2; }
    // Writes 1 for true and 2 for false. The getter tests only for 2, so both read back as they
    // were set, and a missing value reads as false.
    void set_IsStandardVerticalRomanAlignmentEnabled(bool v) override {
        put_number(dict(), "BaselineDirection", v ? 1 : 2, true);
    }
    int32_t get_LanguageIndex() override { return int32_of(number("Language", 0)); }
    double get_VerticalScale() override { return number("VerticalScale", 1); }
    void set_VerticalScale(double v) override { put_number(dict(), "VerticalScale", v, false); }
    double get_HorizontalScale() override { return number("HorizontalScale", 1); }
    void set_HorizontalScale(double v) override { put_number(dict(), "HorizontalScale", v, false); }
    bool get_Fractions() override { return flag("Fractions", false); }
    void set_Fractions(bool v) override { put_bool(dict(), "Fractions", v); }
    bool get_NoBreak() override { return flag("NoBreak", false); }
    void set_NoBreak(bool v) override { put_bool(dict(), "NoBreak", v); }

private:
    // The interface pointer comes from the caller and could be another implementation, but only a
    // StyleObject gives access to a portion's run; hence the cast. Null and a foreign object give
    // different exceptions. The returned reference lives only as long as the caller's pointer.
    const StyleObject& other(const std::shared_ptr<ITextStyle>& style) const {
        if (!style) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'style')");
        auto* that = dynamic_cast<const StyleObject*>(style.get());
        if (!that) throw engine::ArgumentException("The style is not a style of a text portion.");
        return *that;
    }
    // May return null; number() and flag() turn that into the default each getter passes.
    const Node* value(std::string_view key) const { return state_->doc.style_value(*portion_, key); }
    double number(std::string_view key, double fallback) const { return number_of(value(key), fallback); }
    bool flag(std::string_view key, bool fallback) const { return flag_of(value(key), fallback); }
    Node& dict() { return portion_->style(); }
};

// Works like the style object, but on the paragraph run, and with one more duty: portions of the
// same paragraph each hold their own copy of that run, so sync() or call_000_Apply() copies a
// change to the others.
class ParagraphObject final : public PortionView<ITextParagraph> {
public:
    ParagraphObject(StateRef s, PortionRef p) : PortionView(std::move(s), std::move(p), "TextParagraph") {}

    void call_000_Apply(const std::shared_ptr<ITextParagraph>& paragraph) override {
        // Taken as a copy before the loop, because the source portion may itself be one of the
        // siblings being assigned.
        const etx::Node run = other(paragraph).portion()->paragraph_run;
        for (etx::Portion* p : siblings()) p->paragraph_run = run;
    }
    bool call_000_IsEqual(const std::shared_ptr<ITextParagraph>& paragraph) override {
        const auto& that = other(paragraph);
        return same_values(
            {"Justification",    "FirstLineIndent", "StartIndent",        "EndIndent",
             "SpaceBefore",      "SpaceAfter",      "AutoHyphenate",      "HyphenatedWordSize",
             "PreHyphen",        "PostHyphen",      "ConsecutiveHyphens", "Zone",
             "WordSpacing",      "LetterSpacing",   "GlyphSpacing",       "AutoLeading",
             "LeadingType",      "Hanging",         "Burasagari",         "KinsokuOrder",
             "EveryLineComposer"},
            [this](const char* k) { return value(k); }, [&that](const char* k) { return that.value(k); });
    }

    JustificationMode get_Justification() override {
        return static_cast<JustificationMode>(int32_of(number("Justification", 0)));
    }
    void set_Justification(JustificationMode v) override {
        set_number("Justification", static_cast<int32_t>(v), true);
        sync();
    }
    double get_FirstLineIndent() override { return number("FirstLineIndent", 0); }
    void set_FirstLineIndent(double v) override { set_number("FirstLineIndent", v, false); }
    double get_StartIndent() override { return number("StartIndent", 0); }
    void set_StartIndent(double v) override { set_number("StartIndent", v, false); }
    double get_EndIndent() override { return number("EndIndent", 0); }
    void set_EndIndent(double v) override { set_number("EndIndent", v, false); }
    double get_SpaceBefore() override { return number("SpaceBefore", 0); }
    void set_SpaceBefore(double v) override { set_number("SpaceBefore", v, false); }
    double get_SpaceAfter() override { return number("SpaceAfter", 0); }
    void set_SpaceAfter(double v) override { set_number("SpaceAfter", v, false); }
    // As in the getters that follow, the second argument is what the property reports when the
    // text has no value for the key; reading does not store it.
    bool get_AutoHyphenate() override { return flag("AutoHyphenate", true); }
    void set_AutoHyphenate(bool v) override { set_flag("AutoHyphenate", v); }
    int32_t get_HyphenatedWordSize() override { return int32_of(number("HyphenatedWordSize", 6)); }
    void set_HyphenatedWordSize(int32_t v) override { set_number("HyphenatedWordSize", v, true); }
    int32_t get_PreHyphen() override { return int32_of(number("PreHyphen", 2)); }
    void set_PreHyphen(int32_t v) override { set_number("PreHyphen", v, true); }
    int32_t get_PostHyphen() override { return int32_of(number("PostHyphen", 2)); }
    void set_PostHyphen(int32_t v) override { set_number("PostHyphen", v, true); }
    int32_t get_ConsecutiveHyphens() override { return int32_of(number("ConsecutiveHyphens", 8)); }
    void set_ConsecutiveHyphens(int32_t v) override { set_number("ConsecutiveHyphens", v, true); }
    double get_Zone() override { return number("Zone", 36); }
    void set_Zone(double v) override { set_number("Zone", v, false); }
    // The three defaults are returned only when no array is stored. A stored array comes back with
    // however many entries it has.
    std::shared_ptr<Array<double>> get_WordSpacing() override { return numbers("WordSpacing", {0.8, 1.0, 1.33}); }
    void set_WordSpacing(const std::shared_ptr<Array<double>>& v) override { put_numbers("WordSpacing", v); }
    std::shared_ptr<Array<double>> get_LetterSpacing() override { return numbers("LetterSpacing", {0, 0, 0}); }
    void set_LetterSpacing(const std::shared_ptr<Array<double>>& v) override { put_numbers("LetterSpacing", v); }
    std::shared_ptr<Array<double>> get_GlyphSpacing() override { return numbers("GlyphSpacing", {1, 1, 1}); }
    void set_GlyphSpacing(const std::shared_ptr<Array<double>>& v) override { put_numbers("GlyphSpacing", v); }
    // A number here, with 1.2 as its default, unlike the style's switch of the same name.
    double get_AutoLeading() override { return number("AutoLeading", 1.2); }
    void set_AutoLeading(double v) override { set_number("AutoLeading", v, false); }
    LeadingType get_LeadingType() override { return static_cast<LeadingType>(int32_of(number("LeadingType", 0))); }
    void set_LeadingType(LeadingType v) override { put_number(dict(), "LeadingType", static_cast<int32_t>(v), true); }
    bool get_Hanging() override { return flag("Hanging", false); }
    void set_Hanging(bool v) override { set_flag("Hanging", v); }
    bool get_Burasagari() override { return flag("Burasagari", false); }
    void set_Burasagari(bool v) override { set_flag("Burasagari", v); }
    int32_t get_KinsokuOrder() override { return int32_of(number("KinsokuOrder", 0)); }
    void set_KinsokuOrder(int32_t v) override { set_number("KinsokuOrder", v, true); }
    bool get_EveryLineComposer() override { return flag("EveryLineComposer", false); }
    void set_EveryLineComposer(bool v) override { set_flag("EveryLineComposer", v); }

private:
    const ParagraphObject& other(const std::shared_ptr<ITextParagraph>& paragraph) const {
        if (!paragraph) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'paragraph')");
        auto* that = dynamic_cast<const ParagraphObject*>(paragraph.get());
        if (!that) throw engine::ArgumentException("The paragraph is not a paragraph of a text portion.");
        return *that;
    }
    const Node* value(std::string_view key) const { return state_->doc.paragraph_value(*portion_, key); }
    double number(std::string_view key, double fallback) const { return number_of(value(key), fallback); }
    bool flag(std::string_view key, bool fallback) const { return flag_of(value(key), fallback); }
    // Builds a new array on each call, so changing its items does not change the text; it has to
    // be given to the setter again. Entries that are not numbers read as 0.
    std::shared_ptr<Array<double>> numbers(std::string_view key, std::vector<double> fallback) const {
        const Node* n = value(key);
        if (n && n->is_array()) {
            std::vector<double> v;
            for (const etx::Element& e : n->items) v.push_back(e.value.number_or(0));
            return std::make_shared<Array<double>>(std::move(v));
        }
        return std::make_shared<Array<double>>(std::move(fallback));
    }
    void put_numbers(std::string_view key, const std::shared_ptr<Array<double>>& v) {
        if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
        Node array = Node::array();
        // An existing array is copied and emptied instead of starting afresh, so that whatever the
        // node holds besides its items is kept.
        if (const Node* old = dict().find(key); old && old->is_array()) {
            array = *old;
            array.items.clear();
        }
        // A NaN or infinity throws here, while only the local array has been filled, so the stored
        // one stays as it was.
        for (double x : v->items) array.push(Node::real(finite_setting(x)));
        dict().set(key, std::move(array));
        sync();
    }
    Node& dict() { return portion_->paragraph(); }
    // Paragraph settings belong to the whole paragraph: an edit made
    // through one portion goes to every portion of its paragraph.
    std::vector<etx::Portion*> siblings() const {
        // Finds the run of neighbouring portions that make up one paragraph. With "Hel", "lo\r",
        // "Wor", "ld", either of the first two gives the pair "Hel" and "lo\r", and either of the
        // last two gives "Wor" and "ld". It is worked out on each call, because texts and the list
        // can change in between.
        const auto& list = state_->portions;
        auto at = std::find(list.begin(), list.end(), portion_);
        // A portion that was produced but not yet added, or was removed, is not in the list and
        // stands alone.
        if (at == list.end()) return {portion_.get()};
        // Only the last character counts, so a '\r' in the middle of a portion does not split it,
        // and an empty portion never ends a paragraph.
        auto ends_paragraph = [](const PortionRef& p) { return !p->text.empty() && p->text.back() == u'\r'; };
        // The break belongs to the portion that ends with it. Going back therefore tests the
        // portion before, while going forward tests the current one.
        auto first = at;
        while (first != list.begin() && !ends_paragraph(*(first - 1))) --first;
        auto last = at;
        while (last + 1 != list.end() && !ends_paragraph(*last)) ++last;
        std::vector<etx::Portion*> out;
        // `last` is the final portion of the paragraph and not one past it, hence the <=. The
        // pointers do not own their portions and are good only while the list holds them.
        for (auto i = first; i <= last; ++i) out.push_back(i->get());
        return out;
    }
    // If put_number() refuses the value, sync() is not reached and the siblings keep their
    // settings too.
    void set_number(std::string_view key, double v, bool integer) {
        put_number(dict(), key, v, integer);
        sync();
    }
    void set_flag(std::string_view key, bool v) {
        put_bool(dict(), key, v);
        sync();
    }
    // Copies the entire run and not just the changed key, so any other difference between portions
    // of the paragraph is levelled to this portion's settings. This portion is left out, being the
    // source.
    void sync() {
        for (etx::Portion* p : siblings())
            if (p != portion_.get()) p->paragraph_run = portion_->paragraph_run;
    }
};

class PortionObject final : public PortionView<ITextPortion> {
public:
    PortionObject(StateRef s, PortionRef p) : PortionView(std::move(s), std::move(p), "TextPortion") {}

    String get_Text() override { return string_of(portion_->text); }
    // Line ends are normalized on the way in, so "a\nb" reads back as "a\rb". A new text can also
    // add or remove a final '\r', which changes which portions share a paragraph.
    void set_Text(const String& v) override { portion_->text = paragraph_text(v); }
    // A new view is made on each call, but views of one portion compare equal and edit the same
    // data.
    std::shared_ptr<ITextStyle> get_Style() override { return std::make_shared<StyleObject>(state_, portion_); }
    std::shared_ptr<ITextParagraph> get_Paragraph() override {
        return std::make_shared<ParagraphObject>(state_, portion_);
    }
};

// Edits the shared list of portions and the orientation, and hands the state to its commit
// function on request. Portions are made by produce(), wrapped for the caller, and join the text
// only when added or inserted through own().
class TextObject final : public Object, public IText {
public:
    explicit TextObject(StateRef state)
        : state_(std::move(state)), type_(plugin_type(IText::type_info, kNamespace, "TextData")) {}
    const TypeInfo& type() const override { return type_; }
    // Follows the state's address as the views follow their portion's, to agree with equals().
    std::int32_t hash_code() const override {
        auto p = reinterpret_cast<std::uintptr_t>(state_.get());
        return static_cast<std::int32_t>((p >> 4) ^ (p >> 36));
    }
    bool equals(const Object& other) const override {
        auto* that = dynamic_cast<const TextObject*>(&other);
        return that && that->state_ == state_;
    }

    // The portion has an empty text and is not in the list yet; the caller has to add it.
    std::shared_ptr<ITextPortion> call_000_ProducePortion() override { return wrap(produce(nullptr, nullptr, u"")); }

    std::shared_ptr<Array<std::shared_ptr<ITextPortion>>> call_000_ProducePortions(
        const std::shared_ptr<Array<String>>& portions_of_text, const std::shared_ptr<ITextStyle>& style_prototype,
        const std::shared_ptr<ITextParagraph>& paragraph_prototype) override {
        if (!portions_of_text)
            throw engine::ArgumentNullException("Value cannot be null. (Parameter 'portionsOfText')");
        // Both prototypes are resolved before the loop, so an unsuitable one throws before any
        // portion is made.
        const PortionRef style = prototype<StyleObject>(style_prototype, "style");
        const PortionRef paragraph = prototype<ParagraphObject>(paragraph_prototype, "paragraph");
        std::vector<std::shared_ptr<ITextPortion>> out;
        // One portion for each string, even if the string holds several paragraphs: "a\nb" becomes
        // a single portion "a\rb". A null string gives an empty portion.
        for (const String& s : portions_of_text->items)
            out.push_back(wrap(produce(style, paragraph, paragraph_text(s))));
        return std::make_shared<Array<std::shared_ptr<ITextPortion>>>(std::move(out));
    }

    void call_000_AddPortion(const std::shared_ptr<ITextPortion>& portion) override {
        state_->portions.push_back(own(portion));
    }
    void call_000_InsertPortion(const std::shared_ptr<ITextPortion>& portion, int32_t index) override {
        // An index equal to the count is allowed and appends: with three portions, 0 to 3 are
        // accepted. The sign is tested first because a negative index would turn into a huge
        // number in the cast.
        if (index < 0 || static_cast<std::size_t>(index) > state_->portions.size())
            throw engine::ArgumentOutOfRangeException("The index (" + std::to_string(index) +
                                                      ") lies outside the portions (0 to " +
                                                      std::to_string(state_->portions.size()) + ").");
        // Checked before the insertion, so a refused portion leaves the list unchanged.
        PortionRef p = own(portion);
        state_->portions.insert(state_->portions.begin() + index, std::move(p));
    }
    void call_000_RemovePortion(int32_t index) override {
        // Unlike insertion, the count itself is no valid index here: with three portions, 0 to 2
        // can be removed.
        if (index < 0 || static_cast<std::size_t>(index) >= state_->portions.size())
            throw engine::ArgumentOutOfRangeException("The index (" + std::to_string(index) +
                                                      ") is not the index of a portion (there are " +
                                                      std::to_string(state_->portions.size()) + ").");
        // Only the list lets go of the portion. Views the caller holds keep it alive, and it can
        // be added again, since own() no longer finds it in the list.
        state_->portions.erase(state_->portions.begin() + index);
    }
    void call_000_UpdateLayerData() override {
        // A text without a commit function can be edited but has nowhere to be written.
        if (!state_->commit) throw engine::InvalidOperationException("The text belongs to no layer.");
        state_->commit(*state_);
    }
    std::shared_ptr<Array<std::shared_ptr<ITextPortion>>> get_Items() override {
        // The array is built anew, so reordering it does not reorder the text, but its portions
        // are the live ones and edits to them count.
        std::vector<std::shared_ptr<ITextPortion>> out;
        for (const auto& p : state_->portions) out.push_back(wrap(p));
        return std::make_shared<Array<std::shared_ptr<ITextPortion>>>(std::move(out));
    }
    String get_Text() override {
        // The texts are joined with nothing between them; the paragraph breaks are already inside
        // as '\r'.
        std::u16string s;
        for (const auto& p : state_->portions) s += p->text;
        return string_of(s);
    }
    TextOrientation get_TextOrientation() override { return static_cast<TextOrientation>(state_->orientation); }
    void set_TextOrientation(TextOrientation v) override {
        const auto raw = static_cast<std::int32_t>(v);
        // Just two raw values are stored, 0 and 2; 1, for instance, is refused and the old
        // orientation stays.
        if (raw != 0 && raw != 2)
            throw engine::ArgumentOutOfRangeException("The text orientation is neither horizontal nor vertical.");
        state_->orientation = raw;
    }

private:
    std::shared_ptr<ITextPortion> wrap(PortionRef p) const {
        return std::make_shared<PortionObject>(state_, std::move(p));
    }

    PortionRef produce(const PortionRef& style, const PortionRef& paragraph, std::u16string text) const {
        // The last portion is passed as the model for the new one, or null when the text has none.
        // A prototype then replaces the style run or the paragraph run, each independently of the
        // other.
        const etx::Portion* like = state_->portions.empty() ? nullptr : state_->portions.back().get();
        auto p = std::make_shared<etx::Portion>(state_->doc.make_portion(like, text));
        if (style) p->style_run = style->style_run;
        if (paragraph) p->paragraph_run = paragraph->paragraph_run;
        return p;
    }

    // Null is allowed here and means no prototype, in which case produce() leaves that run as
    // make_portion() made it. An object of another implementation is refused, because it gives no
    // access to a portion.
    template <class View, class I>
    PortionRef prototype(const std::shared_ptr<I>& given, const char* what) const {
        if (!given) return nullptr;
        auto* view = dynamic_cast<const View*>(given.get());
        if (!view)
            throw engine::ArgumentException(std::string("The ") + what + " prototype is not one of a text portion.");
        return view->portion();
    }

    // A portion of this text to add; one that is already in the list, or
    // that belongs to another layer's text, is refused.
    PortionRef own(const std::shared_ptr<ITextPortion>& portion) const {
        if (!portion) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'portion')");
        auto* view = dynamic_cast<const PortionObject*>(portion.get());
        if (!view) throw engine::ArgumentException("The portion is not a text portion.");
        // A portion works against the state it was made with, whose list its paragraph view
        // searches, so it cannot be moved into another text.
        if (view->state() != state_)
            throw engine::ArgumentException("The portion belongs to the text of another layer.");
        // Compared by identity, so a different portion with the same text is accepted. The same
        // one twice would break siblings(), which finds only the first place of a portion in the
        // list.
        for (const auto& p : state_->portions)
            if (p == view->portion())
                throw engine::InvalidOperationException("The portion is already part of the text.");
        return view->portion();
    }

    StateRef state_;
    const TypeInfo& type_;
};

// The installed face for a PostScript name, if any.
std::optional<engine::drawing::FontFace> installed_face(const std::u16string& name) {
    if (name.empty()) return std::nullopt;
    auto face =
        engine::drawing::FontRegistry::process().find_font(utf16_to_utf8(name), engine::drawing::FontStyle::Regular);
    // The registry's answer counts only if its PostScript name is exactly the one asked for; a
    // face found under some other name is treated as not installed.
    if (!face || face->postscript_name != utf16_to_utf8(name)) return std::nullopt;
    return face;
}

}  // namespace

// The state is shared with the caller and not copied, so edits made through the text show in the
// caller's state as well.
std::shared_ptr<IText> make_text(std::shared_ptr<TextState> state) {
    return std::make_shared<TextObject>(std::move(state));
}

String TextFontInfo::get_PostScriptName() {
    return string_of(object->name);
}

// The family of the installed font; a font that is not installed is named
// by its PostScript name, the only name the document holds.
String TextFontInfo::get_FamilyName() {
    // Looked up at each call, so the answer depends on the fonts installed on the machine and not
    // on the document alone.
    if (auto face = installed_face(object->name)) return face->family;
    return string_of(object->name);
}

// The style of the installed face; for a font that is not installed, the
// style words of its PostScript name ("Arial-BoldItalicMT").
::vemora::interop::api::FontStyle TextFontInfo::get_Style() {
    bool bold = false, italic = false;
    if (auto face = installed_face(object->name)) {
        bold = face->bold;
        italic = face->italic;
    } else {
        const std::string n = utf16_to_utf8(object->name);
        // Only the part after the first hyphen is searched, so a family name that contains "Black"
        // or "Bold" does not count. "Arial-BoldItalicMT" leaves "BoldItalicMT", which is bold and
        // italic; "Arial" has no hyphen and gives neither. The search is case-sensitive.
        const std::string style = n.find('-') == std::string::npos ? "" : n.substr(n.find('-') + 1);
        bold = style.find("Bold") != std::string::npos || style.find("Black") != std::string::npos;
        italic = style.find("Italic") != std::string::npos || style.find("Oblique") != std::string::npos;
    }
    // The style is a set of bits, 1 for bold and 2 for italic, so a bold italic face gives 3 and a
    // plain one 0.
    int v = (bold ? 1 : 0) | (italic ? 2 : 0);
    return static_cast<::vemora::interop::api::FontStyle>(v);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::text
