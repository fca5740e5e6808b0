/*
 * Checks the descriptor data that layers carry: the creation time in custom metadata items, and
 * the records that hold artboard properties. Hand-made cases build a value, encode it, parse it
 * back and compare, and they also feed in truncated bytes to see them refused. A walk over the
 * corpus then parses real records and requires that encoding gives the same bytes. The corpus test
 * is skipped when its folder does not exist, while the hand-made cases do not depend on it.
 */
#include "vemora/engine/psd/property_blocks.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"

#include "support/corpus.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::engine::testing::corpus_root;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CustomMetadata, TheTimeIsSetKeptAndReadBack) {
    // Empty input to the setter means a new item. The time has a fraction that a double holds
    // exactly, so plain equality works, and a detour through an integer or a float would be
    // noticed.
    const Bytes fresh = with_custom_metadata_time({}, 1700000000.25);
    EXPECT_EQ(fresh.size() % 4, 0u);
    EXPECT_EQ(custom_metadata_time(fresh), 1700000000.25);
    // The class of a new item is Photoshop's "metadata".
    EXPECT_EQ(descriptor::parse_versioned(fresh).class_id, descriptor::Identifier("metadata"));

    // Other values of the item stay, in their place.
    descriptor::Descriptor d;
    // The old time sits after another value. The setter must replace it where it is, so the count
    // stays at two and layerXMP stays first.
    d.class_id = "metadata";
    d.set("layerXMP", descriptor::Value::of_text(u"<x/>"));
    d.set("layerTime", descriptor::Value::of_double(1.0));
    const Bytes edited = with_custom_metadata_time(descriptor::write_versioned(d), 42.0);
    const descriptor::Descriptor back = descriptor::parse_versioned(edited);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[0].key, descriptor::Identifier("layerXMP"));
    EXPECT_EQ(back.find("layerTime")->as_number(), 42.0);

    // An item without a time tells none; bad bytes raise.
    descriptor::Descriptor none;
    // A well-formed item without a time is an ordinary case and gives nullopt, unlike the bytes
    // below: a version of 16 followed by a single byte, and no bytes at all. The reader refuses
    // the empty input that the setter takes as a new item.
    EXPECT_EQ(custom_metadata_time(descriptor::write_versioned(none)), std::nullopt);
    EXPECT_THROW(custom_metadata_time(Bytes{0, 0, 0, 16, 0}), FormatException);
    EXPECT_THROW(custom_metadata_time(Bytes{}), FormatException);
}

TEST(CustomMetadata, TheBlockTimeSkipsDamagedItemsAndAddsAnItem) {
    MetadataBlock block;
    MetadataBlock::Item damaged;
    damaged.key = custom_metadata_key;
    // Three bytes cannot even hold the four-byte version. Read directly such an item would raise,
    // but the block's lookup treats it as having no time.
    damaged.data = {1, 2, 3};
    block.items.push_back(damaged);
    EXPECT_EQ(creation_time(block), std::nullopt);
    MetadataBlock::Item good;
    good.key = custom_metadata_key;
    good.data = with_custom_metadata_time({}, 5.0);
    // The second item has the same key as the damaged one, so the search must go on past the first
    // match to reach 5.0.
    block.items.push_back(good);
    EXPECT_EQ(creation_time(block), 5.0);

    MetadataBlock empty;
    set_creation_time(empty, 7.5);
    ASSERT_EQ(empty.items.size(), 1u);
    EXPECT_EQ(empty.items[0].key, custom_metadata_key);
    EXPECT_EQ(creation_time(empty), 7.5);
}

