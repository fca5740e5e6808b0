/*
 * Checks that descriptors survive a trip from bytes to a tree and back without losing a byte. Most
 * tests start from one hand-built byte string that holds every kind of item; they parse it, look
 * at or edit the tree, write it, and compare bytes or parse again. Others feed cut or odd bytes
 * and expect a FormatException, or walk real documents from a corpus directory and compare each
 * descriptor found there with its rewritten form. The last test covers the payloads that some
 * items carry as raw bytes, file paths and alias records, which have parsers of their own.
 */
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/descriptor_payloads.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"

#include "support/corpus.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::engine::testing::corpus_root;
using namespace vemora::engine::psd::descriptor;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes ints so that characters, byte values above 127 and computed lengths can stand in one list;
// each is cut to its low eight bits.
void put(Bytes& b, std::initializer_list<int> v) {
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
}
void put_str(Bytes& b, std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
}

// A descriptor with one item of every kind, each written by hand from the
// format's layout.
Bytes every_kind() {
    Bytes b;
    put(b, {0, 0, 0, 2, 0, 'N', 0, 0});        // name "N" + NUL
    put(b, {0, 0, 0, 0}), put_str(b, "null");  // class id as a code
    // The item count. It must match the number of key() calls below: with a larger one parse would
    // look for items past the end, with a smaller one it would leave bytes unused.
    put(b, {0, 0, 0, 19});
    auto key = [&](std::string_view k, std::string_view t) {
        // A length word of zero announces a four-character code; otherwise the word holds the
        // string's length. Only its low byte is filled, so a longer key must stay under 256
        // characters.
        if (k.size() == 4)
            put(b, {0, 0, 0, 0});
        else
            put(b, {0, 0, 0, static_cast<int>(k.size())});
        put_str(b, k), put_str(b, t);
    };
    key("Rf  ", "obj ");
    // Seven entries follow, one for each form. Each opens with its form code; all but "Idnt" and
    // "indx" then carry a name (here of zero characters) and a class id before their own fields.
    put(b, {0, 0, 0, 7});
    put_str(b, "prop"), put(b, {0, 0, 0, 0, 0, 0, 0, 0}), put_str(b, "Lyr "), put(b, {0, 0, 0, 0}), put_str(b, "Nm  ");
    put_str(b, "Clss"), put(b, {0, 0, 0, 0, 0, 0, 0, 0}), put_str(b, "Dcmn");
    put_str(b, "Enmr"), put(b, {0, 0, 0, 0, 0, 0, 0, 0}), put_str(b, "Lyr "), put(b, {0, 0, 0, 0}), put_str(b, "Ordn"),
        put(b, {0, 0, 0, 0}), put_str(b, "Trgt");
    put_str(b, "rele"), put(b, {0, 0, 0, 0, 0, 0, 0, 0}), put_str(b, "Lyr "), put(b, {0, 0, 0, 3});
    put_str(b, "Idnt"), put(b, {0, 0, 0, 9});
    put_str(b, "indx"), put(b, {0, 0, 0, 2});
    put_str(b, "name"), put(b, {0, 0, 0, 0, 0, 0, 0, 0}), put_str(b, "Lyr "), put(b, {0, 0, 0, 1, 0, 'x'});
    key("Objc", "Objc");
    // A nested descriptor has the same layout as the outer one: a name of one NUL character, the
    // class id, the item count, then the items. The last four zeros are already the key length of
    // "Rd  ".
    put(b, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}), put_str(b, "RGBC"), put(b, {0, 0, 0, 1, 0, 0, 0, 0});
    put_str(b, "Rd  doub"), put(b, {0x40, 0x6f, 0xe0, 0, 0, 0, 0, 0});  // 255.0
    key("glob", "GlbO");
    put(b, {0, 0, 0, 0, 0, 0, 0, 0}), put_str(b, "null"), put(b, {0, 0, 0, 0});
    key("list", "VlLs");
    // List elements have no key: each is a type code followed directly by its value.
    put(b, {0, 0, 0, 2}), put_str(b, "long"), put(b, {0, 0, 0, 7}), put_str(b, "bool"), put(b, {1});
    key("doub", "doub"), put(b, {0x3f, 0xf8, 0, 0, 0, 0, 0, 0});                               // 1.5
    key("Opct", "UntF"), put_str(b, "#Prc"), put(b, {0x40, 0x49, 0, 0, 0, 0, 0, 0});           // 50.0
    key("pts ", "UnFl"), put_str(b, "#Pxl"), put(b, {0, 0, 0, 1, 0x40, 0, 0, 0, 0, 0, 0, 0});  // 2.0
    // The count of 3 includes the closing NUL, which plain_text() leaves out when the test below
    // expects "hi".
    key("Txt ", "TEXT"), put(b, {0, 0, 0, 3, 0, 'h', 0, 'i', 0, 0});
    // The enum's type is stored as a code and its value as a string of 10 characters, so both
    // identifier forms occur in one item.
    key("Md  ", "enum"), put(b, {0, 0, 0, 0}), put_str(b, "BlnM"), put(b, {0, 0, 0, 10}), put_str(b, "linearBurn");
    key("long", "long"), put(b, {0xff, 0xff, 0xff, 0xfe});  // -2
    // A 64-bit integer, high word first: a high word of 1 over a low word of 0 gives 1 << 32,
    // which a 32-bit read would lose.
    key("comp", "comp"), put(b, {0, 0, 0, 1, 0, 0, 0, 0});
    key("bool", "bool"), put(b, {0});
    key("type", "type"), put(b, {0, 0, 0, 0, 0, 0, 0, 0}), put_str(b, "Clr ");
    key("GlbC", "GlbC"), put(b, {0, 0, 0, 0, 0, 0, 0, 0}), put_str(b, "Clr ");
    key("alis", "alis"), put(b, {0, 0, 0, 3, 1, 2, 3});
    key("tdta", "tdta"), put(b, {0, 0, 0, 2, 9, 8});
    key("ObAr", "ObAr");
    // An object array starts with a version word, 16, ahead of the usual name, class id and count.
    // Its one item is a unit float list with no numbers, so the empty list is covered too.
    put(b, {0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0}), put_str(b, "Pnt "), put(b, {0, 0, 0, 1, 0, 0, 0, 0});
    put_str(b, "HrznUnFl#Pxl"), put(b, {0, 0, 0, 0});
    key("Pth ", "Pth "), put(b, {0, 0, 0, 4, 't', 'x', 't', 'u'});
    // This item has to stay last, since the patch below counts from the end. It takes 13 bytes:
    // length word 4, "warp" 4, "bool" 4, value 1. The tenth byte from the end is thus the low byte
    // of the length word, and setting it to 4 turns the code into a string.
    key("warp", "bool"), put(b, {1});
    // Patch the last key to be stored as a string of four characters.
    b[b.size() - 10] = 4;
    return b;
}

