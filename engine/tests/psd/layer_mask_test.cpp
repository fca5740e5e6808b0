/*
 * Exercises layer masks, layer link groups and layer hashes on small documents built in memory,
 * with no files on disk. Most cases change a layer, pass the document through save_bytes and
 * open_bytes, and compare fields, planes or the whole byte strings with what went in. Mask
 * application is checked against worked alpha values and, for feathering, against the compositor's
 * own drawing. The link cases depend on record order, because the stored lists hold one value per
 * layer record. The hash cases take the hashes first, then edit one thing at a time to see which
 * of them move.
 */
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/layer_hash.hpp"
#include "vemora/engine/psd/layer_links.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace vemora::engine;
using namespace vemora::engine::psd;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the document as const, so a test can save the same document more than once and compare the
// byte strings.
Bytes save_bytes(const Document& d) {
    MemoryStream out;
    d.save(out);
    return out.take_bytes();
}

// Takes the bytes by value and moves them into the stream, so a caller that passes a named vector
// keeps its own copy to compare a later save with.
Document open_bytes(Bytes b) {
    return Document::open(std::make_shared<MemoryStream>(std::move(b), false));
}

// A 4x2 document with one opaque layer of gray 200 over the whole canvas.
Document one_layer(int depth = 8) {
    Document d = Document::create(4, 2, ColorMode::RGB, depth, 3);
    // A Rect is top, left, bottom, right, while a PlaneFormat is width, height, depth: {0, 0, 2,
    // 4} is two rows of four columns, and its plane is {4, 2, depth}.
    Layer& l = d.add_layer("layer", {0, 0, 2, 4});
    const PlaneFormat f{4, 2, depth};
    // Channel -1 is transparency, filled with 255, and 0 to 2 are the colours, filled with 200.
    // The fill is per byte, so the 200 is a sample value only at depth 8, which the tests here
    // use.
    for (std::int16_t c = -1; c < 3; ++c) l.set_channel(c, f, Bytes(f.plane_bytes(), c < 0 ? 255 : 200));
    return d;
}

}  // namespace

TEST(LayerMask, RecordSizesOfTheThreeForms) {
    LayerMask m;
    // A layer without a mask has an empty record, which is different from a mask whose fields are
    // all at their defaults.
    EXPECT_EQ(mask_record_size(std::nullopt), 0u);
    // Bounds take 16 bytes, default colour and flags one each: 18, padded to 20.
    EXPECT_EQ(mask_record_size(m), 20u) << "short record: the fields and two bytes of padding";
    m.has_real = true;
    // The real mask repeats those 18 bytes, and 18 + 18 = 36 needs no padding, so the two padding
    // bytes of the short form are gone.
    EXPECT_EQ(mask_record_size(m), 36u) << "full record: the real mask's flags, colour and edges";
    m.flags = mask_flags::has_parameters;
    m.parameters = 1 | 2;  // user density (1 byte) and feather (8 bytes)
    // One byte says which parameters follow, then come 1 and 8 bytes: 36 + 1 + 9 = 46, which
    // rounds up to 48.
    EXPECT_EQ(mask_record_size(m), 48u) << "parameters, padded to 4";
}

