/*
 * Tests the byte codecs of Photoshop adjustment records, the settings read from descriptor
 * records, and the curve, hue and colour arithmetic beside them. The codec tests mostly parse
 * bytes into a block and encode it again, so a byte lost or moved on either side shows as a
 * difference. Corpus documents supply real records, while hand-made bytes pin offsets, default
 * lengths and refusals. The last adjustment test is driven by the schema tables: it stores a
 * changed value per numeric or boolean row and reads it back through the setting helper. The tests
 * share no state and can run in any order.
 */
#include "vemora/engine/psd/adjustment_blocks.hpp"

#include "vemora/engine/color/single.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/adjustment_schema.hpp"
#include "vemora/engine/psd/adjustments.hpp"
#include "vemora/engine/psd/document.hpp"

#include "support/corpus.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::engine::testing::corpus_root;

namespace {

// Every adjustment record of every corpus document parses and writes back
// to its own bytes.
TEST(AdjustmentBlocks, CorpusRecordsRoundTripByteExact) {
    // Maps a block's four-character key to a parse-then-encode function, so the loop below treats
    // all kinds alike. The descriptor kinds share one parser, which also takes the key.
    const std::map<std::string, std::function<Bytes(std::span<const std::uint8_t>)>> codecs = {
        {"blnc", [](auto d) { return encode(parse_color_balance(d)); }},
        {"brit", [](auto d) { return encode(parse_brightness_contrast(d)); }},
        {"expA", [](auto d) { return encode(parse_exposure(d)); }},
        {"hue2", [](auto d) { return encode(parse_hue_saturation(d)); }},
        {"curv", [](auto d) { return encode(parse_curves(d)); }},
        {"levl", [](auto d) { return encode(parse_levels(d)); }},
        {"mixr", [](auto d) { return encode(parse_channel_mixer(d)); }},
        {"post", [](auto d) { return encode(parse_posterize(d)); }},
        {"phfl", [](auto d) { return encode(parse_photo_filter(d)); }},
        {"thrs", [](auto d) { return encode(parse_threshold(d)); }},
        {"selc", [](auto d) { return encode(parse_selective_color(d)); }},
        {"CgEd", [](auto d) { return encode(parse_descriptor_block(d, fourcc("CgEd"))); }},
        {"blwh", [](auto d) { return encode(parse_descriptor_block(d, fourcc("blwh"))); }},
        {"vibA", [](auto d) { return encode(parse_descriptor_block(d, fourcc("vibA"))); }},
    };
    if (!fs::exists(corpus_root())) GTEST_SKIP() << "no corpus";
    std::map<std::string, int> seen;
    for (const auto& entry : fs::recursive_directory_iterator(corpus_root())) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".psd" && ext != ".psb") continue;
        Document doc;
        try {
            // A document that does not open is passed over, since this test judges records and not
            // the document reader. The counts at the end keep that from hiding a corpus where
            // nothing opens.
            doc = Document::open(entry.path().string());
        } catch (const Exception&) {
            continue;
        }
        // Walks the blocks attached to layers; blocks stored for the document as a whole are not
        // visited.
        for (const Layer& l : doc.layers())
            for (const TaggedBlock& b : l.blocks().items()) {
                auto it = codecs.find(fourcc_string(b.key));
                // Layers carry many blocks that are no adjustments, so a key without a codec is
                // normal here.
                if (it == codecs.end()) continue;
                const std::string where = entry.path().string() + " " + it->first;
                Bytes again;
                // A throw must end the test here: again would still be empty, and the comparison
                // below would report a misleading difference.
                ASSERT_NO_THROW(again = it->second(b.data)) << where;
                EXPECT_EQ(again, b.data) << where;
                ++seen[it->first];
            }
    }
    // Without these counts the test would pass on a corpus holding no such records. The kinds
    // mixr, phfl and blwh have codecs but are not demanded, so their absence from the corpus goes
    // unreported. Indexing seen with a key never met inserts 0, which then fails the check.
    for (const char* k : {"blnc", "brit", "expA", "hue2", "curv", "levl", "post", "CgEd", "vibA", "thrs", "selc"})
        EXPECT_GT(seen[k], 0) << k;
}