TEST(Descriptor, EveryItemKindReadsAndWritesBackTheSameBytes) {
    const Bytes bytes = every_kind();
    std::size_t used = 0;
    const Descriptor d = parse(bytes, &used);
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(write(d), bytes);

    ASSERT_EQ(d.items.size(), 19u);
    // The length is given explicitly because a plain literal would stop at the NUL, which the tree
    // has to keep for the bytes to come out the same.
    EXPECT_EQ(d.name, std::u16string(u"N\0", 2));
    EXPECT_EQ(d.class_id.text, "null");
    const Value& ref = d.items[0].value;
    ASSERT_EQ(ref.reference.size(), 7u);
    EXPECT_EQ(ref.reference[2].value.text, "Trgt");
    EXPECT_EQ(ref.reference[3].offset, 3u);
    EXPECT_EQ(ref.reference[6].text, u"x");
    EXPECT_EQ(d.object("Objc")->class_id.text, "RGBC");
    EXPECT_EQ(d.object("Objc")->number("Rd  ", 0), 255.0);
    EXPECT_EQ(d.find("glob")->type, type::global_object);
    ASSERT_EQ(d.find("list")->list.size(), 2u);
    EXPECT_EQ(d.find("list")->list[0].integer, 7);
    EXPECT_TRUE(d.find("list")->list[1].boolean);
    EXPECT_EQ(d.number("doub", 0), 1.5);
    EXPECT_EQ(d.find("Opct")->unit, fourcc("#Prc"));
    EXPECT_EQ(d.number("Opct", 0), 50.0);
    EXPECT_EQ(d.find("pts ")->numbers, std::vector<double>{2.0});
    EXPECT_EQ(d.find("Txt ")->plain_text(), u"hi");
    EXPECT_EQ(d.find("Md  ")->id2.text, "linearBurn");
    EXPECT_FALSE(d.find("Md  ")->id2.four_cc);
    // number() serves integer items as well as doubles and unit floats. The second argument is the
    // fallback, so the expected values here differ from it.
    EXPECT_EQ(d.number("long", 0), -2);
    EXPECT_EQ(d.find("comp")->integer, std::int64_t(1) << 32);
    // The fallback is true, so a false result can only come from the stored item.
    EXPECT_FALSE(d.boolean("bool", true));
    EXPECT_EQ(d.find("GlbC")->id.text, "Clr ");
    EXPECT_EQ(d.find("alis")->raw, (Bytes{1, 2, 3}));
    EXPECT_EQ(d.find("tdta")->raw, (Bytes{9, 8}));
    EXPECT_EQ(d.find("ObAr")->version, 16u);
    EXPECT_EQ(d.object("ObAr")->class_id.text, "Pnt ");
    EXPECT_EQ(d.find("Pth ")->raw, (Bytes{'t', 'x', 't', 'u'}));
    // A four-character key stored as a string stays one.
    EXPECT_EQ(d.items.back().key.text, "warp");
    EXPECT_FALSE(d.items.back().key.four_cc);
}

