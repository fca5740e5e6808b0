/*
 * Checks stroke-style descriptors from three sources: the built-in default, a default changed
 * through the setters and sent through encode and parse, and the vstk block of a corpus document.
 * Values are read through the typed getters and, in places, straight from the descriptor's items,
 * so a wrong unit or value type shows even where a getter would still give the right number. The
 * corpus test skips itself when its file is absent; the other two need no files.
 */
#include "vemora/engine/psd/stroke_style.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"

#include "support/corpus.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::psd;
namespace ss = vemora::engine::psd::stroke_style;
using vemora::engine::testing::corpus_root;

namespace {

using Item = ss::Item;

TEST(StrokeStyle, DefaultStyleReadsBackItsValues) {
    const descriptor::Descriptor d = ss::default_style();
    const ss::Settings s(d);
    EXPECT_EQ(d.class_id.text, "strokeStyle");
    EXPECT_EQ(ss::cap(d), ss::Cap::Butt);
    EXPECT_EQ(ss::join(d), ss::Join::Miter);
    EXPECT_EQ(ss::alignment(d), ss::Alignment::Inside);
    EXPECT_EQ(s.mode(Item::Mode), BlendMode::Normal);
    EXPECT_EQ(s.number(Item::Opacity), 100.0);
    EXPECT_EQ(s.number(Item::Version), 2.0);
    EXPECT_TRUE(s.flag(Item::Enabled));
    EXPECT_EQ(ss::dashes(d), std::vector<double>{});
    // Compares the whole descriptor, so items that have no check above are covered by the round
    // trip too.
    EXPECT_EQ(ss::parse(ss::encode(d)), d);
    // Every item a new style holds is a row of the table, in its order.
    std::size_t row = 0;
    // The row cursor only moves forward. Table rows the style lacks are skipped, but an item that
    // is unknown or out of table order runs the cursor to the end and fails.
    for (const descriptor::Item& item : d.items) {
        while (row < ss::table().size() && item.key.text != ss::table()[row].key) ++row;
        EXPECT_LT(row, ss::table().size()) << item.key.text;
    }
}

TEST(StrokeStyle, SettersKeepTypesAndUnits) {
    descriptor::Descriptor d = ss::default_style();
    ss::set_cap(d, ss::Cap::Square);
    ss::set_join(d, ss::Join::Bevel);
    ss::set_alignment(d, ss::Alignment::Outside);
    ss::set_dashes(d, {4, 2});
    auto w = ss::writer(d);
    w.set_mode(Item::Mode, BlendMode::Screen);
    w.set_number(Item::Width, 3.5);
    w.set_number(Item::Version, 3);
    w.set_flag(Item::ScaleLock, true);
    // The values are checked on the reparsed copy, so a setter that stores something encode cannot
    // write back also fails here.
    const descriptor::Descriptor back = ss::parse(ss::encode(d));
    const ss::Settings s(back);
    EXPECT_EQ(ss::cap(back), ss::Cap::Square);
    EXPECT_EQ(ss::join(back), ss::Join::Bevel);
    EXPECT_EQ(ss::alignment(back), ss::Alignment::Outside);
    EXPECT_EQ(s.mode(Item::Mode), BlendMode::Screen);
    EXPECT_EQ(ss::dashes(back), (std::vector<double>{4, 2}));
    // The setter was given a bare 3.5; the item must still carry its pixel unit.
    EXPECT_EQ(back.find("strokeStyleLineWidth")->unit, fourcc("#Pxl"));
    EXPECT_EQ(back.find("strokeStyleLineWidth")->number, 3.5);
    // Set through the same set_number as the width, yet this item has to stay an integer.
    EXPECT_EQ(back.find("strokeStyleVersion")->type, descriptor::type::integer);
    EXPECT_EQ(back.find("strokeStyleVersion")->integer, 3);
    EXPECT_TRUE(s.flag(Item::ScaleLock));
    // An unchanged item count shows that the setters replace the default's items instead of
    // appending second ones.
    EXPECT_EQ(back.items.size(), ss::default_style().items.size());
    EXPECT_THROW(w.set_mode(Item::Mode, BlendMode::Absent), ArgumentException);
    // An empty style reads as the table says; a value it does not list as
    // an absent one.
    descriptor::Descriptor empty;
    EXPECT_EQ(ss::cap(empty), ss::Cap::Butt);
    EXPECT_EQ(ss::Settings(empty).number(Item::Opacity), 100.0);
    EXPECT_FALSE(ss::Settings(empty).flag(Item::Enabled));
    // Gives the empty style a cap name outside the known ones, which the getter has to answer with
    // the default instead of throwing.
    empty.set(descriptor::Identifier::string("strokeStyleLineCapType"),
              descriptor::Value::of_enum(descriptor::Identifier::string("strokeStyleLineCapType"),
                                         descriptor::Identifier::string("strokeStyleNoCap")));
    EXPECT_EQ(ss::cap(empty), ss::Cap::Butt);
    // Five bytes end before a descriptor is complete, which parse must report instead of returning
    // a partial one.
    EXPECT_THROW(ss::parse(std::vector<std::uint8_t>{0, 0, 0, 16, 0}), FormatException);
}

// The stroke of a shape layer of the corpus, as Photoshop wrote it.
TEST(StrokeStyle, CorpusStyles) {
    const fs::path file = corpus_root() / "agpsd" / "key-origin-shape-bbox" / "src.psd";
    if (!fs::exists(file)) GTEST_SKIP() << "no corpus";
    const Document doc = Document::open(file.string());
    int seen = 0;
    for (const Layer& l : doc.layers()) {
        const TaggedBlock* b = l.blocks().find(fourcc("vstk"));
        if (!b) continue;
        const descriptor::Descriptor d = ss::parse(b->data);
        // Only as many bytes as encode produces are compared, so whatever follows the descriptor
        // in the block does not count.
        EXPECT_EQ(ss::encode(d), std::vector<std::uint8_t>(b->data.begin(), b->data.begin() + ss::encode(d).size()));
        const ss::Settings s(d);
        EXPECT_EQ(s.number(Item::Width), 12.76);
        EXPECT_EQ(s.number(Item::MiterLimit), 100.0);
        EXPECT_EQ(s.number(Item::Resolution), 72.0);
        EXPECT_EQ(ss::cap(d), ss::Cap::Butt);
        EXPECT_EQ(ss::join(d), ss::Join::Miter);
        EXPECT_EQ(ss::alignment(d), ss::Alignment::Center);
        EXPECT_EQ(s.mode(Item::Mode), BlendMode::Normal);
        ++seen;
        break;
    }
    // The loop stops at the first layer with the block, so 1 means at least one was found. Without
    // this check a document with no such layer would pass untested.
    EXPECT_EQ(seen, 1);
}

}  // namespace