TEST(AdjustmentBlocks, FieldsFromHandMadeBytes) {
    // blnc: shadows (1, -2, 3), midtones (0, 28, 100), highlights (53, 0, 0), luminosity on.
    const Bytes blnc = {0, 1, 0xFF, 0xFE, 0, 3, 0, 0, 0, 28, 0, 100, 0, 53, 0, 0, 0, 0, 1, 0};
    // Values are big-endian signed 16-bit, three per range: the second one, 0xFF 0xFE, is 0xFFFE
    // and reads as -2. Nine values fill bytes 0 to 17, the luminosity flag is byte 18, and byte 19
    // completes the 20.
    const ColorBalanceBlock cb = parse_color_balance(blnc);
    EXPECT_EQ(cb.ranges[0][1], -2);
    EXPECT_EQ(cb.ranges[1][2], 100);
    EXPECT_EQ(cb.ranges[2][0], 53);
    EXPECT_EQ(cb.preserve_luminosity, 1);
    EXPECT_EQ(encode(cb), blnc);

    // A new record has the length Photoshop writes.
    EXPECT_EQ(encode(ColorBalanceBlock{}).size(), 20u);
    EXPECT_EQ(encode(BrightnessContrastBlock{}).size(), 8u);
    EXPECT_EQ(encode(ExposureBlock{}).size(), 16u);
    EXPECT_EQ(encode(PosterizeBlock{}).size(), 4u);
    // Two bytes of version and 29 records of ten bytes give 292; a new block writes no extra
    // section.
    EXPECT_EQ(encode(LevelsBlock{}).size(), 2u + 29 * 10);
    HueSaturationBlock hue;
    hue.ranges = default_hue_ranges();
    EXPECT_EQ(encode(hue).size(), 100u);
    EXPECT_EQ(hue.ranges[0].borders, (std::array<std::int16_t, 4>{315, 345, 15, 45}));
    // Neighbouring ranges overlap on their slopes: this one falls from 315 to 345, exactly where
    // range 0 rises, so their shares cross over there.
    EXPECT_EQ(hue.ranges[5].borders, (std::array<std::int16_t, 4>{255, 285, 315, 345}));
    EXPECT_EQ(encode(PhotoFilterBlock{}).size(), 20u);
    PhotoFilterBlock v2;
    v2.version = 2;
    v2.tail.assign(3, 0);
    const Bytes v2_bytes = encode(v2);
    EXPECT_EQ(v2_bytes.size(), 20u);
    // The test sets just the version and the tail, so the 7 read back is the colour space a new
    // block is written with.
    EXPECT_EQ(parse_photo_filter(v2_bytes).color_space, 7);
    for (const char* k : {"CgEd", "blwh", "vibA"}) {
        const Bytes d = encode(new_descriptor_block(fourcc(k)));
        // A descriptor's length depends on its items, so the check is for a multiple of four and
        // not for a fixed size.
        EXPECT_EQ(d.size() % 4, 0u) << k;
        EXPECT_EQ(encode(parse_descriptor_block(d, fourcc(k))), d) << k;
    }
}