TEST(Descriptor, EditsKeepTheOtherItemsAndTheirOrder) {
    Descriptor d = parse(every_kind());
    // set() on a key that exists replaces the value in place, while a new key goes to the end.
    // "Opct" was item 5 and becomes item 4 only because "doub" before it is removed.
    d.set("Opct", Value::of_unit_float(fourcc("#Prc"), 25));
    d.set("new ", Value::of_integer(5));
    EXPECT_TRUE(d.remove("doub"));
    const Descriptor back = parse(write(d));
    EXPECT_EQ(back, d);
    EXPECT_EQ(back.number("Opct", 0), 25.0);
    EXPECT_EQ(back.items.back().key.text, "new ");
    EXPECT_EQ(back.items[4].key.text, "Opct");  // where it stood, the removed item aside
    // A copied value owns its own tree.
    Value copy = *d.find("Objc");
    copy.object->set("Rd  ", Value::of_double(1));
    EXPECT_EQ(d.object("Objc")->number("Rd  ", 0), 255.0);
}

TEST(Descriptor, BadBytesRaiseAndUnknownKindsAreKept) {
    const Bytes bytes = every_kind();
    // The cuts fall at different stages: 3 is inside the name's length, and 20 is just after the
    // outer header (name 8, class id 8, count 4), which promises 19 items with none behind it. The
    // last cut takes only the final boolean byte.
    for (std::size_t n : {std::size_t(0), std::size_t(3), std::size_t(20), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(n);
        EXPECT_THROW(parse(std::span(bytes.data(), n)), FormatException);
    }
    // The descriptor after the version word is a good one, so the version alone must cause the
    // refusal.
    Bytes versioned{0, 0, 0, 15};
    versioned.insert(versioned.end(), bytes.begin(), bytes.end());
    EXPECT_THROW(parse_versioned(versioned), FormatException);

    // Nesting without end.
    Bytes deep;
    for (int i = 0; i < 200; ++i) {
        // Each round adds a 28-byte header with one item whose value is again an object, so the
        // 200 rounds lie inside one another rather than side by side.
        put(deep, {0, 0, 0, 0, 0, 0, 0, 0}), put_str(deep, "null"), put(deep, {0, 0, 0, 1, 0, 0, 0, 0});
        put_str(deep, "deepObjc");
    }
    EXPECT_THROW(parse(deep), FormatException);

    // An item kind the format does not list: the rest stays as it was.
    Bytes odd;
    put(odd, {0, 0, 0, 0, 0, 0, 0, 0}), put_str(odd, "null"), put(odd, {0, 0, 0, 3, 0, 0, 0, 0});
    put_str(odd, "one long"), put(odd, {0, 0, 0, 1, 0, 0, 0, 0});
    put_str(odd, "two ????"), put(odd, {1, 2, 3, 4, 5});
    const Descriptor d = parse(odd);
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.items[1].value.raw, (Bytes{1, 2, 3, 4, 5}));
    // The declared count is kept apart from the number of items, because writing 2 here would
    // change the bytes.
    EXPECT_EQ(d.declared_count, 3u);
    EXPECT_EQ(write(d), odd);

    // An item added to it stands before the item that holds the rest of
    // the bytes, so that it reads back.
    Descriptor edited = d;
    // If the new item were appended after the raw bytes, the next parse would take it for part of
    // them. The count rises from 3 to 4 with it.
    edited.set("Nw  ", Value::of_integer(9));
    const Descriptor back = parse(write(edited));
    ASSERT_NE(back.find("Nw  "), nullptr);
    EXPECT_EQ(back.find("Nw  ")->integer, 9);
    EXPECT_EQ(back.declared_count, 4u);
    EXPECT_EQ(back.items.back().value.raw, d.items.back().value.raw);
    // Also when that item was the last the bytes declared.
    Descriptor last = parse(odd);
    last.declared_count.reset();
    last.set("Nw  ", Value::of_integer(9));
    EXPECT_EQ(parse(write(last)).find("Nw  ")->integer, 9);

    // Once an edit replaces or removes the item that holds the rest, the
    // items that are there are written, and read back: in the descriptor
    // itself, in one it holds, and in a list.
    Descriptor nested;
    nested.set("In  ", Value::of_object(d));
    Descriptor listed;
    listed.set("Ls  ", Value::of_list({Value::of_integer(1), d.items[1].value}));
    // Like the descriptor, the list declares one element more than it can show: two are present
    // and the second holds the rest.
    listed.find("Ls  ")->declared_count = 3;
    // A count as large as the bytes can declare.
    Descriptor most = d;
    // One more item would wrap a 32-bit count to 0, and a header that declares no items would lose
    // them all on reading.
    most.declared_count = UINT32_MAX;
    const struct {
        const Descriptor& from;
        std::function<void(Descriptor&)> edit;
    } edits[] = {
        {d, [](Descriptor& e) { e.set("two ", Value::of_integer(2)); }},
        {d, [](Descriptor& e) { e.remove("two "); }},
        {nested, [](Descriptor& e) { e.object("In  ")->set("two ", Value::of_integer(2)); }},
        {nested, [](Descriptor& e) { e.object("In  ")->remove("two "); }},
        {listed, [](Descriptor& e) { e.find("Ls  ")->list.pop_back(); }},
        {listed, [](Descriptor& e) { e.find("Ls  ")->list.back() = Value::of_bool(true); }},
        {most, [](Descriptor& e) { e.set("Nw  ", Value::of_integer(9)); }},
    };
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        SCOPED_TRACE(i);
        // Before any edit each source must read back equal, declared count included, so a failure
        // further down belongs to the edit.
        ASSERT_EQ(parse(write(edits[i].from)), edits[i].from);
        // Edits work on a copy because several cases share the same source.
        Descriptor e = edits[i].from;
        edits[i].edit(e);
        const Bytes written = write(e);
        Descriptor again;
        // A stale count would show here. With "two " removed from the first descriptor one item is
        // left, and still writing 3 would send the parser past the end.
        EXPECT_NO_THROW(again = parse(written));
        EXPECT_EQ(write(again), written);
        EXPECT_EQ(again.items.size(), e.items.size());
    }
}

