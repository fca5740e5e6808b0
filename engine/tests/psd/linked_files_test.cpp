/*
 * Checks the codecs for linked files and for the placed and smart-object records that refer to
 * them. The first half builds records with embedded_png and external_psd, encodes them into a
 * block, parses it and compares each field, then edits or damages the block. The corpus half walks
 * real documents, requires every block to encode back to its own bytes, and follows the ids from a
 * layer's records to the linked files. Encoding what was parsed and comparing bytes is the main
 * check throughout, since it also shows up lengths and padding.
 */
#include "vemora/engine/psd/linked_files.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/placed_layer.hpp"

#include "support/corpus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::engine::testing::corpus_root;
using vemora::engine::testing::for_each_document;

namespace {

using Bytes = std::vector<std::uint8_t>;

// An embedded record with every optional field set. The tests copy it and reset or replace what
// their case needs.
LinkedFile embedded_png() {
    LinkedFile f;
    f.kind = link_kind::embedded;
    f.version = 7;
    f.unique_id = "2a3a3c56-0c8f-11e8-9c54-c2f8f8b6c0a1";
    f.original_file_name = u"logo.png";
    f.file_type = fourcc("png ");
    f.file_creator = 0;
    // Seven bytes, so the data does not end on a multiple of four.
    f.data = {0x89, 'P', 'N', 'G', 1, 2, 3};
    f.child_doc_id = u"adobe:docid:photoshop:1";
    f.asset_mod_time = 12345.5;
    f.asset_locked_state = 1;
    descriptor::Descriptor open;
    open.class_id = "null";
    open.set("compID", descriptor::Value::of_integer(-1));
    f.open_descriptor = open;
    return f;
}

// An external record: it holds paths, a date and a file size in place of the data. The two paths
// go into its linked descriptor.
LinkedFile external_psd() {
    LinkedFile f;
    f.kind = link_kind::external;
    f.version = 7;
    f.unique_id = "6b1d3c9e-7f2a-4b11-8a3d-5c1e2f3a4b5c";
    f.original_file_name = u"outside.psd";
    f.file_type = fourcc("8BPS");
    f.file_creator = fourcc("8BIM");
    f.set_linked_text("fullPath", u"/work/art/outside.psd");
    f.set_linked_text("relPath", u"art/outside.psd");
    f.date = LinkDate{2024, 3, 15, 10, 30, 12.5};
    f.file_size = 5000000000ull;  // above 32 bits
    // Present but empty, as the zeros below are present: after a round trip these must not turn
    // into absent values.
    f.child_doc_id = u"";
    f.asset_mod_time = 0;
    f.asset_locked_state = 0;
    return f;
}

TEST(LinkedFiles, EveryFieldOfEachKindIsWrittenAndReadBack) {
    LinkedFile alias = embedded_png();
    alias.kind = link_kind::alias;
    alias.data.clear();
    alias.data_length = 0;
    alias.alias_bytes = {'8', 'B', 'P', 'S', 0, 1, 0, 0};  // kept as read, not zeroed
    LinkedFile old = embedded_png();
    // The fields reset below must be absent here, because the comparison with the parsed record
    // would fail if the writer left them out of a version 4 record.
    old.version = 4;  // no child id, mod time nor lock
    old.child_doc_id.reset();
    old.asset_mod_time.reset();
    old.asset_locked_state.reset();
    old.open_descriptor.reset();
    for (const LinkedFile& f : {embedded_png(), external_psd(), alias, old}) {
        SCOPED_TRACE(fourcc_string(f.kind) + " version " + std::to_string(f.version));
        LinkedFiles block;
        // The same record twice: the second is read correctly only if the first one's length and
        // padding lead exactly to its start.
        block.files = {f, f};
        const Bytes bytes = encode_linked_files(block);
        EXPECT_EQ(bytes.size() % 4, 0u);
        const LinkedFiles back = parse_linked_files(bytes);
        ASSERT_EQ(back.files.size(), 2u);
        for (const LinkedFile& g : back.files) {
            EXPECT_EQ(g.kind, f.kind);
            EXPECT_EQ(g.version, f.version);
            EXPECT_EQ(g.unique_id, f.unique_id);
            EXPECT_EQ(g.original_file_name, f.original_file_name);
            EXPECT_EQ(g.file_type, f.file_type);
            EXPECT_EQ(g.file_creator, f.file_creator);
            EXPECT_EQ(g.open_descriptor, f.open_descriptor);
            EXPECT_EQ(g.linked_descriptor, f.linked_descriptor);
            EXPECT_EQ(g.date, f.date);
            EXPECT_EQ(g.file_size, f.file_size);
            EXPECT_EQ(g.data, f.data);
            EXPECT_EQ(g.alias_bytes, f.alias_bytes);
            EXPECT_EQ(g.child_doc_id, f.child_doc_id);
            EXPECT_EQ(g.asset_mod_time, f.asset_mod_time);
            EXPECT_EQ(g.asset_locked_state, f.asset_locked_state);
            // An empty tail means the parser gave every byte of the record to a field.
            EXPECT_TRUE(g.tail.empty());
        }
        EXPECT_EQ(encode_linked_files(back), bytes);
    }
    EXPECT_EQ(external_psd().linked_text("relPath"), u"art/outside.psd");
    // For an item that is not there, linked_text gives an empty string, while linked_item_text in
    // the next test gives no value.
    EXPECT_EQ(external_psd().linked_text("Nm  "), u"");
}

// The library-element and stock items of an external record's descriptor:
// read as text (an enumerated licence state by its value), removed and
// replaced, with the record's length following; a record read and not
// edited writes back to its own bytes.
TEST(LinkedFiles, ElementAndStockItemsReadWriteAndRemove) {
    LinkedFile f = external_psd();
    f.set_linked_text("elementRef", u"cloud-asset://lib/7f3e");
    f.set_linked_text("elementName", u"Logo");
    f.set_linked_text("adobeStockId", u"123456789");
    // Set as an enumerated value, not as text, to show that the reader returns the value's name.
    f.linked_descriptor->set(descriptor::Identifier::string("adobeStockLicenseState"),
                             descriptor::Value::of_enum(descriptor::Identifier::string("AdobeStockLicenseState"),
                                                        descriptor::Identifier::string("Licensed")));
    LinkedFiles block;
    // The second record lacks the new items, so a lookup that strayed into the wrong record would
    // be seen.
    block.files = {f, external_psd()};
    const Bytes bytes = encode_linked_files(block);
    LinkedFiles back = parse_linked_files(bytes);
    ASSERT_EQ(back.files.size(), 2u);
    EXPECT_EQ(encode_linked_files(back), bytes);
    struct Case {
        const char* key;
        // What linked_item_text should give for the first and the second record; no value stands
        // for an item that is missing or is not text.
        std::optional<std::u16string> first, second;
    };
    for (const Case& c : {Case{"elementRef", u"cloud-asset://lib/7f3e", std::nullopt},
                          Case{"elementName", u"Logo", std::nullopt}, Case{"adobeStockId", u"123456789", std::nullopt},
                          Case{"adobeStockLicenseState", u"Licensed", std::nullopt},
                          Case{"fullPath", u"/work/art/outside.psd", u"/work/art/outside.psd"},
                          Case{"descVersion", std::nullopt, std::nullopt}}) {  // an integer item
        SCOPED_TRACE(c.key);
        EXPECT_EQ(back.files[0].linked_item_text(c.key), c.first);
        EXPECT_EQ(back.files[1].linked_item_text(c.key), c.second);
    }

    // Edits: one removed, one replaced, one added to the second record.
    EXPECT_TRUE(back.files[0].remove_linked_item("elementName"));
    // The result tells whether there was something to remove, so the second call gives false.
    EXPECT_FALSE(back.files[0].remove_linked_item("elementName"));
    // The item held an enumerated value until now; setting text on the same key replaces it.
    back.files[0].set_linked_text("adobeStockLicenseState", u"Unlicensed");
    back.files[1].set_linked_text("adobeStockId", u"42");
    const Bytes edited = encode_linked_files(back);
    const LinkedFiles again = parse_linked_files(edited);
    ASSERT_EQ(again.files.size(), 2u);
    EXPECT_EQ(again.files[0].linked_item_text("elementName"), std::nullopt);
    EXPECT_EQ(again.files[0].linked_item_text("elementRef"), u"cloud-asset://lib/7f3e");
    EXPECT_EQ(again.files[0].linked_item_text("adobeStockLicenseState"), u"Unlicensed");
    EXPECT_EQ(again.files[1].linked_item_text("adobeStockId"), u"42");
    EXPECT_EQ(again.files[1].linked_text("fullPath"), u"/work/art/outside.psd");
    // This record's descriptor grew by one item, and the fields outside the descriptor must come
    // through unharmed.
    EXPECT_EQ(again.files[1].file_size, external_psd().file_size);
    EXPECT_EQ(again.files[1].date, external_psd().date);
    EXPECT_EQ(encode_linked_files(again), edited);
    EXPECT_EQ(edited.size() % 4, 0u);

    // A record without a descriptor gets one when an item is set, none
    // when one is removed.
    LinkedFile bare = external_psd();
    bare.linked_descriptor.reset();
    EXPECT_FALSE(bare.remove_linked_item("adobeStockId"));
    // A removal that finds nothing must not leave an empty descriptor behind.
    EXPECT_FALSE(bare.linked_descriptor.has_value());
    bare.set_linked_text("adobeStockId", u"7");
    block.files = {bare};
    EXPECT_EQ(parse_linked_files(encode_linked_files(block)).files.at(0).linked_item_text("adobeStockId"), u"7");
}

TEST(LinkedFiles, TheEmbeddedDataLengthFollowsTheData) {
    LinkedFile f = embedded_png();
    f.data_length = 999;  // stale: the writer counts the data
    f.data.assign(10, 7);
    LinkedFiles block;
    block.files = {f};
    const LinkedFiles back = parse_linked_files(encode_linked_files(block));
    // The parsed length is 10, not the 999 set above.
    EXPECT_EQ(back.files.at(0).data_length, 10u);
    EXPECT_EQ(back.files.at(0).data, Bytes(10, 7));
}

TEST(LinkedFiles, DamagedRecordsAreRefused) {
    LinkedFiles block;
    block.files = {embedded_png()};
    const Bytes good = encode_linked_files(block);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes long_length = good;
    // The record length is eight bytes, big-endian, so byte 7 is its lowest and the kind starts at
    // byte 8.
    long_length[7] = 0xff;  // the record claims more than the block holds
    Bytes bad_kind = good;
    bad_kind[8] = 'x';
    Bytes big_data = good;
    // The data length field: kind 4, version 4, id 1 + 36, name 4 + 2 * 8,
    // type 4, creator 4 after the record length.
    big_data[8 + 4 + 4 + 37 + 20 + 8] = 0x7f;
    // The flag after the data length says whether an open descriptor
    // follows: 0 or 1, nothing else.
    Bytes bad_flag = good;
    // The data length starts at byte 8 + 4 + 4 + 37 + 20 + 8 = 81 and takes eight bytes, which
    // puts the flag at byte 89. A change to embedded_png's id or file name shifts both offsets.
    bad_flag[8 + 4 + 4 + 37 + 20 + 8 + 8] = 5;
    // Forty bytes end inside the id, whose text runs from byte 17 to byte 52.
    Bytes cut(good.begin(), good.begin() + 40);
    for (const Case& c : {Case{"record length", long_length}, Case{"kind", bad_kind}, Case{"data length", big_data},
                          Case{"open-descriptor flag", bad_flag}, Case{"cut record", cut}}) {
        SCOPED_TRACE(c.what);
        // Expects the base class, so the test does not fix which kind of error each sort of damage
        // raises.
        EXPECT_THROW(parse_linked_files(c.bytes), Exception);
    }
    // Fewer than eight bytes start no record: they are kept.
    const Bytes few = {0, 0, 0};
    // A record begins with its eight-byte length, which three bytes can't hold. They come back as
    // they were, not even padded to four.
    const LinkedFiles kept = parse_linked_files(few);
    EXPECT_TRUE(kept.files.empty());
    EXPECT_EQ(encode_linked_files(kept), few);
}

TEST(LinkedFiles, NewIdsAreDistinctGuids) {
    std::set<std::string> ids;
    for (int i = 0; i < 100; ++i) {
        const std::string id = new_unique_id();
        // Stops before the indexing below if the text is too short.
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[8], '-');
        // The character at index 14 is the version digit of a GUID, and 4 marks a random one.
        EXPECT_EQ(id[14], '4');
        ids.insert(id);
    }
    // The set drops duplicates, so a repeated id would leave fewer than 100.
    EXPECT_EQ(ids.size(), 100u);
}

