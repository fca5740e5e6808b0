// Pattern blocks, path shapes and vector origination data: known bytes,
// the corpus's blocks read and written back unchanged, edits, and bytes
// that do not hold what they claim refused with an engine error.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/pattern_blocks.hpp"
#include "vemora/engine/psd/vector_blocks.hpp"

#include "support/corpus.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::engine::testing::corpus_root;
using vemora::engine::testing::for_each_document;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, std::uint16_t(v >> 16));
    put16(b, std::uint16_t(v));
}
void put_rect(Bytes& b, std::uint32_t top, std::uint32_t left, std::uint32_t bottom, std::uint32_t right) {
    for (std::uint32_t v : {top, left, bottom, right}) put32(b, v);
}

// A raw array of 8-bit samples of a w x h plane.
void put_array(Bytes& b, std::uint32_t w, std::uint32_t h, const Bytes& samples) {
    put32(b, 1);
    put32(b, 23 + static_cast<std::uint32_t>(samples.size()));
    put32(b, 8);
    put_rect(b, 0, 0, h, w);
    put16(b, 8);
    b.push_back(0);
    b.insert(b.end(), samples.begin(), samples.end());
}

// A 2x1 RGB pattern named "ab" with id "x1": red then half-transparent
// blue, alpha in the array after the colours; then 22 unwritten arrays.
Bytes rgb_pattern_block() {
    Bytes body;
    put32(body, 1);
    put32(body, 3);
    put16(body, 1);  // height
    put16(body, 2);  // width
    put32(body, 3);
    for (char16_t c : std::u16string(u"ab\0", 3)) put16(body, c);
    body.push_back(2);
    body.push_back('x');
    body.push_back('1');
    put32(body, 3);
    Bytes list;
    put_rect(list, 0, 0, 1, 2);
    put32(list, 24);
    put_array(list, 2, 1, {0xFF, 0x00});
    put_array(list, 2, 1, {0x00, 0x00});
    put_array(list, 2, 1, {0x00, 0xFF});
    put_array(list, 2, 1, {0xFF, 0x80});
    for (int i = 4; i < 26; ++i) put32(list, 0);
    put32(body, static_cast<std::uint32_t>(list.size()));
    body.insert(body.end(), list.begin(), list.end());
    Bytes block;
    put32(block, static_cast<std::uint32_t>(body.size()));
    block.insert(block.end(), body.begin(), body.end());
    while (block.size() % 4) block.push_back(0);
    return block;
}

}  // namespace

TEST(PatternBlocks, KnownPatternDecodes) {
    const Bytes bytes = rgb_pattern_block();
    const PatternsBlock block = parse_patterns(bytes);
    ASSERT_EQ(block.patterns.size(), 1u);
    const Pattern& p = block.patterns[0];
    EXPECT_EQ(p.version, 1u);
    EXPECT_EQ(p.image_mode, 3u);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 1);
    EXPECT_EQ(pattern_name(p), u"ab");
    EXPECT_EQ(std::string(p.id.begin(), p.id.end()), "x1");
    EXPECT_EQ(p.arrays.size(), 26u);
    EXPECT_EQ(pattern_argb(p), (std::vector<std::uint32_t>{0xFFFF0000u, 0x800000FFu}));
    EXPECT_EQ(encode(block), bytes);
}

TEST(PatternBlocks, SetPixelsRoundTripsThroughRle) {
    Pattern p;
    const std::vector<std::uint32_t> argb = {0xFF102030u, 0xFF102030u, 0x80405060u,
                                             0x00000000u, 0xFFFFFFFFu, 0xFF000000u};
    set_pattern_argb(p, argb, 3, 2);
    set_pattern_name(p, u"new");
    const Bytes bytes = encode(PatternsBlock{fourcc("Patt"), {p}, {}});
    const PatternsBlock again = parse_patterns(bytes);
    ASSERT_EQ(again.patterns.size(), 1u);
    EXPECT_EQ(again.patterns[0].width, 3);
    EXPECT_EQ(again.patterns[0].height, 2);
    EXPECT_EQ(again.patterns[0].arrays[0].compression, 1);
    EXPECT_EQ(pattern_name(again.patterns[0]), u"new");
    EXPECT_EQ(pattern_argb(again.patterns[0]), argb);
    // An opaque pattern has no alpha array.
    set_pattern_argb(p, std::vector<std::uint32_t>(4, 0xFF000000u), 2, 2);
    EXPECT_FALSE(p.arrays[3].written());
    EXPECT_EQ(pattern_argb(p), std::vector<std::uint32_t>(4, 0xFF000000u));
}