TEST(DescriptorRecord, HandMadeRecordsAndBadBytes) {
    descriptor::Descriptor d = new_artboard(fourcc("artb"));
    DescriptorRecord r;
    r.body = d;
    // The tail is what follows the descriptor in the block. It is kept apart from the body, so
    // that encoding the parsed record gives the same bytes again.
    r.tail = {0, 0};
    const Bytes bytes = encode(r);
    // The version was not set by hand, so this is the default of 16, in the last byte of a
    // big-endian 32-bit number.
    EXPECT_EQ(bytes[3], 16);
    const DescriptorRecord back = parse_descriptor_record(bytes);
    EXPECT_EQ(back.version, 16u);
    EXPECT_EQ(back.body, d);
    EXPECT_EQ(back.tail, (Bytes{0, 0}));
    EXPECT_EQ(encode(back), bytes);

    // The first input ends inside the version, the second inside the descriptor that follows it.
    EXPECT_THROW(parse_descriptor_record(Bytes{0, 0, 0}), FormatException);
    EXPECT_THROW(parse_descriptor_record(Bytes{0, 0, 0, 16, 0, 0}), FormatException);
}

TEST(DescriptorRecord, ArtboardBackgroundReadsAndEdits) {
    descriptor::Descriptor d = new_artboard(fourcc("artb"));
    ArtboardBackground b = artboard_background(d);
    EXPECT_EQ(b.type, 1);
    EXPECT_EQ(b.rgb, (std::array<double, 3>{255, 255, 255}));
    set_artboard_background(d, ArtboardBackground{4, {217, 117, 117}});
    // The edited descriptor goes through its written form before it is read, so the new values
    // must survive serialising and not just sit in memory.
    b = artboard_background(descriptor::parse(descriptor::write(d)));
    EXPECT_EQ(b.type, 4);
    EXPECT_EQ(b.rgb, (std::array<double, 3>{217, 117, 117}));
    // A record without the values (artd) reads Photoshop's defaults.
    EXPECT_EQ(artboard_background(new_artboard(fourcc("artd"))).type, 1);
}

// Every artboard record and metadata-list item of the corpus reads and
// writes back byte for byte; the agpsd artboards case has known colours.
TEST(DescriptorRecord, CorpusRecordsWriteBackUnchanged) {
    if (!fs::exists(corpus_root())) GTEST_SKIP() << "no corpus";
    int checked = 0;
    // A record that does not parse is reported as a failure and the lambda returns, so one bad
    // record does not hide the results of the others.
    auto check = [&](const Bytes& data, const std::string& where) {
        DescriptorRecord r;
        try {
            r = parse_descriptor_record(data);
        } catch (const FormatException& e) {
            ADD_FAILURE() << where << ": " << e.what();
            return;
        }
        EXPECT_EQ(encode(r), data) << where;
        ++checked;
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
            for (const TaggedBlock& b : l.blocks().items()) {
                const std::string key = fourcc_string(b.key);
                // In these three blocks the whole data is one descriptor record. A shmd block is a
                // list instead, so its items are looked at one by one and those with the metadata
                // list key are checked.
                if (key == "artb" || key == "artd" || key == "abdd") check(b.data, name + " " + key);
                if (key == "shmd")
                    for (const auto& item : l.blocks().get<MetadataBlock>(b.key)->items)
                        if (item.key == metadata_list_key) check(item.data, name + " shmd mlst");
            }
    }
    EXPECT_GT(checked, 10);

    const fs::path artboards = corpus_root() / "agpsd" / "artboards" / "src.psd";
    // A plain return and not a skip, because the walk above has already tested something and its
    // result should stand.
    if (!fs::exists(artboards)) return;
    const Document doc = Document::open(artboards.string());
    std::vector<ArtboardBackground> found;
    for (const Layer& l : doc.layers())
        if (const TaggedBlock* b = l.blocks().find(fourcc("artb")))
            found.push_back(artboard_background(parse_descriptor_record(b->data).body));
    // This has to be an assertion that ends the test, since the lines below index three elements.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].type, 1);
    EXPECT_EQ(found[0].rgb, (std::array<double, 3>{255, 255, 255}));
    EXPECT_EQ(found[1].type, 3);
    EXPECT_EQ(found[1].rgb, (std::array<double, 3>{83, 83, 83}));
    EXPECT_EQ(found[2].type, 4);
    EXPECT_EQ(found[2].rgb, (std::array<double, 3>{217, 117, 117}));
}

}  // namespace
