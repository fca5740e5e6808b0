// Path records of their kinds over the 26-byte record: known bytes, edits
// that keep the bytes they do not name, checked lengths and selectors, and
// every record of the corpus's documents read and written back unchanged.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/paths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

using namespace vemora::engine;
using namespace vemora::engine::psd;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends v most significant byte first, so 0x00050002 becomes 00 05 00 02, the byte order of the
// record's fields.
void put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
}

// Selector, then 8.24 values as (y, x) pairs or plain words.
Bytes record(std::uint16_t selector, std::initializer_list<std::uint32_t> words) {
    // The selector takes two bytes and six words take 24, which fills the record exactly. Shorter
    // lists are padded with zeros by the resize, so record(8, {}) is a selector and 24 zero bytes;
    // a seventh word would be cut off.
    Bytes b = {std::uint8_t(selector >> 8), std::uint8_t(selector)};
    for (std::uint32_t w : words) put32(b, w);
    b.resize(26, 0);
    return b;
}

// A closed linked knot: before (y 0.5, x 1.0), anchor (y 0.25, x 0.125),
// after (y 0, x -1.0).
Bytes knot_bytes() {
    // 8.24 fixed point is the value times 2^24 in a signed 32-bit word: 0x00800000 is 0.5, and
    // 0xFF000000 is -2^24, so -1.0. Each pair stores y before x.
    return record(1, {0x00800000, 0x01000000, 0x00400000, 0x00200000, 0, 0xFF000000});
}

// The span points into b and does not own it, so b must live for as long as the view is read. A
// temporary passed here lasts until the end of the full expression.
drawing::ArrayArg<std::uint8_t> view(const Bytes& b) {
    return std::span<const std::uint8_t>(b);
}

// The result of bytes() is held in a local first, so that begin and end come from the same object
// even if it is returned by value.
Bytes bytes_of(const VectorPathRecord& r) {
    auto a = r.bytes();
    return {a.begin(), a.end()};
}

}  // namespace

TEST(PathRecords, KnotPointsFromFixedPoint) {
    BezierKnotRecord knot(view(knot_bytes()));
    EXPECT_TRUE(knot.is_closed());
    EXPECT_TRUE(knot.is_linked());
    // The points come back as (x, y) although the bytes hold y first, so the stored pair (0.5,
    // 1.0) reads as PointF(1.0, 0.5).
    const auto p = knot.path_points();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], drawing::PointF(1.0f, 0.5f));
    EXPECT_EQ(p[1], drawing::PointF(0.125f, 0.25f));
    EXPECT_EQ(p[2], drawing::PointF(-1.0f, 0.0f));
    // Pixel positions need an image size, and until one is set the call throws instead of scaling
    // by zero.
    EXPECT_THROW(knot.points(), InvalidOperationException);

    // x scales by the width and y by the height: the anchor's 0.125 * 200 and 0.25 * 100 both give
    // 25. The last point lands at -200, since control points may lie outside the image and are not
    // clamped.
    knot.set_image_size(200, 100);
    const auto px = knot.points();
    EXPECT_EQ(px[0], drawing::Point(200, 50));
    EXPECT_EQ(px[1], drawing::Point(25, 25));
    EXPECT_EQ(px[2], drawing::Point(-200, 0));
}

TEST(PathRecords, EditsKeepTheOtherBytes) {
    Bytes b = knot_bytes();
    b[25] = 0x5A;  // not a coordinate byte of the anchor: the after point's x low byte
    BezierKnotRecord knot(view(b));
    // Flags move the selector only.
    knot.set_is_linked(false);
    knot.set_is_closed(false);
    // The selector went from 1 (closed, linked) to 2 (closed, unlinked) and then to 5 (open,
    // unlinked), so byte 1 is the one byte expected to differ.
    EXPECT_EQ(knot.type(), PathRecordType::OpenSubpathKnotUnlinked);
    Bytes expected = b;
    expected[1] = 5;
    EXPECT_EQ(bytes_of(knot), expected);
    // Points read back and set again keep their stored values, also those
    // single precision cannot hold (x of 1 + 2^-24).
    Bytes fine = record(1, {0, 0x01000001, 0, 0, 0, 0});
    BezierKnotRecord f(view(fine));
    // The stored 0x01000001 reads as 1.0f, which converts back to 0x01000000. The setter must
    // therefore leave a coordinate alone when it equals its own reading, or the last bit is lost.
    f.set_path_points(f.path_points());
    EXPECT_EQ(bytes_of(f), fine);
    // A moved anchor in pixels: 201 / 200 of the width.
    f.set_image_size(200, 100);
    auto px = f.points();
    // One point is changed, and the other two go back as they were read. The first point still
    // reads as pixel 200, so its stored 0x01000001 has to survive the call, while the anchor's y
    // becomes 50 / 100, or 0x00800000.
    px[1] = drawing::Point(201, 50);
    f.set_points(px);
    EXPECT_EQ(f.fixed_points()[1].x, 16861102);  // round(1.005 * 2^24)
    EXPECT_EQ(f.fixed_points()[1].y, 0x00800000);
    EXPECT_EQ(f.fixed_points()[0].x, 0x01000001);
}

