// Engine data and type-tool records: hand-made engine data text, the
// corpus's text layers and 'Txt2' blocks read and written back unchanged,
// the portions of known files, edits written back with consistent runs,
// and bad text refused with an error naming the offset.
#include "vemora/engine/psd/type_tool.hpp"
#include "vemora/engine/drawing/font_settings.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/text_render.hpp"

#include "core/child_process.hpp"
#include "support/corpus.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::engine::testing::corpus_root;
using vemora::engine::testing::for_each_document;
using vemora::engine::test_process::in_child_within;
namespace fs = std::filesystem;
namespace tx = vemora::engine::psd::text;
using namespace std::string_literals;

// AddressSanitizer reserves address space past any limit a test may set.
#if defined(__SANITIZE_ADDRESS__)
#define VEMORA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMORA_TEST_ASAN 1
#endif
#endif
#ifndef VEMORA_TEST_ASAN
#define VEMORA_TEST_ASAN 0
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

const TaggedBlock* type_block(const Layer& l) {
    return l.blocks().find(fourcc("TySh"));
}

}  // namespace

TEST(EngineData, ParsesEveryKindAndWritesBack) {
    // Tabs, newlines, a name value, a hex string, escapes, nesting.
    const std::string src =
        "\n\n<<\n\t/A 1\n\t/B -.5\n\t/C [ 1.0 true false ]\n\t/D (\xFE\xFF\x00H\x00\\(\x00)\n\t/E /Name\n"
        "\t/F <0A1b>\n\t/G <<\n\t\t/0 << >>\n\t>>\n\t/H [ ]\n>>\n\x00"s;
    const Bytes in = bytes_of(std::string_view(src.data(), src.size()));
    const tx::EngineData d = tx::parse(in);
    EXPECT_EQ(tx::write(d), in);
    const tx::Node& r = d.root;
    ASSERT_TRUE(r.is_dict());
    EXPECT_EQ(r.find("A")->number, 1);
    EXPECT_TRUE(r.find("A")->is_integer());
    EXPECT_EQ(r.find("B")->number, -0.5);
    EXPECT_FALSE(r.find("B")->is_integer());
    ASSERT_EQ(r.find("C")->items.size(), 3u);
    EXPECT_TRUE(r.find("C")->items[1].value.boolean);
    EXPECT_EQ(r.find("D")->string, u"H(");
    EXPECT_EQ(r.find("E")->kind, tx::Node::Kind::Name);
    EXPECT_EQ(r.find("E")->token, "Name");
    EXPECT_EQ(r.find("F")->token, "0A1b");
    EXPECT_TRUE(r.at({"G", "0"})->is_dict());
    EXPECT_TRUE(r.find("H")->items.empty());
    EXPECT_EQ(d.trailer, (Bytes{'\n', 0}));
}

// The document's Txt2 text holds its top entries without brackets.
TEST(EngineData, BareEntriesReadAndWriteBack) {
    const Bytes in = bytes_of(
        " /98 << /0 7 >> /0 << /1 [ (\xFE\xFF\x00"
        "a) ] >>\n"s);
    const tx::EngineData d = tx::parse(in);
    EXPECT_TRUE(d.bare);
    EXPECT_EQ(d.root.at({"98", "0"})->number, 7);
    EXPECT_EQ(d.root.at({"0", "1"})->items[0].value.string, u"a");
    EXPECT_EQ(tx::write(d), in);
    EXPECT_THROW(tx::parse(bytes_of(" /98 << /0 7 >> 5")), FormatException);
}

// The texts of a document's text objects, under named keys and under the
// numbered keys of newer files; other layouts hold none.
TEST(EngineData, TextObjectsInBothKeyForms) {
    const tx::EngineData named =
        tx::parse(bytes_of(" /DocumentObjects << /TextObjects [ << /Model << /Text (\xFE\xFF\x00"
                           "a\x00\r) >> >> << /Model << /Text (b) >> >> ] >>"s));
    EXPECT_EQ(tx::text_objects(named), (std::vector<std::u16string>{u"a", u"b"}));
    const tx::EngineData numbered =
        tx::parse(bytes_of(" /0 << >> /1 << /1 [ << /0 << /0 (\xFE\xFF\x00"
                           "x\x00\r\x00y\x00\r) >> >> << /1 5 >> ] >>"s));
    EXPECT_EQ(tx::text_objects(numbered), (std::vector<std::u16string>{u"x\ry"}));
    EXPECT_TRUE(tx::text_objects(tx::parse(bytes_of("<< /1 << /1 7 >> >>"))).empty());
}

// A text object added to a document's 'Txt2' data: made like the first
// object in the data's own key form, its runs cover the new text, its frame
// is the box (four straight Bezier sides) or a point; the objects that were
// there stay as they were; the data reads back.
TEST(EngineData, AddedTextObjects) {
    if (!fs::exists(corpus_root())) GTEST_SKIP() << "no corpus";
    struct Case {
        const char* file;
        std::vector<std::string_view> objects, frames, runs, length;
    };
    const Case cases[] = {
        {"agpsd/text-simple2/src.psd", {"1", "1"}, {"0", "8", "0"}, {"0", "5"}, {"0", "1"}},
        {"psdtools/text.psd",
         {"DocumentObjects", "TextObjects"},
         {"DocumentResources", "TextFrameSet", "Resources"},
         {"Model", "StyleRun"},
         {"RunArray", "Length"}},
    };
    auto at = [](const tx::Node& n, const std::vector<std::string_view>& path) {
        const tx::Node* p = &n;
        for (std::string_view k : path) p = p && p->is_dict() ? p->find(k) : nullptr;
        return p;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Document d = Document::open((fs::path(corpus_root()) / c.file).string());
        const TaggedBlock* b = d.global_blocks().find(fourcc("Txt2"));
        ASSERT_NE(b, nullptr);
        tx::EngineData data = tx::parse(b->data);
        const std::vector<std::u16string> before = tx::text_objects(data);
        const tx::Node* objects = at(data.root, c.objects);
        ASSERT_TRUE(objects && objects->is_array());
        const std::vector<std::uint8_t> first = tx::write(objects->items.front().value);
        const std::size_t frames = at(data.root, c.frames)->items.size();

        const std::int32_t index = tx::add_text_object(data, u"New text\rtwo", {10, 20, 110, 70});
        EXPECT_EQ(index, static_cast<std::int32_t>(before.size()));
        const tx::EngineData back = tx::parse(tx::write(data));
        std::vector<std::u16string> after = before;
        after.push_back(u"New text\rtwo");
        EXPECT_EQ(tx::text_objects(back), after);
        objects = at(back.root, c.objects);
        EXPECT_EQ(tx::write(objects->items.front().value), first);
        const tx::Node& added = objects->items.back().value;
        const tx::Node* runs = at(added, c.runs);
        ASSERT_NE(runs, nullptr);
        const tx::Node* run_array = at(*runs, {c.length[0]});
        ASSERT_TRUE(run_array && run_array->is_array());
        ASSERT_EQ(run_array->items.size(), 1u);
        EXPECT_EQ(at(run_array->items[0].value, {c.length[1]})->number, 13);
        // The frame it stands in.
        const tx::Node* frame_list = at(back.root, c.frames);
        ASSERT_EQ(frame_list->items.size(), frames + 1);
        const bool named = c.objects[0] == "DocumentObjects";
        const tx::Node* link = at(added, {named ? "View" : "1", named ? "Frames" : "0"});
        ASSERT_TRUE(link && link->items.size() == 1);
        EXPECT_EQ(at(link->items[0].value, {named ? "Resource" : "0"})->number, double(frames));
        const tx::Node& frame = *at(frame_list->items.back().value, {named ? "Resource" : "0"});
        const tx::Node* points = at(frame, {named ? "Bezier" : "1", named ? "Points" : "0"});
        ASSERT_TRUE(points && points->items.size() == 32);
        const double want[] = {10, 20, 10, 20, 110, 20, 110, 20};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(points->items[i].value.number, want[i]) << i;
        EXPECT_EQ(points->items[16].value.number, 110);
        EXPECT_EQ(points->items[17].value.number, 70);
        EXPECT_EQ(at(frame, {named ? "Data" : "2", named ? "Type" : "0"})->number, 1);

        // Point text: a frame without a box type.
        EXPECT_EQ(tx::add_text_object(data, u"p", {0, 0, 0, 0}), index + 1);
        const tx::Node& pf = *at(at(data.root, c.frames)->items.back().value, {named ? "Resource" : "0"});
        EXPECT_EQ(at(pf, {named ? "Data" : "2", named ? "Type" : "0"}), nullptr);
        EXPECT_THROW(tx::add_text_object(data, u"x", {10, 0, 5, 0}), ArgumentException);
        EXPECT_THROW(tx::add_text_object(data, u"x", {0, 0, std::nan(""), 1}), ArgumentException);
    }
    // Data without objects gets the named form and the default sheets.
    tx::EngineData empty = tx::parse(bytes_of("\n\n<<\n>>"));
    EXPECT_EQ(tx::add_text_object(empty, u"Only", {0, 0, 50, 20}), 0);
    const tx::EngineData back = tx::parse(tx::write(empty));
    EXPECT_EQ(tx::text_objects(back), std::vector<std::u16string>{u"Only"});
    EXPECT_NE(back.root.at({"DocumentObjects", "TextObjects"}), nullptr);
    // Text objects that are not a list are refused.
    tx::EngineData odd = tx::parse(bytes_of(" /DocumentObjects << /TextObjects 5 >>"));
    EXPECT_THROW(tx::add_text_object(odd, u"x", {0, 0, 1, 1}), FormatException);
}

// Text objects added to a document's 'Txt2' block one after another wait
// in one reading of it and are written when the block is next read: the
// bytes are those that adding each object to the block as written before
// gives, whoever reads them (a lookup, all blocks, a copy, a save), and
// what replaces the block or refuses an object loses nothing else.
TEST(EngineData, TextObjectsAddedToTheDocumentsBlock) {
    struct Case {
        std::string name;
        Bytes data;
    };
    std::vector<Case> cases = {{"empty", bytes_of("\n\n<<\n>>")}};
    for (const char* file : {"agpsd/text-simple2/src.psd", "psdtools/text.psd"}) {
        const fs::path path = fs::path(corpus_root()) / file;
        if (!fs::exists(path)) continue;
        cases.push_back({file, Document::open(path.string()).global_blocks().find(fourcc("Txt2"))->data});
    }
    const FourCC key = fourcc("Txt2");
    const std::array<double, 4> box{10, 20, 110, 70}, point{0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each object added to the bytes the last one left.
        std::vector<Bytes> steps{c.data};
        for (int i = 0; i < 6; ++i) {
            tx::EngineData d = tx::parse(steps.back());
            tx::add_text_object(d, u"Line " + std::u16string(1, char16_t(u'a' + i)), i % 2 ? point : box);
            steps.push_back(tx::write(d));
        }
        auto add = [&](TaggedBlocks& blocks, int i) {
            return tx::add_text_object(blocks, u"Line " + std::u16string(1, char16_t(u'a' + i)), i % 2 ? point : box);
        };
        auto fresh = [&] {
            Document doc = Document::create(40, 30);
            doc.global_blocks().set_data(key, c.data);
            return doc;
        };

        // All six before a read; every reader sees them.
        Document doc = fresh();
        const std::int32_t first = add(doc.global_blocks(), 0);
        for (int i = 1; i < 6; ++i) EXPECT_EQ(add(doc.global_blocks(), i), first + i);
        const Document copy = doc;
        EXPECT_EQ(copy.global_blocks().find(key)->data, steps[6]);
        EXPECT_EQ(std::as_const(doc.global_blocks()).items().back().data, steps[6]);
        EXPECT_EQ(std::as_const(doc.global_blocks()).find(key)->data, steps[6]);
        // Added after reads (the reading of the block goes on) and after a
        // copy (which takes none of the copy's later objects).
        Document other = fresh();
        for (int i = 0; i < 6; ++i) {
            add(other.global_blocks(), i);
            EXPECT_EQ(std::as_const(other.global_blocks()).find(key)->data, steps[i + 1]) << i;
        }
        Document split = fresh();
        for (int i = 0; i < 3; ++i) add(split.global_blocks(), i);
        Document half = split;
        for (int i = 3; i < 6; ++i) add(split.global_blocks(), i);
        EXPECT_EQ(half.global_blocks().find(key)->data, steps[3]);
        EXPECT_EQ(split.global_blocks().find(key)->data, steps[6]);
        // A save writes them.
        Document saved = fresh();
        for (int i = 0; i < 6; ++i) add(saved.global_blocks(), i);
        const fs::path out = fs::temp_directory_path() / ("vemora-txt2-" + std::to_string(::getpid()) + ".psd");
        saved.save(out.string());
        EXPECT_EQ(Document::open(out.string()).global_blocks().find(key)->data, steps[6]);
        fs::remove(out);
        // New bytes set for the block replace the waiting objects; the next
        // object is added to them.
        Document replaced = fresh();
        add(replaced.global_blocks(), 0);
        replaced.global_blocks().set_data(key, steps[3]);
        EXPECT_EQ(add(replaced.global_blocks(), 3), first + 3);
        EXPECT_EQ(replaced.global_blocks().find(key)->data, steps[4]);
        // A refused object leaves those before it.
        Document refused = fresh();
        add(refused.global_blocks(), 0);
        EXPECT_THROW(tx::add_text_object(refused.global_blocks(), u"x", {5, 0, 0, 0}), ArgumentException);
        EXPECT_EQ(refused.global_blocks().find(key)->data, steps[1]);
        // Removed, the block takes its objects with it.
        add(refused.global_blocks(), 1);
        refused.global_blocks().remove(key);
        EXPECT_EQ(refused.global_blocks().find(key), nullptr);
        EXPECT_THROW(add(refused.global_blocks(), 2), InvalidOperationException);
    }
    // Data whose text objects are not a list refuses the object before it
    // changes anything: the objects added before it stay, and nothing else.
    Document odd = Document::create(10, 10);
    odd.global_blocks().set_data(key, bytes_of(" /DocumentResources << >> /DocumentObjects << /TextObjects 5 >>"));
    const Bytes before = odd.global_blocks().find(key)->data;
    EXPECT_THROW(tx::add_text_object(odd.global_blocks(), u"x", {0, 0, 1, 1}), FormatException);
    EXPECT_EQ(odd.global_blocks().find(key)->data, before);
}

