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

TEST(StrokeStyle, DefaultStyleReadsBackItsValues) {
    const descriptor::Descriptor d = ss::default_style();
    EXPECT_EQ(d.class_id.text, "strokeStyle");
    EXPECT_EQ(ss::cap(d), ss::Cap::Butt);
    EXPECT_EQ(ss::join(d), ss::Join::Miter);
    EXPECT_EQ(ss::alignment(d), ss::Alignment::Inside);
    EXPECT_EQ(ss::blend_mode(d), BlendMode::Normal);
    EXPECT_EQ(ss::number(d, "strokeStyleOpacity"), 100.0);
    EXPECT_EQ(ss::number(d, "strokeStyleVersion"), 2.0);
    EXPECT_EQ(ss::flag(d, "strokeEnabled"), true);
    EXPECT_EQ(ss::dashes(d), std::vector<double>{});
    EXPECT_EQ(ss::parse(ss::encode(d)), d);
}

TEST(StrokeStyle, SettersKeepTypesAndUnits) {
    descriptor::Descriptor d = ss::default_style();
    ss::set_cap(d, ss::Cap::Square);
    ss::set_join(d, ss::Join::Bevel);
    ss::set_alignment(d, ss::Alignment::Outside);
    ss::set_blend_mode(d, BlendMode::Screen);
    ss::set_dashes(d, {4, 2});
    ss::set_number(d, "strokeStyleLineWidth", 3.5);
    ss::set_number(d, "strokeStyleVersion", 3);
    ss::set_flag(d, "strokeStyleScaleLock", true);
    const descriptor::Descriptor back = ss::parse(ss::encode(d));
    EXPECT_EQ(ss::cap(back), ss::Cap::Square);
    EXPECT_EQ(ss::join(back), ss::Join::Bevel);
    EXPECT_EQ(ss::alignment(back), ss::Alignment::Outside);
    EXPECT_EQ(ss::blend_mode(back), BlendMode::Screen);
    EXPECT_EQ(ss::dashes(back), (std::vector<double>{4, 2}));
    EXPECT_EQ(back.find("strokeStyleLineWidth")->unit, fourcc("#Pxl"));
    EXPECT_EQ(back.find("strokeStyleLineWidth")->number, 3.5);
    EXPECT_EQ(back.find("strokeStyleVersion")->type, descriptor::type::integer);
    EXPECT_EQ(back.find("strokeStyleVersion")->integer, 3);
    EXPECT_EQ(ss::flag(back, "strokeStyleScaleLock"), true);
    EXPECT_EQ(back.items.size(), ss::default_style().items.size());
    EXPECT_THROW(ss::set_number(d, "strokeStyleVersion", 2.5), ArgumentException);
    EXPECT_THROW(ss::set_blend_mode(d, BlendMode::Absent), ArgumentException);
    descriptor::Descriptor empty;
    EXPECT_EQ(ss::cap(empty), std::nullopt);
    EXPECT_EQ(ss::number(empty, "strokeStyleOpacity"), std::nullopt);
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
        EXPECT_EQ(ss::encode(d), std::vector<std::uint8_t>(b->data.begin(), b->data.begin() + ss::encode(d).size()));
        EXPECT_EQ(ss::number(d, "strokeStyleLineWidth"), 12.76);
        EXPECT_EQ(ss::number(d, "strokeStyleMiterLimit"), 100.0);
        EXPECT_EQ(ss::number(d, "strokeStyleResolution"), 72.0);
        EXPECT_EQ(ss::cap(d), ss::Cap::Butt);
        EXPECT_EQ(ss::join(d), ss::Join::Miter);
        EXPECT_EQ(ss::alignment(d), ss::Alignment::Center);
        EXPECT_EQ(ss::blend_mode(d), BlendMode::Normal);
        ++seen;
        break;
    }
    EXPECT_EQ(seen, 1);
}

}  // namespace