TEST(LayerMask, FieldsAndPlanesSurviveASave) {
    Document d = one_layer();
    Layer& l = d.layers()[0];
    LayerMask m;
    m.bounds = {0, 1, 2, 3};
    m.default_color = 255;
    m.flags = mask_flags::has_parameters | mask_flags::inverted_when_blending;
    m.has_real = true;
    m.real_flags = mask_flags::disabled;
    m.real_default_color = 255;
    m.real_bounds = {0, 0, 1, 1};
    m.parameters = 1 | 2;
    m.user_density = 128;
    m.user_feather = 2.5;
    l.mask() = m;
    // Each plane has the size of its own bounds: rows 0 to 2 and columns 1 to 3 make 2x2 for the
    // user mask, and the real mask's bounds make 1x1.
    l.set_channel(channel_id::user_mask, {2, 2, 8}, {1, 2, 3, 4});
    l.set_channel(channel_id::real_mask, {1, 1, 8}, {9});
    const Bytes first = save_bytes(d);
    Document back = open_bytes(first);
    const Layer& b = back.layers()[0];
    // Stops the test here if the mask is lost, since the lines below dereference it.
    ASSERT_TRUE(b.mask());
    EXPECT_EQ(b.mask()->bounds, m.bounds);
    EXPECT_EQ(b.mask()->default_color, 255);
    EXPECT_EQ(b.mask()->flags, m.flags);
    EXPECT_TRUE(b.mask()->has_real);
    EXPECT_EQ(b.mask()->real_flags, mask_flags::disabled);
    EXPECT_EQ(b.mask()->real_bounds, m.real_bounds);
    EXPECT_EQ(b.mask()->user_density, 128);
    EXPECT_DOUBLE_EQ(b.mask()->user_feather, 2.5);
    EXPECT_EQ(b.channel(channel_id::user_mask)->pixels(), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(b.channel(channel_id::real_mask)->pixels(), (Bytes{9}));
    EXPECT_EQ(save_bytes(back), first) << "an untouched document saves as read";
}

TEST(LayerMask, ReframingKeepsTheOverlapAndFillsTheRest) {
    Document d = one_layer();
    Layer& l = d.layers()[0];
    LayerMask m;
    m.bounds = {0, 0, 2, 2};
    l.mask() = m;
    // Samples run row by row: 1, 2 on row 0 and 3, 4 on row 1.
    l.set_channel(channel_id::user_mask, {2, 2, 8}, {1, 2, 3, 4});
    // One column to the right and one row fewer.
    reframe_mask_channel(l, channel_id::user_mask, {0, 1, 1, 3}, 255);
    EXPECT_EQ(l.mask()->bounds, (Rect{0, 1, 1, 3}));
    EXPECT_EQ(l.channel(channel_id::user_mask)->format(), (PlaneFormat{2, 1, 8}));
    // The new frame is row 0, columns 1 and 2. Column 1 keeps its old sample 2, column 2 lay
    // outside the old bounds and takes the fill of 255, and row 1 is dropped.
    EXPECT_EQ(l.channel(channel_id::user_mask)->pixels(), (Bytes{2, 255}));
}

TEST(LayerMask, ApplyingMultipliesTransparencyAndRemovesTheMask) {
    struct Case {
        const char* what;
        // Parameter bit 1 brings in the density, which pulls each mask sample towards 255: the
        // result is 255 - (255 - sample) * density / 255. With density 128 a sample of 0 gives 127
        // and one of 128 gives 191.
        std::uint8_t flags, parameters, density;
        Bytes alpha;
    };
    // Mask: sample 0 over column 0, 128 over column 1; default colour 255
    // (columns 2 and 3 lie outside).
    const Case cases[] = {
        {"enabled", 0, 0, 255, {0, 128, 255, 255}},
        {"half density", mask_flags::has_parameters, 1, 128, {127, 191, 255, 255}},
        {"disabled", mask_flags::disabled, 0, 255, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Applying removes the mask, so each case needs a document of its own.
        Document d = one_layer();
        Layer& l = d.layers()[0];
        LayerMask m;
        m.bounds = {0, 0, 2, 2};
        m.default_color = 255;
        m.flags = c.flags;
        m.parameters = c.parameters;
        m.user_density = c.density;
        l.mask() = m;
        l.set_channel(channel_id::user_mask, {2, 2, 8}, {0, 128, 0, 128});
        apply_user_mask(l);
        // Holds for the disabled case too: a disabled mask changes no alpha, yet it is still taken
        // off the layer together with its channel.
        EXPECT_FALSE(l.mask());
        EXPECT_EQ(l.channel(channel_id::user_mask), nullptr);
        const Bytes& a = l.channel(channel_id::transparency)->pixels();
        // Only the first row is compared, as the mask has the same samples on both. The tolerance
        // of 1 leaves room for rounding.
        for (int x = 0; x < 4; ++x)
            EXPECT_NEAR(a[static_cast<std::size_t>(x)], c.alpha[static_cast<std::size_t>(x)], 1) << x;
        EXPECT_EQ(l.channel(0)->pixels(), Bytes(8, 200)) << "colour untouched";
    }
}

TEST(LayerMask, AFeatheredMaskIsAppliedAsTheCompositorDrawsIt) {
    // One white mask pixel at column 2 of a 5x1 opaque layer, black
    // around it, feathered by one pixel: three boxes of weights 1/8, 3/4,
    // 1/8 leave it 252/512 along rows and along columns.
    struct Case {
        const char* what;
        // Bit 2 brings in the feather and bit 1 the density, so 2 is feather alone and 3 is both.
        std::uint8_t parameters;
        double feather;
        std::uint8_t density;
        // The pixel is blurred along both axes: 255 * (252/512) squared is about 62. Density 128
        // then gives 255 - (255 - 62) * 128 / 255, about 158.
        int centre;  // known alpha at column 2
    };
    const Case cases[] = {
        {"feather 1", 2, 1.0, 255, 62},
        {"feather 1, density 50%", 3, 1.0, 128, 158},
        {"feather 0 keeps the edge", 2, 0.0, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = Document::create(5, 1, ColorMode::RGB, 8, 3);
        Layer& l = d.add_layer("layer", {0, 0, 1, 5});
        const PlaneFormat f{5, 1, 8};
        for (std::int16_t ch = -1; ch < 3; ++ch) l.set_channel(ch, f, Bytes(5, ch < 0 ? 255 : 200));
        LayerMask m;
        m.bounds = {0, 2, 1, 3};
        // Black outside the bounds, so the blur has something dark to mix in on every side,
        // including above and below the single row.
        m.default_color = 0;
        m.flags = mask_flags::has_parameters;
        m.parameters = c.parameters;
        m.user_feather = c.feather;
        m.user_density = c.density;
        l.mask() = m;
        l.set_channel(channel_id::user_mask, {1, 1, 8}, {255});
        // Must be drawn before the mask is applied: applying rewrites the transparency and removes
        // the mask that the compositor is to draw here.
        const Raster drawn = composite::Compositor(d).render();
        apply_user_mask(l);
        EXPECT_FALSE(l.mask());
        const Bytes& a = l.channel(channel_id::transparency)->pixels();
        EXPECT_NEAR(a[2], c.centre, 1);
        EXPECT_EQ(a[1], a[3]) << "the blur is symmetric";
        // The raster has four bytes to a pixel with alpha last, hence 4 * x + 3.
        for (int x = 0; x < 5; ++x)
            EXPECT_NEAR(a[static_cast<std::size_t>(x)], drawn.row(0)[4 * x + 3], 1) << "as drawn, column " << x;
    }
}

TEST(LayerMask, PlaneDepthConversion) {
    const Bytes eight{0, 128, 255};
    const Bytes sixteen = convert_plane_depth(eight, 8, 16);
    ASSERT_EQ(sixteen.size(), 6u);
    std::uint16_t v;
    std::memcpy(&v, sixteen.data() + 2, 2);
    // Multiplying by 257 takes 0 to 0 and 255 to 65535. Here it gives 0x8080, whose two bytes are
    // equal, so this check does not depend on byte order.
    EXPECT_EQ(v, 128 * 257);
    EXPECT_EQ(convert_plane_depth(sixteen, 16, 8), eight);
}

TEST(LayerLinks, GroupsAreKeptInTheDocument) {
    Document d = one_layer();
    d.add_layer("b", {0, 0, 1, 1});
    d.add_layer("c", {0, 0, 1, 1});
    // Group id 0 means that the layer is in no group; real ids start at 1.
    EXPECT_EQ(link_group_id(d, 1), 0);
    const std::uint16_t g = link_layers(d, {0, 2});
    EXPECT_EQ(g, 1);
    EXPECT_EQ(layers_in_link_group(d, g), (std::vector<std::size_t>{0, 2}));
    // Layer 2 moves from group 1 to the new group, as a layer is in one group at a time.
    EXPECT_EQ(link_layers(d, {1, 2}), 2) << "a new group above the highest id";
    EXPECT_EQ(link_group_id(d, 0), 0) << "layer 0 was left alone in group 1, which ended";
    Document back = open_bytes(save_bytes(d));
    EXPECT_EQ(layers_in_link_group(back, 2), (std::vector<std::size_t>{1, 2}));
    unlink_layer(back, 1);
    EXPECT_EQ(link_group_id(back, 2), 0) << "the last layer of a group is in none";
    // Asking for group 0 gives an empty list, not the layers that are in no group.
    EXPECT_TRUE(layers_in_link_group(back, 0).empty());
    EXPECT_THROW(link_group_id(back, 3), ArgumentOutOfRangeException);
    // One bad index among good ones is enough to refuse the whole call.
    EXPECT_THROW(link_layers(back, {0, 7}), ArgumentOutOfRangeException);
}

TEST(LayerLinks, StoredValuesFollowTheirRecordsWhenLayersMove) {
    // Three records, bottom first: a, b, c; b and c linked, b's group off.
    Document d = one_layer();
    d.layers()[0].set_name("a");
    d.add_layer("b", {0, 0, 1, 1});
    d.add_layer("c", {0, 0, 1, 1});
    d.resources().set(Int16ListResource{resource_id::layer_group_info, {0, 5, 5}});
    d.resources().set(ByteListResource{resource_id::layer_groups_enabled, {1, 0, 1}});
    Document back = open_bytes(save_bytes(d));
    // c, a, then a new record on top; b goes.
    LayerList& list = back.layers();
    // The shared pointers keep both records alive through the clear below; b has none and is
    // dropped.
    std::shared_ptr<Layer> a = list.share(0), c = list.share(2);
    list.clear();
    list.push_back(c);
    list.push_back(a);
    list.push_back(Layer());
    // Read by position, the old list {0, 5, 5} would give record 0 no group. The value has to come
    // with the record.
    EXPECT_EQ(link_group_id(back, 0), 5) << "c keeps its group";
    EXPECT_EQ(link_group_id(back, 1), 0);
    EXPECT_EQ(link_group_id(back, 2), 0) << "a new record is in none";
    Document again = open_bytes(save_bytes(back));
    EXPECT_EQ(again.resources().get<Int16ListResource>(resource_id::layer_group_info)->values,
              (std::vector<std::uint16_t>{5, 0, 0}));
    // The 0 belonged to b and left with it; the new record starts enabled.
    EXPECT_EQ(again.resources().get<ByteListResource>(resource_id::layer_groups_enabled)->values,
              (std::vector<std::uint8_t>{1, 1, 1}));
    // Linking after the move stores the ids in the records' order, and
    // the enabled flags with them.
    list.clear();
    list.push_back(a);
    list.push_back(c);
    // The highest id in use is c's 5, so the new group is 6 and c leaves 5 for it.
    EXPECT_EQ(link_layers(back, {0, 1}), 6);
    Document linked = open_bytes(save_bytes(back));
    EXPECT_EQ(linked.resources().get<Int16ListResource>(resource_id::layer_group_info)->values,
              (std::vector<std::uint16_t>{6, 6}));
    EXPECT_EQ(linked.resources().get<ByteListResource>(resource_id::layer_groups_enabled)->values,
              (std::vector<std::uint8_t>{1, 1}));
    // An unmoved document saves its bytes as read.
    Document plain = open_bytes(save_bytes(d));
    EXPECT_EQ(save_bytes(plain), save_bytes(open_bytes(save_bytes(plain))));
}

TEST(LayerLinks, ReadingLeavesTheDocumentAlone) {
    Document d = one_layer();
    const Bytes first = save_bytes(d);
    Document back = open_bytes(first);
    EXPECT_EQ(link_group_id(back, 0), 0);
    EXPECT_TRUE(layers_in_link_group(back, 1).empty());
    unlink_layer(back, 0);  // in no group: nothing to do
    // Neither asking for a group nor unlinking a layer that has none may create the resource, or
    // the bytes would differ from those read.
    EXPECT_EQ(save_bytes(back), first);
    EXPECT_FALSE(back.resources().find(resource_id::layer_group_info));
}

TEST(LayerHash, StableAcrossSavesAndMovedByEdits) {
    Document d = one_layer();
    const Layer& l = d.layers()[0];
    const std::uint32_t channels = layer_channels_hash(l), blending = layer_blending_hash(l),
                        content = layer_content_hash(l);
    Document back = open_bytes(save_bytes(d));
    Layer& b = back.layers()[0];
    EXPECT_EQ(layer_channels_hash(b), channels);
    EXPECT_EQ(layer_blending_hash(b), blending);
    EXPECT_EQ(layer_content_hash(b), content);

    b.set_opacity(10);
    EXPECT_NE(layer_blending_hash(b), blending);
    EXPECT_EQ(layer_content_hash(b), content) << "opacity is no content";
    // Puts the opacity back to full, so that the next difference is meant to come from the
    // blending ranges alone.
    b.set_opacity(255);
    b.blending_ranges().present = true;
    b.blending_ranges().composite.source = {10, 20, 255, 255};
    EXPECT_NE(layer_blending_hash(b), blending);

    // Edits a copy and hands it back through set_channel with the same format. One changed sample
    // out of eight must move both the channel and the content hash.
    Bytes red = b.channel(0)->pixels();
    red[3] = 7;
    b.set_channel(0, b.channel(0)->format(), red);
    EXPECT_NE(layer_channels_hash(b), channels);
    EXPECT_NE(layer_content_hash(b), content);
}

TEST(LayerHash, PaintedPixelsLeaveTheMaskOut) {
    Document d = one_layer();
    Layer& l = d.layers()[0];
    const std::uint32_t painted = layer_painted_hash(l), content = layer_content_hash(l);
    LayerMask m;
    m.bounds = {0, 0, 2, 2};
    l.mask() = m;
    l.set_channel(channel_id::user_mask, {2, 2, 8}, {1, 2, 3, 4});
    EXPECT_NE(layer_content_hash(l), content);
    EXPECT_EQ(layer_painted_hash(l), painted) << "the mask is no painted pixel";
    l.set_bounds({0, 0, 2, 3});
    // The bounds count as part of the painted pixels, so narrowing the layer by a column moves
    // this hash.
    EXPECT_NE(layer_painted_hash(l), painted);
}