TEST(EngineData, EditsWriteInPhotoshopsForm) {
    tx::EngineData d = tx::parse(bytes_of("<<\n\t/Size 12.0\n\t/Count 3\n\t/On true\n>>"));
    d.root.find("Size")->set_number(0.25);
    d.root.find("Count")->set_number(7);
    d.root.find("On")->set_bool(false);
    d.root.set("Text", tx::Node::string_of(u"a)\\"));
    const Bytes out = tx::write(d);
    const std::string s(out.begin(), out.end());
    EXPECT_EQ(s,
              "<<\n\t/Size .25\n\t/Count 7\n\t/On false\n\t/Text (\xFE\xFF\x00"
              "a\x00\\)\x00\\\\)\n>>"s);
    EXPECT_EQ(tx::parse(out).root.find("Text")->string, u"a)\\");
    for (auto [v, text] : std::vector<std::pair<double, std::string>>{
             {0, "0.0"}, {60, "60.0"}, {-0.5, "-.5"}, {1.33, "1.33"}, {0.84886, ".84886"}})
        EXPECT_EQ(tx::format_real(v), text) << v;
    // Numbers far past any a text holds keep every digit of their whole part.
    for (double v : {1e57, -1e60, 1e300, -std::numeric_limits<double>::max()}) {
        const std::string text = tx::format_real(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        EXPECT_EQ(text.substr(text.size() - 2), ".0") << v;
    }
}

TEST(EngineData, BadTextIsRefusedWithItsOffset) {
    const std::vector<std::string> cases = {
        "",          "<<",          "<< /A",        "<< /A (abc >>", "<< /A [ 1 2 >>",
        "<< A 1 >>", "<< /A 1x >>", "<< /A <0F >>", "[ 1 ]",         "<< /A ) >>"};
    for (const std::string& c : cases) {
        try {
            tx::parse(bytes_of(c));
            ADD_FAILURE() << "accepted: " << c;
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find("offset"), std::string::npos) << c;
        }
    }
    // Deep nesting ends in an error, not in a stack overflow.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<< /A ";
    EXPECT_THROW(tx::parse(bytes_of(deep)), FormatException);
}

// Engine data may hold any number where a whole one is meant (a font's
// script, a choice, an index): each is read held to the 32-bit range, a NaN
// as if it were missing, and text with such values still draws.
TEST(EngineData, NumbersPastTheIntegerRangeAreHeld) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max(), lo = std::numeric_limits<std::int32_t>::min();
    const struct {
        double value;
        std::int32_t read;
    } cases[] = {{3.3e27, hi}, {-3.3e27, lo}, {inf, hi}, {-inf, lo}, {std::nan(""), 7}, {-7.9, -7}};
    for (const auto& c : cases) {
        tx::Node n = tx::Node::integer(1);
        n.set_number(c.value);
        EXPECT_EQ(n.int32_or(7), c.read) << c.value;
    }
    EXPECT_EQ(tx::Node::string_of(u"1").int32_or(7), 7);

    const TypeToolBlock block = [] {
        const auto data = tx::default_engine_data(u"Hi", u"DejaVuSans", 20, {1, 1, 0, 0});
        return make_type_tool(data, u"Hi", {1, 0, 0, 1, 10, 30}, {0, -16, 40, 4});
    }();
    for (const auto& c : cases) {
        tx::EngineData data = [] {
            tx::TextDocument made(tx::default_engine_data(u"Hi", u"DejaVuSans", 20, {1, 1, 0, 0}));
            made.set_writing_direction(0);
            return made.data();
        }();
        tx::Node* fonts = data.root.at({"ResourceDict", "FontSet"});
        ASSERT_TRUE(fonts && fonts->is_array() && !fonts->items.empty());
        for (const char* key : {"Script", "FontType", "Synthetic"})
            fonts->items[0].value.set(key, tx::Node::real(c.value));
        data.root.at({"EngineDict", "AntiAlias"})->set_number(c.value);
        data.root.at({"EngineDict", "Rendered", "Shapes", "WritingDirection"})->set_number(c.value);
        tx::TextDocument doc(data);
        tx::Portion& p = doc.portions()[0];
        for (const char* key : {"Font", "FontCaps", "FontBaseline"}) p.style().set(key, tx::Node::real(c.value));
        p.paragraph().find("Justification")->set_number(c.value);
        doc.apply();
        const std::int32_t read = std::isnan(c.value) ? 0 : c.read;
        const auto set = doc.fonts();
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0].script, read) << c.value;
        EXPECT_EQ(set[0].font_type, read) << c.value;
        EXPECT_EQ(set[0].synthetic, read) << c.value;
        EXPECT_EQ(doc.writing_direction(), read) << c.value;
        // A font index outside the set names no font of it: the text is
        // still drawn, in a stand-in.
        EXPECT_NO_THROW((void)tx::render(block, doc, 100, 50)) << c.value;
    }
}

// Every type-tool record and 'Txt2' block of the corpus writes back to its
// bytes, and so does its engine data.
TEST(TypeTool, CorpusRecordsRoundTrip) {
    if (!fs::exists(corpus_root())) GTEST_SKIP() << "no corpus";
    std::size_t records = 0, global = 0, paths = 0;
    for_each_document([&](const Document& d, const std::string& where) {
        for (const Layer& l : d.layers()) {
            const TaggedBlock* b = type_block(l);
            if (!b) continue;
            const TypeToolBlock t = parse_type_tool(b->data);
            EXPECT_EQ(encode(t), b->data) << where;
            ASSERT_NE(t.engine_data(), nullptr) << where;
            const tx::EngineData ed = tx::parse(*t.engine_data());
            EXPECT_EQ(tx::write(ed), *t.engine_data()) << where;
            tx::TextDocument doc(ed);
            std::u16string plain = t.plain_text();
            // The descriptor's text and the portions' are the same text.
            EXPECT_EQ(doc.text(), plain) << where;
            EXPECT_FALSE(doc.apply()) << where;
            EXPECT_EQ(tx::write(doc.data()), *t.engine_data()) << where;
            // Its path, where the document's text lays it along one.
            std::optional<tx::TextPath> path;
            EXPECT_NO_THROW(path = tx::path_of(d, t)) << where;
            paths += path.has_value();
            ++records;
        }
        if (const TaggedBlock* b = d.global_blocks().find(fourcc("Txt2"))) {
            EXPECT_EQ(tx::write(tx::parse(b->data)), b->data) << where;
            ++global;
        }
    });
    EXPECT_GE(records, 5u);
    EXPECT_GE(global, 3u);
    EXPECT_GE(paths, 1u);
}

// The portions of a known file: "Hello\rWorld" in five colour runs and two
// paragraphs (centred, then left) split into six portions.
TEST(TypeTool, PortionsOfAKnownFile) {
    const fs::path file = corpus_root() / "agpsd/text-simple2/src.psd";
    if (!fs::exists(file)) GTEST_SKIP() << "no corpus";
    const Document d = Document::open(file.string());
    const TaggedBlock* b = nullptr;
    for (const Layer& l : d.layers())
        if ((b = type_block(l))) break;
    ASSERT_NE(b, nullptr);
    const TypeToolBlock t = parse_type_tool(b->data);
    EXPECT_EQ(t.transform[4], 43);
    EXPECT_EQ(t.transform[5], 81.5);
    tx::TextDocument doc(tx::parse(*t.engine_data()));
    std::vector<std::u16string> texts;
    for (const tx::Portion& p : doc.portions()) texts.push_back(p.text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"H", u"e", u"llo\r", u"Wo", u"rl", u"d"}));
    const auto& ps = doc.portions();
    EXPECT_EQ(doc.paragraph_value(ps[0], "Justification")->number, 2);
    EXPECT_EQ(doc.paragraph_value(ps[3], "Justification")->number, 0);
    EXPECT_EQ(doc.style_value(ps[0], "FontSize")->number, 60);
    // Not in the run: the default style sheet's.
    EXPECT_EQ(doc.style_value(ps[0], "FauxBold")->boolean, false);
    const auto fonts = doc.fonts();
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[1].name, u"MyriadPro-Regular");
}

// Edits keep the runs covering the text, '\r' closing it, and read back.
TEST(TypeTool, EditsWriteConsistentRuns) {
    tx::TextDocument doc(tx::default_engine_data(u"Hello", u"ArialMT", 24, {1, 1, 0, 0}));
    ASSERT_EQ(doc.portions().size(), 1u);
    EXPECT_EQ(doc.text(), u"Hello");
    EXPECT_FALSE(doc.apply());

    // A second portion in bold and a new paragraph after it.
    tx::Portion bold = doc.make_portion(&doc.portions()[0], u" big\rNext");
    bold.style().set("FauxBold", tx::Node::boolean_of(true));
    bold.paragraph().find("Justification")->set_number(2);
    doc.portions().push_back(bold);
    EXPECT_TRUE(doc.apply());
    EXPECT_FALSE(doc.apply());

    const Bytes written = tx::write(doc.data());
    tx::TextDocument again(tx::parse(written));
    EXPECT_EQ(again.text(), u"Hello big\rNext");
    const tx::Node* lens = again.data().root.at({"EngineDict", "StyleRun", "RunLengthArray"});
    ASSERT_NE(lens, nullptr);
    ASSERT_EQ(lens->items.size(), 2u);
    EXPECT_EQ(lens->items[0].value.number, 5);
    EXPECT_EQ(lens->items[1].value.number, 10);  // " big\rNext\r"
    const tx::Node* plens = again.data().root.at({"EngineDict", "ParagraphRun", "RunLengthArray"});
    ASSERT_EQ(plens->items.size(), 2u);
    EXPECT_EQ(plens->items[0].value.number, 10);  // "Hello big\r" takes the first portion's paragraph
    EXPECT_EQ(plens->items[1].value.number, 5);
    ASSERT_EQ(again.portions().size(), 3u);
    EXPECT_EQ(again.style_value(again.portions()[1], "FauxBold")->boolean, true);
    EXPECT_EQ(again.paragraph_value(again.portions()[2], "Justification")->number, 2);

    // Removing portions down to none still leaves a closed, empty text.
    again.portions().clear();
    EXPECT_TRUE(again.apply());
    tx::TextDocument empty(tx::parse(tx::write(again.data())));
    EXPECT_EQ(empty.text(), u"");

    // A font that is not in the set is added to it.
    EXPECT_EQ(doc.font_index(u"ArialMT"), 0);
    EXPECT_EQ(doc.font_index(u"DejaVuSans"), 1);
    EXPECT_EQ(doc.fonts().size(), 2u);
}

// Engine data without style runs (some writers leave them out) gets them
// on the first edit, both arrays written.
TEST(TypeTool, MissingRunsAreMadeOnEdit) {
    tx::EngineData data = tx::default_engine_data(u"Hello", u"ArialMT", 24, {1, 1, 0, 0});
    tx::Node* dict = data.root.at({"EngineDict"});
    ASSERT_NE(dict, nullptr);
    ASSERT_TRUE(dict->remove("StyleRun"));
    tx::TextDocument doc(tx::parse(tx::write(data)));
    ASSERT_FALSE(doc.portions().empty());
    doc.portions().push_back(doc.make_portion(&doc.portions()[0], u" there"));
    EXPECT_TRUE(doc.apply());
    tx::TextDocument again(tx::parse(tx::write(doc.data())));
    EXPECT_EQ(again.text(), u"Hello there");
    const tx::Node* lens = again.data().root.at({"EngineDict", "StyleRun", "RunLengthArray"});
    ASSERT_NE(lens, nullptr);
    ASSERT_EQ(lens->items.size(), 1u);
    EXPECT_EQ(lens->items[0].value.number, 12);  // "Hello there\r"
}

// Runs that do not fit the text are refused.
TEST(TypeTool, RunsThatDoNotFitAreRefused) {
    const std::vector<std::string> cases = {
        "<< /EngineDict << /Editor << /Text (ab) >> /StyleRun << /RunArray [ << >> ] /RunLengthArray [ 3 ] >> >> >>",
        "<< /EngineDict << /Editor << /Text (ab) >> /StyleRun << /RunArray [ << >> ] /RunLengthArray [ 1 1 ] >> >> >>",
        "<< /EngineDict << /Editor << /Text (ab) >> /StyleRun << /RunArray [ << >> ] /RunLengthArray [ -1 ] >> >> >>",
        "<< /EngineDict << /Editor << >> >> >>",
    };
    for (const std::string& c : cases) EXPECT_THROW(tx::TextDocument(tx::parse(bytes_of(c))), FormatException) << c;
}

TEST(TypeTool, RecordsOfAnyBytesAreRefusedCleanly) {
    Bytes b = {0, 1};
    EXPECT_THROW(parse_type_tool(b), Exception);
    TypeToolBlock t;
    t.text.items.push_back({descriptor::Identifier("Txt "), descriptor::Value::of_text(u"ab")});
    t.set_engine_data(bytes_of("<< >>"));
    t.set_bounds({1, 2, 3, 4});
    const Bytes out = encode(t);
    const TypeToolBlock back = parse_type_tool(out);
    EXPECT_EQ(back.plain_text(), u"ab");
    EXPECT_EQ(*back.bounds(), (std::array<double, 4>{1, 2, 3, 4}));
    // Cut anywhere before the bounds, the record is refused.
    for (std::size_t n = 0; n + 16 < out.size(); ++n)
        EXPECT_THROW(parse_type_tool(std::span(out).first(n)), Exception) << n;
}

