/*
 * Maps the two type tool records, the current one and the legacy one, between bytes and structs,
 * and edits the engine data that holds a text layer's characters and settings. A Layout
 * specialisation lists the fields of each record in byte order, and the parse and encode functions
 * both run that list. TextDocument cuts the engine data's text into portions of uniform style and
 * paragraph settings; callers change the portions, and apply() folds them back into run lists.
 * Fonts, writing direction and box width are written straight into the engine data tree and do not
 * pass through apply(). TypeToolBlock stores the serialised engine data as a raw value in its text
 * descriptor, beside a separate plain copy of the text, so a change of text has to reach both.
 */
#include "vemora/engine/psd/type_tool.hpp"

#include "descriptor_reader.hpp"
#include "layout.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vemora::engine::psd {

namespace d = descriptor;

using detail::Ref;

// The order of the calls is the order of the bytes, for reading and writing alike, so a field
// moved or added here changes the format in both directions.
template <>
struct detail::Layout<TypeToolBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, TypeToolBlock> b) {
        io.u16(b.version);
        io(b.transform);
        io.u16(b.text_version);
        io.u32(b.text_descriptor_version);
        io.descriptor(b.text);
        io.u16(b.warp_version);
        io.u32(b.warp_descriptor_version);
        io.descriptor(b.warp);
        // Takes whatever follows the warp descriptor without judging its length; bounds() and
        // set_bounds() give it a meaning by its size.
        io.rest(b.tail);
    }
};

TypeToolBlock parse_type_tool(std::span<const std::uint8_t> bytes) {
    return layout::read<TypeToolBlock>(bytes, "type tool record");
}

std::vector<std::uint8_t> encode(const TypeToolBlock& b) {
    return layout::write(b);
}

// ------------------------------------------------------------ tySh

template <>
struct detail::Layout<LegacyFontInfo> {
    // The fixed parts add up to 15 bytes at the least: 2 for the mark, 4 for the type, one length
    // byte for each of three strings, 2 for the script and 4 for the axis count. The block's
    // layout passes that sum as the size of a font entry, so a field added here changes it there
    // too.
    template <class IO>
    static void fields(IO& io, Ref<IO, LegacyFontInfo> f) {
        io.i16(f.mark);
        io.i32(f.font_type);
        io.pascal(f.name, 1, "font name of the type tool's record");
        io.pascal(f.family, 1, "font family of the type tool's record");
        io.pascal(f.style, 1, "font style of the type tool's record");
        io.i16(f.script);
        io.template counted<std::uint32_t>(f.design_vector, 4, "design axes", [](IO& o, auto& v) { o.i32(v); });
    }
};

// Styles of the older font versions hold one flag byte more.
template <>
struct detail::Layout<LegacyStyleInfo> {
    template <class IO>
    static void fields(IO& io, Ref<IO, LegacyStyleInfo> s, bool old_flag) {
        // Two 16-bit fields, five 32-bit ones and two single bytes make 26 bytes, or 27 with the
        // old flag. The flag sits between auto_kern and rotate, so a wrong old_flag misreads
        // rotate and each style after this one.
        io.i16(s.mark);
        io.i16(s.face_mark);
        io.i32(s.size);
        io.i32(s.tracking);
        io.i32(s.kerning);
        io.i32(s.leading);
        io.i32(s.base_shift);
        io.u8(s.auto_kern);
        if (old_flag) io.u8(s.old_flag);
        io.u8(s.rotate);
    }
};

template <>
struct detail::Layout<LegacyLineInfo> {
    template <class IO>
    static void fields(IO& io, Ref<IO, LegacyLineInfo> l) {
        // One 32-bit field and four 16-bit ones give the 12 bytes that the block's layout states
        // for a line.
        io.i32(l.char_count);
        io.i16(l.orientation);
        io.i16(l.alignment);
        io.u16(l.character);
        io.i16(l.style);
    }
};

template <>
struct detail::Layout<LegacyTypeToolBlock> {
    template <class IO>
    static void fields(IO& io, Ref<IO, LegacyTypeToolBlock> b) {
        io.i16(b.version);
        io(b.transform);
        io.i16(b.font_version);
        io.template counted<std::uint16_t>(b.fonts, 2 + 4 + 3 + 2 + 4, "fonts", [](IO& o, auto& f) { o.record(f); });
        // Asked after the version fields have gone through io, because on reading the block is
        // filled as the list runs and an earlier call would see values not yet read.
        const bool old_flag = b.styles_hold_old_flag();
        io.template counted<std::uint16_t>(b.styles, old_flag ? 27 : 26, "styles",
                                           [&](IO& o, auto& s) { o.record(s, old_flag); });
        io.i16(b.type);
        io.i32(b.scale_factor);
        io.i32(b.character_count);
        io.i32(b.horizontal_placement);
        io.i32(b.vertical_placement);
        io.i32(b.selection_start);
        io.i32(b.selection_end);
        io.template counted<std::uint16_t>(b.lines, 12, "lines", [](IO& o, auto& l) { o.record(l); });
        io.i16(b.color_space);
        io(b.color);
        io.u8(b.anti_alias);
        io.rest(b.tail);
    }
};

LegacyTypeToolBlock parse_legacy_type_tool(std::span<const std::uint8_t> bytes) {
    return layout::read<LegacyTypeToolBlock>(bytes, "legacy type tool record");
}