TEST(PathRecords, LengthClipboardAndFillRules) {
    // After the selector come a 16-bit count (5) and a 16-bit operation (2). The shape index is a
    // 32-bit value ten bytes after the selector, so it straddles the third and fourth words: their
    // middle halves 0x0000 and 0x0007 make 7.
    LengthRecord length(view(record(3, {0x00050002, 0x00010000, 0x00000000, 0x00070000})));
    EXPECT_FALSE(length.is_closed());
    EXPECT_EQ(length.record_count(), 5);
    EXPECT_EQ(length.path_operations(), 2);
    EXPECT_EQ(length.shape_index(), 7);
    length.set_is_closed(true);
    length.set_bezier_knot_records_count(65535);
    length.set_path_operations(3);
    length.set_shape_index(9);
    // Closing the path turns selector 3 into 0, and the count of 65535 fills its 16 bits as
    // 0xFFFF. The second word, which no setter names, keeps its 0x00010000.
    EXPECT_EQ(bytes_of(length), record(0, {0xFFFF0003, 0x00010000, 0x00000000, 0x00090000}));
    EXPECT_THROW(length.set_bezier_knot_records_count(65536), ArgumentOutOfRangeException);
    EXPECT_THROW(length.set_bezier_knot_records_count(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(length.set_path_operations(4), ArgumentOutOfRangeException);
    // The straddling halves 0x0001 and 0x0000 make 65536. The bytes are accepted on construction,
    // and the overflow is raised when the index is read.
    LengthRecord wide(view(record(0, {0, 0, 0x00000001, 0})));  // index 65536 at offset 10
    EXPECT_THROW(wide.shape_index(), OverflowException);

    // Top 0.25, left 0.5, bottom 0.75, right 1.0, resolution 72.
    ClipboardRecord clip(view(record(7, {0x00400000, 0x00800000, 0x00C00000, 0x01000000, 0x48000000})));
    // The bytes hold edges, while the rectangle holds an origin and a size: width is 1.0 - 0.5 and
    // height is 0.75 - 0.25. The resolution is 8.24 as well, so 0x48000000 is 72.
    const auto r = clip.bounding_rect();
    EXPECT_EQ(r.x(), 0.5f);
    EXPECT_EQ(r.y(), 0.25f);
    EXPECT_EQ(r.width(), 0.5f);
    EXPECT_EQ(r.height(), 0.5f);
    EXPECT_EQ(clip.resolution(), 72.0f);
    // Starting from a default record shows that the setters are the inverse of the getters, and
    // that the default already carries selector 7 and zeros in the rest.
    ClipboardRecord made;
    made.set_bounding_rect(r);
    made.set_resolution(72.0f);
    EXPECT_EQ(bytes_of(made), bytes_of(clip));

    // The flag is a 16-bit 1 straight after the selector, and clearing it must leave a record of
    // zeros.
    InitialFillRuleRecord all(true);
    EXPECT_EQ(bytes_of(all), record(8, {0x00010000}));
    all.set_is_fill_starts_with_all_pixels(false);
    EXPECT_EQ(bytes_of(all), record(8, {}));
    EXPECT_EQ(bytes_of(PathFillRuleRecord()), record(6, {}));
}

TEST(PathRecords, FactoryMakesTheKindOfTheSelector) {
    const std::pair<std::uint16_t, PathRecordType> cases[] = {
        {0, PathRecordType::ClosedSubpathLength},
        {1, PathRecordType::ClosedSubpathKnotLinked},
        {2, PathRecordType::ClosedSubpathKnotUnlinked},
        {3, PathRecordType::OpenSubpathLength},
        {4, PathRecordType::OpenSubpathKnotLinked},
        {5, PathRecordType::OpenSubpathKnotUnlinked},
        {6, PathRecordType::PathFillRule},
        {7, PathRecordType::Clipboard},
        {8, PathRecordType::InitialFillRule},
    };
    for (auto [selector, type] : cases) {
        // The payload is not zero, so a kind that rebuilt its bytes from the fields it knows,
        // instead of keeping what it was given, would show up in the comparison below.
        const Bytes b = record(selector, {0x00010002, 0x00030004});
        auto r = VectorPathRecord::produce(view(b));
        EXPECT_EQ(r->type(), type);
        EXPECT_EQ(bytes_of(*r), b);
        // The four knot selectors share one class and differ in type(), so the dynamic type is
        // checked apart from the enum value.
        const bool knot = dynamic_cast<BezierKnotRecord*>(r.get()) != nullptr;
        EXPECT_EQ(knot, selector == 1 || selector == 2 || selector == 4 || selector == 5) << selector;
    }
}

TEST(PathRecords, BadBytesAreRefusedNotOverRead) {
    const Bytes good = knot_bytes();
    // The lengths are nothing, a selector alone, one byte short, one byte long, and two whole
    // records. A multiple of 26 is refused too, as one object stands for one record.
    for (std::size_t n : {0u, 2u, 25u, 27u, 52u}) {
        Bytes b = good;
        b.resize(n, 0);
        EXPECT_THROW(VectorPathRecord::produce(view(b)), ArgumentException) << n;
        EXPECT_THROW(BezierKnotRecord{view(b)}, ArgumentException) << n;
        EXPECT_THROW(LengthRecord{view(b)}, ArgumentException) << n;
        EXPECT_THROW(ClipboardRecord{view(b)}, ArgumentException) << n;
        EXPECT_THROW(InitialFillRuleRecord{view(b)}, ArgumentException) << n;
        EXPECT_THROW(PathFillRuleRecord{view(b)}, ArgumentException) << n;
    }
    // An absent array raises the null exception, while the empty array of the loop above, which is
    // present but too short, raises ArgumentException.
    EXPECT_THROW(VectorPathRecord::produce(std::nullopt), ArgumentNullException);
    EXPECT_THROW(BezierKnotRecord{drawing::ArrayArg<std::uint8_t>{}}, ArgumentNullException);
    // 8 is the highest selector with a kind, so 9 is the first value the factory has nothing to
    // make from.
    EXPECT_THROW(VectorPathRecord::produce(view(record(9, {}))), ArgumentException);
    // A record of another kind.
    EXPECT_THROW(LengthRecord{view(good)}, ArgumentException);
    // A typed constructor checks that the selector belongs to its class; otherwise a length
    // record's count would be read as coordinates.
    EXPECT_THROW(BezierKnotRecord{view(record(0, {}))}, ArgumentException);
    EXPECT_THROW(ClipboardRecord{view(record(8, {}))}, ArgumentException);
}

TEST(PathRecords, FixedPointRangeIsChecked) {
    // The signed range is -128 up to just under 128, and -128 * 2^24 is exactly INT32_MIN.
    EXPECT_EQ(to_fixed_8_24(-128.0), INT32_MIN);
    EXPECT_EQ(to_fixed_8_24(0.5), 0x00800000);
    // Times 2^24 this is about 2147483647.83, which rounds to 2^31, one past INT32_MAX. A value
    // below 128 is still in range, so the result is held at INT32_MAX instead of being refused.
    EXPECT_EQ(to_fixed_8_24(127.99999999), INT32_MAX);
    // NaN compares false with everything, so a check that merely asks whether the value is too
    // small or too large would let it through to the integer conversion.
    for (double bad :
         {128.0, -128.5, 1e300, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_THROW(to_fixed_8_24(bad), ArgumentOutOfRangeException) << bad;
    BezierKnotRecord knot;
    const std::vector<drawing::PointF> far = {{0, 0}, {200.0f, 0}, {0, 0}};
    EXPECT_THROW(knot.set_path_points(far), ArgumentOutOfRangeException);
    EXPECT_EQ(bytes_of(knot), record(1, {}));  // unchanged
    // A knot takes exactly its three points: before, anchor and after.
    const std::vector<drawing::PointF> two = {{0, 0}, {0, 0}};
    EXPECT_THROW(knot.set_path_points(two), ArgumentException);
    EXPECT_THROW(PathRecord::knot(true, true, {PathPoint{300, 0}, PathPoint{}, PathPoint{}}),
                 ArgumentOutOfRangeException);
}

// Every path record of the corpus (saved and working paths, vector masks
// and shapes) becomes a record of its kind and writes back to its bytes;
// points set back from their own reading leave the bytes as they were.
TEST(PathRecords, CorpusRecordsRoundTrip) {
    const char* env = std::getenv("VEMORA_CORPUS");
    // A variable that is set but empty counts as unset, and the built-in default path is used.
    const fs::path root = env && *env ? env : VEMORA_DEFAULT_CORPUS;
    if (!fs::exists(root)) GTEST_SKIP() << "no corpus at " << root;
    std::size_t records = 0, documents = 0;
    // ASSERT_EQ returns from the enclosing function, which here is the lambda. A mismatch ends its
    // own list, and the walk goes on to the next path or document.
    auto check = [&](const std::vector<PathRecord>& list, const std::string& where) {
        for (const PathRecord& raw : list) {
            const auto b = raw.bytes();
            const Bytes was(b.begin(), b.end());
            auto typed = VectorPathRecord::produce(view(was));
            ASSERT_EQ(bytes_of(*typed), was) << where;
            if (auto* knot = dynamic_cast<BezierKnotRecord*>(typed.get())) {
                knot->set_path_points(knot->path_points());
                // The size is an arbitrary one that points() needs. Rounding to whole pixels drops
                // most of a coordinate's 24 fraction bits, so the bytes survive only if unchanged
                // points are not written again.
                knot->set_image_size(1000, 700);
                knot->set_points(knot->points());
                ASSERT_EQ(bytes_of(*knot), was) << where;
            }
            ++records;
        }
    };
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (ext != ".psd" && ext != ".psb") continue;
        Document d;
        try {
            d = Document::open(entry.path().string());
        } catch (const Exception&) {
            continue;  // the corpus conformance run covers files that do not open
        }
        ++documents;
        for (const ImageResource& r : d.resources().items()) {
            // The decoded value needs a name, because get_if returns a pointer into it that is
            // used until check is done.
            const ResourceValue v = decode_resource(r);
            if (auto* path = std::get_if<PathResource>(&v)) check(path->records, entry.path().string());
        }
        for (const Layer& l : d.layers())
            for (const TaggedBlock& b : l.blocks().items()) {
                const BlockValue v = decode_block(b);
                if (auto* mask = std::get_if<VectorMaskBlock>(&v)) check(mask->records, entry.path().string());
            }
    }
    // These floors keep the test from passing on a folder that exists but holds few or no readable
    // documents.
    EXPECT_GT(documents, 100u);
    EXPECT_GT(records, 500u);
    std::printf("%zu path records of %zu documents\n", records, documents);
}

// The blend-mode keys of the object model are the engine's, and a key the
// engine does not know survives a save: it keeps the four bytes.
TEST(PsdBlendModes, KeysAreKnownAndUnknownOnesSurvive) {
    // Keys have four characters and the trailing spaces are part of them: "hue " and "div " would
    // be other codes without the space.
    for (const char* key : {"norm", "dark", "lite", "hue ", "sat ", "colr", "lum ", "mul ", "scrn", "diss",
                            "over", "hLit", "sLit", "diff", "smud", "div ", "idiv", "lbrn", "lddg", "vLit",
                            "lLit", "pLit", "hMix", "pass", "dkCl", "lgCl", "fsub", "fdiv"}) {
        EXPECT_TRUE(is_known_blend_mode(fourcc(key))) << key;
        EXPECT_FALSE(blend_mode_name(static_cast<BlendMode>(fourcc(key))).empty()) << key;
    }
    EXPECT_TRUE(is_known_blend_mode(0));
    EXPECT_FALSE(is_known_blend_mode(fourcc("zzzz")));

    Document d = Document::create(4, 4);
    // The unknown key travels through the enum by a cast. Saving and opening again is what shows
    // that neither the writer nor the reader replaces it with a known mode.
    d.add_layer("odd", Rect{0, 0, 2, 2}).set_blend_mode(static_cast<BlendMode>(fourcc("zzzz")));
    auto out = std::make_shared<MemoryStream>();
    d.save(*out);
    const Document again = Document::open(std::make_shared<MemoryStream>(out->take_bytes(), false));
    ASSERT_EQ(again.layers().size(), 1u);
    EXPECT_EQ(static_cast<FourCC>(again.layers()[0].blend_mode()), fourcc("zzzz"));
}