// Text drawn from its data: ink on and above the baseline from the
// origin, in the fill colour, justified around the origin.
namespace {

// Big-endian bytes of a hand-made legacy type tool record.
struct Fixture {
    Bytes b;
    void u8(int v) { b.push_back(static_cast<std::uint8_t>(v)); }
    void u16(int v) { u8(v >> 8), u8(v); }
    void u32(std::int64_t v) { u16(static_cast<int>(v >> 16) & 0xFFFF), u16(static_cast<int>(v) & 0xFFFF); }
    void f64(double d) {
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        u32(static_cast<std::int64_t>(v >> 32)), u32(static_cast<std::int64_t>(v & 0xFFFFFFFFu));
    }
    void pascal(std::string_view s) {
        u8(static_cast<int>(s.size()));
        for (char c : s) u8(c);
    }
};

// Two fonts (the second with two design axes), two styles, the text "Hi"
// in one line, a red colour, anti-aliased; two bytes of padding.
Bytes legacy_record(int font_version) {
    Fixture f;
    f.u16(1);
    for (double v : {1.0, 0.0, 0.0, 1.0, 12.5, 40.0}) f.f64(v);
    f.u16(font_version);
    f.u16(2);
    f.u16(1), f.u32(1), f.pascal("Helvetica"), f.pascal("Helvetica"), f.pascal("Regular"), f.u16(0), f.u32(0);
    f.u16(2), f.u32(2), f.pascal("MyriadMM"), f.pascal("Myriad"), f.pascal("Bold"), f.u16(3), f.u32(2);
    f.u32(400), f.u32(-7);
    f.u16(2);
    for (int i = 0; i < 2; ++i) {
        f.u16(i), f.u16(1 + i), f.u32(24 + i), f.u32(-5), f.u32(10), f.u32(28), f.u32(-2);
        f.u8(1);
        if (font_version <= 5) f.u8(7);
        f.u8(i);
    }
    f.u16(0), f.u32(65536), f.u32(2), f.u32(12), f.u32(40), f.u32(0), f.u32(2);
    f.u16(1);
    f.u32(2), f.u16(0), f.u16(1), f.u16('H'), f.u16(0);
    f.u16(0), f.u16(65535), f.u16(0), f.u16(0), f.u16(0);
    f.u8(1);
    f.u16(0);
    return f.b;
}

}  // namespace

// The legacy record is read into its fields and written back byte for
// byte; an edit writes what it says; truncated records are refused with
// the offset.
TEST(TypeTool, LegacyRecordRoundTrip) {
    for (int font_version : {6, 5}) {
        SCOPED_TRACE(font_version);
        const Bytes in = legacy_record(font_version);
        const LegacyTypeToolBlock b = parse_legacy_type_tool(in);
        EXPECT_EQ(encode(b), in);
        EXPECT_EQ(b.version, 1);
        EXPECT_EQ(b.transform[4], 12.5);
        EXPECT_EQ(b.font_version, font_version);
        ASSERT_EQ(b.fonts.size(), 2u);
        EXPECT_EQ(b.fonts[0].name, "Helvetica");
        EXPECT_EQ(b.fonts[1].family, "Myriad");
        EXPECT_EQ(b.fonts[1].style, "Bold");
        EXPECT_EQ(b.fonts[1].script, 3);
        EXPECT_EQ(b.fonts[1].design_vector, (std::vector<std::int32_t>{400, -7}));
        ASSERT_EQ(b.styles.size(), 2u);
        EXPECT_EQ(b.styles[1].face_mark, 2);
        EXPECT_EQ(b.styles[1].size, 25);
        EXPECT_EQ(b.styles[0].tracking, -5);
        EXPECT_EQ(b.styles[0].leading, 28);
        EXPECT_EQ(b.styles[0].base_shift, -2);
        EXPECT_EQ(b.styles[0].auto_kern, 1);
        EXPECT_EQ(b.styles[1].rotate, 1);
        EXPECT_EQ(b.styles[0].old_flag, font_version <= 5 ? 7 : 0);
        EXPECT_EQ(b.scale_factor, 65536);
        EXPECT_EQ(b.character_count, 2);
        EXPECT_EQ(b.horizontal_placement, 12);
        EXPECT_EQ(b.selection_end, 2);
        ASSERT_EQ(b.lines.size(), 1u);
        EXPECT_EQ(b.lines[0].char_count, 2);
        EXPECT_EQ(b.lines[0].alignment, 1);
        EXPECT_EQ(b.lines[0].character, u'H');
        EXPECT_EQ(b.color[0], -1);
        EXPECT_EQ(b.anti_alias, 1);
        EXPECT_EQ(b.tail, (Bytes{0, 0}));

        LegacyTypeToolBlock e = b;
        e.fonts[0].name = "Times";
        e.styles.pop_back();
        e.lines[0].character = u'W';
        const LegacyTypeToolBlock back = parse_legacy_type_tool(encode(e));
        EXPECT_EQ(back.fonts[0].name, "Times");
        EXPECT_EQ(back.styles.size(), 1u);
        EXPECT_EQ(back.lines[0].character, u'W');
        EXPECT_EQ(encode(back.fonts[1]).size(), 2u + 4 + 9 + 7 + 5 + 2 + 4 + 8);
        EXPECT_EQ(encode(back.styles[0], true).size(), 27u);
        EXPECT_EQ(encode(back.lines[0]).size(), 12u);
        e.fonts[0].name = std::string(256, 'x');
        EXPECT_THROW(encode(e), ArgumentException);

        // Every cut before the anti-alias byte is refused, naming where.
        for (std::size_t n = 0; n + 2 < in.size(); ++n) {
            try {
                (void)parse_legacy_type_tool(std::span(in.data(), n));
                ADD_FAILURE() << "a record of " << n << " bytes was read";
            } catch (const ImageLoadException& ex) {
                EXPECT_NE(std::string(ex.what()).find("at byte"), std::string::npos) << ex.what();
            }
        }
    }
    // Counts the bytes cannot hold are refused before anything is made.
    Bytes huge = legacy_record(6);
    huge[52] = 0xFF, huge[53] = 0xFF;
    EXPECT_THROW(parse_legacy_type_tool(huge), ImageLoadException);
}

TEST(TextRender, PointTextLandsAtItsOrigin) {
    const auto data = tx::default_engine_data(u"Hi", u"DejaVuSans", 20, {1, 1, 0, 0});
    const TypeToolBlock block = make_type_tool(data, u"Hi", {1, 0, 0, 1, 10, 30}, {0, -16, 40, 4});
    tx::TextDocument doc(data);
    const tx::RenderedText r = tx::render(block, doc, 100, 50);
    ASSERT_FALSE(r.bounds.empty());
    EXPECT_GE(r.bounds.left, 10);
    EXPECT_LE(r.bounds.left, 13);
    EXPECT_LE(r.bounds.bottom, 31);
    EXPECT_GE(r.bounds.top, 30 - 20);
    EXPECT_LT(r.bounds.right, 10 + 40);
    int solid = 0;
    for (int y = 0; y < r.rgba.height(); ++y)
        for (int x = 0; x < r.rgba.width(); ++x) {
            const std::uint8_t* p = r.rgba.row(y) + 4 * x;
            if (p[3] == 255) {
                ++solid;
                EXPECT_EQ(p[0], 255);
                EXPECT_EQ(p[1], 0);
                EXPECT_EQ(p[2], 0);
            }
        }
    EXPECT_GT(solid, 20);

    // Centred text stands around the origin.
    tx::TextDocument centred(data);
    centred.portions()[0].paragraph().find("Justification")->set_number(2);
    centred.apply();
    const tx::RenderedText c = tx::render(block, centred, 100, 50);
    EXPECT_LT(c.bounds.left, 10);
    EXPECT_GT(c.bounds.right, 10);
    EXPECT_NEAR((c.bounds.left + c.bounds.right) / 2.0, 10, 2);
}

// The sum of a rendering's alpha: how much ink it holds.
static long ink_of(const tx::RenderedText& r) {
    long sum = 0;
    for (int y = 0; y < r.rgba.height(); ++y)
        for (int x = 0; x < r.rgba.width(); ++x) sum += r.rgba.row(y)[4 * x + 3];
    return sum;
}

// Missing fonts are drawn with the families that share their metrics, in
// the style their PostScript name says, and the substitution is told.
TEST(TextRender, MissingFontsUseMetricCompatibleFamilies) {
    auto& reg = vemora::engine::drawing::FontRegistry::process();
    const struct {
        const char16_t* font;
        const char* family;
        const char* note;
    } cases[] = {
        {u"ArialMT", "Liberation Sans", "ArialMT -> Liberation Sans"},
        {u"Arial-BoldMT", "Liberation Sans", "Arial-BoldMT -> Liberation Sans"},
        {u"TimesNewRomanPSMT", "Liberation Serif", "TimesNewRomanPSMT -> Liberation Serif"},
        {u"CourierNewPSMT", "Liberation Mono", "CourierNewPSMT -> Liberation Mono"},
        {u"Calibri", "Carlito", "Calibri -> Carlito"},
        {u"Cambria-Bold", "Caladea", "Cambria-Bold -> Caladea"},
    };
    for (const auto& c : cases) {
        if (!reg.find_font(c.family, vemora::engine::drawing::FontStyle::Regular)) continue;
        const auto data = tx::default_engine_data(u"Hi", c.font, 20, {1, 0, 0, 0});
        const TypeToolBlock block = make_type_tool(data, u"Hi", {1, 0, 0, 1, 10, 30}, {0, -16, 40, 4});
        tx::TextDocument doc(data);
        const tx::RenderedText r = tx::render(block, doc, 100, 50);
        EXPECT_FALSE(r.bounds.empty()) << c.note;
        EXPECT_NE(std::find(r.substitutions.begin(), r.substitutions.end(), c.note), r.substitutions.end()) << c.note;
    }
    // Fonts with no family of their metrics fall back: those of another
    // width than their family's start (Arial Black), and those with a
    // family near their metrics, which draws them (Myriad Pro by Carlito).
    const struct {
        const char16_t* font;
        const char* note;
    } near[] = {
        {u"MyriadPro-Regular", "MyriadPro-Regular -> Carlito"},
        {u"HelveticaNeue-Bold", "HelveticaNeue-Bold -> Liberation Sans"},
        {u"Arial-Black", "Arial-Black -> Liberation Sans"},
        {u"ArialRoundedMTBold", "ArialRoundedMTBold -> Liberation Sans"},
    };
    for (const auto& c : near) {
        SCOPED_TRACE(c.note);
        const auto data = tx::default_engine_data(u"Hi", c.font, 20, {1, 0, 0, 0});
        tx::TextDocument doc(data);
        const tx::RenderedText r =
            tx::render(make_type_tool(data, u"Hi", {1, 0, 0, 1, 10, 30}, {0, -16, 40, 4}), doc, 100, 50);
        EXPECT_NE(std::find(r.substitutions.begin(), r.substitutions.end(), c.note), r.substitutions.end());
        EXPECT_TRUE(r.fell_back);
    }
    // Narrow families keep their narrow widths.
    if (reg.find_font("Nimbus Sans Narrow", vemora::engine::drawing::FontStyle::Regular) &&
        !reg.find_font("Liberation Sans Narrow", vemora::engine::drawing::FontStyle::Regular)) {
        const auto data = tx::default_engine_data(u"Hi", u"ArialNarrow", 20, {1, 0, 0, 0});
        tx::TextDocument doc(data);
        const tx::RenderedText r =
            tx::render(make_type_tool(data, u"Hi", {1, 0, 0, 1, 10, 30}, {0, -16, 40, 4}), doc, 100, 50);
        EXPECT_NE(std::find(r.substitutions.begin(), r.substitutions.end(), "ArialNarrow -> Nimbus Sans Narrow"),
                  r.substitutions.end());
        EXPECT_FALSE(r.fell_back);
    }
    // A bold name takes the family's bold face: more ink than the regular.
    if (reg.find_font("Liberation Sans", vemora::engine::drawing::FontStyle::Bold)) {
        auto ink = [&](const char16_t* font) {
            const auto data = tx::default_engine_data(u"Hi", font, 20, {1, 0, 0, 0});
            tx::TextDocument doc(data);
            return ink_of(tx::render(make_type_tool(data, u"Hi", {1, 0, 0, 1, 10, 30}, {0, -16, 40, 4}), doc, 100, 50));
        };
        EXPECT_GT(ink(u"Arial-BoldMT"), ink(u"ArialMT") * 11 / 10);
    }
}

namespace {

// Engine data of box text: `text` in one style, in a box of `width` x
// `height` at the text's origin.
tx::EngineData boxed_data(std::u16string_view text, std::u16string_view font, double size, double width,
                          double height) {
    tx::EngineData data = tx::default_engine_data(text, font, size, {1, 0, 0, 0});
    tx::Node photoshop = tx::Node::dict();
    photoshop.set("ShapeType", tx::Node::integer(1));
    tx::Node bounds = tx::Node::array();
    for (double v : {0.0, 0.0, width, height}) bounds.push(tx::Node::real(v));
    photoshop.set("BoxBounds", std::move(bounds));
    tx::Node child = tx::Node::dict();
    child.set("Cookie", tx::Node::dict()).set("Photoshop", std::move(photoshop));
    data.root.find("EngineDict")
        ->set("Rendered", tx::Node::dict())
        .set("Shapes", tx::Node::dict())
        .set("Children", tx::Node::array())
        .push(std::move(child));
    return data;
}

}  // namespace