// Covers two fixed layouts with full records, default records and records one byte short.
TEST(AdjustmentBlocks, ThresholdAndSelectiveColour) {
    // thrs: level 200, padded to four bytes.
    const Bytes thrs = {0, 200, 0, 0};
    EXPECT_EQ(parse_threshold(thrs).level, 200);
    EXPECT_EQ(encode(parse_threshold(thrs)), thrs);
    EXPECT_EQ(encode(ThresholdBlock{}), (Bytes{0, 128, 0, 0}));

    // selc: version 1, absolute; reds (-5, 10, 0, 100), blacks (0, 0, 0, -100).
    Bytes selc = {0, 1, 0, 1};
    // Two 16-bit words, then ten plates of four 16-bit corrections: 4 + 10 * 4 * 2 = 84 bytes.
    // Reds are plate 1 and blacks plate 9, so plate 0 stays zero here.
    selc.resize(4 + 80, 0);
    // Writes one correction big-endian. The cast to unsigned comes before the shift so that a
    // negative value gives its plain high byte: put(1, 0, -5) stores 0xFFFB as 0xFF at 4 + 8 + 0 =
    // 12 and 0xFB at 13.
    const auto put = [&](std::size_t plate, std::size_t i, std::int16_t v) {
        selc[4 + plate * 8 + i * 2] = std::uint8_t(std::uint16_t(v) >> 8);
        selc[4 + plate * 8 + i * 2 + 1] = std::uint8_t(v);
    };
    put(1, 0, -5);
    put(1, 1, 10);
    put(1, 3, 100);
    // The last value of the record: 4 + 9 * 8 + 3 * 2 = 82, so it takes bytes 82 and 83. The
    // 83-byte prefix refused further down cuts it in half.
    put(9, 3, -100);
    const SelectiveColorBlock s = parse_selective_color(selc);
    EXPECT_EQ(s.method, 1);
    EXPECT_EQ(s.corrections[1], (std::array<std::int16_t, 4>{-5, 10, 0, 100}));
    EXPECT_EQ(s.corrections[9][3], -100);
    // All 84 bytes belong to known fields, so nothing is left over to be carried in the tail.
    EXPECT_TRUE(s.tail.empty());
    EXPECT_EQ(encode(s), selc);
    EXPECT_EQ(encode(SelectiveColorBlock{}).size(), 84u);

    // One byte cannot hold the 16-bit level.
    EXPECT_THROW(parse_threshold(Bytes{0}), ImageLoadException);
    EXPECT_THROW(parse_selective_color(std::span(selc).first(83)), ImageLoadException);
}

TEST(AdjustmentBlocks, TruncatedRecordsAreRefused) {
    // The whole record is 100 bytes, so the prefixes tried below range from nothing at all to a
    // single byte missing.
    const Bytes full = encode(HueSaturationBlock{2, 0, 0, {}, {}, default_hue_ranges(), {}});
    for (std::size_t n : {0u, 1u, 15u, 99u})
        EXPECT_THROW(parse_hue_saturation(std::span(full).first(n)), ImageLoadException) << n;
    // Eighteen bytes hold the nine range values but not the luminosity flag that follows them.
    EXPECT_THROW(parse_color_balance(Bytes(18, 0)), ImageLoadException);
    EXPECT_THROW(parse_exposure(Bytes(13, 0)), ImageLoadException);
    // The fixed part of a levels record takes 292 bytes, so 100 end inside the records.
    EXPECT_THROW(parse_levels(Bytes(100, 0)), ImageLoadException);
    EXPECT_THROW(parse_photo_filter(Bytes{0, 9, 0, 0}), ImageLoadException);     // version 9
    EXPECT_THROW(parse_curves(Bytes{0, 0, 2, 0, 0, 0, 0}), ImageLoadException);  // version 2
    // The bytes 0, 0, 0, 16 are a complete descriptor version, so the refusal comes from the body
    // being cut short after it.
    EXPECT_THROW(parse_descriptor_block(Bytes{0, 0, 0, 16, 1}, fourcc("CgEd")), ImageLoadException);
}