// Single nodes, as a structure stands in the bytes: an item (key, type,
// value), a value after its type, a reference entry, an identifier.
TEST(Descriptor, NodesReadAndWriteOnTheirOwn) {
    const Descriptor d = parse(every_kind());
    for (const Item& item : d.items) {
        Bytes b;
        write_identifier(item.key, b);
        // The type code goes between key and value as four bytes, high byte first. write_value
        // does not write it, and parse_value is therefore given it as an argument.
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(item.value.type >> s));
        const std::size_t header = b.size();
        write_value(item.value, b);
        EXPECT_EQ(value_length(item.value), b.size() - header) << item.key.text;
        // The header is the identifier plus the four bytes of the type code.
        EXPECT_EQ(identifier_length(item.key), header - 4) << item.key.text;
        std::size_t used = 0;
        EXPECT_EQ(parse_item(b, &used), item) << item.key.text;
        EXPECT_EQ(used, b.size()) << item.key.text;
        EXPECT_EQ(parse_value(item.value.type, std::span(b).subspan(header)), item.value) << item.key.text;
        for (const ReferenceItem& r : item.value.reference) {
            Bytes e;
            write_reference_item(r, e);
            EXPECT_EQ(reference_item_length(r), e.size());
            EXPECT_EQ(parse_reference_item(e), r);
        }
    }
    // Known lengths: a code takes 4 + 4 bytes, a string 4 + its length; a
    // unit float 4 (unit) + 8.
    EXPECT_EQ(identifier_length(Identifier("Rd  ")), 8u);
    EXPECT_EQ(identifier_length(Identifier::string("strokeStyle")), 15u);
    EXPECT_EQ(value_length(Value::of_unit_float(fourcc("#Pxl"), 1)), 12u);
}