// Chinese, Japanese and Korean text: the usual CJK families are drawn with
// Noto CJK of their language and kind, whose ideographs and kana stand one
// em wide as theirs do (its hangul 0.92 em); characters a Latin font lacks
// are set in the CJK font of the text's language, and that is told.
TEST(TextRender, CjkTextInACjkFont) {
    auto& reg = vemora::engine::drawing::FontRegistry::process();
    if (!reg.find_font("Noto Sans CJK SC", vemora::engine::drawing::FontStyle::Regular))
        GTEST_SKIP() << "Noto Sans CJK is not installed";
    struct Case {
        const char16_t* font;
        const char16_t* text;
        const char* family;
        double ems;  // the line's advance
    };
    const Case cases[] = {
        {u"MicrosoftYaHei", u"\u4E2D\u6587\u5B57\u4F53", "Noto Sans CJK SC", 4},
        {u"SimSun", u"\u4E2D\u6587\u5B57\u4F53", "Noto Serif CJK SC", 4},
        {u"PingFangTC-Regular", u"\u7E41\u9AD4\u4E2D\u6587", "Noto Sans CJK TC", 4},
        {u"MS-Gothic", u"\u65E5\u672C\u8A9E\u306E\u6587", "Noto Sans Mono CJK JP", 5},
        {u"HiraginoSans-W3", u"\u65E5\u672C\u8A9E", "Noto Sans CJK JP", 3},
        {u"KozGoPr6N-Regular", u"\u304B\u306A", "Noto Sans CJK JP", 2},
        {u"MalgunGothic", u"\uD55C\uAD6D\uC5B4", "Noto Sans CJK KR", 3 * 0.92},
        {u"SourceHanSansKR-Regular", u"\uD55C\uAD6D\uC5B4", "Noto Sans CJK KR", 3 * 0.92},
        {u"NotoSansKR-Regular", u"\uD55C\uAD6D\uC5B4", "Noto Sans CJK KR", 3 * 0.92},
        // A Latin font: its own letters, the ideographs from the CJK font
        // of the text's language.
        {u"ArialMT", u"\u4E2D\u6587", "Noto Sans CJK SC", 2},
        {u"ArialMT", u"\u304B\u306A", "Noto Sans CJK JP", 2},
        {u"ArialMT", u"\uD55C\uAD6D", "Noto Sans CJK KR", 2 * 0.92},
    };
    for (const Case& c : cases) {
        const std::u16string text = c.text;
        const std::string note =
            std::string(std::u16string_view(c.font).begin(), std::u16string_view(c.font).end()) + " -> " + c.family;
        SCOPED_TRACE(note);
        const auto data = tx::default_engine_data(text, c.font, 20, {1, 0, 0, 0});
        const TypeToolBlock block = make_type_tool(data, text, {1, 0, 0, 1, 10, 30}, {0, -16, 200, 4});
        tx::TextDocument doc(data);
        const tx::RenderedText r = tx::render(block, doc, 200, 50);
        EXPECT_FALSE(r.bounds.empty());
        EXPECT_FALSE(r.fell_back);
        EXPECT_NE(std::find(r.substitutions.begin(), r.substitutions.end(), note), r.substitutions.end());
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_NEAR(r.lines[0].end - r.lines[0].start, 20 * c.ems, 0.5);
    }
    // In a box five ideographs wide, lines break between any two
    // ideographs, but a closing mark does not start a line: it takes the
    // ideograph before it along.
    const std::u16string text = u"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341\u3002";
    tx::TextDocument doc(boxed_data(text, u"MicrosoftYaHei", 20, 100, 200));
    const tx::RenderedText r =
        tx::render(make_type_tool(doc.data(), text, {1, 0, 0, 1, 10, 10}, {0, 0, 100, 200}), doc, 200, 200);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_NEAR(r.lines[0].end - r.lines[0].start, 100, 0.5);
    EXPECT_NEAR(r.lines[1].end - r.lines[1].start, 80, 0.5);
    EXPECT_NEAR(r.lines[2].end - r.lines[2].start, 40, 0.5);
}

// Underline, strike-through and faux bold, each against the plain text:
// an underline is a bar under the baseline as wide as the text, a
// strike-through a bar across the letters' middle, faux bold more ink in
// the same place.
TEST(TextRender, UnderlineStrikethroughAndFauxBold) {
    const auto data = tx::default_engine_data(u"mmmm", u"DejaVuSans", 40, {1, 0, 0, 0});
    const TypeToolBlock block = make_type_tool(data, u"mmmm", {1, 0, 0, 1, 10, 60}, {0, -32, 120, 8});
    auto draw = [&](const char* key) {
        tx::TextDocument doc(data);
        if (key) doc.portions()[0].style().set(key, tx::Node::boolean_of(true));
        doc.apply();
        return tx::render(block, doc, 200, 100);
    };
    // Opaque pixels of a document row, and their span.
    auto row = [](const tx::RenderedText& r, int y, int& from, int& to) {
        int n = 0;
        from = 1 << 30, to = -1;
        if (y < r.bounds.top || y >= r.bounds.bottom) return 0;
        const std::uint8_t* p = r.rgba.row(static_cast<int>(y - r.bounds.top));
        for (int x = 0; x < r.rgba.width(); ++x)
            if (p[4 * x + 3] >= 200) {
                ++n;
                from = std::min(from, x + static_cast<int>(r.bounds.left));
                to = std::max(to, x + static_cast<int>(r.bounds.left));
            }
        return n;
    };
    const tx::RenderedText plain = draw(nullptr);
    ASSERT_FALSE(plain.bounds.empty());
    EXPECT_LE(plain.bounds.bottom, 61);  // 'm' stands on the baseline

    const tx::RenderedText under = draw("Underline");
    EXPECT_GT(under.bounds.bottom, 61);
    int from = 0, to = 0, found = 0;
    for (int y = 61; y < under.bounds.bottom; ++y)
        if (row(under, y, from, to) > 0) {
            found = y;
            break;
        }
    ASSERT_GT(found, 0);
    EXPECT_EQ(row(under, found, from, to), to - from + 1) << "one unbroken bar";
    EXPECT_LE(std::abs(from - static_cast<int>(plain.bounds.left)), 4);
    EXPECT_GE(to, plain.bounds.right - 4);

    // 'm' has gaps between its stems at mid height; the strike closes them.
    const tx::RenderedText strike = draw("Strikethrough");
    EXPECT_EQ(strike.bounds.bottom, plain.bounds.bottom);
    int crossed = 0;
    for (int y = static_cast<int>(plain.bounds.top); y < plain.bounds.bottom; ++y) {
        int pf = 0, pt = 0;
        const int before = row(plain, y, pf, pt);
        const int after = row(strike, y, from, to);
        if (after == to - from + 1 && after > before + 10) ++crossed;
    }
    EXPECT_GE(crossed, 1);

    const tx::RenderedText bold = draw("FauxBold");
    EXPECT_GT(ink_of(bold), ink_of(plain) * 11 / 10);
    EXPECT_LE(std::abs(bold.bounds.left - plain.bounds.left), 3);
    EXPECT_LE(std::abs(bold.bounds.bottom - plain.bounds.bottom), 3);
}

// Scaled text that runs hundreds of document widths past a small document
// (an underlined long line, as an edit of a tiny layer makes it) is drawn
// where it shows, and the part in the document is what a shorter text that
// also leaves the document draws there.
TEST(TextRender, TextFarPastASmallDocument) {
    auto draw = [](std::size_t count) {
        const std::u16string text(count, u'm');
        const auto data = tx::default_engine_data(text, u"DejaVuSans", 20, {1, 0, 0, 0});
        const TypeToolBlock block = make_type_tool(data, text, {2, 0, 0, 2, 4, 16}, {0, -16, 40, 4});
        tx::TextDocument doc(data);
        doc.portions()[0].style().set("Underline", tx::Node::boolean_of(true));
        doc.apply();
        return tx::render(block, doc, 40, 20);
    };
    const tx::RenderedText far = draw(800), near = draw(6);
    ASSERT_FALSE(far.bounds.empty());
    EXPECT_LE(far.bounds.right, 80);
    EXPECT_GE(far.bounds.left, 0);
    auto at = [](const tx::RenderedText& r, int x, int y) -> const std::uint8_t* {
        if (x < r.bounds.left || x >= r.bounds.right || y < r.bounds.top || y >= r.bounds.bottom) return nullptr;
        return r.rgba.row(static_cast<int>(y - r.bounds.top)) + 4 * (x - r.bounds.left);
    };
    long inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const std::uint8_t *a = at(far, x, y), *b = at(near, x, y);
            const int fa = a ? a[3] : 0, na = b ? b[3] : 0;
            EXPECT_EQ(fa, na) << x << "," << y;
            inked += fa;
        }
    EXPECT_GT(inked, 255 * 40);
}

// Close lines of large letters over a small document, most of them far
// below it, more than the room kept for glyphs holds: what shows is the
// same when the lines past the document are left out, and when drawn a
// second time (glyphs kept from the first rendering, or drawn anew once
// they fill the room kept for them).
TEST(TextRender, LargeGlyphsPastASmallDocument) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    auto draw = [](int lines) {
        std::u16string text;
        for (int i = 0; i < 10 * lines; ++i) {
            text += static_cast<char16_t>(u'A' + (i * 7) % 26);
            if (i % 10 == 9 && i + 1 < 10 * lines) text += u'\r';
        }
        const auto data = tx::default_engine_data(text, u"ArialMT", 20, {1, 0, 0, 0});
        const TypeToolBlock block = make_type_tool(data, text, {1, 0, 0, 1, 10.3, 150.7}, {0, -16, 40, 4});
        tx::TextDocument doc(data);
        tx::Portion& p = doc.portions()[0];
        p.style().set("FontSize", tx::Node::real(1700));
        p.style().set("Tracking", tx::Node::real(13.7));
        p.style().set("AutoLeading", tx::Node::boolean_of(false));
        p.style().set("Leading", tx::Node::real(50));
        doc.apply();
        return tx::render(block, doc, 200, 200);
    };
    // Line 30 and after stand wholly below the document.
    const tx::RenderedText many = draw(60), again = draw(60), one = draw(30);
    ASSERT_FALSE(one.bounds.empty());
    long inked = 0;
    for (const tx::RenderedText* r : {&many, &again}) {
        EXPECT_TRUE(r->bounds.left == one.bounds.left && r->bounds.top == one.bounds.top &&
                    r->bounds.right == one.bounds.right && r->bounds.bottom == one.bounds.bottom);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                auto at = [&](const tx::RenderedText& t) -> int {
                    if (x < t.bounds.left || x >= t.bounds.right || y < t.bounds.top || y >= t.bounds.bottom) return 0;
                    return t.rgba.row(static_cast<int>(y - t.bounds.top))[4 * (x - t.bounds.left) + 3];
                };
                const int a = at(*r), b = at(one);
                EXPECT_NEAR(a, b, 0) << x << "," << y;
                if (a != b) return;
                inked += a > 128;
            }
    }
    EXPECT_GT(inked, 2 * 200 * 10);
}

namespace {

// The box of a rendering's pixels of at least a quarter alpha, in document
// pixels: left, top, right, bottom.
std::array<int, 4> ink_box(const tx::RenderedText& r) {
    std::array<int, 4> b{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (int y = 0; y < r.rgba.height(); ++y)
        for (int x = 0; x < r.rgba.width(); ++x)
            if (r.rgba.row(y)[4 * x + 3] >= 64) {
                const int dx = x + static_cast<int>(r.bounds.left), dy = y + static_cast<int>(r.bounds.top);
                b = {std::min(b[0], dx), std::min(b[1], dy), std::max(b[2], dx + 1), std::max(b[3], dy + 1)};
            }
    return b;
}

// Point text of `text` in Arial (Liberation Sans) 40 px at (20, 100),
// its first portion's style and paragraph edited by `edit`.
template <class F>
tx::RenderedText draw_edited(std::u16string_view text, F&& edit, int width = 400, int height = 300) {
    const auto data = tx::default_engine_data(text, u"ArialMT", 40, {1, 0, 0, 0});
    const TypeToolBlock block = make_type_tool(data, text, {1, 0, 0, 1, 20, 100}, {0, -32, 300, 8});
    tx::TextDocument doc(data);
    edit(doc);
    doc.apply();
    return tx::render(block, doc, width, height);
}

}  // namespace

// Capitals and small capitals of lowercase text, superscript and subscript:
// Arial's x stands 0.52 em high, its capitals 0.72 em; small capitals are
// 70% of the capitals, super- and subscripts 58.3% of the size a third of
// it off the baseline, as Photoshop's text engine sets them by default.
TEST(TextRender, CapsAndScriptPositions) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    auto style = [](const char* key, int v) {
        return [key, v](tx::TextDocument& d) { d.portions()[0].style().set(key, tx::Node::integer(v)); };
    };
    auto none = [](tx::TextDocument&) {};
    const auto plain = ink_box(draw_edited(u"xxxx", none));
    const auto caps = ink_box(draw_edited(u"xxxx", style("FontCaps", 2)));
    const auto small = ink_box(draw_edited(u"xxxx", style("FontCaps", 1)));
    EXPECT_NEAR(plain[3] - plain[1], 0.52 * 40, 2);
    EXPECT_NEAR(caps[3] - caps[1], 0.716 * 40, 2);
    EXPECT_NEAR(small[3] - small[1], 0.7 * 0.716 * 40, 2);
    EXPECT_EQ(caps[3], plain[3]);
    EXPECT_EQ(small[3], plain[3]);
    EXPECT_GT(caps[2] - caps[0], small[2] - small[0]);
    // The sharp s in capitals is two; the other Latin-1 letters have theirs.
    auto advance = [](const tx::RenderedText& r) { return r.lines.at(0).end - r.lines.at(0).start; };
    for (int form : {1, 2}) {
        SCOPED_TRACE(form);
        EXPECT_NEAR(advance(draw_edited(u"stra\u00DFe \u00FF", style("FontCaps", form))),
                    advance(draw_edited(u"strasse \u00FF", style("FontCaps", form))), 1e-9);
    }
    EXPECT_NEAR(advance(draw_edited(u"\u00DF\u00FF", style("FontCaps", 2))),
                advance(draw_edited(u"SS\u0178", none)), 1e-9);

    const auto base = ink_box(draw_edited(u"XX", none));
    const auto sup = ink_box(draw_edited(u"XX", style("FontBaseline", 1)));
    const auto sub = ink_box(draw_edited(u"XX", style("FontBaseline", 2)));
    EXPECT_NEAR(sup[3] - sup[1], 0.583 * 0.716 * 40, 2);
    EXPECT_NEAR(sub[3] - sub[1], 0.583 * 0.716 * 40, 2);
    EXPECT_NEAR(base[3] - sup[3], 0.333 * 40, 1.5);
    EXPECT_NEAR(sub[3] - base[3], 0.333 * 40, 1.5);
}

// Settings far past what Photoshop stores still draw: scales as its
// largest (1000%), text thrown past any document by its indents or spacing
// as nothing there.
TEST(TextRender, SettingsPastReason) {
    auto style = [](const char* key, double v) {
        return [key, v](tx::TextDocument& d) { d.portions()[0].style().set(key, tx::Node::real(v)); };
    };
    auto paragraph = [](const char* key, double v) {
        return [key, v](tx::TextDocument& d) { d.portions()[0].paragraph().set(key, tx::Node::real(v)); };
    };
    EXPECT_EQ(ink_box(draw_edited(u"xx", style("HorizontalScale", 1e300))),
              ink_box(draw_edited(u"xx", style("HorizontalScale", 10))));
    EXPECT_EQ(ink_box(draw_edited(u"xx", style("VerticalScale", std::nan("")))),
              ink_box(draw_edited(u"xx", style("VerticalScale", 1))));
    for (double v : {1e300, -1e300, std::nan("")}) {
        for (const char* key : {"FirstLineIndent", "StartIndent", "SpaceBefore"})
            EXPECT_NO_THROW((void)draw_edited(u"xx", paragraph(key, v))) << key << " " << v;
        for (const char* key : {"Tracking", "Kerning", "BaselineShift", "Leading", "FontSize"})
            EXPECT_NO_THROW((void)draw_edited(u"xx", style(key, v))) << key << " " << v;
    }
    const tx::RenderedText gone = draw_edited(u"xx", paragraph("FirstLineIndent", 1e300));
    EXPECT_EQ(ink_of(gone), 0);
}