std::vector<std::uint8_t> encode(const LegacyTypeToolBlock& b) {
    return layout::write(b);
}

// The parts of a legacy record can also be written alone, through the same layouts the whole
// record uses, so the bytes match those inside a block.
std::vector<std::uint8_t> encode(const LegacyFontInfo& font) {
    return layout::write(font);
}
// A style does not know which font version it belongs to, so the caller passes the flag, which
// should be what styles_hold_old_flag() gives for the block it came from.
std::vector<std::uint8_t> encode(const LegacyStyleInfo& style, bool old_flag) {
    return layout::write(style, old_flag);
}
std::vector<std::uint8_t> encode(const LegacyLineInfo& line) {
    return layout::write(line);
}

// Builds a block for horizontal, unwarped text. The plain text and the engine data are stored as
// given and not compared, so the caller must pass two that agree. The tail is not filled here;
// set_bounds() does that.
TypeToolBlock make_type_tool(const text::EngineData& data, std::u16string_view plain_text,
                             const std::array<double, 6>& transform, const std::array<double, 4>& box) {
    TypeToolBlock b;
    b.transform = transform;
    b.text.class_id = "TxLr";
    b.text.items.push_back({d::Identifier("Txt "), d::Value::of_text(plain_text)});
    b.text.items.push_back({d::Identifier::string("textGridding"), d::Value::of_enum("textGridding", "None")});
    b.text.items.push_back({d::Identifier("Ornt"), d::Value::of_enum("Ornt", "Hrzn")});
    b.text.items.push_back({d::Identifier("AntA"), d::Value::of_enum("Annt", "AnCr")});
    // The box is in left, top, right, bottom order, matching the keys by index: {10, 20, 110, 60}
    // becomes Left 10, Top 20, Rght 110 and Btom 60, each a unit value in points. Both rectangles
    // below receive the same numbers.
    auto rect = [&](const char* cls) {
        d::Descriptor r;
        r.class_id = d::Identifier::string(cls);
        const char* keys[] = {"Left", "Top ", "Rght", "Btom"};
        for (int i = 0; i < 4; ++i)
            r.items.push_back({d::Identifier(keys[i]), d::Value::of_unit_float(fourcc("#Pnt"), box[i])});
        return d::Value::of_object(std::move(r));
    };
    b.text.items.push_back({d::Identifier::string("bounds"), rect("bounds")});
    b.text.items.push_back({d::Identifier::string("boundingBox"), rect("boundingBox")});
    b.text.items.push_back({d::Identifier::string("TextIndex"), d::Value::of_integer(0)});
    d::Value engine;
    // The engine data goes in as raw bytes, the one value type that engine_data() accepts when it
    // looks for them.
    engine.type = d::type::raw_data;
    engine.raw = text::write(data);
    b.text.items.push_back({d::Identifier::string("EngineData"), std::move(engine)});
    b.warp.class_id = "warp";
    b.warp.items.push_back({d::Identifier::string("warpStyle"), d::Value::of_enum("warpStyle", "warpNone")});
    b.warp.items.push_back({d::Identifier::string("warpValue"), d::Value::of_double(0)});
    b.warp.items.push_back({d::Identifier::string("warpPerspective"), d::Value::of_double(0)});
    b.warp.items.push_back({d::Identifier::string("warpPerspectiveOther"), d::Value::of_double(0)});
    b.warp.items.push_back({d::Identifier::string("warpRotate"), d::Value::of_enum("Ornt", "Hrzn")});
    return b;
}

// The length of the tail alone decides the form: 16 bytes are four 32-bit integers, 32 bytes are
// four doubles. Another length, an empty tail included, gives no bounds rather than an error.
std::optional<std::array<double, 4>> TypeToolBlock::bounds() const {
    detail::ByteReader r(tail, "type tool bounds");
    std::array<double, 4> v{};
    if (tail.size() == 16) {
        for (double& x : v) x = r.i32();
        return v;
    }
    if (tail.size() == 32) {
        for (double& x : v) x = r.f64();
        return v;
    }
    return std::nullopt;
}

// A 32-byte tail stays in doubles; any other tail, whatever it held, is replaced by 16 bytes of
// integers.
void TypeToolBlock::set_bounds(const std::array<double, 4>& ltrb) {
    detail::ByteWriter w;
    if (tail.size() == 32) {
        for (double x : ltrb) w.f64(x);
    } else {
        // The clamp comes before the rounding so that the result fits 32 bits, 2e9 lying just
        // inside the limit of 2147483647. Halves round away from zero: 10.5 is stored as 11 and
        // -10.5 as -11.
        for (double x : ltrb) w.i32(static_cast<std::int32_t>(std::lround(std::clamp(x, -2e9, 2e9))));
    }
    tail = std::move(w.bytes());
}

// The limit counts UTF-16 units, not characters. With 254 letters followed by an emoji of two
// units, the cut at 255 leaves the emoji's first half at the end, which is dropped, and the name
// has 254 units.
std::u16string text_layer_name(std::u16string_view text) {
    constexpr std::size_t longest = 255;
    std::u16string name(text.substr(0, longest));
    // A character cut in half is left out.
    if (name.size() == longest && name.back() >= 0xD800 && name.back() < 0xDC00) name.pop_back();
    // Paragraph ends, line feeds and the 0x03 character each turn into one space, so the length
    // does not change.
    for (char16_t& c : name)
        if (c == u'\r' || c == u'\n' || c == u'\x03') c = u' ';
    return name;
}