TEST(AdjustmentBlocks, LevelsExtraSection) {
    LevelsBlock b;
    b.extra_version = 3;
    // The first 29 records belong to the fixed part; growing the list to 31 puts two into the
    // extra section.
    b.records.resize(31);
    b.records[30].gamma = 250;
    const Bytes bytes = encode(b);
    // Fixed part 292, section header 8, two further records 20: 320 bytes in all.
    EXPECT_EQ(bytes.size(), 2u + 29 * 10 + 8 + 2 * 10);
    const LevelsBlock again = parse_levels(bytes);
    EXPECT_EQ(again.records.size(), 31u);
    EXPECT_EQ(again.records[30].gamma, 250);
    // A section that declares fewer than the 29 fixed records holds none of
    // its own, and writes back with the count it declared.
    LevelsBlock fixed;
    fixed.extra_version = 3;
    Bytes shortened = encode(fixed);
    // The section starts at byte 292 and its count is the last two bytes of the 8-byte header, 298
    // and 299, high byte first. Both are set, so the declared count is 5 whatever stood there.
    shortened[2 + 290 + 6 + 1] = 5;
    shortened[2 + 290 + 6] = 0;
    EXPECT_EQ(encode(parse_levels(shortened)), shortened);
}

TEST(AdjustmentBlocks, CurvesBothListsStayInStep) {
    // Version 1 with channel 0 in the first list and the 'Crv ' section.
    CurvesBlock b = new_curves(4, false);
    // One bit per channel, from bit 0 up: four channels give binary 1111.
    EXPECT_EQ(b.channel_bits, 0xFu);
    const Bytes bytes = encode(b);
    const CurvesBlock again = parse_curves(bytes);
    EXPECT_EQ(again.channels().size(), 4u);
    EXPECT_EQ(encode(again), bytes);
    // This is a copy, so changing its points leaves the block alone until set_channel stores it.
    CurveChannel c = again.channels()[2];
    c.points = {{0, 0}, {128, 64}, {255, 255}};
    // One call has to change both lists. If a caller edited just one, the record would hold two
    // different curves for the same channel.
    b.set_channel(2, c);
    EXPECT_EQ(b.first[2].points, c.points);
    EXPECT_EQ(b.extra[2].points, c.points);
    const CurvesBlock read = parse_curves(encode(b));
    EXPECT_EQ(read.channels()[2].points, c.points);
}

TEST(Adjustments, CurveTableThroughThePoints) {
    const std::vector<CurvePoint> identity = {{0, 0}, {255, 255}};
    const CurveTable id = curve_table(identity);
    // Two points joined corner to corner must give back each input exactly, with no rounding
    // drift.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(id[static_cast<std::size_t>(i)], i);

    // The spline passes through every point, stays flat outside them and
    // bends smoothly between: (0,0) (128,64) (255,255) is a natural spline
    // whose value at 64 is 19.9 -> 20 (worked by hand: second derivative
    // at the middle point 6*(191/127 - 64/128)/(2*255) = 0.011811, so
    // 32 - 0.375*0.011811*128*128/6).
    const std::vector<CurvePoint> bend = {{0, 0}, {128, 64}, {255, 255}};
    const CurveTable t = curve_table(bend);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[128], 64);
    EXPECT_EQ(t[255], 255);
    EXPECT_EQ(t[64], 20);
    // The table never falls as the input rises: the spline must not dip or overshoot between these
    // rising points.
    for (int i = 1; i < 256; ++i) EXPECT_GE(t[static_cast<std::size_t>(i)], t[static_cast<std::size_t>(i - 1)]);

    const std::vector<CurvePoint> inner = {{50, 10}, {200, 240}};
    const CurveTable f = curve_table(inner);
    EXPECT_EQ(f[0], 10);
    EXPECT_EQ(f[49], 10);
    // With two points the curve is a straight line: 10 + (125 - 50) * 230 / 150 = 125. Inputs
    // below 50 hold 10 and those above 200 hold 240.
    EXPECT_EQ(f[125], 125);
    EXPECT_EQ(f[255], 240);

    // The three refusals: fewer than two points, two points on one input, which leaves no slope
    // between them, and an input beyond 255.
    EXPECT_THROW(curve_table(std::vector<CurvePoint>{{0, 0}}), ArgumentException);
    EXPECT_THROW(curve_table(std::vector<CurvePoint>{{10, 0}, {10, 5}}), ArgumentException);
    EXPECT_THROW(curve_table(std::vector<CurvePoint>{{0, 0}, {256, 5}}), ArgumentException);
}