// A glyph at the largest size and scales reaches far past the document on
// every side: what shows of it is drawn (here the stem of an I covers the
// whole document), in pixels kept to the document's margin, and drawing it
// (many such glyphs too) takes memory for that much, not for the glyph.
TEST(TextRender, GiantGlyphsDrawWhatShows) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    constexpr int width = 400, height = 300;
    struct Case {
        double size, hscale, vscale;
        const char16_t* text;
        double across, up;  // where the document's corner sits, in ems right of the origin and above the baseline
    } cases[] = {
        // The I's stem runs from about 0.09 to 0.18 em right of its origin,
        // up to 0.72 em above the baseline.
        {1000, 10, 1, u"I", 0.12, 0.35},
        {10000, 1, 1, u"I", 0.12, 0.35},
        {10000, 10, 10, u"I", 0.12, 0.35},
        {10000, 10, 1, u"I", 0.12, 0.35},
        {10000, 1, 10, u"I", 0.12, 0.35},
        {1e300, 1e300, 1e300, u"IIIIIIII", 0.12, 0.35},
        // The O's left stroke, about 0.05 to 0.13 em right of the origin at
        // mid-height: curves, flattened where they reach far past the
        // document.
        {10000, 10, 10, u"O", 0.09, 0.37},
        {10000, 10, 1, u"O", 0.09, 0.37},
        {10000, 1, 10, u"O", 0.07, 0.37},
    };
    auto draw = [&](const Case& c) {
        const std::u16string text = c.text;
        const auto data = tx::default_engine_data(text, u"ArialMT", 20, {1, 0, 0, 0});
        // The em as drawn across and down, after the engine's own limits.
        const double across = std::min(c.size, 10000.0) * std::min(c.hscale, 10.0);
        const double down = std::min(c.size, 10000.0) * std::min(c.vscale, 10.0);
        const TypeToolBlock block =
            make_type_tool(data, text, {1, 0, 0, 1, -c.across * across, c.up * down}, {0, -16, 40, 4});
        tx::TextDocument doc(data);
        tx::Portion& p = doc.portions()[0];
        p.style().set("FontSize", tx::Node::real(c.size));
        p.style().set("HorizontalScale", tx::Node::real(c.hscale));
        p.style().set("VerticalScale", tx::Node::real(c.vscale));
        doc.apply();
        return tx::render(block, doc, width, height);
    };
#if !VEMORA_TEST_ASAN
    // In a child allowed a GiB of address space past what the tests hold.
    const int status = in_child_within(rlim_t{1} << 30, [&] {
        for (const Case& c : cases) (void)draw(c);
        return 0;
    });
    EXPECT_EQ(status, 0);
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " " << c.hscale << " " << c.vscale);
        const tx::RenderedText r = draw(c);
        ASSERT_FALSE(r.bounds.empty());
        EXPECT_GE(r.bounds.left, -width);
        EXPECT_GE(r.bounds.top, -height);
        EXPECT_LE(r.bounds.right, 2 * width);
        EXPECT_LE(r.bounds.bottom, 2 * height);
        ASSERT_TRUE(r.bounds.left <= 0 && r.bounds.top <= 0 && r.bounds.right >= width && r.bounds.bottom >= height);
        long uncovered = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* px = r.rgba.row(static_cast<int>(y - r.bounds.top)) + 4 * (x - r.bounds.left);
                uncovered += px[3] != 255 || px[0] != 0 || px[1] != 0 || px[2] != 0;
            }
        EXPECT_EQ(uncovered, 0);
    }
}

// Vertical text: the line runs down a column from the origin, its Roman
// letters upright one under another (across the stream, the default), or
// turned a quarter clockwise with the standard vertical Roman alignment.
TEST(TextRender, VerticalColumns) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    const auto across = ink_box(draw_edited(
        u"HELLO", [](tx::TextDocument&) {}, 400, 400));
    const auto down = ink_box(draw_edited(
        u"HELLO",
        [](tx::TextDocument& d) {
            d.set_writing_direction(2);
            d.portions()[0].style().set("BaselineDirection", tx::Node::integer(1));
        },
        400, 400));
    EXPECT_NEAR(down[3] - down[1], across[2] - across[0], 2);
    EXPECT_NEAR(down[2] - down[0], across[3] - across[1], 2);
    EXPECT_GE(down[1], 100 - 1);  // from the origin downwards
    const auto upright = ink_box(draw_edited(
        u"HELLO", [](tx::TextDocument& d) { d.set_writing_direction(2); }, 400, 400));
    EXPECT_GT(upright[3] - upright[1], 4 * (across[3] - across[1]));
    EXPECT_LT(upright[2] - upright[0], (across[2] - across[0]) / 3);
}

// Paragraph settings: the space after a paragraph and before the next
// one, the indents of its lines, and justification across a box.
TEST(TextRender, ParagraphSpacingIndentsAndJustification) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    auto paragraph = [](const char* key, double v) {
        return [key, v](tx::TextDocument& d) {
            for (auto& p : d.portions()) p.paragraph().set(key, tx::Node::real(v));
        };
    };
    const auto close = ink_box(draw_edited(u"H\rH", [](tx::TextDocument&) {}));
    const auto apart = ink_box(draw_edited(u"H\rH", paragraph("SpaceAfter", 10)));
    const auto before = ink_box(draw_edited(u"H\rH", paragraph("SpaceBefore", 7)));
    EXPECT_EQ(apart[3] - close[3], 10);
    EXPECT_EQ(before[3] - close[3], 7);  // not before the first paragraph
    EXPECT_EQ(apart[1], close[1]);
    const auto indented = ink_box(draw_edited(u"H", paragraph("StartIndent", 15)));
    const auto first = ink_box(draw_edited(u"H", paragraph("FirstLineIndent", 9)));
    EXPECT_EQ(indented[0] - close[0], 15);
    EXPECT_EQ(first[0] - close[0], 9);

    // A box 300 wide: a justified row but the last spans the box from its
    // start, whatever the last row's alignment; the last row keeps to the
    // left, the right or the middle as the mode says; "justify all" spreads
    // the last row too.
    auto boxed = [&](int mode) {
        const std::u16string text =
            u"aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy zz aa bb cc dd ee";
        tx::TextDocument doc(boxed_data(text, u"ArialMT", 20, 300, 200));
        doc.portions()[0].paragraph().set("Justification", tx::Node::integer(mode));
        doc.apply();
        const TypeToolBlock block = make_type_tool(doc.data(), text, {1, 0, 0, 1, 10, 10}, {0, 0, 300, 200});
        return tx::render(block, doc, 400, 300);
    };
    // The ink of each row of text: (top, left, right).
    auto rows = [](const tx::RenderedText& r) {
        std::vector<std::array<int, 3>> out;
        bool in = false;
        for (int y = 0; y < r.rgba.height(); ++y) {
            int l = 1 << 30, rt = -1;
            for (int x = 0; x < r.rgba.width(); ++x)
                if (r.rgba.row(y)[4 * x + 3] >= 128) l = std::min(l, x), rt = std::max(rt, x);
            if (rt >= 0 && !in) out.push_back({y, l, rt});
            if (rt >= 0) out.back()[1] = std::min(out.back()[1], l), out.back()[2] = std::max(out.back()[2], rt);
            in = rt >= 0;
        }
        for (auto& row : out) row[1] += static_cast<int>(r.bounds.left), row[2] += static_cast<int>(r.bounds.left) + 1;
        return out;
    };
    const auto left = rows(boxed(0));
    const auto justified = rows(boxed(3));
    const auto all = rows(boxed(6));
    ASSERT_GE(left.size(), 3u);
    ASSERT_EQ(justified.size(), left.size());
    EXPECT_LT(left[0][2], 10 + 300 - 5);
    EXPECT_EQ(justified.back()[2], left.back()[2]);
    EXPECT_NEAR(all.back()[2], 10 + 300, 2);
    const int last_width = left.back()[2] - left.back()[1];
    for (int mode : {3, 4, 5, 6}) {
        SCOPED_TRACE(mode);
        const auto spread = rows(boxed(mode));
        ASSERT_EQ(spread.size(), left.size());
        for (std::size_t k = 0; k + 1 < spread.size(); ++k) {
            EXPECT_EQ(spread[k][1], left[k][1]);
            EXPECT_NEAR(spread[k][2], 10 + 300, 2);
        }
        const auto& last = spread.back();
        if (mode == 4) { EXPECT_NEAR(last[2], 10 + 300, 2); }
        if (mode == 5) { EXPECT_NEAR((last[1] + last[2]) / 2.0, 10 + 150, 2); }
        if (mode != 6) { EXPECT_NEAR(last[2] - last[1], last_width, 1); }
    }
}

// Rows align on their glyphs, not on the tracking after the last one: a
// centred row of widely tracked capitals stands about its origin, a right
// aligned one ends where it does untracked (Photoshop's Arial Bold lines of
// tracking -80 stand so). Arial's stand-in draws without kerning pairs, as
// Photoshop draws Arial; the stand-in's own name keeps them.
TEST(TextRender, RowsAlignOnTheirGlyphs) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Bold))
        GTEST_SKIP() << "Liberation Sans is not installed";
    auto aligned = [](int justification, double tracking) {
        return ink_box(draw_edited(u"HHHH", [&](tx::TextDocument& d) {
            d.portions()[0].paragraph().set("Justification", tx::Node::integer(justification));
            d.portions()[0].style().set("Tracking", tx::Node::integer(static_cast<std::int64_t>(tracking)));
        }));
    };
    const auto centred = aligned(2, 300);  // 12 px after every glyph
    EXPECT_NEAR((centred[0] + centred[2]) / 2.0, 20, 1);
    EXPECT_NEAR(aligned(1, 300)[2], aligned(1, 0)[2], 0.5);
    EXPECT_NEAR(aligned(1, -80)[2], aligned(1, 0)[2], 0.5);

    auto advance = [](const char16_t* font) {
        const auto data = tx::default_engine_data(u"Te", font, 48, {1, 0, 0, 0});
        tx::TextDocument doc(data);
        const tx::RenderedText r = tx::render(make_type_tool(data, u"Te", {1, 0, 0, 1, 10, 60}, {0, -40, 80, 10}), doc, 200, 100);
        return r.lines.at(0).end - r.lines.at(0).start;
    };
    // Liberation Sans Bold: T 1251, e 1139 units of 2048, the pair -152.
    EXPECT_NEAR(advance(u"Arial-BoldMT"), (1251 + 1139) * 48 / 2048.0, 0.05);
    EXPECT_NEAR(advance(u"LiberationSans-Bold"), (1251 + 1139 - 152) * 48 / 2048.0, 0.05);
}