// A missing entry and one of another type both give an empty string, which callers cannot tell
// from a layer without text.
std::u16string TypeToolBlock::plain_text() const {
    const d::Value* v = text.find("Txt ");
    return v && v->type == d::type::text ? v->plain_text() : std::u16string();
}

// A negative number counts as no index, since the cast to an unsigned type would turn it into a
// huge one.
std::optional<std::size_t> TypeToolBlock::text_index() const {
    const d::Value* v = text.find("TextIndex");
    if (!v || (v->type != d::type::integer && v->type != d::type::large_integer) || v->integer < 0)
        return std::nullopt;
    return static_cast<std::size_t>(v->integer);
}

// The pointer leads into this block's descriptor. It must not be kept across set_engine_data() or
// other changes to the descriptor's items.
const std::vector<std::uint8_t>* TypeToolBlock::engine_data() const {
    const d::Value* v = text.find("EngineData");
    return v && v->type == d::type::raw_data ? &v->raw : nullptr;
}

// Replaces the whole value, type included, so an entry that was not raw data becomes raw data. The
// plain text entry is left alone; if the characters changed, the caller updates it too.
void TypeToolBlock::set_engine_data(std::vector<std::uint8_t> bytes) {
    d::Value v;
    v.type = d::type::raw_data;
    v.raw = std::move(bytes);
    text.set(d::Identifier("EngineData"), std::move(v));
}

namespace text {

namespace {

// A value of another kind under the key is thrown away and replaced by an empty dictionary. The
// reference points into the parent, so it should not be used after another entry has been added to
// that parent.
Node& child_dict(Node& parent, std::string_view key) {
    Node* n = parent.find(key);
    if (!n || !n->is_dict()) n = &parent.set(key, Node::dict());
    return *n;
}

const Node* editor_text(const Node& root) {
    const Node* t = root.at({"EngineDict", "Editor", "Text"});
    return t && t->kind == Node::Kind::String ? t : nullptr;
}

// The run entries and lengths of a run list ("StyleRun", "ParagraphRun").
struct Runs {
    // The pointers lead into the tree given to runs_of(), so they hold just as long as that tree
    // is not changed. Entry i has length i.
    std::vector<const Node*> entries;
    std::vector<std::size_t> lengths;
};

// An absent run list is accepted and gives no runs, leaving the text without those settings. A
// list that is there must be consistent: two arrays of equal size whose lengths add up to the
// whole text, or it is refused with a FormatException.
Runs runs_of(const Node& root, std::string_view which, std::size_t text_length) {
    Runs out;
    const Node* run = root.at({"EngineDict", which});
    if (!run) return out;
    const Node* array = run->find("RunArray");
    const Node* lengths = run->find("RunLengthArray");
    if (!array || !lengths || !array->is_array() || !lengths->is_array())
        throw FormatException(std::string("Engine data: the ") + std::string(which) + " has no run arrays.");
    if (array->items.size() != lengths->items.size())
        throw FormatException(std::string("Engine data: the ") + std::string(which) +
                              " has a different number of runs and run lengths.");
    std::size_t total = 0;
    for (std::size_t i = 0; i < array->items.size(); ++i) {
        const Node& len = lengths->items[i].value;
        // The negated comparison also refuses NaN, which is neither below nor above anything.
        // Checking the upper limit here keeps the cast to std::size_t below within range.
        if (len.kind != Node::Kind::Number || !(len.number >= 0) || len.number > double(text_length))
            throw FormatException(std::string("Engine data: a run length of the ") + std::string(which) +
                                  " is not a length of the text.");
        out.entries.push_back(&array->items[i].value);
        out.lengths.push_back(static_cast<std::size_t>(len.number));
        total += out.lengths.back();
    }
    // A shorter or longer total would shift run ends against the characters, and the portions
    // would take settings meant for other text. For 7 characters, lengths 3 and 4 pass while 3 and
    // 3 are refused.
    if (total != text_length)
        throw FormatException(std::string("Engine data: the runs of the ") + std::string(which) + " cover " +
                              std::to_string(total) + " characters of " + std::to_string(text_length) + ".");
    return out;
}

// The values a node holds, itself included.
std::size_t nodes_in(const Node& n) {
    // Dictionary entries and array items are both followed to the bottom, so the result measures
    // what one copy of the node costs. A dictionary with two numbers counts as 3.
    std::size_t count = 1;
    for (const Entry& e : n.entries) count += nodes_in(e.value);
    for (const Element& e : n.items) count += nodes_in(e.value);
    return count;
}

// The most values the portions of a text may hold between them: room for
// some ten thousand portions of the runs Photoshop writes (a hundred or so
// values each).
constexpr std::size_t kMostPortionNodes = std::size_t{1} << 21;

// The second dictionary is consulted when the first is absent. If ResourceDict exists but is no
// dictionary, the result is null without a second try.
const Node* resource_dict(const Node& root) {
    const Node* rd = root.find("ResourceDict");
    if (!rd) rd = root.find("DocumentResources");
    return rd && rd->is_dict() ? rd : nullptr;
}

// The default style sheet data of the document and its paragraph sheet.
const Node* default_sheet(const Node& root, std::string_view set, std::string_view data_key, std::size_t index) {
    const Node* rd = resource_dict(root);
    if (!rd) return nullptr;
    const Node* s = rd->find(set);
    if (!s || !s->is_array() || s->items.empty()) return nullptr;
    // An index past the end falls back to the first sheet, so a bad reference still finds
    // defaults.
    if (index >= s->items.size()) index = 0;
    const Node* data = s->items[index].value.find(data_key);
    return data && data->is_dict() ? data : nullptr;
}

// The zero byte marks where one node ends, so that two neighbouring nodes in a snapshot do not run
// together.
void serialise(const Node& n, std::vector<std::uint8_t>& out) {
    auto b = write(n);
    out.insert(out.end(), b.begin(), b.end());
    out.push_back(0);
}

// Compares the written bytes rather than the values, so nodes are equal exactly when they would be
// saved alike.
bool same(const Node& a, const Node& b) {
    return write(a) == write(b);
}

// Replaces the run list's arrays when their written form changes.
void put_runs(Node& run, const std::vector<const Node*>& entries, const std::vector<std::size_t>& lengths) {
    // The entries may stand inside `run`: copy them before it changes. Both
    // arrays are made before either is held, since adding an item to `run`
    // moves its items.
    std::vector<Node> values;
    values.reserve(entries.size());
    for (const Node* n : entries) values.push_back(*n);
    for (const char* key : {"RunArray", "RunLengthArray"})
        if (!run.find(key) || !run.find(key)->is_array()) run.set(key, Node::array());
    Node& array = *run.find("RunArray");
    Node& lens = *run.find("RunLengthArray");
    // Starting from a copy keeps whatever the array node carries besides its items; just the items
    // are built anew.
    Node new_array = array;
    new_array.items.clear();
    for (std::size_t i = 0; i < values.size(); ++i) {
        Element e;
        // Each item reuses the prefix of the old item in its place, and further items take the
        // last old one's. With two old runs and three new ones, the third is laid out like the
        // second; an array that was empty uses one space.
        e.prefix = i < array.items.size() ? array.items[i].prefix
                                          : (array.items.empty() ? std::string(" ") : array.items.back().prefix);
        e.value = std::move(values[i]);
        new_array.items.push_back(std::move(e));
    }
    Node new_lens = lens;
    new_lens.items.clear();
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        Element e;
        e.prefix = i < lens.items.size() ? lens.items[i].prefix
                                         : (lens.items.empty() ? std::string(" ") : lens.items.back().prefix);
        e.value = Node::integer(static_cast<std::int64_t>(lengths[i]));
        new_lens.items.push_back(std::move(e));
    }
    // An array whose written form is unchanged is not touched, so an edit to one run list leaves
    // the other as it was read.
    if (!same(new_array, array)) array = std::move(new_array);
    if (!same(new_lens, lens)) lens = std::move(new_lens);
}

}  // namespace

