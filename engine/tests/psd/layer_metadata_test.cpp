/*
 * Checks the byte codecs for a layer's creation time and artboard record, the rebuilding of a
 * whole layer block, and the giving of layer ids. Most cases build their bytes in memory and
 * compare what the parser returns with what the encoder was given, then feed the parser short
 * input to see it throw. The artboard and layer block cases read real documents below corpus_root
 * and skip when those are not there.
 */
#include "vemora/engine/psd/layer_metadata.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/layer_block.hpp"
#include "vemora/engine/psd/layer_groups.hpp"

#include "support/corpus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::engine::testing::corpus_root;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CustomMetadata, TheTimeIsSetKeptAndReadBack) {
    // Empty input makes a new item. The fraction .25 is exact in binary, so the time can be
    // compared for equality.
    const Bytes fresh = with_custom_metadata_time({}, 1700000000.25);
    EXPECT_EQ(fresh.size() % 4, 0u);
    EXPECT_EQ(custom_metadata_time(fresh), 1700000000.25);
    // The class of a new item is Photoshop's "metadata".
    EXPECT_EQ(descriptor::parse_versioned(fresh).class_id, descriptor::Identifier("metadata"));

    // Other values of the item stay, in their place.
    descriptor::Descriptor d;
    d.class_id = "metadata";
    d.set("layerXMP", descriptor::Value::of_text(u"<x/>"));
    d.set("layerTime", descriptor::Value::of_double(1.0));
    const Bytes edited = with_custom_metadata_time(descriptor::write_versioned(d), 42.0);
    const descriptor::Descriptor back = descriptor::parse_versioned(edited);
    // The old time was replaced, not joined by a second one: still two items, with layerXMP first.
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[0].key, descriptor::Identifier("layerXMP"));
    EXPECT_EQ(back.find("layerTime")->as_number(), 42.0);

    // An item without a time tells none; bad bytes raise.
    descriptor::Descriptor none;
    // An intact descriptor that lacks the time is an ordinary answer, kept apart from bytes that
    // can't be parsed.
    EXPECT_EQ(custom_metadata_time(descriptor::write_versioned(none)), std::nullopt);
    // The descriptor version, 16, is whole here, but the data ends one byte after it.
    EXPECT_THROW(custom_metadata_time(Bytes{0, 0, 0, 16, 0}), FormatException);
    // Reading empty bytes throws, although with_custom_metadata_time accepts them as the start of
    // a new item.
    EXPECT_THROW(custom_metadata_time(Bytes{}), FormatException);

    // A value of a kind the reader keeps as bytes: the time goes in before
    // it, and both are kept.
    const Bytes odd = {0, 0, 0, 16, 0, 0, 0, 1,   0,   0,   0,   0,   0,   0,   'n', 'u', 'l', 'l', 0,
                       0, 0, 1, 0,  0, 0, 0, 'a', 'b', 'c', 'd', 'z', 'z', 'z', 'z', 1,   2,   3,   4};
    const Bytes timed = with_custom_metadata_time(odd, 1.0);
    EXPECT_EQ(custom_metadata_time(timed), 1.0);
    // The last eight bytes are the unknown kind 'zzzz' and its four bytes of value. No length goes
    // with them, so they are searched for as one unbroken run.
    const Bytes tail(odd.end() - 8, odd.end());
    EXPECT_NE(std::search(timed.begin(), timed.end(), tail.begin(), tail.end()), timed.end());
}

TEST(CustomMetadata, TheBlockTimeSkipsDamagedItemsAndAddsAnItem) {
    MetadataBlock block;
    MetadataBlock::Item damaged;
    damaged.key = custom_metadata_key;
    damaged.data = {1, 2, 3};
    block.items.push_back(damaged);
    // Three bytes are too few for a version. custom_metadata_time throws on such data, while
    // creation_time passes over the item and reports no time.
    EXPECT_EQ(creation_time(block), std::nullopt);
    MetadataBlock::Item good;
    good.key = custom_metadata_key;
    good.data = with_custom_metadata_time({}, 5.0);
    block.items.push_back(good);
    // The damaged item still comes first, so the search has to go on to later items with the same
    // key.
    EXPECT_EQ(creation_time(block), 5.0);

    MetadataBlock empty;
    set_creation_time(empty, 7.5);
    ASSERT_EQ(empty.items.size(), 1u);
    EXPECT_EQ(empty.items[0].key, custom_metadata_key);
    EXPECT_EQ(creation_time(empty), 7.5);
}

// The artboard codec on block bytes: the agpsd artboards case has known
// backgrounds, and an encoded record reads back the same.
TEST(ArtboardBlock, CorpusArtboardsReadAndWriteBack) {
    const fs::path path = corpus_root() / "agpsd" / "artboards" / "src.psd";
    if (!fs::exists(path)) GTEST_SKIP() << "no corpus";
    const Document doc = Document::open(path.string());
    std::vector<Artboard> found;
    for (const Layer& l : doc.layers())
        if (const TaggedBlock* b = l.blocks().find(fourcc("artb"))) {
            found.push_back(parse_artboard(b->data));
            // Encodes with the record's own bytes as the second argument, unlike the new record in
            // the next test. The parsed fields are compared, not the bytes.
            const Artboard again = parse_artboard(encode_artboard(found.back(), b->data));
            EXPECT_EQ(again.background, found.back().background);
            EXPECT_EQ(again.color, found.back().color);
            EXPECT_EQ(again.right, found.back().right);
        }
    // Guards the indexing below, which relies on the artboards being found in layer order.
    ASSERT_EQ(found.size(), 3u);
    using B = Artboard::Background;
    EXPECT_EQ(found[0].background, B::White);
    EXPECT_EQ(found[0].color, (std::array<double, 3>{255, 255, 255}));
    EXPECT_EQ(found[1].background, B::Transparent);
    // A transparent artboard still has a colour stored, and the parser returns it as it stands.
    EXPECT_EQ(found[1].color, (std::array<double, 3>{83, 83, 83}));
    EXPECT_EQ(found[2].background, B::Other);
    EXPECT_EQ(found[2].color, (std::array<double, 3>{217, 117, 117}));
    EXPECT_EQ(found[2].right - found[2].left, 598);
}