// An empty line is as high as its paragraph's leading; the first baseline
// of box text stands a capital's height (and a fiftieth of the em) below
// the box's top, or a taller letter's: the ascenders of a CJK font's Latin
// (Noto Sans CJK's d stands 0.796 em high, its capitals 0.733).
TEST(TextRender, EmptyLinesAndTheFirstBaseline) {
    const tx::RenderedText r = draw_edited(u"H\r\rH", [](tx::TextDocument&) {});
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_NEAR(r.lines[1].baseline - r.lines[0].baseline, 2 * 40 * 1.2, 1e-9);

    if (!drawing::FontRegistry::process().find_font("Noto Sans CJK KR", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Noto Sans CJK is not installed";
    auto first_baseline = [](const char16_t* text) {
        tx::TextDocument doc(boxed_data(text, u"NotoSansKR-Regular", 72, 400, 200));
        const tx::RenderedText r = tx::render(make_type_tool(doc.data(), text, {1, 0, 0, 1, 10, 10}, {0, 0, 400, 200}),
                                              doc, 500, 300);
        return r.lines.at(0).baseline;
    };
    EXPECT_NEAR(first_baseline(u"HW"), (0.733 + 0.02) * 72, 0.05);
    EXPECT_NEAR(first_baseline(u"Wd"), 0.796 * 72, 0.05);
    EXPECT_NEAR(first_baseline(u"\u00C9W"), (0.733 + 0.02) * 72, 0.05);  // an accent stands above
}

// Box text shows the rows whose descent fits in its box: the rest overflow
// it and are not drawn, unless the box's size is ignored.
TEST(TextRender, RowsPastTheBoxOverflow) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    // Liberation Sans at 20 px: the first baseline 14.16 down, the leading
    // 24, the descent 4.24: the second row reaches 42.4 down.
    auto rows = [](double height, bool ignore = false) {
        tx::TextDocument doc(boxed_data(u"H\rH\rH", u"ArialMT", 20, 200, height));
        tx::RenderOptions options;
        options.ignore_box_width = ignore;
        const tx::RenderedText r = tx::render(
            make_type_tool(doc.data(), u"H\rH\rH", {1, 0, 0, 1, 10, 10}, {0, 0, 200, height}), doc, 300, 200, options);
        return std::make_pair(r.lines.size(), r.bounds.bottom);
    };
    EXPECT_EQ(rows(41).first, 1u);
    EXPECT_LE(rows(41).second, 10 + 20);
    EXPECT_EQ(rows(43).first, 2u);
    EXPECT_EQ(rows(200).first, 3u);
    EXPECT_EQ(rows(42, true).first, 3u);
}

// Justified rows widen within their paragraph's spacing settings: the
// spaces first, up to the word spacing's maximum; then the gaps between
// characters, up to the letter spacing's; what is left goes to the spaces.
// A row of ideographs, which has no spaces, spreads between its
// characters; a Latin word alone on its row stays as it is set.
TEST(TextRender, JustifiedRowsWidenWithinTheirSpacing) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    // The first row's runs of ink (left, right) in document pixels, split
    // where at least `gap` columns stand empty.
    auto runs = [](const tx::RenderedText& r, int gap) {
        const int base = 10 + static_cast<int>(std::lround(r.lines.at(0).baseline));
        std::vector<std::pair<int, int>> out;
        int empty = gap;
        for (int x = 0; x < r.rgba.width(); ++x) {
            bool ink = false;
            for (int y = base - 12; y < base; ++y)
                if (y >= r.bounds.top && y < r.bounds.bottom &&
                    r.rgba.row(static_cast<int>(y - r.bounds.top))[4 * x + 3] >= 128)
                    ink = true;
            const int dx = x + static_cast<int>(r.bounds.left);
            if (ink && empty >= gap) out.push_back({dx, dx + 1});
            if (ink) out.back().second = dx + 1;
            empty = ink ? 0 : empty + 1;
        }
        return out;
    };
    auto draw = [](std::u16string_view text, const char16_t* font, double width,
                   std::vector<std::pair<const char*, std::array<double, 3>>> spacing, bool underline = false) {
        tx::TextDocument doc(boxed_data(text, font, 20, width, 200));
        doc.portions()[0].paragraph().set("Justification", tx::Node::integer(3));
        doc.portions()[0].style().set("Underline", tx::Node::boolean_of(underline));
        for (const auto& [key, values] : spacing) {
            tx::Node v = tx::Node::array();
            for (double d : values) v.push(tx::Node::real(d));
            doc.portions()[0].paragraph().set(key, std::move(v));
        }
        doc.apply();
        return tx::render(make_type_tool(doc.data(), text, {1, 0, 0, 1, 10, 10}, {0, 0, width, 200}), doc, 400, 300);
    };
    // Liberation Sans at 20 px: H 14.44, the space 5.56. Two words of eight
    // H (115.5 each) and a space in a box of 250: 13.4 px to take up, more
    // than the first word's seven gaps may widen by (7 x 0.1 x 5.56 = 3.9)
    // and the space by (0.33 x 5.56 = 1.8).
    const std::u16string text = u"HHHHHHHH HHHHHHHH HHHHHHHH";
    const double h = 1479 / 2048.0 * 20, space = 569 / 2048.0 * 20;
    struct Case {
        std::vector<std::pair<const char*, std::array<double, 3>>> spacing;
        double first_word;  // the width of the first word's ink, beyond its ink when set as desired
    };
    const Case cases[] = {
        {{}, 0},
        {{{"LetterSpacing", {0, 0, 0.1}}}, 7 * 0.1 * space},
        {{{"LetterSpacing", {0, 0, 0.05}}, {"WordSpacing", {1, 1, 1}}}, 7 * 0.05 * space},
    };
    const auto set = runs(draw(text, u"ArialMT", 400, {}), 6);
    ASSERT_EQ(set.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing.size());
        const tx::RenderedText r = draw(text, u"ArialMT", 16 * h + space + 13.4, c.spacing);
        const auto ink = runs(r, 6);
        ASSERT_EQ(ink.size(), 2u);
        EXPECT_NEAR(ink[0].second - ink[0].first, set[0].second - set[0].first + c.first_word, 1);
        EXPECT_NEAR(ink[1].second, set[1].second + 13.4, 1);  // the row spans the box
    }
    // An underline runs on across the widened spaces.
    const tx::RenderedText lined = draw(text, u"ArialMT", 16 * h + space + 13.4, {}, true);
    int bar_from = 1 << 30, bar_to = -1, bar_row = 0;
    for (int y = 0; y < lined.rgba.height(); ++y) {
        int n = 0, from = 1 << 30, to = -1;
        for (int x = 0; x < lined.rgba.width(); ++x)
            if (lined.rgba.row(y)[4 * x + 3] >= 128) ++n, from = std::min(from, x), to = std::max(to, x);
        if (n > bar_to - bar_from && n == to - from + 1) bar_from = from, bar_to = to, bar_row = y;
    }
    EXPECT_GE(bar_to - bar_from + 1, 16 * h + space + 13.4 - 1.5) << "row " << bar_row;  // one unbroken bar

    // A long word alone on its row is not spread.
    const auto word = runs(draw(u"HHHHHHHHHHHHHHHH H", u"ArialMT", 16 * h + 10, {}), 6);
    ASSERT_EQ(word.size(), 1u);
    EXPECT_NEAR(word[0].second - word[0].first, set[0].second - set[0].first + 8 * h, 1);

    if (!drawing::FontRegistry::process().find_font("Noto Sans CJK SC", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Noto Sans CJK is not installed";
    // Ideographs of one em: fifteen fill 300 of a box of 310, the row's 14
    // gaps take up the rest.
    const std::u16string han(30, u'\u56FD');
    const auto loose = runs(draw(han, u"MicrosoftYaHei", 310, {}), 1);
    const auto tight = runs(draw(han, u"MicrosoftYaHei", 1000, {}), 1);
    ASSERT_GE(tight.size(), 15u);
    ASSERT_EQ(loose.size(), 15u);
    EXPECT_NEAR(loose[14].first - loose[0].first, tight[14].first - tight[0].first + 10, 1);
}

// A tab runs on to the next tab stop, every 36 units from its row's start
// before the row's indent as Photoshop's paragraphs hold by default, or as
// often as the paragraph's default tab width says; tabs and other control
// characters draw no ink, take no tracking and are left out of a row's
// width at its end, as spaces are. Rows after a forced line break or a wrap
// have no first-line indent, and their stops count from their own start.
TEST(TextRender, TabsRunToTheirStops) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    const double h = 1479 / 2048.0 * 40;  // H at 40 px
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char16_t* text;
        double tab_width, first_indent, tracking;  // 0: as the paragraph holds
        std::vector<double> widths;                // of the lines
    };
    const Case cases[] = {
        {u"H\tH", 0, 0, 0, {36 + h}},
        {u"HH\tH", 0, 0, 0, {72 + h}},
        {u"H\t\tH", 0, 0, 0, {72 + h}},
        {u"H\tH", 100, 0, 0, {100 + h}},
        {u"H\tH", nan, 0, 0, {36 + h}},
        {u"H\tH", 0, 10, 0, {72 - 10 + h}},
        {u"H\x03H\tH", 0, 10, 0, {h, 36 + h}},
        {u"H\tH", 0, 0, 100, {36 + h}},
        {u"H\t", 0, 0, 100, {h}},
        {u"H\t\t", 0, 0, 0, {h}},
        {u"H\nH", 0, 0, 0, {2 * h}},
        {u"H\u0001H", 0, 0, 0, {2 * h}},
    };
    const long one = ink_of(draw_edited(u"H", [](tx::TextDocument&) {}));
    for (const Case& c : cases) {
        const std::u16string text = c.text;
        SCOPED_TRACE(&c - cases);
        const tx::RenderedText r = draw_edited(c.text, [&](tx::TextDocument& d) {
            if (c.tab_width != 0) d.portions()[0].paragraph().set("DefaultTabWidth", tx::Node::real(c.tab_width));
            if (c.first_indent) d.portions()[0].paragraph().set("FirstLineIndent", tx::Node::real(c.first_indent));
            if (c.tracking) d.portions()[0].style().set("Tracking", tx::Node::real(c.tracking));
        });
        ASSERT_EQ(r.lines.size(), c.widths.size());
        for (std::size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_NEAR(r.lines[i].end - r.lines[i].start, c.widths[i], 0.02) << i;  // advances in 64ths
        const auto letters = std::count(text.begin(), text.end(), u'H');
        EXPECT_NEAR(ink_of(r), letters * one, 0.03 * letters * one);  // the letters alone, at their own phases
    }

    // Box text: a wrapped row's tab stops count from that row's margin, and
    // a row may break after a tab as after a space.
    struct Boxed {
        const char16_t* text;
        double box, first_indent;
        std::vector<std::pair<double, double>> rows;  // each row's start and width
    };
    const Boxed boxed[] = {
        {u"HH HH\tH", 120, 0, {{0, 2 * h}, {0, 72 + h}}},
        {u"HH HH\tH", 120, 10, {{10, 2 * h}, {0, 72 + h}}},
        {u"H\tHH", 80, 0, {{0, h}, {0, 2 * h}}},
        {u"H\tHH", 200, 10, {{10, 72 - 10 + 2 * h}}},
    };
    for (const Boxed& c : boxed) {
        SCOPED_TRACE(std::string("box ") + std::to_string(&c - boxed));
        const std::u16string text = c.text;
        tx::TextDocument doc(boxed_data(text, u"ArialMT", 40, c.box, 300));
        if (c.first_indent) doc.portions()[0].paragraph().set("FirstLineIndent", tx::Node::real(c.first_indent));
        doc.apply();
        const tx::RenderedText r =
            tx::render(make_type_tool(doc.data(), text, {1, 0, 0, 1, 50, 10}, {0, 0, c.box, 300}), doc, 300, 400);
        ASSERT_EQ(r.lines.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_NEAR(r.lines[i].start, c.rows[i].first, 0.02) << i;
            EXPECT_NEAR(r.lines[i].end - r.lines[i].start, c.rows[i].second, 0.02) << i;
        }
    }
}

// Box text does not break between two characters set not to break: the
// words held together move to the next row whole, and a space after them
// breaks as any other.
TEST(TextRender, NoBreakHoldsWordsTogether) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    // Liberation Sans at 20 px: "aa " 27.8 wide; a box of 100 holds three
    // such words to a row.
    auto rows = [](std::vector<std::pair<std::u16string, bool>> parts) {
        std::u16string text;
        for (const auto& [t, held] : parts) text += t;
        tx::TextDocument doc(boxed_data(text, u"ArialMT", 20, 100, 300));
        const tx::Portion plain = doc.portions()[0];
        doc.portions().clear();
        for (const auto& [t, held] : parts) {
            doc.portions().push_back(doc.make_portion(&plain, t));
            doc.portions().back().style().set("NoBreak", tx::Node::boolean_of(held));
        }
        doc.apply();
        const tx::RenderedText r =
            tx::render(make_type_tool(doc.data(), text, {1, 0, 0, 1, 10, 10}, {0, 0, 100, 300}), doc, 200, 400);
        std::vector<int> widths;  // each row's width, in whole "aa " words
        for (const auto& line : r.lines) widths.push_back(static_cast<int>(std::lround((line.end - line.start + 5.56) / 27.8)));
        return widths;
    };
    EXPECT_EQ(rows({{u"aa aa aa aa aa", false}}), (std::vector<int>{3, 2}));
    EXPECT_EQ(rows({{u"aa aa ", false}, {u"aa aa", true}, {u" aa", false}}), (std::vector<int>{2, 3}));
    EXPECT_EQ(rows({{u"aa ", false}, {u"aa aa", true}, {u" aa aa", false}}), (std::vector<int>{3, 2}));
}

// Tsume takes its share of the room between each glyph's ink and its
// advance from both sides alike, the glyphs keeping their size: at 100%
// the ink of one H meets the next's.
TEST(TextRender, TsumeClosesTheRoomAroundGlyphs) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    const double advance = 1479 / 2048.0 * 40;  // H at 40 px
    auto with = [](const char16_t* text, double tsume) {
        return draw_edited(text, [tsume](tx::TextDocument& d) {
            d.portions()[0].style().set("Tsume", tx::Node::real(tsume));
        });
    };
    const auto one = ink_box(with(u"H", 0));
    // At 100% a glyph's box is its ink.
    const tx::RenderedText tight = with(u"H", 1);
    ASSERT_EQ(tight.lines.size(), 1u);
    const double ink = tight.lines[0].end - tight.lines[0].start;
    EXPECT_NEAR(ink, one[2] - one[0], 1);
    EXPECT_EQ(ink_box(tight)[0], 20);  // its ink starts at the origin
    for (double tsume : {0.0, 0.5, 1.0, 3.0}) {
        SCOPED_TRACE(tsume);
        const double t = std::min(tsume, 1.0);
        const tx::RenderedText r = with(u"HHH", tsume);
        const auto box = ink_box(r);
        const double step = advance - t * (advance - ink);  // from one H to the next
        EXPECT_NEAR(box[2] - box[0], 2 * step + (one[2] - one[0]), 1);
        EXPECT_NEAR(box[3] - box[1], one[3] - one[1], 0.5);
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_NEAR(r.lines[0].end - r.lines[0].start, 3 * step, 0.05);
    }
}

// Box text breaks after a hyphen or a dash that joins two words, as after a
// space; not after a minus before a digit, nor after a dash standing alone.
TEST(TextRender, RowsBreakAfterHyphens) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    // Liberation Sans at 20 px: a 11.12 wide, the hyphen 6.66, the en dash
    // 11.12; the widths of the rows in a box of 80.
    auto rows = [](const std::u16string& text) {
        tx::TextDocument doc(boxed_data(text, u"ArialMT", 20, 80, 300));
        const tx::RenderedText r =
            tx::render(make_type_tool(doc.data(), text, {1, 0, 0, 1, 10, 10}, {0, 0, 80, 300}), doc, 200, 400);
        std::vector<double> widths;
        for (const auto& line : r.lines) widths.push_back(line.end - line.start);
        return widths;
    };
    const double a = 1139 / 2048.0 * 20, hyphen = 682 / 2048.0 * 20, dash = 1139 / 2048.0 * 20;
    struct Case {
        std::u16string text;
        std::vector<double> widths;
    };
    const Case cases[] = {
        {u"aaaa-aaaa", {4 * a + hyphen, 4 * a}},
        {u"aaaa\u2013aaaa", {4 * a + dash, 4 * a}},
        {u"aaa aaaa-a", {3 * a, 4 * a + hyphen + a}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        const auto got = rows(c.text);
        ASSERT_EQ(got.size(), c.widths.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.widths[i], 0.05);
    }
    // A minus before a digit holds to it: the row breaks where the glyph
    // does not fit, as in any word wider than the box.
    const auto minus = rows(u"aaaa-5555");
    ASSERT_EQ(minus.size(), 2u);
    EXPECT_GT(minus[0], 4 * a + hyphen + 1);
}