// This form creates the dictionaries it does not find. Calling it on a portion that lacks them
// changes the portion, and apply() then sees a difference even if no value was set. To look
// without changing, go through a const Portion.
Node& Portion::style() {
    return child_dict(child_dict(style_run, "StyleSheet"), "StyleSheetData");
}
Node& Portion::paragraph() {
    return child_dict(child_dict(paragraph_run, "ParagraphSheet"), "Properties");
}
// Gives null where the other overload would create, so the portion stays as it is.
const Node* Portion::style() const {
    const Node* n = style_run.at({"StyleSheet", "StyleSheetData"});
    return n && n->is_dict() ? n : nullptr;
}
const Node* Portion::paragraph() const {
    const Node* n = paragraph_run.at({"ParagraphSheet", "Properties"});
    return n && n->is_dict() ? n : nullptr;
}

// Cuts the text wherever a style run or a paragraph run ends. With style lengths 3 and 4 and
// paragraph lengths 5 and 2 over 7 characters, the cuts are 3, 5 and 7, giving portions of 3, 2
// and 2 characters. The run entries are pointers into data_.root, which therefore must not change
// until the portions have made their copies.
TextDocument::TextDocument(EngineData data) : data_(std::move(data)) {
    const Node* t = editor_text(data_.root);
    if (!t) throw FormatException("Engine data: the editor holds no text.");
    const std::u16string& all = t->string;
    Runs styles = runs_of(data_.root, "StyleRun", all.size());
    Runs paragraphs = runs_of(data_.root, "ParagraphRun", all.size());
    // Portions end where a style run or a paragraph run ends.
    auto ends_of = [](const Runs& r) {
        std::vector<std::size_t> ends;
        std::size_t e = 0;
        for (std::size_t len : r.lengths) ends.push_back(e += len);
        return ends;
    };
    const std::vector<std::size_t> s_ends = ends_of(styles), p_ends = ends_of(paragraphs);
    std::vector<std::size_t> cuts = s_ends;
    cuts.insert(cuts.end(), p_ends.begin(), p_ends.end());
    // The end of the text is a cut of its own, so the text is covered even if both run lists are
    // absent.
    cuts.push_back(all.size());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // The run a character stands in: the first whose end lies beyond it.
    auto run_at = [](const std::vector<std::size_t>& ends, std::size_t at) {
        // An end belongs to the next run, hence upper_bound: with ends 3 and 7, character 3 is in
        // run 1. Runs of length zero are passed over, as ends 3, 3 and 7 put character 3 in run 2.
        // With no runs the result is 0, equal to the list size, so users of the index compare it
        // with the size first.
        return static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
    };
    // Each portion holds its own copy of the style and paragraph run it
    // stands in: a large run shared by many short runs of the other list is
    // copied once per portion, and is refused before that outgrows any
    // text Photoshop writes.
    auto node_counts = [](const Runs& r) {
        // Counted once per run, so that the check below adds up numbers instead of walking the
        // same trees for each portion.
        std::vector<std::size_t> out;
        out.reserve(r.entries.size());
        for (const Node* n : r.entries) out.push_back(nodes_in(*n));
        return out;
    };
    const std::vector<std::size_t> s_nodes = node_counts(styles), p_nodes = node_counts(paragraphs);
    // Calls f(start, end, style run, paragraph run) for each portion.
    auto each_portion = [&](auto&& f) {
        std::size_t at = 0;
        for (std::size_t cut : cuts) {
            // Skips a cut at 0, which a first run of length zero produces, so no portion starts
            // out empty.
            if (cut <= at) continue;
            f(at, cut, run_at(s_ends, at), run_at(p_ends, at));
            at = cut;
        }
    };
    // This pass over the portions just adds up sizes. It must come before the copying pass, or the
    // memory would be used before the limit could refuse it.
    std::size_t copied = 0;
    each_portion([&](std::size_t, std::size_t, std::size_t si, std::size_t pi) {
        copied += (si < s_nodes.size() ? s_nodes[si] : 0) + (pi < p_nodes.size() ? p_nodes[pi] : 0);
        if (copied > kMostPortionNodes)
            throw FormatException("Engine data: the style and paragraph runs repeat over more than " +
                                  std::to_string(kMostPortionNodes) + " values across the text's portions.");
    });
    each_portion([&](std::size_t at, std::size_t cut, std::size_t si, std::size_t pi) {
        Portion p;
        p.text = all.substr(at, cut - at);
        if (si < styles.entries.size()) p.style_run = *styles.entries[si];
        if (pi < paragraphs.entries.size()) p.paragraph_run = *paragraphs.entries[pi];
        portions_.push_back(std::move(p));
    });
    // The '\r' that closes the last paragraph belongs to the engine data,
    // not to the text the portions show.
    if (!portions_.empty() && !portions_.back().text.empty() && portions_.back().text.back() == u'\r') {
        // Removes a single '\r'; earlier ones are paragraph breaks and stay in the text. If that
        // empties the last portion it goes too, along with its settings, unless it is the sole
        // one: a text of just '\r' keeps one empty portion, so its style is still there for new
        // text.
        portions_.back().text.pop_back();
        if (portions_.back().text.empty() && portions_.size() > 1) portions_.pop_back();
    }
    // The state that apply() compares with. It is taken after the closing '\r' is removed, as the
    // portions then look the way callers see them.
    snapshot_ = snapshot();
}