// Every linked-file block of the corpus reads, and writes back to its own
// bytes; the embedded records' data is as long as their length says.
TEST(LinkedFiles, CorpusBlocksReadAndWriteBackUnchanged) {
    if (!std::filesystem::exists(corpus_root())) GTEST_SKIP() << "no corpus";
    std::size_t blocks = 0, records = 0;
    for_each_document([&](const Document& d, const std::string& path) {
        for (const TaggedBlock& b : d.global_blocks().items()) {
            if (!is_linked_files_key(b.key)) continue;
            SCOPED_TRACE(path + " " + fourcc_string(b.key));
            ++blocks;
            const LinkedFiles files = parse_linked_files(b.data);
            for (const LinkedFile& f : files.files) {
                ++records;
                EXPECT_EQ(f.unique_id.size(), 36u);
                // Only embedded records have their data counted against the length; the other
                // kinds make no such promise here.
                if (f.kind == link_kind::embedded) {
                    EXPECT_EQ(f.data.size(), f.data_length);
                }
            }
            EXPECT_EQ(encode_linked_files(files), b.data);
        }
    });
    // Lower bounds, so that a walk which finds no blocks fails instead of passing with nothing
    // checked, while a larger corpus still passes.
    EXPECT_GE(blocks, 9u);
    EXPECT_GE(records, 9u);
}