TEST(PatternBlocks, SizesAreChecked) {
    Pattern p;
    // A new pattern has no pixels, in every form; arrays of pixels that
    // its size leaves no room for are refused.
    EXPECT_TRUE(pattern_argb(p).empty());
    EXPECT_TRUE(pattern_samples(p).values.empty());
    EXPECT_TRUE(pattern_rgba(p, SampleType::Float32).empty());
    Pattern sized_wrong = p;
    set_pattern_argb(sized_wrong, std::vector<std::uint32_t>(4), 2, 2);
    sized_wrong.rect = {};
    EXPECT_THROW(pattern_argb(sized_wrong), ImageLoadException);
    EXPECT_THROW(set_pattern_argb(p, std::vector<std::uint32_t>(5), 2, 2), ArgumentException);
    EXPECT_THROW(set_pattern_argb(p, {}, 0, 0), ArgumentOutOfRangeException);
    EXPECT_THROW(set_pattern_argb(p, std::vector<std::uint32_t>(32768), 32768, 1), ArgumentOutOfRangeException);
    // An id its length byte cannot hold is refused rather than cut.
    p.id.assign(256, 'x');
    EXPECT_THROW(encode(p), ArgumentException);
}

TEST(PatternBlocks, BadBytesAreRefused) {
    const Bytes good = rgb_pattern_block();
    // Cut anywhere inside the pattern: refused, never read past the end.
    for (std::size_t n = 4; n + 4 < good.size(); n += 7) {
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(parse_patterns(cut), ImageLoadException) << n;
    }
    // An array whose rectangle does not fit its data.
    Bytes wrong = good;
    const std::size_t first_array = 4 + 4 + 4 + 4 + 4 + 6 + 3 + 4 + 4 + 16 + 4;
    wrong[first_array + 8 + 4 + 8 + 3] = 9;  // the first array's bottom: 9 rows
    const PatternsBlock block = parse_patterns(wrong);
    EXPECT_THROW(pattern_argb(block.patterns[0]), ImageLoadException);
    // A channel count the list cannot hold.
    Bytes many = good;
    many[first_array - 1] = 0xFF;
    many[first_array - 2] = 0xFF;
    EXPECT_THROW(parse_patterns(many), ImageLoadException);
}

// Every pattern block of the corpus writes back to its bytes, and the
// patterns with pixels decode.
TEST(PatternBlocks, CorpusBlocksRoundTrip) {
    if (!fs::exists(corpus_root())) GTEST_SKIP() << "no corpus";
    std::size_t blocks = 0, decoded = 0;
    for_each_document([&](const Document& d, const std::string& where) {
        for (const TaggedBlock& b : d.global_blocks().items()) {
            if (b.key != fourcc("Patt") && b.key != fourcc("Pat2") && b.key != fourcc("Pat3")) continue;
            const PatternsBlock block = parse_patterns(b.data, b.key);
            EXPECT_EQ(encode(block), b.data) << where;
            for (const Pattern& p : block.patterns) {
                const auto argb = pattern_argb(p);
                EXPECT_EQ(argb.size(), std::size_t(p.width) * std::size_t(p.height)) << where;
                ++decoded;
            }
            ++blocks;
        }
    });
    EXPECT_GT(blocks, 20u);
    EXPECT_GE(decoded, 3u);
}

TEST(PathShapes, RecordsGroupIntoShapes) {
    std::vector<PathRecord> records = {PathRecord::path_fill_rule(), PathRecord::initial_fill_rule(false)};
    records.push_back(PathRecord::length(true, 2, PathOperation::Subtract));
    records.push_back(PathRecord::knot(true, true, {PathPoint{0.1, 0.1}, PathPoint{0.2, 0.2}, PathPoint{0.3, 0.3}}));
    records.push_back(PathRecord::knot(true, false, {PathPoint{0.4, 0.4}, PathPoint{0.5, 0.5}, PathPoint{0.6, 0.6}}));
    records.push_back(PathRecord::length(false, 1, PathOperation::Combine));
    records.push_back(PathRecord::knot(false, true, {PathPoint{0.7, 0.7}, PathPoint{0.8, 0.8}, PathPoint{0.9, 0.9}}));
    const auto shapes = path_shapes(records);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_TRUE(shapes[0]->is_closed());
    EXPECT_EQ(shapes[0]->path_operations(), 2);
    EXPECT_EQ(shapes[0]->items().size(), 2u);
    EXPECT_FALSE(shapes[1]->is_closed());
    EXPECT_EQ(shapes[1]->items().size(), 1u);
    // The records of the shapes are the subpath records as read.
    std::vector<PathRecord> again;
    for (const auto& s : shapes)
        for (const auto& r : s->to_records()) again.push_back(r->raw());
    EXPECT_EQ(again, std::vector<PathRecord>(records.begin() + 2, records.end()));
    // Closing a shape closes its knots; the length record counts the knots.
    shapes[1]->set_is_closed(true);
    shapes[1]->set_items({shapes[1]->items()[0], std::make_shared<BezierKnotRecord>()});
    const auto out = shapes[1]->to_records();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0]->type(), PathRecordType::ClosedSubpathLength);
    EXPECT_EQ(dynamic_cast<LengthRecord&>(*out[0]).record_count(), 2);
    EXPECT_EQ(out[1]->type(), PathRecordType::ClosedSubpathKnotLinked);
    EXPECT_THROW(shapes[1]->set_items({nullptr}), ArgumentNullException);
    // A new shape combines with the shapes before it.
    EXPECT_EQ(PathShape().path_operations(), 1);
}