// Covers the portions and nothing else: characters with the high byte first, then both runs as
// written. Changes made directly in the tree, such as a new font or writing direction, do not show
// here.
std::vector<std::uint8_t> TextDocument::snapshot() const {
    std::vector<std::uint8_t> out;
    for (const Portion& p : portions_) {
        for (char16_t c : p.text) {
            out.push_back(std::uint8_t(c >> 8));
            out.push_back(std::uint8_t(c));
        }
        out.push_back(0);
        serialise(p.style_run, out);
        serialise(p.paragraph_run, out);
    }
    return out;
}

std::u16string TextDocument::text() const {
    std::u16string s;
    for (const Portion& p : portions_) s += p.text;
    return s;
}

// Looks in the portion first, then in the document's style sheet that the portion's paragraph
// names. The result points into the portion or the document, so it lasts no longer than the one it
// came from.
const Node* TextDocument::style_value(const Portion& p, std::string_view key) const {
    if (const Node* s = p.style())
        if (const Node* v = s->find(key)) return v;
    std::size_t sheet = 0;
    if (const Node* ds = p.paragraph_run.at({"ParagraphSheet", "DefaultStyleSheet"}))
        sheet = static_cast<std::size_t>(std::max(0, ds->int32_or(0)));
    if (const Node* d = default_sheet(data_.root, "StyleSheetSet", "StyleSheetData", sheet))
        if (const Node* v = d->find(key)) return v;
    return nullptr;
}

// Unlike the style lookup, the fallback here is the first paragraph sheet, whatever the portion
// refers to.
const Node* TextDocument::paragraph_value(const Portion& p, std::string_view key) const {
    if (const Node* s = p.paragraph())
        if (const Node* v = s->find(key)) return v;
    if (const Node* d = default_sheet(data_.root, "ParagraphSheetSet", "Properties", 0))
        if (const Node* v = d->find(key)) return v;
    return nullptr;
}

