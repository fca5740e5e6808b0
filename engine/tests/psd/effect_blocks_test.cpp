#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/channel.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"

#include "support/corpus.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>
#include <optional>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::engine::testing::corpus_root;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every block of the kinds these codecs read, in every corpus document,
// parses and writes back byte for byte.
TEST(EffectBlocks, CorpusBlocksWriteBackUnchanged) {
    if (!fs::exists(corpus_root())) GTEST_SKIP() << "no corpus";
    std::map<std::string, int> seen;
    auto check = [&](const TaggedBlock& b, const std::string& where) {
        const std::string key = fourcc_string(b.key);
        Bytes again;
        try {
            if (key == "SoCo" || key == "PtFl" || key == "GdFl")
                again = encode(parse_descriptor_block(b.data, key.c_str()));
            else if (key == "lfx2" || key == "lfxs" || key == "lmfx")
                again = encode(parse_effects_block(b.data, key.c_str()));
            else if (key == "grdm")
                again = encode(parse_gradient_map(b.data));
            else if (key == "FXid" || key == "FEid")
                again = encode(parse_filter_effects(b.data));
            else
                return;
        } catch (const Exception& e) {
            ADD_FAILURE() << where << " " << key << ": " << e.what();
            return;
        }
        EXPECT_EQ(again, b.data) << where << " " << key;
        ++seen[key];
    };
    for (const auto& entry : fs::recursive_directory_iterator(corpus_root())) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".psd" && ext != ".psb") continue;
        Document doc;
        try {
            doc = Document::open(entry.path().string());
        } catch (const Exception&) {
            continue;
        }
        const std::string name = entry.path().lexically_relative(corpus_root()).string();
        for (const Layer& l : doc.layers())
            for (const TaggedBlock& b : l.blocks().items()) check(b, name + " layer '" + l.name() + "'");
        for (const TaggedBlock& b : doc.global_blocks().items()) check(b, name);
    }
    for (const char* key : {"SoCo", "PtFl", "GdFl", "lfx2", "grdm", "FEid"}) EXPECT_GT(seen[key], 0) << key;
}

// A gradient map of one colour stop and one transparency stop, written by
// hand from the format's layout.
TEST(EffectBlocks, GradientMapFields) {
    Bytes b = {0, 1, 1,    0,                                          // version, reversed, dithered
               0, 0, 0,    2,    0, 'G', 0,    'M',                    // name "GM"
               0, 1,                                                   // one colour stop
               0, 0, 0x10, 0,    0, 0,   0,    50,                     // location 4096, midpoint 50
               0, 0, 0xFF, 0xFF, 0, 0,   0x80, 0,   0,    0, 0,    0,  // RGB, reserved
               0, 1,                                                   // one transparency stop
               0, 0, 0,    0,    0, 0,   0,    50,  0x10, 0,           // location 0, midpoint 50, opacity
               0, 2, 0x10, 0,    0, 32,  0,    1,                      // expansion, interpolation, length, noise
               0, 0, 0,    7,    0, 1,   0,    0,   0,    0, 0x08, 0,  // seed 7, show transparency, roughness 2048
               0, 3,                                                   // colour model
               0, 1, 0,    2,    0, 3,   0,    4,   0,    5, 0,    6, 0, 7, 0, 8, 0, 0};
    GradientMapBlock g = parse_gradient_map(b);
    EXPECT_EQ(g.reversed, 1);
    EXPECT_EQ(g.dithered, 0);
    EXPECT_EQ(g.name, u"GM");
    ASSERT_EQ(g.color_stops.size(), 1u);
    EXPECT_EQ(g.color_stops[0].location, 4096u);
    EXPECT_EQ(g.color_stops[0].color[0], 0xFFFF);
    EXPECT_EQ(g.color_stops[0].color[2], 0x8000);
    ASSERT_EQ(g.transparency_stops.size(), 1u);
    EXPECT_EQ(g.transparency_stops[0].opacity, 4096);
    EXPECT_EQ(g.mode, 1);
    EXPECT_EQ(g.random_seed, 7u);
    EXPECT_EQ(g.show_transparency, 1);
    EXPECT_EQ(g.roughness, 2048u);
    EXPECT_EQ(g.color_model, 3);
    EXPECT_EQ(g.maximum_color[3], 8);
    EXPECT_EQ(encode(g), b);
    g.name = u"Longer name";
    g.expansion_count = 3;
    const GradientMapBlock again = parse_gradient_map(encode(g));
    EXPECT_EQ(again.name, u"Longer name");
    EXPECT_EQ(again.expansion_count, 3);
}