TEST(ArtboardBlock, NewRecordsAndBadBytes) {
    Artboard a;
    a.right = 100;
    a.bottom = 50;
    a.background = Artboard::Background::Other;
    a.color = {1, 2, 3};
    const Bytes bytes = encode_artboard(a);
    // The record opens with a big-endian 32-bit descriptor version, so the 16 sits in the fourth
    // byte.
    EXPECT_EQ(bytes[3], 16);
    const Artboard back = parse_artboard(bytes);
    EXPECT_EQ(back.right, 100);
    EXPECT_EQ(back.background, Artboard::Background::Other);
    EXPECT_EQ(back.color, (std::array<double, 3>{1, 2, 3}));
    EXPECT_THROW(parse_artboard(Bytes{0, 0, 0}), FormatException);
    EXPECT_THROW(parse_artboard(Bytes{0, 0, 0, 16, 0, 0}), FormatException);
}

}  // namespace

namespace {

// The layer block of a 16- or 32-bit document, made anew from its records,
// is the block the file holds.
TEST(LayerBlock, UnchangedDocumentsGiveTheirBlockBack) {
    // Counts the files compared, so the test is skipped only if neither was there.
    int checked = 0;
    for (const char* name : {"agpsd/16bits/src.psd", "agpsd/32bits/src.psd"}) {
        const fs::path path = corpus_root() / name;
        if (!fs::exists(path)) continue;
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses keep the line from being parsed as a function declaration.
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Document doc = Document::open(path.string());
        const std::string key = doc.layer_storage() == LayerStorage::Lr16 ? "8BIMLr16" : "8BIMLr32";
        const auto at = std::search(file.begin(), file.end(), key.begin(), key.end());
        ASSERT_NE(at, file.end()) << name;
        // Steps over the eight characters of signature and key to the length that follows them.
        const auto head = static_cast<std::size_t>(at - file.begin()) + 8;
        // The length is big-endian: bytes 0, 0, 1, 4 would give 260. The content begins right
        // after these four bytes.
        const std::size_t length = (std::size_t(file[head]) << 24) | (std::size_t(file[head + 1]) << 16) |
                                   (std::size_t(file[head + 2]) << 8) | file[head + 3];
        const Bytes want(file.begin() + static_cast<std::ptrdiff_t>(head + 4),
                         file.begin() + static_cast<std::ptrdiff_t>(head + 4 + length));
        const Bytes got = layer_block_data(doc);
        // Has to come before std::equal, which would read beyond the end of want if got were
        // longer.
        ASSERT_LE(got.size(), want.size()) << name;
        // The block's length may count padding after the channel data.
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin())) << name;
        // Whatever the file has beyond the rebuilt block must be zeros; a real difference in
        // length would show up here.
        EXPECT_TRUE(std::all_of(want.begin() + static_cast<std::ptrdiff_t>(got.size()), want.end(), [](std::uint8_t b) {
            return b == 0;
        })) << name;
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no corpus";
}

}  // namespace

namespace {

TEST(LayerIds, NewLayersGetIdsOfTheirOwn) {
    Document doc = Document::create(8, 8, ColorMode::RGB, 8, 4, PsdVersion::Psd);
    doc.add_layer("a", Rect{0, 0, 2, 2});
    doc.add_layer("b", Rect{0, 0, 2, 2});
    doc.add_group("g");
    std::vector<std::uint32_t> ids;
    // A record without an id is listed as 0, which the check that the lowest id is 1 would catch.
    for (const Layer& l : doc.layers()) ids.push_back(l.layer_id().value_or(0));
    // The group adds two records, so with the two layers there are four.
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 2u);
    std::vector<std::uint32_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    // Sorting brings equal ids together, and std::unique returns the end only if there were none.
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted.front(), 1u);

    // A record that comes in with an id of its own keeps it; one whose id
    // another record holds gets the next free one.
    LayerList& list = doc.layers();
    list[0].blocks().set(LayerIdBlock{fourcc("lyid"), 40});
    give_layer_id(list, list[0]);
    EXPECT_EQ(list[0].layer_id(), 40u);
    list[1].blocks().set(LayerIdBlock{fourcc("lyid"), 40});
    give_layer_id(list, list[1]);
    // The next id is one above the highest, 40. The lower ids 1 and 2, which these two records
    // gave up, are not used again.
    EXPECT_EQ(list[1].layer_id(), 41u);
    // The record that already held the id is left alone; only the one passed in changes.
    EXPECT_EQ(list[0].layer_id(), 40u);
}

}  // namespace