std::vector<FontInfo> TextDocument::fonts() const {
    std::vector<FontInfo> out;
    const Node* rd = resource_dict(data_.root);
    const Node* set = rd ? rd->find("FontSet") : nullptr;
    if (!set || !set->is_array()) return out;
    // Every entry yields a FontInfo, even one without a usable name, because styles refer to fonts
    // by position and a skipped entry would shift those after it.
    for (const Element& e : set->items) {
        FontInfo f;
        if (const Node* n = e.value.find("Name"); n && n->kind == Node::Kind::String) f.name = n->string;
        if (const Node* n = e.value.find("Script")) f.script = n->int32_or(0);
        if (const Node* n = e.value.find("FontType")) f.font_type = n->int32_or(0);
        if (const Node* n = e.value.find("Synthetic")) f.synthetic = n->int32_or(0);
        out.push_back(std::move(f));
    }
    return out;
}

// Returns the position of the first font with exactly this name, and adds the font if there is
// none. An addition changes the document at once, without apply().
std::int32_t TextDocument::font_index(std::u16string_view name) {
    const auto list = fonts();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return static_cast<std::int32_t>(i);
    // New fonts go into both font sets, which Photoshop keeps alike.
    std::int32_t index = static_cast<std::int32_t>(list.size());
    for (const char* which : {"ResourceDict", "DocumentResources"}) {
        Node* rd = data_.root.find(which);
        if (!rd || !rd->is_dict()) {
            if (std::string_view(which) == "DocumentResources") continue;
            rd = &data_.root.set(which, Node::dict());
        }
        Node* set = rd->find("FontSet");
        if (!set || !set->is_array()) set = &rd->set("FontSet", Node::array());
        // A new font starts as a copy of the last one in the set, so keys beyond the four set
        // below are carried over. The copy is made before push(), which may move the items.
        Node f = set->items.empty() ? Node::dict() : set->items.back().value;
        f.set("Name", Node::string_of(name));
        f.set("Script", Node::integer(0));
        f.set("FontType", Node::integer(1));
        f.set("Synthetic", Node::integer(0));
        set->push(std::move(f));
        index = static_cast<std::int32_t>(set->items.size() - 1);
    }
    return index;
}

// Settings come from the portion given, else from the last portion, else from the style run list's
// default; in that last case no paragraph settings are filled in. The portion is returned, not
// added to the document.
Portion TextDocument::make_portion(const Portion* like, std::u16string_view text) const {
    Portion p;
    if (like) {
        p.style_run = like->style_run;
        p.paragraph_run = like->paragraph_run;
    } else if (!portions_.empty()) {
        p.style_run = portions_.back().style_run;
        p.paragraph_run = portions_.back().paragraph_run;
    } else if (const Node* run = data_.root.at({"EngineDict", "StyleRun", "DefaultRunData"})) {
        p.style_run = *run;
    }
    p.text = std::u16string(text);
    return p;
}

// Rebuilds the text and both run lists from the portions. Returns false and leaves the tree alone
// if the portions are as they were at the last snapshot.
bool TextDocument::apply() {
    if (snapshot() == snapshot_) return false;
    std::u16string all;
    std::vector<const Node*> style_entries, para_entries;
    std::vector<std::size_t> style_lengths, para_lengths;
    std::vector<std::size_t> starts;  // portion index of each character
    for (std::size_t i = 0; i < portions_.size(); ++i) {
        const Portion& p = portions_[i];
        // An empty portion has no characters to carry its settings, so it gets no run; a run of
        // length zero would add nothing to the text.
        if (p.text.empty()) continue;
        all += p.text;
        starts.insert(starts.end(), p.text.size(), i);
        // Neighbours with the same written style become one run, which undoes cuts that were there
        // just because a paragraph run ended.
        if (!style_entries.empty() && same(*style_entries.back(), p.style_run)) {
            style_lengths.back() += p.text.size();
        } else {
            style_entries.push_back(&p.style_run);
            style_lengths.push_back(p.text.size());
        }
    }
    // The closing '\r' belongs to the portion of the last character, or to the last portion if
    // there are no characters at all.
    std::size_t last = portions_.empty() ? 0 : portions_.size() - 1;
    if (!starts.empty()) last = starts.back();
    // The engine data closes the last paragraph with '\r'.
    if (portions_.empty()) {
        // The portion must be added before pointers into portions_ are taken, since growing the
        // vector moves its elements. The list is empty here, so none have been taken yet.
        portions_.push_back(make_portion(nullptr, u""));
        last = 0;
    }
    all.push_back(u'\r');
    starts.push_back(last);
    // For a text without characters, a run of length 0 is opened here and the line below raises it
    // to 1, the length of the closing '\r'.
    if (style_entries.empty()) {
        style_entries.push_back(&portions_[last].style_run);
        style_lengths.push_back(0);
    }
    style_lengths.back() += 1;
    // Paragraph runs follow the paragraphs: each takes the settings of the
    // portion its first character stands in.
    std::size_t begin = 0;
    // The text "ab\rc" has become "ab\rc\r" by now, which gives paragraphs of 3 and 2 characters,
    // or one run of 5 if their settings match. As the text ends in '\r', no characters are left
    // over and the lengths add up to its size, as runs_of() demands on the next read.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] != u'\r') continue;
        const Node* entry = &portions_[starts[begin]].paragraph_run;
        const std::size_t len = i + 1 - begin;
        if (!para_entries.empty() && same(*para_entries.back(), *entry)) {
            para_lengths.back() += len;
        } else {
            para_entries.push_back(entry);
            para_lengths.push_back(len);
        }
        begin = i + 1;
    }
    // The editor reference is finished with before the run lists are looked up, because adding one
    // of them to dict may move the entries it points into.
    Node& dict = child_dict(data_.root, "EngineDict");
    Node& editor = child_dict(dict, "Editor");
    Node* text = editor.find("Text");
    if (!text || text->kind != Node::Kind::String || text->string != all) editor.set("Text", Node::string_of(all));
    // The entries point into portions_, not into the tree, so changing the tree here leaves them
    // valid.
    put_runs(child_dict(dict, "StyleRun"), style_entries, style_lengths);
    put_runs(child_dict(dict, "ParagraphRun"), para_entries, para_lengths);
    // Makes the present state the new baseline, so that a second call without further edits
    // returns false.
    snapshot_ = snapshot();
    return true;
}