TEST(Descriptor, TruncatedNodesRaise) {
    Bytes item;
    put(item, {0, 0, 0, 0}), put_str(item, "Wdth"), put_str(item, "UntF"), put_str(item, "#Pxl");
    put(item, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(parse_item(item).value.number, 1.0);
    // The whole item is 24 bytes and was just parsed, so every shorter prefix, from 0 to 23 bytes,
    // fails only because of the cut.
    for (std::size_t n = 0; n < item.size(); ++n)
        EXPECT_THROW(parse_item(std::span(item).first(n)), FormatException) << n;
    Bytes id;
    put(id, {0, 0, 0, 9}), put_str(id, "abc");
    EXPECT_THROW(parse_identifier(id), FormatException);
    Bytes entry;
    // The name of one character is complete, but the bytes end before the class id.
    put_str(entry, "rele"), put(entry, {0, 0, 0, 1, 0, 0});
    EXPECT_THROW(parse_reference_item(entry), FormatException);
    Bytes odd;
    // An unknown reference form raises, unlike an unknown item type, whose bytes are kept raw.
    put_str(odd, "what");
    EXPECT_THROW(parse_reference_item(odd), FormatException);
    Bytes list;
    // A count of 4294967295 with no element behind it must end in a FormatException, not in an
    // attempt to make room for that many.
    put(list, {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_THROW(parse_value(type::list, list), FormatException);
}

TEST(Descriptor, BlendModeNames) {
    EXPECT_EQ(blend_mode_of_name("Mltp"), BlendMode::Multiply);
    EXPECT_EQ(blend_mode_of_name("linearBurn"), BlendMode::LinearBurn);
    EXPECT_EQ(blend_mode_of_name("nope"), std::nullopt);
    EXPECT_EQ(blend_mode_name_of(BlendMode::Normal), Identifier("Nrml"));
    // This mode has no four-character code, so its identifier is of the string form and is written
    // with its length.
    const std::optional<Identifier> dodge = blend_mode_name_of(BlendMode::LinearDodge);
    ASSERT_TRUE(dodge);
    EXPECT_FALSE(dodge->four_cc);
    EXPECT_EQ(dodge->text, "linearDodge");
    EXPECT_EQ(blend_mode_name_of(BlendMode::Absent), std::nullopt);
}

// Every descriptor the corpus documents hold in the blocks that carry one
// reads and writes back byte for byte.
TEST(Descriptor, CorpusDescriptorsWriteBackUnchanged) {
    // For each block key, the number of bytes that stand before the versioned descriptor in the
    // block's data.
    const std::map<std::string, std::size_t> skip = {
        {"lfx2", 4}, {"SoCo", 0}, {"GdFl", 0}, {"PtFl", 0}, {"vstk", 0}, {"artb", 0},
        {"CgEd", 0}, {"vibA", 0}, {"vscg", 4}, {"cinf", 0}, {"pths", 0},
    };
    int checked = 0;
    auto check = [&](std::span<const std::uint8_t> data, const std::string& where) {
        std::size_t used = 0;
        Descriptor d;
        try {
            d = parse_versioned(data, &used);
        } catch (const FormatException& e) {
            // Records the failure and returns, so one bad descriptor does not end the walk over
            // the remaining files.
            ADD_FAILURE() << where << ": " << e.what();
            return;
        }
        const Bytes again = write_versioned(d);
        // Only the bytes that parsing used are compared, as a block may hold more after its
        // descriptor. With both ends given, std::equal also fails when the lengths differ.
        EXPECT_TRUE(std::equal(again.begin(), again.end(), data.begin(), data.begin() + used)) << where;
        ++checked;
    };
    // Has to come before the loop: the directory iterator throws on a path that does not exist.
    if (!fs::exists(corpus_root())) GTEST_SKIP() << "no corpus";
    for (const auto& entry : fs::recursive_directory_iterator(corpus_root())) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".psd" && ext != ".psb") continue;
        Document doc;
        try {
            doc = Document::open(entry.path().string());
        } catch (const Exception&) {
            continue;  // the reader's own tests cover files that do not open
        }
        auto blocks = [&](const TaggedBlocks& list, const std::string& where) {
            for (const TaggedBlock& b : list.items()) {
                const std::string key = fourcc_string(b.key);
                // The strict comparison leaves at least one byte after the skipped ones.
                if (auto it = skip.find(key); it != skip.end() && b.data.size() > it->second)
                    check(std::span(b.data).subspan(it->second), where + " " + key);
                if (key == "shmd")
                    if (auto meta = list.get<MetadataBlock>(b.key))
                        for (const auto& item : meta->items)
                            if (item.key == fourcc("mlst") || item.key == fourcc("cust") || item.key == fourcc("cmls"))
                                check(item.data, where + " shmd " + fourcc_string(item.key));
            }
        };
        const std::string name = entry.path().lexically_relative(corpus_root()).string();
        for (const Layer& l : doc.layers()) blocks(l.blocks(), name + " layer '" + l.name() + "'");
        blocks(doc.global_blocks(), name);
    }
    // Keeps the test from passing when the walk finds few descriptors or none.
    EXPECT_GT(checked, 100);
}

}  // namespace