TEST(Adjustments, HueRangeQueries) {
    // This range wraps through 0: it rises from 315 to 345, is full from 345 to 15 and falls from
    // 15 to 45. So 330 gives (330 - 315) / 30 = 0.5 and 30 gives (45 - 30) / 30 = 0.5.
    const HueRange reds = default_hue_ranges()[0];  // 315 345 15 45
    EXPECT_DOUBLE_EQ(hue_range_coefficient(reds, 0), 1.0);
    EXPECT_DOUBLE_EQ(hue_range_coefficient(reds, 330), 0.5);
    EXPECT_DOUBLE_EQ(hue_range_coefficient(reds, 30), 0.5);
    EXPECT_DOUBLE_EQ(hue_range_coefficient(reds, 90), 0.0);
    EXPECT_DOUBLE_EQ(hue_range_coefficient(reds, 360), 1.0);
    // The big range spans the outer borders, 315 to 45, and the small one the inner borders, 345
    // to 15; 320 lies on the slope between them.
    EXPECT_TRUE(hue_in_big_range(reds, 320));
    EXPECT_FALSE(hue_in_small_range(reds, 320));
    // Hues are taken round the circle, so -10 counts as 350.
    EXPECT_TRUE(hue_in_small_range(reds, -10));
    EXPECT_FALSE(hue_in_big_range(reds, 180));
}