TEST(VectorOrigination, SettingsReadAndWritten) {
    VectorOriginationBlock block;
    block.descriptor.items.push_back({"keyDescriptorList", descriptor::Value::of_list({})});
    auto s = std::make_shared<VectorShapeOriginSettings>(true, 2);
    s->set_origin_type(5);
    s->set_origin_resolution(72);
    auto box = std::make_shared<VectorShapeBoundingBox>();
    box->top = 1, box->left = 2, box->bottom = 30, box->right = 40;
    s->set_origin_shape_box(box);
    auto t = std::make_shared<VectorShapeTransform>();
    t->tx = 5;
    s->set_transform(t);
    s->set_origin_box_corners(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8});
    set_origin_settings(block, {s});
    const Bytes bytes = encode(block);
    const VectorOriginationBlock again = parse_vector_origination(bytes);
    EXPECT_EQ(encode(again), bytes);
    const auto read = origin_settings(again);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0]->is_shape_invalidated());
    EXPECT_EQ(read[0]->origin_index(), 2);
    EXPECT_EQ(read[0]->origin_type(), 5);
    EXPECT_EQ(read[0]->origin_resolution(), 72);
    ASSERT_TRUE(read[0]->origin_shape_box());
    EXPECT_EQ(read[0]->origin_shape_box()->right, 40);
    EXPECT_EQ(read[0]->origin_shape_box()->points_unit_type, static_cast<std::int32_t>(fourcc("#Pxl")));
    ASSERT_TRUE(read[0]->transform());
    EXPECT_EQ(read[0]->transform()->tx, 5);
    EXPECT_EQ(*read[0]->origin_box_corners(), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(read[0]->is_origin_radii_rectangle_present());
    // Any number stands where the whole ones are written: it reads held
    // to their range.
    VectorOriginationBlock wide = again;
    descriptor::Value* list = wide.descriptor.find("keyDescriptorList");
    ASSERT_TRUE(list && list->list.size() == 1 && list->list[0].object);
    list->list[0].object->set("keyOriginIndex", descriptor::Value::of_double(4e20));
    list->list[0].object->set("keyOriginType", descriptor::Value::of_double(-4e20));
    descriptor::Descriptor* wide_box = list->list[0].object->object("keyOriginShapeBBox");
    ASSERT_TRUE(wide_box);
    wide_box->set("unitValueQuadVersion", descriptor::Value::of_double(4e20));
    const auto held = origin_settings(wide);
    ASSERT_EQ(held.size(), 1u);
    ASSERT_TRUE(held[0]->origin_shape_box());
    EXPECT_EQ(held[0]->origin_shape_box()->quad_version, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(held[0]->origin_index(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(held[0]->origin_type(), std::numeric_limits<std::int32_t>::min());
    EXPECT_THROW(set_origin_settings(block, {nullptr}), ArgumentNullException);
    EXPECT_THROW(parse_vector_origination(Bytes{0, 0, 0, 1, 0, 0}), ImageLoadException);
}

// Every vogk block of the corpus writes back to its bytes, also after its
// settings are read and written back into it.
TEST(VectorOrigination, CorpusBlocksRoundTrip) {
    if (!fs::exists(corpus_root())) GTEST_SKIP() << "no corpus";
    std::size_t blocks = 0;
    for_each_document([&](const Document& d, const std::string& where) {
        for (const Layer& l : d.layers())
            for (const TaggedBlock& b : l.blocks().items()) {
                if (b.key != fourcc("vogk")) continue;
                VectorOriginationBlock block = parse_vector_origination(b.data);
                EXPECT_EQ(encode(block), b.data) << where;
                set_origin_settings(block, origin_settings(block));
                EXPECT_EQ(encode(block), b.data) << where;
                ++blocks;
            }
    });
    EXPECT_GT(blocks, 10u);
}