TEST(DescriptorPayloads, PathsAndAliasesNameTheirFiles) {
    // "txtu", the payload's length 18 and 3 characters (little-endian),
    // then "C:a" in UTF-16 little-endian.
    const std::vector<std::uint8_t> path{'t', 'x', 't', 'u', 18, 0, 0, 0, 3, 0, 0, 0, 'C', 0, ':', 0, 'a', 0};
    const descriptor::FilePath p = descriptor::parse_file_path(path);
    EXPECT_EQ(p.prefix, "txtu");
    EXPECT_EQ(p.path, u"C:a");
    EXPECT_EQ(descriptor::encode_file_path(p), path);
    std::vector<std::uint8_t> short_path = path;
    // 15 bytes end in the middle of the second character (12 bytes of head, then 2 for each
    // character), while the length field still says 18.
    short_path.resize(15);
    EXPECT_THROW(descriptor::parse_file_path(short_path), ImageLoadException);
    EXPECT_THROW(descriptor::encode_file_path({"txt", u"x"}), ArgumentException);
    // The zeros counted in at the end are dropped, every one of them, so the
    // path writes back as it reads.
    const std::vector<std::uint8_t> padded{'t', 'x', 't', 'u', 20, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(descriptor::parse_file_path(padded).path, u"a");
    EXPECT_EQ(descriptor::parse_file_path(descriptor::encode_file_path(descriptor::parse_file_path(padded))).path, u"a");

    // A version 2 alias record: its 150-byte head (size, version, the file
    // name "map.psd" at 50), then the HFS path (tag 2) and the POSIX path
    // (tag 18), then the end tag.
    std::vector<std::uint8_t> alias(150, 0);
    // Appends one tagged entry: tag and length as 16-bit words, high byte first, then the text.
    // Odd text gets a zero byte that the length does not count: the 17 characters of the HFS path
    // are stored in 18 bytes.
    auto item = [&](std::int16_t tag, const std::string& text) {
        alias.push_back(static_cast<std::uint8_t>(tag >> 8));
        alias.push_back(static_cast<std::uint8_t>(tag));
        alias.push_back(0);
        alias.push_back(static_cast<std::uint8_t>(text.size()));
        alias.insert(alias.end(), text.begin(), text.end());
        if (text.size() % 2) alias.push_back(0);
    };
    const std::string name = "map.psd";
    alias[7] = 2;
    alias[50] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), alias.begin() + 51);
    item(2, "Disk:maps:map.psd");
    // Copied before the POSIX path and the end tag are added, so this record simply stops after
    // its only entry.
    std::vector<std::uint8_t> hfs_only = alias;
    item(18, "/maps/map.psd");
    item(-1, "");
    // The size field at bytes 4 and 5 must match the finished record, so it is filled in last, on
    // a copy. The full record has 194 bytes, the one with the HFS path alone 172.
    auto sized = [](std::vector<std::uint8_t> a) {
        a[4] = static_cast<std::uint8_t>(a.size() >> 8);
        a[5] = static_cast<std::uint8_t>(a.size());
        return a;
    };
    // The POSIX path wins although the HFS path stands first. Without it the HFS path is used, and
    // with no entries at all the file name from the head.
    EXPECT_EQ(descriptor::alias_path(sized(alias)), "/maps/map.psd");
    EXPECT_EQ(descriptor::alias_path(sized(hfs_only)), "Disk:maps:map.psd");
    std::vector<std::uint8_t> bare(alias.begin(), alias.begin() + 150);
    EXPECT_EQ(descriptor::alias_path(sized(bare)), "map.psd");
    EXPECT_EQ(descriptor::alias_path(std::vector<std::uint8_t>(10, 0)), std::nullopt) << "no alias record";
}
