/*
 * Checks typed image resources, meaning their encoding, their decoding and the changes a save
 * makes to them. The smaller tests convert values in memory, while those about saving build a
 * Document, put resources in it, pass it through reopened() and inspect the copy that comes back.
 * What they compare has therefore gone through the written bytes, and the source document can
 * still be checked afterwards. Thumbnail pixels are compared exactly where the block is raw, and
 * within a few levels where JPEG has lost some detail.
 */
#include "vemora/engine/psd/image_resources.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/thumbnail.hpp"
#include "vemora/engine/stream.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::psd;

namespace {

// The bytes are taken out of the written stream and given to a new one, so the opened document
// starts at the beginning and shares no resource objects with d. A failed save or open throws and
// ends the calling test.
Document reopened(const Document& d) {
    auto out = std::make_shared<MemoryStream>();
    d.save(*out);
    return Document::open(std::make_shared<MemoryStream>(out->take_bytes()));
}

// The caller's type picks the layout here, not the resource's id, so an id without a handler still
// decodes. The fraction of a FixedPoint counts in 65536ths: 0x8000 is 32768/65536, which makes
// 300.5. Ten bytes end inside the structure, and that has to throw rather than give fields half
// read.
TEST(ImageResources, TypedLayoutWhateverTheId) {
    ImageResource r;
    r.id = 4321;  // no handler of its own
    r.data = encode_resource(ResolutionInfo{FixedPoint{300, 0x8000}, FixedPoint{72, 0}, 2, 1, 1, 3});
    const auto info = decode_resource_as<ResolutionInfo>(r);
    EXPECT_EQ(info.h_dpi.to_double(), 300.5);
    EXPECT_EQ(info.height_unit, 3);
    r.data.resize(10);
    EXPECT_THROW((void)decode_resource_as<ResolutionInfo>(r), PsdImageResourceException);
}

TEST(ImageResources, MinimalVersions) {
    EXPECT_EQ(resource_minimal_version(resource_id::resolution_info), 0);
    EXPECT_EQ(resource_minimal_version(resource_id::thumbnail_ps4), 4);
    EXPECT_EQ(resource_minimal_version(resource_id::thumbnail), 5);
    EXPECT_EQ(resource_minimal_version(resource_id::xmp), 7);
    EXPECT_EQ(resource_minimal_version(resource_id::layer_groups_enabled), 9);
}

// Components are 16 bits wide and come down to 8, so 0x8080 becomes 0x80. In space 1 the first
// component is a hue: 43690 is two thirds of 65535, or 240 degrees, which at full saturation and
// brightness is blue. With zero saturation only the brightness counts, which gives a grey.
TEST(ImageResources, ColourStructures) {
    struct Case {
        std::uint16_t space;
        std::array<std::uint16_t, 4> c;
        std::uint32_t argb;
    };
    for (const Case& k :
         {Case{0, {0xFFFF, 0, 0x8080, 0}, 0xFFFF0080u}, Case{1, {43690, 0xFFFF, 0xFFFF, 0}, 0xFF0000FFu},
          Case{1, {0, 0, 0x8080, 0}, 0xFF808080u}, Case{8, {5000, 0, 0, 0}, 0xFF808080u}}) {
        EXPECT_EQ(color_structure_to_argb(ColorStructure{k.space, k.c}), k.argb) << k.space;
    }
    EXPECT_THROW((void)color_structure_to_argb(ColorStructure{3, {}}), NotSupportedException);
    const ColorStructure back = color_structure_from_argb(0xFF0A141Eu);
    EXPECT_EQ(back.space, 0);
    EXPECT_EQ(back.components, (std::array<std::uint16_t, 4>{2570, 5140, 7710, 0}));
}

// A null separates names and none follows the last: 7 + 1 + 3 characters make 11. The lengths are
// passed explicitly because a string built from a bare literal would stop at its first null. When
// splitting, an empty name between two separators comes back as a single null character, and empty
// text gives no names at all.
TEST(ImageResources, AlphaNames) {
    const UnicodeAlphaNames stored{{u"Alpha 1", u"Two\0"}};
    EXPECT_EQ(join_alpha_names(stored), std::u16string(u"Alpha 1\0Two", 11));
    const UnicodeAlphaNames split = split_alpha_names(std::u16string(u"A\0\0B", 4));
    ASSERT_EQ(split.names.size(), 3u);
    EXPECT_EQ(split.names[1], std::u16string(u"\0", 1));
    EXPECT_TRUE(split_alpha_names(u"").names.empty());
}

TEST(Thumbnail, RawAndJpegPixels) {
    const std::vector<std::uint32_t> px{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
    Thumbnail raw;
    raw.format = 0;
    set_thumbnail_argb(raw, px, 3, 2, false);
    // Three pixels of three bytes are 9, padded to a multiple of four: 12 per row and 24 for two
    // rows. Raw data is not compressed, so both sizes agree.
    EXPECT_EQ(raw.width_bytes, 12u);
    EXPECT_EQ(raw.total_size, 24u);
    EXPECT_EQ(raw.compressed_size, 24u);
    EXPECT_EQ(thumbnail_argb(raw, false), px);
    for (bool bgr : {false, true}) {
        Thumbnail jpeg;
        formats::JpegOptions o;
        o.quality = 100;
        // One flat colour keeps JPEG loss within the tolerance of 3. Red 0x20 and blue 0xC0 lie
        // far apart, so a wrong channel order cannot pass by chance.
        std::vector<std::uint32_t> flat(64, 0xFF2040C0u);
        set_thumbnail_argb(jpeg, flat, 8, 8, bgr, o);
        EXPECT_EQ(jpeg.compressed_size, jpeg.image.size());
        const auto back = thumbnail_argb(jpeg, bgr);
        ASSERT_EQ(back.size(), 64u);
        for (int s : {16, 8, 0}) EXPECT_NEAR(int((back[27] >> s) & 0xFF), int((0xFF2040C0u >> s) & 0xFF), 3) << bgr;
        // Read in the other order, red and blue trade places.
        const auto swapped = thumbnail_argb(jpeg, !bgr);
        EXPECT_NEAR(int((swapped[27] >> 16) & 0xFF), 0xC0, 3);
    }
    // A size of 100 by 100 with no image bytes behind it must be refused before any row is read.
    Thumbnail short_rows;
    short_rows.format = 0;
    short_rows.width = 100;
    short_rows.height = 100;
    EXPECT_THROW((void)thumbnail_argb(short_rows, false), PsdImageResourceException);
    Thumbnail bad_jpeg;
    bad_jpeg.image = {0xFF, 0xD8, 0x00};
    EXPECT_THROW((void)thumbnail_argb(bad_jpeg, false), PsdImageResourceException);
}

// Lists with one entry per layer are fitted to the three layers: a short one is filled with zeros,
// a long one is cut. The layer index 7 becomes 2, the last valid index, and a selected id that no
// layer has is dropped.
TEST(ResourcesForSave, PerLayerBlocksFollowTheLayers) {
    Document d = Document::create(16, 8);
    d.add_layer("one", Rect{0, 0, 8, 16});
    d.add_layer("two", Rect{0, 0, 8, 16});
    d.add_layer("three", Rect{0, 0, 8, 16});
    Int16ListResource groups;
    groups.id = resource_id::layer_group_info;
    groups.values = {4};  // one layer's worth
    d.resources().set(groups);
    ByteListResource enabled;
    enabled.id = resource_id::layer_groups_enabled;
    enabled.values = {1, 1, 1, 1, 1};  // five layers' worth
    d.resources().set(enabled);
    Int16ListResource state;
    state.id = resource_id::layer_state;
    state.values = {7};
    d.resources().set(state);
    LayerSelectionIds sel;
    sel.ids = {12345};  // no such layer
    d.resources().set(sel);
    const Document back = reopened(d);
    EXPECT_EQ(back.resources().get<Int16ListResource>(resource_id::layer_group_info)->values,
              (std::vector<std::uint16_t>{4, 0, 0}));
    EXPECT_EQ(back.resources().get<ByteListResource>(resource_id::layer_groups_enabled)->values.size(), 3u);
    EXPECT_EQ(back.resources().get<Int16ListResource>(resource_id::layer_state)->values,
              (std::vector<std::uint16_t>{2}));
    EXPECT_TRUE(back.resources().get<LayerSelectionIds>(resource_id::layer_selection_ids)->ids.empty());
    // The document's own blocks are not changed by the save.
    EXPECT_EQ(d.resources().get<Int16ListResource>(resource_id::layer_group_info)->values.size(), 1u);
}

// The thumbnail is set without pixels; the save draws them. The longer side, 320, comes down to
// 160, so 200 becomes 100 and there are 16000 pixels. White is checked as at least 250 because the
// block is JPEG.
TEST(ResourcesForSave, ThumbnailFollowsAnEditedMergedImage) {
    Document d = Document::create(320, 200);  // white
    Thumbnail t;
    t.format = 1;
    d.resources().set(t);
    const Document back = reopened(d);
    const auto saved = back.resources().get<Thumbnail>(resource_id::thumbnail);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, 160u);
    EXPECT_EQ(saved->height, 100u);
    const auto px = thumbnail_argb(*saved, false);
    ASSERT_EQ(px.size(), 16000u);
    EXPECT_GE(px[5000] & 0xFF, 250u);
    // Saved again unchanged, the block keeps its bytes.
    const Document again = reopened(back);
    EXPECT_EQ(again.resources().find(resource_id::thumbnail)->data,
              back.resources().find(resource_id::thumbnail)->data);
}

// A save reduces the composite into the thumbnail row by row, without
// drawing it whole: the pixels are those of the whole composite reduced,
// in every depth and mode (the rows are RGB whatever the mode), at sizes
// on either side of the thumbnail's, along a single row or column, and
// for a composite too large for the reduction to hold in one band.
TEST(Thumbnail, ReducedFromTheCompositeRowsAsFromTheWholeComposite) {
    // The channel count may exceed what the mode itself needs, as with Grayscale and 2 or CMYK and
    // 5, so extra channels go through the reduction too.
    struct Case {
        int w, h;
        ColorMode mode;
        int depth, channels;
    };
    const Case table[] = {
        {1, 1, ColorMode::RGB, 8, 3},         {1, 500, ColorMode::RGB, 8, 4},    {500, 1, ColorMode::Grayscale, 16, 2},
        {159, 2, ColorMode::Grayscale, 8, 1}, {160, 160, ColorMode::RGB, 8, 4},  {161, 161, ColorMode::RGB, 8, 3},
        {320, 200, ColorMode::RGB, 16, 4},    {480, 160, ColorMode::CMYK, 8, 5}, {333, 777, ColorMode::RGB, 32, 4},
        {3300, 3290, ColorMode::RGB, 8, 4},
    };
    for (const Case& c : table) {
        Document d = Document::create(static_cast<std::uint32_t>(c.w), static_cast<std::uint32_t>(c.h), c.mode, c.depth,
                                      c.channels);
        // The seed comes from the size, so a failing case repeats with the same bytes. It runs on
        // from channel to channel, and unsigned overflow simply wraps.
        std::uint32_t v = static_cast<std::uint32_t>(c.w * 31 + c.h);
        for (Channel& ch : d.merged_mutable()) {
            std::vector<std::uint8_t> p(ch.format().plane_bytes());
            for (std::size_t i = 0; i < p.size(); ++i) {
                v = v * 1664525u + 1013904223u;
                // Every fifth byte is noise and the others climb by 7 after each nine bytes: i =
                // 18 gives 14, while i = 20 takes the top byte of v. The mix of steps and sharp
                // jumps makes a misplaced row or weight show.
                p[i] = static_cast<std::uint8_t>(i % 5 ? (i / 9) * 7 : v >> 24);
            }
            // Arbitrary bytes read as floats could be NaN or huge, so each group of four is
            // replaced by a float from 0 to 1 made from its first byte. That byte is read before
            // the copy overwrites it.
            if (c.depth == 32)
                for (std::size_t i = 0; i + 4 <= p.size(); i += 4) {
                    const float f = static_cast<float>(p[i]) / 255.0f;
                    std::memcpy(&p[i], &f, 4);
                }
            ch.set_pixels(ch.format(), std::move(p));
        }
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " mode " +
                                 std::to_string(static_cast<int>(c.mode)) + " depth " + std::to_string(c.depth);
        // The row-by-row result is set against the whole composite reduced at once. The reference
        // is raw, so the pixels must match exactly, with no JPEG loss to allow for.
        const ThumbnailPixels px = thumbnail_pixels(*d.merged_rows());
        Thumbnail whole;
        whole.format = 0;
        set_thumbnail_image(whole, d.merged_rgba(), false);
        EXPECT_EQ(px.width, static_cast<int>(whole.width)) << what;
        EXPECT_EQ(px.height, static_cast<int>(whole.height)) << what;
        EXPECT_EQ(px.argb, thumbnail_argb(whole, false)) << what;
        // And so after a save, in both blocks.
        Thumbnail raw;
        raw.format = 0;
        d.resources().set(raw);
        d.resources().set_data(resource_id::thumbnail_ps4, d.resources().find(resource_id::thumbnail)->data);
        const Document back = reopened(d);
        // Both blocks are read with the same channel order, so raw pixels must come out alike
        // under either id.
        for (std::uint16_t id : {resource_id::thumbnail, resource_id::thumbnail_ps4}) {
            const ImageResource* r = back.resources().find(id);
            ASSERT_TRUE(r) << what;
            EXPECT_EQ(thumbnail_argb(decode_resource_as<Thumbnail>(*r), false), px.argb) << what << " block " << id;
        }
    }
}

}  // namespace