// Roman hanging punctuation: quotes, commas, full stops and hyphens at
// either end of a row stand wholly outside its margins, so that the letters
// meet the edges; colons, semicolons, dashes, asterisks, tildes and
// ellipses by half their width. A row fits when what does not hang does.
TEST(TextRender, HangingPunctuationStandsOutsideTheMargins) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    auto width_of = [](const char16_t* text) {
        const tx::RenderedText r = draw_edited(text, [](tx::TextDocument&) {});
        return r.lines.at(0).end - r.lines.at(0).start;
    };
    const double hh = width_of(u"HH"), quote = width_of(u"\u201C"), stop = width_of(u".");
    const double hyphen = width_of(u"\u2010"), colon = width_of(u":"), dash = width_of(u"\u2014");
    const double semicolon = width_of(u";"), star = width_of(u"*"), tilde = width_of(u"~");
    const double ellipsis = width_of(u"\u2026");
    auto draw = [&](const std::u16string& text, int justification, bool hanging, double box = 200) {
        tx::TextDocument doc(boxed_data(text, u"ArialMT", 40, box, 300));
        doc.portions()[0].paragraph().set("Justification", tx::Node::integer(justification));
        doc.portions()[0].paragraph().set("Hanging", tx::Node::boolean_of(hanging));
        doc.apply();
        return tx::render(make_type_tool(doc.data(), text, {1, 0, 0, 1, 50, 10}, {0, 0, box, 300}), doc, 300, 400);
    };
    struct Case {
        std::u16string text;
        int justification;
        double start;  // where the first row's advances start, hanging and not
        double plain_start;
    };
    const Case cases[] = {
        {u"\u201CHH", 0, -quote, 0},
        {u"HH.", 1, 200 - hh, 200 - hh - stop},
        {u"\u201CHH.", 2, (200 - hh) / 2 - quote, (200 - hh - quote - stop) / 2},
        {u"\u2010HH", 0, -hyphen, 0},
        {u":HH", 0, -colon / 2, 0},
        {u"~HH", 0, -tilde / 2, 0},
        {u"HH\u2026", 1, 200 - hh - ellipsis / 2, 200 - hh - ellipsis},
        {u"HH*", 1, 200 - hh - star / 2, 200 - hh - star},
        {u"\u2014HH;", 2, (200 - hh - dash / 2 - semicolon / 2) / 2 - dash / 2, (200 - hh - dash - semicolon) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        const tx::RenderedText hung = draw(c.text, c.justification, true), plain = draw(c.text, c.justification, false);
        ASSERT_EQ(hung.lines.size(), 1u);
        ASSERT_EQ(plain.lines.size(), 1u);
        EXPECT_NEAR(hung.lines[0].start, c.start, 0.02);
        EXPECT_NEAR(plain.lines[0].start, c.plain_start, 0.02);
    }
    // A row whose comma passes the margin still fits.
    const tx::RenderedText rows = draw(u"HH, HH", 0, true, hh + 1);
    ASSERT_EQ(rows.lines.size(), 2u);
    EXPECT_NEAR(rows.lines[0].end - rows.lines[0].start, hh + width_of(u","), 0.02);
    // A semicolon hangs by half: a row holds it when that half fits.
    EXPECT_EQ(draw(u"HH; HH", 0, true, hh + semicolon / 2 + 0.5).lines.size(), 2u);
    EXPECT_GT(draw(u"HH; HH", 0, true, hh + semicolon / 2 - 0.5).lines.size(), 2u);
}

// Superscripts, subscripts and small capitals take the shares of the size
// and the offsets that the document's text settings give them (the
// resource dictionary's, else the document resources'); a share no
// setting offers keeps Photoshop's default.
TEST(TextRender, ScriptSharesOfTheDocument) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    struct Case {
        const char* text;
        int caps, position;
        std::vector<std::pair<const char*, double>> shares;
        bool resources_only;  // set in the document resources alone
        double size, bottom;  // the line's size; where the capitals' ink ends
    };
    const Case cases[] = {
        {"XX", 0, 1, {{"SuperscriptSize", 0.5}, {"SuperscriptPosition", 0.4}}, false, 20, 100 - 16},
        {"XX", 0, 2, {{"SubscriptSize", 0.7}, {"SubscriptPosition", 0.25}}, false, 28, 100 + 10},
        {"XX", 0, 1, {{"SuperscriptSize", 0.45}}, true, 18, 100 - 0.333 * 40},
        {"xx", 1, 0, {{"SmallCapSize", 0.8}}, false, 32, 100},
        {"XX", 0, 1, {{"SuperscriptSize", 0}, {"SuperscriptPosition", 50}}, false, 0.583 * 40, 100 - 0.333 * 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::to_string(c.caps) + std::to_string(c.position));
        const std::u16string text(c.text, c.text + std::strlen(c.text));
        tx::EngineData data = tx::default_engine_data(text, u"ArialMT", 40, {1, 0, 0, 0});
        for (const auto& [key, v] : c.shares) {
            data.root.find("DocumentResources")->set(key, tx::Node::real(v));
            if (!c.resources_only) data.root.find("ResourceDict")->set(key, tx::Node::real(v));
        }
        tx::TextDocument doc(data);
        doc.portions()[0].style().set("FontCaps", tx::Node::integer(c.caps));
        doc.portions()[0].style().set("FontBaseline", tx::Node::integer(c.position));
        doc.apply();
        const tx::RenderedText r =
            tx::render(make_type_tool(doc.data(), text, {1, 0, 0, 1, 20, 100}, {0, -32, 300, 8}), doc, 400, 300);
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_NEAR(r.lines[0].size, c.size, 1e-9);
        EXPECT_NEAR(ink_box(r)[3], c.bottom, 1);
        EXPECT_NEAR(ink_box(r)[3] - ink_box(r)[1], 0.716 * c.size, 1.5);
    }
}

// A wrapped paragraph's rows each take the largest leading set in them,
// and the first row of box text stands as low as its own sizes put it: a
// large word on the second row moves neither the first row nor the third.
TEST(TextRender, RowsTakeTheirOwnLeading) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    // Liberation Sans at 20 px: "aa" 22.2 wide, the space 5.6; "DD" at 40
    // px 57.8: in a box 70 wide the rows are "aa", "DD" and "ee".
    auto draw = [](double big) {
        tx::TextDocument doc(boxed_data(u"aa DD ee", u"ArialMT", 20, 70, 300));
        const tx::Portion plain = doc.portions()[0];
        tx::Portion large = doc.make_portion(&plain, u"DD");
        large.style().set("FontSize", tx::Node::real(big));
        doc.portions() = {doc.make_portion(&plain, u"aa "), large, doc.make_portion(&plain, u" ee")};
        doc.apply();
        return tx::render(make_type_tool(doc.data(), u"aa DD ee", {1, 0, 0, 1, 10, 10}, {0, 0, 70, 300}), doc, 200,
                          400);
    };
    tx::TextDocument alone(boxed_data(u"aa", u"ArialMT", 20, 70, 300));
    const tx::RenderedText first =
        tx::render(make_type_tool(alone.data(), u"aa", {1, 0, 0, 1, 10, 10}, {0, 0, 70, 300}), alone, 200, 400);
    const tx::RenderedText mixed = draw(40);
    ASSERT_EQ(first.lines.size(), 1u);
    ASSERT_EQ(mixed.lines.size(), 3u);
    EXPECT_NEAR(mixed.lines[0].baseline, first.lines[0].baseline, 1e-9);
    EXPECT_NEAR(mixed.lines[1].baseline - mixed.lines[0].baseline, 40 * 1.2, 1e-9);
    EXPECT_NEAR(mixed.lines[2].baseline - mixed.lines[1].baseline, 20 * 1.2, 1e-9);
}

// Point text aligns its rows on its origin as on a box of no width whose
// start the indents move (the centred paragraph with indents in
// text-complex stands so): a left-aligned row starts its indents in, a
// centred one stands half of them right of the origin, a right-aligned
// one ends at the origin; the end indent moves none.
TEST(TextRender, PointTextIndentsAndAlignment) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    const double width = 2 * 1479 / 2048.0 * 40;  // "HH"
    struct Case {
        int justification;
        double first, start, end;
        double left;  // where the row starts
    };
    const Case cases[] = {
        {0, 11, 9, 17, 20},         {1, 11, 9, 17, -width},       {2, 11, 9, 17, 10 - width / 2},
        {2, 0, 0, 30, -width / 2},  {1, 0, 25, 0, -width},        {0, -5, 0, 0, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.justification);
        const tx::RenderedText r = draw_edited(u"HH", [&](tx::TextDocument& d) {
            auto& p = d.portions()[0].paragraph();
            p.set("Justification", tx::Node::integer(c.justification));
            p.set("FirstLineIndent", tx::Node::real(c.first));
            p.set("StartIndent", tx::Node::real(c.start));
            p.set("EndIndent", tx::Node::real(c.end));
        });
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_NEAR(r.lines[0].start, c.left, 0.02);  // advances in 64ths
        EXPECT_NEAR(r.lines[0].end - r.lines[0].start, width, 0.02);
    }
}

// A paragraph's desired word spacing, letter spacing and glyph scaling set
// its rows: spaces of that share of their width, that share of a space
// after every character (not after the last, which rows align on), glyphs
// that much wider. Values past the ranges offered are held to them.
TEST(TextRender, DesiredWordAndLetterSpacing) {
    if (!drawing::FontRegistry::process().find_font("Liberation Sans", drawing::FontStyle::Regular))
        GTEST_SKIP() << "Liberation Sans is not installed";
    const double h = 1479 / 2048.0 * 40, space = 569 / 2048.0 * 40;  // "H H" at 40 px
    struct Case {
        const char* key;
        std::array<double, 3> values;
        double width;
    };
    const Case cases[] = {
        {nullptr, {}, 2 * h + space},
        {"WordSpacing", {0.8, 2, 3}, 2 * h + 2 * space},
        {"WordSpacing", {0, 0, 0}, 2 * h},
        {"LetterSpacing", {0, 0.5, 1}, 2 * h + space + 2 * 0.5 * space},
        {"LetterSpacing", {-1, -0.25, 0}, 2 * h + space - 2 * 0.25 * space},
        {"GlyphSpacing", {1, 1.5, 2}, 1.5 * (2 * h + space)},
        {"GlyphSpacing", {1, 9, 9}, 2 * (2 * h + space)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "none");
        const tx::RenderedText r = draw_edited(u"H H", [&](tx::TextDocument& d) {
            if (!c.key) return;
            tx::Node values = tx::Node::array();
            for (double v : c.values) values.push(tx::Node::real(v));
            d.portions()[0].paragraph().set(c.key, std::move(values));
        });
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_NEAR(r.lines[0].end - r.lines[0].start, c.width, 0.02);  // advances in 64ths
    }
}

// The path of a text object whose frame is a path: its Bezier segments and
// the stretch the text takes, in both key forms; box frames and objects
// without a frame have none, and points that make no whole segment are
// refused.
TEST(EngineData, TextPaths) {
    const tx::EngineData numbered = tx::parse(bytes_of(
        " /0 << /8 << /0 [ << /0 << /1 << /0 [ 0.0 0.0 30.0 0.0 60.0 0.0 90.0 0.0 90.0 0.0 90.0 10.0 90.0 20.0 "
        "90.0 30.0 ] >> /2 << /0 2 /6 [ 0.0 .5 ] >> >> >> << /0 << /1 << /0 [ 0.0 0.0 0.0 0.0 9.0 0.0 9.0 0.0 ] >> "
        "/2 << /0 1 >> >> >> ] >> >> /1 << /1 [ << /1 << /0 [ << /0 0 >> ] >> >> << /1 << /0 [ << /0 1 >> ] >> >> "
        "<< /0 << >> >> ] >>"s));
    const auto path = tx::text_path(numbered, 0);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->segments.size(), 2u);
    EXPECT_EQ(path->segments[1][7], 30.0);
    EXPECT_EQ(path->start, 0.0);
    EXPECT_EQ(path->end, 0.5);
    EXPECT_FALSE(tx::text_path(numbered, 1));  // a box
    EXPECT_FALSE(tx::text_path(numbered, 2));  // no frame
    EXPECT_FALSE(tx::text_path(numbered, 3));  // no object
    const tx::EngineData named = tx::parse(bytes_of(
        " /DocumentResources << /TextFrameSet << /Resources [ << /Resource << /Bezier << /Points [ 0.0 0.0 1.0 "
        "0.0 2.0 0.0 3.0 0.0 ] >> /Data << /Type 2 /TextOnPathTRange [ .75 .25 ] >> >> >> ] >> >> "
        "/DocumentObjects << /TextObjects [ << /View << /Frames [ << /Resource 0 >> ] >> >> ] >>"s));
    const auto turned = tx::text_path(named, 0);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->start, 0.25);
    EXPECT_EQ(turned->end, 0.75);
    const tx::EngineData broken = tx::parse(bytes_of(
        " /0 << /8 << /0 [ << /0 << /1 << /0 [ 0.0 0.0 30.0 ] >> /2 << /0 2 >> >> >> ] >> >> /1 << /1 [ << /1 << "
        "/0 [ << /0 0 >> ] >> >> ] >>"s));
    EXPECT_THROW((void)tx::text_path(broken, 0), FormatException);
}

// Text on a path: along a straight path it lands where point text does;
// along a path running down, its glyphs turn a quarter clockwise, their
// tops to the right; glyphs past the path's stretch are not drawn.
TEST(TextRender, TextAlongAPath) {
    const auto data = tx::default_engine_data(u"Hi", u"DejaVuSans", 20, {1, 1, 0, 0});
    const TypeToolBlock block = make_type_tool(data, u"Hi", {1, 0, 0, 1, 10, 40}, {0, -16, 40, 4});
    const tx::TextDocument doc(data);
    const tx::RenderedText flat = tx::render(block, doc, 100, 100);
    auto along = [&](std::array<double, 8> segment, double end) {
        tx::RenderOptions o;
        o.path = tx::TextPath{{segment}, 0, end};
        return tx::render(block, doc, 100, 100, o);
    };
    const tx::RenderedText straight = along({0, 0, 30, 0, 60, 0, 90, 0}, 1);
    ASSERT_FALSE(straight.bounds.empty());
    EXPECT_NEAR(straight.bounds.left, flat.bounds.left, 1);
    EXPECT_NEAR(straight.bounds.right, flat.bounds.right, 1);
    EXPECT_NEAR(straight.bounds.top, flat.bounds.top, 1);
    EXPECT_NEAR(straight.bounds.bottom, flat.bounds.bottom, 1);
    EXPECT_NEAR(double(ink_of(straight)), double(ink_of(flat)), 0.02 * double(ink_of(flat)));

    const tx::RenderedText down = along({0, 0, 0, 20, 0, 40, 0, 60}, 1);
    ASSERT_FALSE(down.bounds.empty());
    EXPECT_GT(down.bounds.height(), down.bounds.width());
    EXPECT_GE(down.bounds.left, 10 - 1);
    EXPECT_LE(down.bounds.right, 10 + 20);
    EXPECT_GE(down.bounds.top, 40 - 1);
    EXPECT_NEAR(double(ink_of(down)), double(ink_of(flat)), 0.05 * double(ink_of(flat)));

    // 18 of the path's 90 pixels hold the H (15 wide) but not the i.
    const tx::RenderedText cut = along({0, 0, 30, 0, 60, 0, 90, 0}, 0.2);
    ASSERT_FALSE(cut.bounds.empty());
    EXPECT_LT(cut.bounds.right, straight.bounds.right - 3);
    EXPECT_LT(ink_of(cut), ink_of(straight));
}