std::int32_t TextDocument::writing_direction() const {
    const Node* n = data_.root.at({"EngineDict", "Rendered", "Shapes", "WritingDirection"});
    return n ? n->int32_or(0) : 0;
}

// Creates the dictionaries on the way if needed and writes straight into the tree; apply() neither
// needs to run for this nor reports it.
void TextDocument::set_writing_direction(std::int32_t v) {
    Node& shapes = child_dict(child_dict(child_dict(data_.root, "EngineDict"), "Rendered"), "Shapes");
    Node* n = shapes.find("WritingDirection");
    if (n) {
        n->set_number(v);
    } else {
        shapes.set("WritingDirection", Node::integer(v));
    }
}

namespace {

// The first shape's box bounds (left, top, right, bottom) when it is box text.
template <class N>
N* box_bounds_of(N& root) {
    // A template so that one body serves the const reader and the writer. Anything off the
    // expected path, a shape type other than 1 or an array without exactly four items gives null.
    N* shapes = root.at({"EngineDict", "Rendered", "Shapes", "Children"});
    if (!shapes || !shapes->is_array() || shapes->items.empty()) return nullptr;
    N* ps = shapes->items[0].value.at({"Cookie", "Photoshop"});
    N* type = ps ? ps->find("ShapeType") : nullptr;
    N* bb = ps ? ps->find("BoxBounds") : nullptr;
    if (!type || type->number_or(0) != 1 || !bb || !bb->is_array() || bb->items.size() != 4) return nullptr;
    return bb;
}

}  // namespace

std::optional<std::array<double, 4>> TextDocument::box_bounds() const {
    const Node* bb = box_bounds_of(data_.root);
    if (!bb) return std::nullopt;
    std::array<double, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = bb->items[i].value.number_or(0);
    return out;
}

// Keeps the starting edge and moves the opposite one. With bounds 10, 20, 110, 60 and a width of
// 50, horizontal text gets a right edge of 10 + 50 = 60, while vertical text gets a bottom edge of
// 20 + 50 = 70. Returns false, changing nothing, if there is no box.
bool TextDocument::set_box_width(double width) {
    Node* bb = box_bounds_of(data_.root);
    if (!bb) return false;
    // Vertical text runs its lines down the box.
    const std::size_t from = writing_direction() == 2 ? 1 : 0;
    bb->items[from + 2].value.set_number(bb->items[from].value.number_or(0) + width);
    return true;
}