TEST(Adjustments, DescriptorSettings) {
    // Photoshop leaves out items that hold their defaults: an empty
    // descriptor reads as the defaults.
    const descriptor::Descriptor empty;
    EXPECT_EQ(vibrance_settings(empty).vibrance, 0);
    EXPECT_EQ(brightness_contrast_settings(empty).mean, 127);
    EXPECT_EQ(black_white_settings(empty).weights[5], 80);

    DescriptorBlock cged = new_descriptor_block(fourcc("CgEd"));
    BrightnessContrastSettings s = brightness_contrast_settings(cged.body);
    EXPECT_EQ(s.version, 1);
    s.brightness = -40;
    s.use_legacy = true;
    // Storing must replace items under their existing keys. Appending instead would leave two
    // items with one key and raise the count checked next.
    store(s, cged.body);
    EXPECT_EQ(cged.body.items.size(), 7u);  // set in place, nothing added
    const DescriptorBlock again = parse_descriptor_block(encode(cged), fourcc("CgEd"));
    EXPECT_EQ(brightness_contrast_settings(again.body).brightness, -40);
    EXPECT_TRUE(brightness_contrast_settings(again.body).use_legacy);

    DescriptorBlock blwh = new_descriptor_block(fourcc("blwh"));
    BlackWhiteSettings bw = black_white_settings(blwh.body);
    EXPECT_EQ(bw.tint, (std::array<std::uint8_t, 3>{225, 211, 179}));
    bw.tint = {1, 2, 3};
    // An empty optional must remove the item from the descriptor; were it merely skipped, the old
    // name would be read back.
    bw.preset_file_name.reset();
    store(bw, blwh.body);
    EXPECT_EQ(black_white_settings(blwh.body).tint, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_FALSE(black_white_settings(blwh.body).preset_file_name);

    descriptor::Descriptor wrong;
    // An item present with the wrong type is an error, unlike an absent one, which falls back to
    // its default.
    wrong.set("Brgh", descriptor::Value::of_bool(true));
    EXPECT_THROW(brightness_contrast_settings(wrong), InvalidOperationException);
}

namespace {

// The setting of a row as the settings read it from a record.
double setting(adjustment_records::Kind kind, adjustment_records::Item item, const descriptor::Descriptor& d) {
    using adjustment_records::Item;
    using adjustment_records::Kind;
    // Brings integers and flags to one double, so the schema test can compare them with a row's
    // number.
    switch (kind) {
        case Kind::BrightnessContrast: {
            const BrightnessContrastSettings s = brightness_contrast_settings(d);
            const std::map<Item, double> v = {{Item::Version, s.version},
                                              {Item::Brightness, s.brightness},
                                              {Item::Contrast, s.contrast},
                                              {Item::Mean, s.mean},
                                              {Item::Lab, s.lab},
                                              {Item::UseLegacy, s.use_legacy},
                                              {Item::Automatic, s.automatic}};
            // Using at makes a row whose item is not listed above throw, so a table that grows
            // cannot pass unnoticed.
            return v.at(item);
        }
        case Kind::BlackWhite: {
            const BlackWhiteSettings s = black_white_settings(d);
            // The tint colour and the preset file name have no place here, as they are not
            // numbers; the caller passes over such rows before asking.
            const std::map<Item, double> v = {{Item::Reds, s.weights[0]},   {Item::Yellows, s.weights[1]},
                                              {Item::Greens, s.weights[2]}, {Item::Cyans, s.weights[3]},
                                              {Item::Blues, s.weights[4]},  {Item::Magentas, s.weights[5]},
                                              {Item::UseTint, s.use_tint},  {Item::PresetKind, s.preset_kind}};
            return v.at(item);
        }
        case Kind::Vibrance: {
            const VibranceSettings s = vibrance_settings(d);
            // Anything but Vibrance is answered with the saturation, so a third item in this table
            // would need its own case.
            return item == Item::Vibrance ? s.vibrance : s.saturation;
        }
    }
    return 0;
}

}  // namespace

// Every row of the descriptor adjustments' tables: an absent item reads as
// the row says (the settings' own defaults too), a value stored is written
// under the row's key with its type and read back, and a new record holds
// every row with its type.
TEST(AdjustmentSchema, EveryRowReadsAndWritesAsItsTableSays) {
    using adjustment_records::Kind;
    using adjustment_records::Type;
    const descriptor::Descriptor empty;
    EXPECT_EQ(setting(Kind::BrightnessContrast, adjustment_records::Item::Mean, {}), BrightnessContrastSettings{}.mean);
    EXPECT_EQ(black_white_settings(empty).weights, BlackWhiteSettings{}.weights);
    EXPECT_EQ(black_white_settings(empty).preset_kind, BlackWhiteSettings{}.preset_kind);
    EXPECT_EQ(brightness_contrast_settings(empty).version, BrightnessContrastSettings{}.version);
    // Relies on the kinds being numbered from 0 without gaps. A kind that the switches here do not
    // handle would leave the record empty and fail at the lookup after them.
    for (std::size_t k = 0; k < adjustment_records::kind_count; ++k) {
        const auto kind = static_cast<Kind>(k);
        const DescriptorBlock made = new_descriptor_block(adjustment_records::key_of(kind));
        for (const adjustment_records::Spec& row : adjustment_records::table(kind)) {
            SCOPED_TRACE(std::string(adjustment_records::name_of(kind)) + " " + row.key);
            const descriptor::Value* v = made.body.find(row.key);
            // Stops the test on a missing item, because v is dereferenced right after.
            ASSERT_NE(v, nullptr) << "a new record keeps every item";
            if (row.type == Type::Color) {
                EXPECT_EQ(v->type, descriptor::type::object);
                // For a colour row the table's enum_type holds the class of the colour object, so
                // that is what is compared.
                EXPECT_EQ(v->object->class_id.text, row.enum_type);
                continue;
            }
            if (row.type == Type::Text) {
                EXPECT_EQ(v->type, descriptor::type::text);
                continue;
            }
            EXPECT_EQ(v->type, row.type == Type::Boolean ? descriptor::type::boolean : descriptor::type::integer);
            EXPECT_EQ(setting(kind, row.item, empty), row.number) << "read where absent";
            // A value other than the default, stored into an empty record.
            descriptor::Descriptor d;
            // Always differs from the default, so a value that was never stored cannot pass as
            // read back: a flag flips from 0 to 1, and the mean goes from 127 to 134.
            const double other = row.type == Type::Boolean ? 1 - row.number : row.number + 7;
            switch (kind) {
                case Kind::BrightnessContrast: {
                    BrightnessContrastSettings s;
                    std::int32_t* ints[] = {&s.version, &s.brightness, &s.contrast, &s.mean};
                    bool* flags[] = {&s.lab, &s.use_legacy, &s.automatic};
                    // The item's number picks the field, so the two arrays must follow the order
                    // of the Item enum: 0 to 3 are the integers, 4 to 6 the flags. Reordering the
                    // enum without them would set the wrong field.
                    const auto i = static_cast<std::size_t>(row.item);
                    if (i < 4)
                        *ints[i] = static_cast<std::int32_t>(other);
                    else
                        *flags[i - 4] = other != 0;
                    store(s, d);
                    break;
                }
                case Kind::BlackWhite: {
                    BlackWhiteSettings s;
                    // Counted from Reds, the six weights are 0 to 5 in the order of the weights
                    // array; the tint flag and the preset kind come after them.
                    const auto i =
                        static_cast<std::size_t>(row.item) - static_cast<std::size_t>(adjustment_records::Item::Reds);
                    if (i < 6)
                        s.weights[i] = static_cast<std::int32_t>(other);
                    else if (row.item == adjustment_records::Item::UseTint)
                        s.use_tint = other != 0;
                    else
                        s.preset_kind = static_cast<std::int32_t>(other);
                    store(s, d);
                    break;
                }
                case Kind::Vibrance: {
                    VibranceSettings s;
                    (row.item == adjustment_records::Item::Vibrance ? s.vibrance : s.saturation) =
                        static_cast<std::int32_t>(other);
                    store(s, d);
                    break;
                }
            }
            const descriptor::Value* stored = d.find(row.key);
            ASSERT_NE(stored, nullptr);
            // The type is compared with that in a new record, so an item added to an empty
            // descriptor is written the same way as one set in place.
            EXPECT_EQ(stored->type, made.body.find(row.key)->type);
            EXPECT_EQ(setting(kind, row.item, d), other) << "read back";
        }
    }
}

TEST(SingleColour, LabAndXyzThroughLittleCms) {
    EXPECT_EQ(color::lab_to_srgb(100, 0, 0), (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(color::lab_to_srgb(0, 0, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
    const auto red = color::srgb_to_lab(255, 0, 0);  // D50: about (54.3, 80.8, 69.9)
    EXPECT_NEAR(red[0], 54.3, 1.0);
    EXPECT_NEAR(red[1], 80.8, 2.0);
    EXPECT_NEAR(red[2], 69.9, 2.0);
    // The Lab values go back unrounded, and the result may still be one step off in eight bits,
    // hence the tolerance of 1.
    const auto back = color::lab_to_srgb(red[0], red[1], red[2]);
    EXPECT_NEAR(back[0], 255, 1);
    EXPECT_NEAR(back[1], 0, 1);
    // XYZ is scaled so that white has Y = 1, not 100; the same scale is expected on the way back,
    // where white must return exactly.
    const auto white = color::srgb_to_xyz(255, 255, 255);  // the D50 white
    EXPECT_NEAR(white[0], 0.9642, 0.002);
    EXPECT_NEAR(white[1], 1.0, 0.002);
    EXPECT_EQ(color::xyz_to_srgb(white[0], white[1], white[2]), (std::array<std::uint8_t, 3>{255, 255, 255}));
}

}  // namespace