// The path a text layer is laid along comes from the document's text
// engine data as it stands: read once while the global blocks stay as they
// are (reads of them and of the layers keep the reading), read again after
// any edit of them, whichever way it is made, and for each copy of the
// document apart; bad bytes are refused each time they are asked.
TEST(TextRender, PathsFollowTheDocumentsTextEngineDataAsItStands) {
    auto engine_data = [](int end) {
        return bytes_of(
            " /DocumentResources << /TextFrameSet << /Resources [ << /Resource << /Bezier << /Points [ "
            "0.0 0.0 1.0 0.0 2.0 0.0 " +
            std::to_string(end) +
            ".0 0.0 ] >> /Data << /Type 2 >> >> >> ] >> >> /DocumentObjects << /TextObjects [ << /View "
            "<< /Frames [ << /Resource 0 >> ] >> >> ] >>");
    };
    const auto data = tx::default_engine_data(u"Hi", u"DejaVuSans", 20, {1, 1, 0, 0});
    const TypeToolBlock block = make_type_tool(data, u"Hi", {1, 0, 0, 1, 10, 40}, {0, -16, 40, 4});
    ASSERT_EQ(block.text_index(), std::optional<std::size_t>(0));
    auto end_of = [&](const Document& d) -> std::optional<double> {
        const auto path = tx::path_of(d, block);
        if (!path) return std::nullopt;
        return path->segments.at(0)[6];
    };
    auto document = [&](int end) {
        Document d = Document::create(100, 100);
        d.add_layer("text", Rect{0, 0, 10, 10}).blocks().set_data(fourcc("TySh"), encode(block));
        d.global_blocks().set_data(fourcc("Txt2"), engine_data(end));
        return d;
    };

    Document d = document(3);
    EXPECT_EQ(end_of(d), 3.0);
    (void)std::as_const(d).global_blocks().find(fourcc("Txt2"));
    (void)std::as_const(d).global_blocks().items();
    d.layers()[0].blocks().set_data(fourcc("TySh"), encode(block));
    EXPECT_EQ(end_of(d), 3.0);

    struct Case {
        const char* what;
        std::function<void(Document&)> edit;
        std::optional<double> end;
    };
    const std::vector<Case> cases = {
        {"the block replaced", [&](Document& x) { x.global_blocks().set_data(fourcc("Txt2"), engine_data(9)); }, 9},
        {"its bytes replaced where they stand",
         [&](Document& x) { x.global_blocks().find(fourcc("Txt2"))->replace_payload(engine_data(9)); }, 9},
        {"its bytes edited in place",
         [&](Document& x) {
             auto& bytes = x.global_blocks().find(fourcc("Txt2"))->data;
             const Bytes now = engine_data(7);
             ASSERT_EQ(bytes.size(), now.size());
             std::copy(now.begin(), now.end(), bytes.edit().begin());
         },
         7},
        {"the blocks edited as a list",
         [&](Document& x) {
             for (TaggedBlock& b : x.global_blocks().items())
                 if (b.key == fourcc("Txt2")) b.replace_payload(engine_data(9));
         },
         9},
        {"the block removed", [](Document& x) { x.global_blocks().remove(fourcc("Txt2")); }, std::nullopt},
        {"the blocks assigned", [&](Document& x) { x.global_blocks() = document(9).global_blocks(); }, 9},
        {"the document assigned", [&](Document& x) { x = document(9); }, 9},
        {"the document moved out", [](Document& x) { Document moved = std::move(x); }, std::nullopt},
    };
    for (const Case& c : cases) {
        Document x = document(3);
        ASSERT_EQ(end_of(x), 3.0) << c.what;
        c.edit(x);
        EXPECT_EQ(end_of(x), c.end) << c.what;
    }

    // A copy, made before or after the block was read, keeps its own.
    Document copy = d, later = document(3);
    copy.global_blocks().set_data(fourcc("Txt2"), engine_data(9));
    const Document unread = later;
    later.global_blocks().set_data(fourcc("Txt2"), engine_data(5));
    EXPECT_EQ(end_of(d), 3.0);
    EXPECT_EQ(end_of(copy), 9.0);
    EXPECT_EQ(end_of(later), 5.0);
    EXPECT_EQ(end_of(unread), 3.0);
    Document moved = std::move(d);
    EXPECT_EQ(end_of(moved), 3.0);

    // Bytes that are no engine data fail every read, until they are mended.
    moved.global_blocks().set_data(fourcc("Txt2"), bytes_of("<< /a"));
    EXPECT_THROW((void)end_of(moved), FormatException);
    EXPECT_THROW((void)end_of(moved), FormatException);
    moved.global_blocks().set_data(fourcc("Txt2"), engine_data(4));
    EXPECT_EQ(end_of(moved), 4.0);

    // Points that make no path are refused for their object alone.
    moved.global_blocks().set_data(
        fourcc("Txt2"),
        bytes_of(" /DocumentResources << /TextFrameSet << /Resources [ << /Resource << /Bezier << /Points [ 0.0 "
                 "1.0 ] >> /Data << /Type 2 >> >> >> << /Resource << /Bezier << /Points [ 0.0 0.0 1.0 0.0 2.0 0.0 "
                 "8.0 0.0 ] >> /Data << /Type 2 >> >> >> ] >> >> /DocumentObjects << /TextObjects [ << /View << "
                 "/Frames [ << /Resource 0 >> ] >> >> << /View << /Frames [ << /Resource 1 >> ] >> >> ] >>"s));
    EXPECT_THROW((void)end_of(moved), FormatException);
    TypeToolBlock second = block;
    second.text.set(descriptor::Identifier("TextIndex"), descriptor::Value::of_integer(1));
    const auto path = tx::path_of(moved, second);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->segments.at(0)[6], 8.0);
    second.text.set(descriptor::Identifier("TextIndex"), descriptor::Value::of_integer(2));
    EXPECT_FALSE(tx::path_of(moved, second));
}

// Text objects that name one frame share its path: the reading kept with
// the document holds each frame's points once, however many objects name
// it, so that a small block cannot make it large.
TEST(TextRender, ObjectsNamingOneFrameShareItsPath) {
    auto frame = [](int segments, int end) {
        std::string points;
        for (int i = 0; i < segments; ++i) points += "0.0 0.0 1.0 0.0 2.0 0.0 " + std::to_string(end) + ".0 0.0 ";
        return "<< /Resource << /Bezier << /Points [ " + points + "] >> /Data << /Type 2 >> >> >> ";
    };
    auto engine_data = [&](const std::string& frames, const std::vector<int>& named) {
        std::string objects;
        for (int f : named) objects += "<< /View << /Frames [ << /Resource " + std::to_string(f) + " >> ] >> >> ";
        return bytes_of(" /DocumentResources << /TextFrameSet << /Resources [ " + frames +
                        "] >> >> /DocumentObjects << /TextObjects [ " + objects + "] >>");
    };
    const auto data = tx::default_engine_data(u"Hi", u"DejaVuSans", 20, {1, 1, 0, 0});
    TypeToolBlock block = make_type_tool(data, u"Hi", {1, 0, 0, 1, 10, 40}, {0, -16, 40, 4});
    auto path_at = [&](const Document& d, int index) {
        block.text.set(descriptor::Identifier("TextIndex"), descriptor::Value::of_integer(index));
        return tx::path_of(d, block);
    };
    // Objects 0 and 2 name the good frame, object 1 the bad one.
    Document d = Document::create(100, 100);
    d.global_blocks().set_data(fourcc("Txt2"), engine_data("<< /Resource << /Bezier << /Points [ 0.0 1.0 ] >> /Data "
                                                           "<< /Type 2 >> >> >> " + frame(1, 8),
                                                           {1, 0, 1}));
    for (int index : {0, 2}) {
        const auto path = path_at(d, index);
        ASSERT_TRUE(path) << index;
        EXPECT_EQ(path->segments.at(0)[6], 8.0) << index;
    }
    EXPECT_THROW((void)path_at(d, 1), FormatException);
#if !VEMORA_TEST_ASAN
    // 5000 objects naming a frame of 2000 segments: 640 MB of points if
    // each object held its own, well within a quarter GiB once shared.
    const std::vector<int> named(5000, 0);
    d.global_blocks().set_data(fourcc("Txt2"), engine_data(frame(2000, 5), named));
    const int status = in_child_within(rlim_t{1} << 28, [&] {
        const auto first = path_at(d, 0), last = path_at(d, 4999);
        return first && last && last->segments.size() == 2000 ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
#endif
}

TEST(TypeTool, ATextLayerIsNamedAfterItsText) {
    // As Photoshop names the text layers of the collected documents: every
    // paragraph break (and a line break within one) is a space, doubled
    // breaks two; spaces at either end stay. A name holds 255 characters
    // at most.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Test text", u"Test text"},
        {u"Hello\rWorld", u"Hello World"},
        {u"Test text aaaa\rxxxxx\r\rOMG !", u"Test text aaaa xxxxx  OMG !"},
        {u"Line 1\rLine 2\rLine 3 and text", u"Line 1 Line 2 Line 3 and text"},
        {u"1\x03"
         u"2",
         u"1 2"},
        {u"one\ntwo", u"one two"},
        {u"\u2026 hein !? ", u"\u2026 hein !? "},
        {u"", u""},
        {std::u16string(300, u'x'), std::u16string(255, u'x')},
        {std::u16string(254, u'x') + u"\U0001F600", std::u16string(254, u'x')},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(text_layer_name(cases[i].first) == cases[i].second) << "case " << i;
}

// Each portion holds its own copy of its style and paragraph run: a large
// style run over many paragraph runs is refused before the copies outgrow
// the bytes many times over; many portions of ordinary runs still read.
TEST(TextDocument, RunsRepeatedOverPortionsAreBounded) {
    struct Case {
        int sheet_values;
        std::size_t paragraphs;
        bool refused;
    } const cases[] = {{20000, 200, true}, {200, 1500, false}, {0, 1, false}};
    for (const Case& c : cases) {
        const std::u16string text(c.paragraphs - 1, u'\r');
        tx::EngineData d = tx::default_engine_data(text, u"DejaVuSans", 20, {1, 1, 0, 0});
        tx::Node* style = d.root.at({"EngineDict", "StyleRun", "RunArray"});
        ASSERT_TRUE(style && style->is_array());
        tx::Node big = tx::Node::array();
        for (int i = 0; i < c.sheet_values; ++i) big.push(tx::Node::integer(i));
        style->items[0].value.at({"StyleSheet", "StyleSheetData"})->set("Values", std::move(big));
        tx::Node* runs = d.root.at({"EngineDict", "ParagraphRun"});
        tx::Node& entries = *runs->find("RunArray");
        tx::Node& lengths = *runs->find("RunLengthArray");
        const tx::Node one = entries.items[0].value;
        entries.items.clear(), lengths.items.clear();
        for (std::size_t i = 0; i < c.paragraphs; ++i) entries.push(one), lengths.push(tx::Node::integer(1));
        const Bytes bytes = tx::write(d);
        if (c.refused) {
            EXPECT_THROW(tx::TextDocument(tx::parse(bytes)), FormatException) << c.paragraphs;
        } else {
            const tx::TextDocument doc(tx::parse(bytes));
            EXPECT_TRUE(doc.text() == text) << c.paragraphs;
        }
    }
}

// Tabs stand on stops counted from their own row's start: a paragraph of
// the same tabbed words wrapped one pair to a row in a narrow box sets every
// row alike, as wide as the pair set alone.
TEST(TextRender, TabsOfWrappedRowsCountFromTheirRow) {
    std::u16string text;
    for (int i = 0; i < 40; ++i) text += u"ab\tcd ";
    auto layout = [](std::u16string_view s, bool box) {
        tx::EngineData d = box ? boxed_data(s, u"DejaVuSans", 12, 45, 1e5)
                               : tx::default_engine_data(s, u"DejaVuSans", 12, {1, 0, 0, 0});
        tx::TextDocument doc(d);
        doc.portions()[0].paragraph().set("DefaultTabWidth", tx::Node::real(24));
        doc.apply();
        return tx::render(make_type_tool(doc.data(), s, {1, 0, 0, 1, 0, 0}, {0, 0, 1, 1}), doc, 300, 300).lines;
    };
    const auto alone = layout(u"ab\tcd", false);
    ASSERT_EQ(alone.size(), 1u);
    const double width = alone[0].end - alone[0].start;
    EXPECT_GT(width, 24);  // the tab reaches its stop
    const auto rows = layout(text, true);
    ASSERT_EQ(rows.size(), 40u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NEAR(rows[i].start, 0, 1e-6) << i;
        EXPECT_NEAR(rows[i].end - rows[i].start, width, 1e-6) << i;
    }
}

// A hanging first line (a negative first indent over a start indent) gives
// the rows after it less room than the first: each stops before the glyph
// the row before stopped at, and the tab's shift must still reach every
// glyph after it. Forty letters after the tab then wrap four to a row, each
// row as wide as four set alone.
TEST(TextRender, TabsBeforeAHangingIndentShiftEveryLaterRow) {
    auto layout = [](std::u16string_view s, double width) {
        tx::EngineData d = boxed_data(s, u"DejaVuSans", 12, width, 1e5);
        tx::TextDocument doc(d);
        auto& para = doc.portions()[0].paragraph();
        para.set("DefaultTabWidth", tx::Node::real(24));
        para.set("FirstLineIndent", tx::Node::real(-40));
        para.set("StartIndent", tx::Node::real(40));
        doc.apply();
        return tx::render(make_type_tool(doc.data(), s, {1, 0, 0, 1, 0, 0}, {0, 0, 1, 1}), doc, 300, 300).lines;
    };
    const auto four = layout(u"BBBB", 1e4);
    ASSERT_EQ(four.size(), 1u);
    const auto rows = layout(u"\tx " + std::u16string(40, u'B'), 80);
    ASSERT_EQ(rows.size(), 11u);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_NEAR(rows[i].end - rows[i].start, four[0].end - four[0].start, 1e-6) << i;
}