// Builds a complete tree with one font and one style over the whole text, in the shape the
// TextDocument constructor accepts. It has no Rendered entry, so box_bounds() finds no box in the
// result and writing_direction() gives 0.
EngineData default_engine_data(std::u16string_view text, std::u16string_view font, double size,
                               const std::array<double, 4>& argb) {
    // The four numbers keep the order of the argument. Fill and stroke get the same colour, but
    // StrokeFlag is off.
    auto color = [&] {
        Node c = Node::dict();
        c.set("Type", Node::integer(1));
        Node values = Node::array();
        for (double v : argb) values.push(Node::real(v));
        c.set("Values", std::move(values));
        return c;
    };
    auto numbers = [](std::initializer_list<double> list) {
        Node a = Node::array();
        for (double v : list) a.push(Node::real(v));
        return a;
    };
    Node style = Node::dict();
    // The position in the font set built further down, whose single entry is the font asked for.
    style.set("Font", Node::integer(0));
    style.set("FontSize", Node::real(size));
    style.set("FauxBold", Node::boolean_of(false));
    style.set("FauxItalic", Node::boolean_of(false));
    style.set("AutoLeading", Node::boolean_of(true));
    style.set("Leading", Node::real(0));
    style.set("HorizontalScale", Node::real(1));
    style.set("VerticalScale", Node::real(1));
    style.set("Tracking", Node::integer(0));
    style.set("AutoKerning", Node::boolean_of(true));
    style.set("Kerning", Node::integer(0));
    style.set("BaselineShift", Node::real(0));
    style.set("FontCaps", Node::integer(0));
    style.set("FontBaseline", Node::integer(0));
    style.set("Underline", Node::boolean_of(false));
    style.set("Strikethrough", Node::boolean_of(false));
    style.set("Ligatures", Node::boolean_of(true));
    style.set("DLigatures", Node::boolean_of(false));
    style.set("BaselineDirection", Node::integer(2));
    style.set("Language", Node::integer(0));
    style.set("NoBreak", Node::boolean_of(false));
    style.set("FillColor", color());
    style.set("StrokeColor", color());
    style.set("FillFlag", Node::boolean_of(true));
    style.set("StrokeFlag", Node::boolean_of(false));
    style.set("HindiNumbers", Node::boolean_of(false));

    Node props = Node::dict();
    props.set("Justification", Node::integer(0));
    props.set("FirstLineIndent", Node::real(0));
    props.set("StartIndent", Node::real(0));
    props.set("EndIndent", Node::real(0));
    props.set("SpaceBefore", Node::real(0));
    props.set("SpaceAfter", Node::real(0));
    props.set("AutoHyphenate", Node::boolean_of(true));
    props.set("HyphenatedWordSize", Node::integer(6));
    props.set("PreHyphen", Node::integer(2));
    props.set("PostHyphen", Node::integer(2));
    props.set("ConsecutiveHyphens", Node::integer(8));
    props.set("Zone", Node::real(36));
    props.set("WordSpacing", numbers({0.8, 1.0, 1.33}));
    props.set("LetterSpacing", numbers({0, 0, 0}));
    props.set("GlyphSpacing", numbers({1, 1, 1}));
    props.set("AutoLeading", Node::real(1.2));
    props.set("LeadingType", Node::integer(0));
    props.set("Hanging", Node::boolean_of(false));
    props.set("Burasagari", Node::boolean_of(false));
    props.set("KinsokuOrder", Node::integer(0));
    props.set("EveryLineComposer", Node::boolean_of(false));

    Node para_sheet = Node::dict();
    para_sheet.set("DefaultStyleSheet", Node::integer(0));
    para_sheet.set("Properties", props);
    Node adjustments = Node::dict();
    adjustments.set("Axis", numbers({1, 0, 1}));
    adjustments.set("XY", numbers({0, 0}));
    Node para_run = Node::dict();
    para_run.set("ParagraphSheet", para_sheet);
    para_run.set("Adjustments", adjustments);

    Node sheet = Node::dict();
    sheet.set("StyleSheetData", style);
    Node style_run = Node::dict();
    style_run.set("StyleSheet", sheet);

    std::u16string all(text);
    // Added before the run lists are made, as their lengths have to count it: "Hi" is stored as 3
    // characters with a run length of 3.
    all.push_back(u'\r');
    // One run covers everything, even if the text has several paragraphs, and the same entry is
    // the list's default, which make_portion() can fall back on for styles.
    auto run_list = [&](const Node& entry) {
        Node r = Node::dict();
        r.set("DefaultRunData", entry);
        Node array = Node::array();
        array.push(entry);
        r.set("RunArray", std::move(array));
        Node lens = Node::array();
        lens.push(Node::integer(static_cast<std::int64_t>(all.size())));
        r.set("RunLengthArray", std::move(lens));
        r.set("IsJoinable", Node::integer(1));
        return r;
    };

    Node editor = Node::dict();
    editor.set("Text", Node::string_of(all));
    Node engine_dict = Node::dict();
    engine_dict.set("Editor", editor);
    engine_dict.set("ParagraphRun", run_list(para_run));
    engine_dict.set("StyleRun", run_list(style_run));
    engine_dict.set("AntiAlias", Node::integer(4));
    engine_dict.set("UseFractionalGlyphWidths", Node::boolean_of(true));

    Node font_entry = Node::dict();
    font_entry.set("Name", Node::string_of(font));
    font_entry.set("Script", Node::integer(0));
    font_entry.set("FontType", Node::integer(1));
    font_entry.set("Synthetic", Node::integer(0));
    Node font_set = Node::array();
    font_set.push(font_entry);
    Node style_sheet_set = Node::array();
    {
        Node normal = Node::dict();
        normal.set("Name", Node::string_of(u"Normal RGB"));
        // The sheet repeats the values of the run, so style_value() still finds the same answer
        // for a key that a portion does not hold.
        normal.set("StyleSheetData", style);
        style_sheet_set.push(std::move(normal));
    }
    Node para_sheet_set = Node::array();
    {
        Node normal = Node::dict();
        normal.set("Name", Node::string_of(u"Normal RGB"));
        normal.set("DefaultStyleSheet", Node::integer(0));
        normal.set("Properties", props);
        para_sheet_set.push(std::move(normal));
    }
    Node resources = Node::dict();
    resources.set("FontSet", font_set);
    resources.set("StyleSheetSet", style_sheet_set);
    resources.set("ParagraphSheetSet", para_sheet_set);
    resources.set("TheNormalStyleSheet", Node::integer(0));
    resources.set("TheNormalParagraphSheet", Node::integer(0));

    EngineData d;
    d.prefix = "\n\n";
    d.root = Node::dict();
    d.root.set("EngineDict", std::move(engine_dict));
    // Copied into the first key and moved into the second; the other way round, the copy would be
    // taken from an emptied node. Both hold the same font set, which font_index() then extends
    // together.
    d.root.set("ResourceDict", resources);
    d.root.set("DocumentResources", std::move(resources));
    d.root.close_prefix = "\n";
    return d;
}

}  // namespace text

}  // namespace vemora::engine::psd