// The placed and smart-object records of the corpus' layers read, write
// back unchanged, and agree with each other: the placed record's id and
// corners are the smart-object record's, whose id names a linked file.
TEST(PlacedLayers, CorpusRecordsReadAndWriteBackUnchanged) {
    if (!std::filesystem::exists(corpus_root())) GTEST_SKIP() << "no corpus";
    std::size_t placed = 0, smart = 0;
    for_each_document([&](const Document& d, const std::string& path) {
        // Gathers the ids of all the document's linked files first, so that each layer can be
        // looked up in them.
        std::set<std::string> linked;
        for (const TaggedBlock& b : d.global_blocks().items())
            if (is_linked_files_key(b.key))
                for (const LinkedFile& f : parse_linked_files(b.data).files) linked.insert(f.unique_id);
        for (const auto& layer : d.layers()) {
            // Declared for each layer, so a record from one layer is never compared with that of
            // another.
            std::optional<PlacedLayerRecord> p;
            std::optional<SmartObjectRecord> s;
            for (const TaggedBlock& b : layer.blocks().items()) {
                SCOPED_TRACE(path + " " + fourcc_string(b.key));
                if (is_placed_layer_key(b.key)) {
                    ++placed;
                    p = parse_placed_layer(b.data);
                    // Checked on the parsed record at once, before the cross-checks between the
                    // two kinds below.
                    EXPECT_EQ(encode_placed_layer(*p), b.data);
                } else if (is_smart_object_key(b.key)) {
                    ++smart;
                    s = parse_smart_object(b.data);
                    EXPECT_EQ(encode_smart_object(*s), b.data);
                }
            }
            // A layer without a smart-object record has nothing to be matched with. A placed
            // record on such a layer is still checked for its bytes above.
            if (!s) continue;
            const descriptor::Value* id = s->descriptor.find("Idnt");
            // A failed ASSERT returns from this callback only: the rest of the document is left
            // out, but the test itself goes on.
            ASSERT_NE(id, nullptr);
            const std::u16string text = id->plain_text();
            // Narrows each UTF-16 unit to a char, which loses nothing for an id made of hex digits
            // and hyphens.
            const std::string idnt(text.begin(), text.end());
            EXPECT_TRUE(linked.count(idnt)) << path << ": " << idnt;
            const std::optional<Corners> corners = corners_of(s->descriptor, "Trnf");
            ASSERT_TRUE(corners.has_value());
            // The placed record may be missing, so the two are compared only when the layer has
            // both.
            if (p) {
                EXPECT_EQ(p->unique_id, idnt);
                // Compared exactly, with no tolerance: both records are expected to store the same
                // numbers.
                EXPECT_EQ(p->transform, *corners);
            }
        }
    });
    EXPECT_GE(placed, 5u);
    EXPECT_GE(smart, 5u);
}

}  // namespace