// Truncated and lying bytes are refused with the engine's load error, never
// read past.
TEST(EffectBlocks, BadBytesAreRefused) {
    const Bytes huge_name = {0, 1, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
    EXPECT_THROW(parse_gradient_map(huge_name), ImageLoadException);
    const Bytes many_stops = {0, 1, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_THROW(parse_gradient_map(many_stops), ImageLoadException);
    const Bytes wrong_version = {0, 0, 0, 9, 0, 0};
    EXPECT_THROW(parse_descriptor_block(wrong_version, "SoCo"), ImageLoadException);
    const Bytes bad_descriptor = {0, 0, 0, 16, 0, 0, 0, 9};
    EXPECT_THROW(parse_descriptor_block(bad_descriptor, "SoCo"), ImageLoadException);
    EXPECT_THROW(parse_effects_block(Bytes{0, 0, 0, 0}, "lfx2"), ImageLoadException);
    // A body longer than the block, then a channel count that cannot fit.
    const Bytes long_body = {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 1, 0};
    EXPECT_THROW(parse_filter_effects(long_body), ImageLoadException);
    Bytes channels = {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 38, 1, 'x', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 24};
    channels.resize(channels.size() + 16 + 4, 0);
    channels.insert(channels.end(), {0x7F, 0xFF, 0xFF, 0xFF});
    EXPECT_THROW(parse_filter_effects(channels), ImageLoadException);
}

// The legacy block's records up to one whose size runs past the block: the
// walk lists those before it, the block to be edited refuses it, and bytes
// too few for another record are kept.
TEST(EffectBlocks, LegacyRecordsEndAtOneThatRunsPastTheBlock) {
    const Bytes head = {0, 0, 0, 2};
    const Bytes common = {'8', 'B', 'I', 'M', 'c', 'm', 'n', 'S', 0, 0, 0, 7, 0, 0, 0, 7, 1, 0, 0};
    Bytes whole = head;
    whole.insert(whole.end(), common.begin(), common.end());
    whole.insert(whole.end(), {0, 0, 0, 0, 0});  // too few for a record
    const LegacyEffectsBlock block = parse_legacy_effects(whole);
    ASSERT_EQ(block.records.size(), 1u);
    EXPECT_EQ(block.records[0].key, "cmnS");
    EXPECT_EQ(block.records[0].body.size(), 7u);
    EXPECT_EQ(block.tail, Bytes(5, 0));
    EXPECT_EQ(encode(block), whole);

    Bytes cut = head;
    cut.insert(cut.end(), common.begin(), common.end());
    cut.insert(cut.end(), {'8', 'B', 'I', 'M', 'd', 's', 'd', 'w', 0, 0, 0, 100, 0, 0, 0, 2});
    const std::vector<LegacyEffectRecord> walked = legacy_effect_records(cut);
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_EQ(walked[0].key, "cmnS");
    EXPECT_EQ(walked[0].offset, 16u);
    EXPECT_EQ(walked[0].size, 7u);
    EXPECT_THROW(parse_legacy_effects(cut), ImageLoadException);
    EXPECT_TRUE(legacy_effect_records(Bytes{0, 0}).empty());
}

// A legacy record's signature and key are four bytes each: others are
// refused rather than written from past the end of the text.
TEST(EffectBlocks, LegacyRecordKeysOfAnotherLengthAreRefused) {
    LegacyEffectsBlock block;
    block.count = 1;
    block.records.push_back({"8BIM", "cmn", {0, 0, 0, 0}});
    EXPECT_THROW(encode(block), ArgumentException);
    block.records[0] = {"8BIM", "cmnS!", {0, 0, 0, 0}};
    EXPECT_THROW(encode(block), ArgumentException);
    block.records[0] = {"8BIM", "cmnS", {0, 0, 0, 0}};
    EXPECT_EQ(encode(block).size(), 4u + 12u + 4u);
}

// A filter-effect record made from its parts reads back as made.
TEST(EffectBlocks, FilterEffectsFromParts) {
    FilterEffectsBlock b;
    FilterEffectMask m;
    m.id = "mask-1";
    m.rect = Rect{1, 2, 3, 4};
    m.depth = 8;
    m.max_channels = 1;
    m.channels.resize(3);
    m.channels[0] = FilterEffectChannel{true, 0, {9, 9}, true};
    m.has_extra = true;
    m.extra_rect = Rect{0, 0, 1, 1};
    m.extra = FilterEffectChannel{true, 0, {7}, true};
    b.masks.push_back(m);
    const Bytes bytes = encode(b);
    const FilterEffectsBlock again = parse_filter_effects(bytes);
    ASSERT_EQ(again.masks.size(), 1u);
    EXPECT_EQ(again.masks[0].id, "mask-1");
    EXPECT_EQ(again.masks[0].rect, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(again.masks[0].channels[0].data, (Bytes{9, 9}));
    EXPECT_FALSE(again.masks[0].channels[1].written);
    EXPECT_TRUE(again.masks[0].has_extra);
    EXPECT_EQ(again.masks[0].extra.data, (Bytes{7}));
    EXPECT_EQ(encode(again), bytes);

    // A written channel's flag word other than 1 still means written, and
    // writes back as stored.
    Bytes odd = bytes;
    const std::size_t flag_at = bytes.size() - (4 + 8 + 2 + 2) - (4) - (4) - (1 + 16 + 8 + 2 + 1);
    ASSERT_EQ(odd[flag_at + 3], 1);
    odd[flag_at + 1] = 0x63;
    const FilterEffectsBlock flagged = parse_filter_effects(odd);
    EXPECT_TRUE(flagged.masks[0].channels[0].written);
    EXPECT_EQ(encode(flagged), odd);

    // So does the flag byte before the extra plane.
    Bytes plane_flag = bytes;
    const std::size_t plane_at = bytes.size() - (1 + 16 + 8 + 2 + 1);
    ASSERT_EQ(plane_flag[plane_at], 1);
    plane_flag[plane_at] = 5;
    const FilterEffectsBlock plane = parse_filter_effects(plane_flag);
    EXPECT_TRUE(plane.masks[0].has_extra);
    EXPECT_EQ(encode(plane), plane_flag);

    // A stated length that ends inside a record's header: the record is
    // refused, not read from the bytes after the block's end.
    for (const std::uint8_t stated : {3, 12, 18}) {
        Bytes cut = bytes;
        cut[4 + 7] = stated;
        for (int i = 4; i < 4 + 7; ++i) cut[i] = 0;
        EXPECT_THROW(parse_filter_effects(cut), ImageLoadException) << int(stated);
    }

    // An id longer than its length byte can say is refused, never cut to
    // another mask's id.
    FilterEffectsBlock long_id = b;
    long_id.masks[0].id.assign(300, 'x');
    EXPECT_THROW(encode(long_id), ArgumentException);
}

// A record's planes decode by their compression word; packed rows are
// counted in four bytes. Packed data that does not fill the plane, or a
// channel without pixels, is refused; short raw data reads as zeros past
// its end, as a layer's channels do.
TEST(EffectBlocks, FilterEffectPlanesDecode) {
    const PlaneFormat format{5, 3, 8};
    const Bytes pixels{0, 0, 0, 0, 0, 9, 9, 9, 1, 2, 255, 255, 255, 255, 255};
    struct Case {
        Compression compression;
        bool fits;
    };
    for (const Case c : {Case{Compression::Raw, true}, Case{Compression::RLE, true}, Case{Compression::Zip, true},
                         Case{Compression::RLE, false}, Case{Compression::Zip, false}}) {
        SCOPED_TRACE(static_cast<int>(c.compression));
        FilterEffectChannel channel{true, static_cast<std::uint16_t>(c.compression),
                                    encode_plane(format, pixels.data(), c.compression, 4), true};
        if (!c.fits) {
            channel.data.pop_back();
            EXPECT_THROW(decode_plane(channel, format), Exception);
        } else {
            EXPECT_EQ(decode_plane(channel, format), pixels);
        }
    }
    FilterEffectChannel short_raw{true, 0, pixels, true};
    short_raw.data.pop_back();
    EXPECT_EQ(decode_plane(short_raw, format).back(), 0);
    EXPECT_THROW(decode_plane(FilterEffectChannel{}, format), FormatException);
    EXPECT_THROW(decode_plane(FilterEffectChannel{true, 7, {1, 2, 3}, true}, format), FormatException);
}

// A plane's size is weighed against a limit without a product that wraps:
// 2^31 rows of 2^31 floats are 2^64 bytes, which a 64-bit count wraps to 0.
TEST(EffectBlocks, FilterEffectPlaneSizesAreCheckedWithoutWrapping) {
    const std::int64_t big = std::int64_t(1) << 31;
    struct Case {
        PlaneFormat format;
        std::uint64_t limit;
        bool fits;
    };
    const Case cases[] = {
        {{5, 3, 8}, 15, true},
        {{5, 3, 8}, 14, false},
        {{5, 3, 16}, 30, true},
        {{-1, 3, 8}, 100, false},
        {{3, -1, 8}, 100, false},
        {{0, big, 32}, 0, true},
        {{big, big, 32}, max_plane_bytes, false},
        {{big, 2, 32}, max_plane_bytes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format.width << "x" << c.format.height << "x" << c.format.depth);
        EXPECT_EQ(plane_fits(c.format, c.limit), c.fits);
    }
    const FilterEffectChannel zip{true, static_cast<std::uint16_t>(Compression::Zip), {0x78, 0x9c}, true};
    EXPECT_THROW(decode_plane(zip, PlaneFormat{big, big, 32}), FormatException);
}

// A record's extra plane is found by its id without reading the other
// records: one whose channels run past it, or a cut block after it, does
// not hide it.
TEST(EffectBlocks, FilterEffectPlaneFoundByIdPastBadRecords) {
    auto record = [](const char* id, std::uint32_t depth, Rect extra_rect, Bytes plane) {
        FilterEffectMask m;
        m.id = id;
        m.rect = Rect{0, 0, 1, 1};
        m.depth = depth;
        m.channels.resize(2);
        m.has_extra = true;
        m.extra_rect = extra_rect;
        m.extra.written = m.extra.has_compression = true;
        m.extra.compression = 1;
        m.extra.data = std::move(plane);
        return m;
    };
    FilterEffectsBlock b;
    b.masks = {record("a", 8, Rect{0, 0, 2, 2}, {9}), record("bb", 16, Rect{1, 2, 3, 4}, {7, 8})};
    const Bytes good = encode(b);
    // The first record's first channel made to run past the record: 4 + 8
    // of the block's head, 1 + 1 + 4 + 8 of the record's, then 24 of its
    // body and the channel's four-byte flag before the channel's length.
    Bytes bad_first = good;
    bad_first[12 + 14 + 24 + 4] = 0x7f;
    // A record after the others whose length runs past the block.
    Bytes cut_after = good;
    const Bytes tail{1, 'c', 0, 0, 0, 1, 0, 0, 0, 0, 0x7f, 0, 0, 0};
    cut_after.insert(cut_after.end(), tail.begin(), tail.end());
    const std::uint64_t length = good.size() - 12 + tail.size();
    for (int i = 0; i < 8; ++i) cut_after[4 + i] = static_cast<std::uint8_t>(length >> (56 - 8 * i));
    EXPECT_THROW(parse_filter_effects(bad_first), Exception);
    EXPECT_THROW(parse_filter_effects(cut_after), Exception);
    for (const Bytes* bytes : {&good, static_cast<const Bytes*>(&bad_first), static_cast<const Bytes*>(&cut_after)}) {
        const std::optional<FilterEffectPlane> p = find_filter_effect_plane(*bytes, "bb");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->depth, 16u);
        EXPECT_EQ(p->rect, (Rect{1, 2, 3, 4}));
        EXPECT_EQ(p->compression, 1);
        EXPECT_EQ(*p->data, (Bytes{7, 8}));
        EXPECT_FALSE(find_filter_effect_plane(*bytes, "b"));
        EXPECT_FALSE(find_filter_effect_plane(*bytes, "c"));
    }
    ASSERT_TRUE(find_filter_effect_plane(good, "a"));
    EXPECT_EQ(find_filter_effect_plane(good, "a")->depth, 8u);
    for (std::size_t n = 0; n < good.size() - 5; ++n)
        EXPECT_FALSE(find_filter_effect_plane(std::span(good).first(n), "bb")) << n;
}

// A move changes the bounds of the records of the id given, and of their
// extra planes, where they lie: every other byte of the block stays as it
// was. A move that cannot be made whole leaves the block untouched.
TEST(EffectBlocks, FilterEffectRecordMovesInPlace) {
    auto record = [](const char* id, Rect rect, std::optional<Rect> extra) {
        FilterEffectMask m;
        m.id = id;
        m.rect = rect;
        m.max_channels = 1;
        m.channels.resize(3);
        m.channels[0] = FilterEffectChannel{true, 0, {9, 8, 7}, true};
        m.tail = {1, 2};
        if (extra) {
            m.has_extra = true;
            m.extra_rect = *extra;
            m.extra = FilterEffectChannel{true, 0, {6, 5}, true};
        }
        return m;
    };
    FilterEffectsBlock b;
    b.masks = {record("a", Rect{1, 2, 3, 4}, Rect{5, 6, 7, 8}), record("bb", Rect{10, 20, 30, 40}, Rect{-5, -6, 7, 8}),
               record("c", Rect{1, 1, 2, 2}, std::nullopt), record("bb", Rect{0, 0, 1, 1}, std::nullopt)};
    b.tail = {0, 0};
    const Bytes before = encode(b);
    Bytes bytes = before;
    ASSERT_TRUE(move_filter_effect_record(bytes, "bb", 3, -4));
    FilterEffectsBlock expected = b;
    for (FilterEffectMask& m : expected.masks)
        if (m.id == "bb") {
            m.rect = Rect{m.rect.top - 4, m.rect.left + 3, m.rect.bottom - 4, m.rect.right + 3};
            if (m.has_extra)
                m.extra_rect =
                    Rect{m.extra_rect.top - 4, m.extra_rect.left + 3, m.extra_rect.bottom - 4, m.extra_rect.right + 3};
        }
    EXPECT_EQ(bytes, encode(expected));
    // Only the bounds' bytes differ: three rectangles of 16 bytes at most.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) changed += bytes[i] != before[i];
    EXPECT_GT(changed, 0u);
    EXPECT_LE(changed, 3u * 16u);

    // No such id, an edge past the 32-bit range, a block of another
    // version: false, nothing written.
    struct Case {
        const char* name;
        Bytes block;
        const char* id;
        std::int32_t dx, dy;
    };
    Bytes version = before;
    version[3] = 4;
    // The first 'bb' record's length, after the first record, its id and
    // version, cut to 15: too short for its bounds.
    FilterEffectsBlock first = b;
    first.masks.resize(1);
    first.tail.clear();
    Bytes short_named = before;
    const std::size_t bb_length = encode(first).size() + 1 + 2 + 4;
    ASSERT_EQ(short_named[bb_length + 6], 0);
    ASSERT_GT(short_named[bb_length + 7], 15);
    for (int i = 0; i < 8; ++i) short_named[bb_length + static_cast<std::size_t>(i)] = i == 7 ? 15 : 0;
    const Case refused[] = {
        {"unknown id", before, "b", 1, 1},
        {"past the range", before, "bb", std::numeric_limits<std::int32_t>::max(), 0},
        {"version", version, "bb", 1, 1},
        {"named record too short", short_named, "bb", 1, 1},
        {"cut", Bytes(before.begin(), before.begin() + 20), "a", 1, 1},
    };
    for (const Case& c : refused) {
        Bytes again = c.block;
        EXPECT_FALSE(move_filter_effect_record(again, c.id, c.dx, c.dy)) << c.name;
        EXPECT_EQ(again, c.block) << c.name;
    }
    // A record that runs past the block after the one named does not stop
    // its move.
    Bytes cut_after = encode(first);
    const Bytes tail{1, 'c', 0, 0, 0, 1, 0, 0, 0, 0, 0x7f, 0, 0, 0};
    cut_after.insert(cut_after.end(), tail.begin(), tail.end());
    const std::uint64_t length = cut_after.size() - 12;
    for (int i = 0; i < 8; ++i)
        cut_after[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (56 - 8 * i));
    ASSERT_TRUE(move_filter_effect_record(cut_after, "a", 1, 1));
    ASSERT_TRUE(find_filter_effect_plane(cut_after, "a"));
    EXPECT_EQ(find_filter_effect_plane(cut_after, "a")->rect, (Rect{6, 7, 8, 9}));

    // An id of bytes past ASCII is found and moved as it reads.
    FilterEffectsBlock wide;
    wide.masks = {record("\xaa\xe9", Rect{0, 0, 2, 2}, Rect{0, 0, 1, 1})};
    Bytes wide_bytes = encode(wide);
    ASSERT_TRUE(find_filter_effect_plane(wide_bytes, "\xaa\xe9"));
    ASSERT_TRUE(move_filter_effect_record(wide_bytes, "\xaa\xe9", 2, 0));
    EXPECT_EQ(parse_filter_effects(wide_bytes).masks[0].rect, (Rect{0, 2, 2, 4}));
    EXPECT_EQ(find_filter_effect_plane(wide_bytes, "\xaa\xe9")->rect, (Rect{0, 2, 1, 3}));
}

TEST(EffectBlocks, GradientMapStopsBeyondTheCountAreRefused) {
    GradientMapBlock g;
    g.color_stops.resize(2);
    g.transparency_stops.resize(1);
    EXPECT_EQ(encode(parse_gradient_map(encode(g))), encode(g));
    g.transparency_stops.resize(65536);
    EXPECT_THROW(encode(g), ArgumentException);
}

}  // namespace
