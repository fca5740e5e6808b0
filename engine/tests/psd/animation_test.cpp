#include "vemora/engine/psd/animation.hpp"

#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/gif.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/layer_metadata.hpp"
#include "vemora/engine/psd/placed_layer.hpp"
#include "vemora/engine/stream.hpp"

#include "support/corpus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::engine::testing::corpus_root;
using namespace vemora::engine::psd::animation;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes saved(const Document& d) {
    MemoryStream out;
    d.save(out);
    return out.take_bytes();
}

Document reopened(const Document& d) {
    return Document::open(std::make_shared<MemoryStream>(saved(d)));
}

class AnimationCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(path("animation-offset"))) GTEST_SKIP() << "no corpus";
    }
    static fs::path path(const char* name) { return corpus_root() / "agpsd" / name / "src.psd"; }
};

TEST_F(AnimationCorpus, FramesAndStatesAreRead) {
    const Document doc = Document::open(path("animation-offset").string());
    const Timeline t = Timeline::read(doc);
    ASSERT_EQ(t.frames.size(), 2u);
    EXPECT_EQ(t.frames[0].id, 2118567514);
    EXPECT_EQ(t.frames[1].id, 2122752457);
    EXPECT_EQ(t.frames[0].delay, 50);
    EXPECT_EQ(t.frames[1].disposal, Disposal::Automatic);
    EXPECT_EQ(t.active_frame, 1);
    EXPECT_EQ(t.loop_count, 0);
    EXPECT_EQ(t.fs_id, 0);
    // Both layers have a state in both frames; layer 2 moves in frame 0.
    ASSERT_EQ(t.frames[0].layer_states.size(), 2u);
    const LayerState* moved = t.frames[0].state_of(2);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->offset_x(), -38);
    EXPECT_EQ(moved->offset_y(), 51);
    EXPECT_TRUE(moved->enabled());
    EXPECT_EQ(t.frames[1].state_of(2)->offset_x(), 0);
    EXPECT_EQ(t.frames[0].state_of(1)->opacity(), 100);

    const Timeline fx = Timeline::read(Document::open(path("animation-effects").string()));
    ASSERT_EQ(fx.frames.size(), 2u);
    EXPECT_EQ(fx.loop_count, 1);
    const LayerState* s0 = fx.frames[0].state_of(2);
    const LayerState* s1 = fx.frames[1].state_of(2);
    ASSERT_TRUE(s0 && s1);
    EXPECT_FALSE(s0->effects_visible());
    EXPECT_TRUE(s1->effects_visible());
    EXPECT_TRUE(s1->effects()->object("FrFX"));
    EXPECT_NEAR(s1->opacity(), 52.94, 0.01);
    EXPECT_EQ(s0->opacity(), 100);
}

TEST_F(AnimationCorpus, UnchangedAnimationSavesAsRead) {
    for (const char* name : {"animation-offset", "animation-effects"}) {
        SCOPED_TRACE(name);
        Document doc = Document::open(path(name).string());
        Timeline::read(doc).write(doc);
        EXPECT_EQ(saved(doc), file_bytes(path(name)));
    }
}

// The animation resource of a document, and the lengths of its blocks.
const ImageResource* animation_of(const Document& d) {
    for (const ImageResource& r : d.resources().items())
        if (is_animation_resource(r)) return &r;
    return nullptr;
}
std::vector<std::uint32_t> block_lengths(const Bytes& resource) {
    std::vector<std::uint32_t> out;
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(resource[at]) << 24) | (std::uint32_t(resource[at + 1]) << 16) |
               (std::uint32_t(resource[at + 2]) << 8) | resource[at + 3];
    };
    const std::size_t end = std::min<std::size_t>(resource.size(), 12 + std::size_t(be32(8)));
    for (std::size_t at = 12; at + 12 <= end; at += 12 + out.back()) out.push_back(be32(at + 8));
    return out;
}

// Photoshop stores no delay for a frame shown for no time, and pads each
// block of the resource to 4 bytes: a delay set and set back saves the
// document as read, and an edited resource keeps the padding.
TEST_F(AnimationCorpus, ADelaySetAndSetBackSavesAsRead) {
    for (const char* name : {"animation-offset", "animation-effects", "cat"}) {
        SCOPED_TRACE(name);
        if (!fs::exists(path(name))) continue;
        Document doc = Document::open(path(name).string());
        Timeline t = Timeline::read(doc);
        ASSERT_FALSE(t.frames.empty());
        const std::int32_t delay = t.frames[0].delay;
        t.frames[0].delay = delay + 7;
        t.write(doc);
        const ImageResource* res = animation_of(doc);
        ASSERT_TRUE(res);
        for (std::uint32_t n : block_lengths(res->data)) EXPECT_EQ(n % 4, 0u) << n;
        EXPECT_EQ(Timeline::read(doc).frames[0].delay, delay + 7);
        t.frames[0].delay = delay;
        t.write(doc);
        EXPECT_EQ(saved(doc), file_bytes(path(name)));
    }
}

// A frame stored with a delay of 0 keeps it when the timeline is written
// again; one whose delay becomes 0 stores none.
TEST_F(AnimationCorpus, AnExplicitZeroDelayIsKept) {
    Document doc = Document::open(path("animation-offset").string());
    const ImageResource* res = animation_of(doc);
    ASSERT_TRUE(res);
    descriptor::Descriptor d = *animation_descriptor(res->data);
    descriptor::Value* frames = d.find("FrIn");
    ASSERT_TRUE(frames && frames->list.size() == 2 && frames->list[0].object);
    frames->list[0].object->set("FrDl", descriptor::Value::of_integer(0));
    doc.resources().set_data(res->id, with_animation_descriptor(res->data, d));

    Timeline t = Timeline::read(doc);
    ASSERT_EQ(t.frames[0].delay, 0);
    ASSERT_NE(t.frames[1].delay, 0);
    t.frames[1].delay = 0;
    t.write(doc);
    const descriptor::Descriptor back = *animation_descriptor(animation_of(doc)->data);
    const descriptor::Value* list = back.find("FrIn");
    ASSERT_TRUE(list && list->list.size() == 2);
    const descriptor::Value* kept = list->list[0].object->find("FrDl");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->as_number(), 0.0);
    EXPECT_FALSE(list->list[1].object->find("FrDl"));
    EXPECT_EQ(Timeline::read(reopened(doc)).frames[1].delay, 0);
}

TEST_F(AnimationCorpus, EditsSurviveSaveAndReopen) {
    Document doc = Document::open(path("animation-offset").string());
    Timeline t = Timeline::read(doc);
    t.frames[0].delay = 125;
    t.frames[1].disposal = Disposal::Dispose;
    t.loop_count = 3;
    t.switch_active_frame(0);
    LayerState& s = t.frames[1].layer_states[1];
    ASSERT_EQ(s.layer_id, 2);
    s.set_offset(7, -9);
    s.set_opacity(40);
    s.set_fill_opacity(60);
    s.set_enabled(false);
    s.set_blend_mode(BlendMode::Multiply);
    t.write(doc);

    const Timeline back = Timeline::read(reopened(doc));
    ASSERT_EQ(back.frames.size(), 2u);
    EXPECT_TRUE(back.same_as(t));
    EXPECT_EQ(back.frames[0].delay, 125);
    EXPECT_EQ(back.frames[1].disposal, Disposal::Dispose);
    EXPECT_EQ(back.loop_count, 3);
    EXPECT_EQ(back.active_frame, 0);
    const LayerState* b = back.frames[1].state_of(2);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->offset_x(), 7);
    EXPECT_EQ(b->offset_y(), -9);
    EXPECT_EQ(b->opacity(), 40);
    EXPECT_EQ(b->fill_opacity(), 60);
    EXPECT_FALSE(b->enabled());
    EXPECT_EQ(b->blend_mode(), BlendMode::Multiply);
    // Frame 0 keeps its own state.
    EXPECT_EQ(back.frames[0].state_of(2)->offset_x(), -38);
    EXPECT_TRUE(back.frames[0].state_of(2)->enabled());

    // Dropping a frame drops its states; a bad state is refused whole.
    Timeline one = back;
    one.frames.erase(one.frames.begin() + 1);
    Document d2 = reopened(doc);
    one.write(d2);
    EXPECT_EQ(Timeline::read(reopened(d2)).frames.size(), 1u);
    Timeline bad = back;
    bad.frames[0].layer_states[0].layer_id = 999;
    const Bytes before = saved(d2);
    EXPECT_THROW(bad.write(d2), ArgumentException);
    Timeline twice = back;
    twice.frames[1].id = twice.frames[0].id;
    EXPECT_THROW(twice.write(d2), ArgumentException);
    Timeline two_states = back;
    two_states.frames[1].layer_states.push_back(two_states.frames[1].layer_states[1]);
    two_states.frames[1].layer_states.back().set_opacity(10);
    EXPECT_THROW(two_states.write(d2), ArgumentException);
    EXPECT_EQ(saved(d2), before);
}

// A layer record copied into the document under another id (a layer
// brought from another document, or given an id of its own) holds the
// states of the layer it was: they are its own, in every frame, and the
// layer they were read from keeps its own. Once stored, they name it.
TEST_F(AnimationCorpus, ALayerCopiedUnderAnotherIdHasTheStatesItHolds) {
    Document doc = Document::open(path("animation-offset").string());
    Layer copy = doc.layers()[1];
    Layer& added = doc.layers().emplace_back(std::move(copy));
    give_layer_id(doc.layers(), added);
    ASSERT_TRUE(added.layer_id());
    const auto id = static_cast<std::int32_t>(*added.layer_id());
    ASSERT_NE(id, 2);

    const Timeline t = Timeline::read(doc);
    ASSERT_EQ(t.frames.size(), 2u);
    for (const Frame& f : t.frames) {
        const LayerState* own = f.state_of(2);
        const LayerState* copied = f.state_of(id);
        ASSERT_TRUE(own && copied);
        EXPECT_EQ(copied->settings, own->settings);
    }
    EXPECT_EQ(t.frames[0].state_of(2)->offset_x(), -38);

    store_followed_states(doc);
    const Document back = reopened(doc);
    EXPECT_TRUE(Timeline::read(back).same_as(t));
    const auto meta = back.layers()[2].blocks().get<MetadataBlock>(fourcc("shmd"));
    ASSERT_TRUE(meta);
    const auto item = std::find_if(meta->items.begin(), meta->items.end(),
                                   [](const MetadataBlock::Item& i) { return i.key == fourcc("mlst"); });
    ASSERT_NE(item, meta->items.end());
    EXPECT_EQ(descriptor::parse_versioned(item->data).number("LaID", 0), id);
}

TEST_F(AnimationCorpus, SwitchingTheActiveFrameIsRangeChecked) {
    Timeline t = Timeline::read(Document::open(path("animation-offset").string()));
    for (int bad : {-1, 2, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(t.switch_active_frame(bad), ArgumentOutOfRangeException);
        EXPECT_EQ(t.active_frame, 1);
    }
    t.switch_active_frame(0);
    EXPECT_EQ(t.active_frame, 0);
}

// Numbers a descriptor holds where whole ones are meant (delays, ids, the
// active frame, offsets) read held to the 32-bit range; a document that
// holds such an active frame still saves.
TEST_F(AnimationCorpus, NumbersPastTheIntegerRangeAreHeld) {
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max(), lo = std::numeric_limits<std::int32_t>::min();
    Document doc = Document::open(path("animation-offset").string());
    std::uint16_t id = 0;
    Bytes data;
    for (const ImageResource& r : doc.resources().items())
        if (is_animation_resource(r)) id = r.id, data = r.data;
    std::optional<descriptor::Descriptor> d = animation_descriptor(data);
    ASSERT_TRUE(d);
    descriptor::Value* frames = d->find("FrIn");
    ASSERT_TRUE(frames && frames->list.size() == 2 && frames->list[0].object && frames->list[1].object);
    frames->list[0].object->set("FrDl", descriptor::Value::of_double(3e30));
    frames->list[1].object->set("FrDl", descriptor::Value::of_double(-3e30));
    descriptor::Value* sets = d->find("FSts");
    ASSERT_TRUE(sets && !sets->list.empty() && sets->list[0].object);
    sets->list[0].object->set("AFrm", descriptor::Value::of_double(std::numeric_limits<double>::infinity()));
    doc.resources().set_data(id, with_animation_descriptor(data, *d));
    const Timeline t = Timeline::read(doc);
    ASSERT_EQ(t.frames.size(), 2u);
    EXPECT_EQ(t.frames[0].delay, hi);
    EXPECT_EQ(t.frames[1].delay, lo);
    EXPECT_EQ(t.active_frame, hi);
    EXPECT_NO_THROW((void)saved(doc));
    // The loop count is held to 0..65535; one that is not a number reads
    // as the default, 0 (forever).
    const struct {
        double stored;
        std::uint16_t read;
    } counts[] = {{std::numeric_limits<double>::quiet_NaN(), 0}, {1e30, 65535}, {-4, 0}, {3.7, 3}};
    for (const auto& c : counts) {
        sets->list[0].object->set("LCnt", descriptor::Value::of_double(c.stored));
        doc.resources().set_data(id, with_animation_descriptor(data, *d));
        EXPECT_EQ(Timeline::read(doc).loop_count, c.read) << c.stored;
    }

    LayerState s;
    s.set_offset(1, 2);
    descriptor::Descriptor* o = s.settings.object("Ofst");
    ASSERT_TRUE(o);
    o->set("Hrzn", descriptor::Value::of_double(1e30));
    o->set("Vrtc", descriptor::Value::of_double(-1e30));
    EXPECT_EQ(s.offset_x(), hi);
    EXPECT_EQ(s.offset_y(), lo);
}

// The records show the active frame: a switch stored in the document moves
// them there, and switching back gives the file as it was.
TEST_F(AnimationCorpus, TheRecordsFollowTheActiveFrame) {
    Document doc = Document::open(path("animation-offset").string());
    const Rect before = doc.layers()[1].bounds();
    Timeline t = Timeline::read(doc);
    t.switch_active_frame(0);
    t.write(doc);
    const Rect moved = doc.layers()[1].bounds();
    EXPECT_EQ(moved.left, before.left - 38);
    EXPECT_EQ(moved.top, before.top + 51);
    EXPECT_EQ(Timeline::read(doc).active_frame, 0);
    const Raster shown = composite::Compositor(doc).render(SampleType::UInt8);
    const Raster first = composite::render_frame(t, doc, 0);
    EXPECT_TRUE(std::equal(shown.bytes().begin(), shown.bytes().end(), first.bytes().begin()));
    t.switch_active_frame(1);
    t.write(doc);
    EXPECT_EQ(saved(doc), file_bytes(path("animation-offset")));

    // Effects and opacity follow too.
    Document fx = Document::open(path("animation-effects").string());
    Timeline e = Timeline::read(fx);
    ASSERT_TRUE(fx.layers()[1].blocks().find(fourcc("lfx2")));
    e.switch_active_frame(0);
    e.write(fx);
    EXPECT_FALSE(fx.layers()[1].blocks().find(fourcc("lfx2")));
    EXPECT_EQ(fx.layers()[1].opacity(), 255);
    e.switch_active_frame(1);
    e.write(fx);
    EXPECT_EQ(fx.layers()[1].opacity(), 135);
    EXPECT_TRUE(fx.layers()[1].blocks().find(fourcc("lfx2")));
}

// A frame added without states shows the layers the others move at their
// own place; passing through it, the records still show each frame where
// it puts its layers, however often the frames switch.
TEST_F(AnimationCorpus, AFrameWithoutStatesLeavesTheOthersWhereTheyPutTheLayers) {
    Document doc = Document::open(path("animation-offset").string());
    const Rect own = doc.layers()[1].bounds();  // frame 1, the active one
    Timeline t = Timeline::read(doc);
    Frame bare;
    bare.id = 5;
    t.frames.push_back(bare);
    for (int round = 0; round < 2; ++round)
        for (const std::int32_t index : {0, 2, 1, 0, 1}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", frame " << index);
            t.switch_active_frame(index);
            t.write(doc);
            const Rect at = doc.layers()[1].bounds();
            EXPECT_EQ(at.left, own.left - (index == 0 ? 38 : 0));
            EXPECT_EQ(at.top, own.top + (index == 0 ? 51 : 0));
            t = Timeline::read(doc);
        }
    t.switch_active_frame(2);
    t.write(doc);
    const Raster shown = composite::Compositor(reopened(doc)).render(SampleType::UInt8);
    const Raster bare_frame = composite::render_frame(Timeline::read(doc), doc, 2);
    EXPECT_TRUE(std::equal(shown.bytes().begin(), shown.bytes().end(), bare_frame.bytes().begin()));
}

TEST_F(AnimationCorpus, TheActiveFramesStatesFollowEditedRecords) {
    Document doc = Document::open(path("animation-offset").string());
    // Untouched, the states agree with the records and nothing is written.
    store_followed_states(doc);
    EXPECT_EQ(saved(doc), file_bytes(path("animation-offset")));

    // Layer 2 made 100/255 opaque, multiplied and hidden in its record: the
    // active frame (1) shows that, frame 0 keeps its own settings.
    Layer& layer = doc.layers()[1];
    layer.set_opacity(100);
    layer.set_blend_mode(BlendMode::Multiply);
    layer.set_visible(false);
    const Timeline t = Timeline::read(doc);
    const LayerState* active = t.frames[1].state_of(2);
    ASSERT_TRUE(active);
    EXPECT_NEAR(active->opacity(), 100 / 2.55, 1e-9);
    EXPECT_EQ(active->blend_mode(), BlendMode::Multiply);
    EXPECT_FALSE(active->enabled());
    EXPECT_EQ(t.frames[0].state_of(2)->opacity(), 100);
    EXPECT_TRUE(t.frames[0].state_of(2)->enabled());
    // Frame 0 is drawn with its own settings, not the record's.
    Document first = t.frame_document(doc, 0);
    EXPECT_EQ(first.layers()[1].opacity(), 255);
    EXPECT_TRUE(first.layers()[1].visible());
    EXPECT_EQ(first.layers()[1].blend_mode(), BlendMode::Normal);

    // Stored before a save, they are read back so; switching frames then
    // goes from the edited settings.
    store_followed_states(doc);
    Document again = reopened(doc);
    Timeline back = Timeline::read(again);
    EXPECT_TRUE(back.same_as(t));
    EXPECT_EQ(again.layers()[1].opacity(), 100);
    back.switch_active_frame(0);
    back.write(again);
    EXPECT_EQ(again.layers()[1].opacity(), 255);
    EXPECT_TRUE(again.layers()[1].visible());
    back.switch_active_frame(1);
    back.write(again);
    EXPECT_EQ(again.layers()[1].opacity(), 100);
    EXPECT_FALSE(again.layers()[1].visible());
}

// A pixel of the RGBA8 raster.
std::array<int, 4> px(const Raster& r, int x, int y) {
    const std::uint8_t* p = r.row(y) + static_cast<std::size_t>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(AnimationCorpus, FramesRenderWithTheirStates) {
    const Document doc = Document::open(path("animation-offset").string());
    const Bytes before = saved(doc);
    const Timeline t = Timeline::read(doc);
    // The active frame is the document as stored.
    const Raster active = composite::render_frame(t, doc, 1);
    const Raster plain = composite::Compositor(doc).render(SampleType::UInt8);
    ASSERT_EQ(active.width(), 200);
    EXPECT_TRUE(std::equal(active.bytes().begin(), active.bytes().end(), plain.bytes().begin()));

    // Frame 0 shows layer 2 moved by (-38, 51): what frame 1 shows at a
    // point, frame 0 shows 38 left and 51 lower; the document is unchanged.
    const Raster first = composite::render_frame(t, doc, 0);
    const Rect b = doc.layers()[1].bounds();
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    EXPECT_EQ(px(first, cx - 38, cy + 51), px(active, cx, cy));
    EXPECT_NE(px(first, cx, cy - 30), px(active, cx, cy - 30));
    EXPECT_EQ(saved(doc), before);

    // A disabled layer is left out: frame 0 without layer 2 is the
    // background alone.
    Timeline hidden = t;
    hidden.frames[0].layer_states[1].set_enabled(false);
    Document bg = doc;
    bg.layers()[1].set_visible(false);
    const Raster alone = composite::Compositor(bg).render(SampleType::UInt8);
    const Raster off = composite::render_frame(hidden, doc, 0);
    EXPECT_TRUE(std::equal(off.bytes().begin(), off.bytes().end(), alone.bytes().begin()));
    EXPECT_THROW(composite::render_frame(t, doc, 2), ArgumentOutOfRangeException);
}

TEST_F(AnimationCorpus, AVectorMaskMovesWithTheFramesOffset) {
    Document doc = Document::open(path("animation-offset").string());
    Layer& l = doc.layers()[1];
    const Rect b = l.bounds();
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    // A square of 10 pixels about the layer's centre, far smaller than the
    // frame's offset of (-38, 51).
    const double w = doc.width(), h = doc.height();
    auto knot = [&](double x, double y) {
        return PathRecord::knot(true, true, {{{x / w, y / h}, {x / w, y / h}, {x / w, y / h}}});
    };
    VectorMaskBlock v;
    v.records = {PathRecord::path_fill_rule(), PathRecord::length(true, 4), knot(cx - 5, cy - 5),
                 knot(cx + 5, cy - 5),         knot(cx + 5, cy + 5),        knot(cx - 5, cy + 5)};
    l.blocks().set(v);
    const Timeline t = Timeline::read(doc);
    const Raster active = composite::render_frame(t, doc, 1);
    const Raster first = composite::render_frame(t, doc, 0);
    EXPECT_EQ(px(first, cx - 38, cy + 51), px(active, cx, cy)) << "the masked square moved with the layer";
    Document beneath = doc;
    beneath.layers()[1].set_visible(false);
    EXPECT_EQ(px(first, cx, cy), px(composite::Compositor(beneath).render(SampleType::UInt8), cx, cy))
        << "and left only what lies beneath";
}

// The resource's bytes after its blocks, inside the frame list (too few
// for another block) and after it, are written back where they were: the
// list keeps its length.
TEST(AnimationResource, BytesAfterTheBlocksKeepTheirPlace) {
    descriptor::Descriptor d;
    d.class_id = "null";
    d.set("AFrm", descriptor::Value::of_integer(0));
    const Bytes body = descriptor::write_versioned(d);
    auto word = [](Bytes& b, std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
    };
    Bytes list;
    word(list, fourcc("8BIM"));
    word(list, fourcc("AnDs"));
    word(list, static_cast<std::uint32_t>(body.size()));
    list.insert(list.end(), body.begin(), body.end());
    list.insert(list.end(), {0, 0, 0, 0});
    Bytes resource;
    word(resource, fourcc("mani"));
    word(resource, fourcc("IRFR"));
    word(resource, static_cast<std::uint32_t>(list.size()));
    resource.insert(resource.end(), list.begin(), list.end());
    resource.insert(resource.end(), {7, 7});
    const auto read = animation_descriptor(resource);
    ASSERT_TRUE(read);
    EXPECT_EQ(with_animation_descriptor(resource, *read), resource);
    // A block running past the list does not read.
    Bytes cut = resource;
    cut[12 + 11] = 0x7F;
    EXPECT_THROW(animation_descriptor(cut), FormatException);
}

// Two smart objects that name one placed id share its filter mask, one
// record: in a frame that puts both at one offset it lies at that offset;
// in one that puts them apart (one moved, one not, too) it lies where it
// was stored, as no place fits both, whatever frames came before. The
// placements of the layers move with each.
TEST(AnimationFrames, ASharedFilterMaskLiesWhereItsLayersAgree) {
    using Offsets = std::array<std::array<std::int32_t, 2>, 2>;  // per layer: x, y
    struct Case {
        const char* name;
        std::vector<Offsets> frames;  // shown one after the other
        std::array<std::int32_t, 2> mask;  // where the mask lies after the last
    };
    const Case cases[] = {
        {"agreeing", {{{{3, -4}, {3, -4}}}}, {3, -4}},
        {"disagreeing", {{{{3, -4}, {3, 9}}}}, {0, 0}},
        {"one staying", {{{{3, -4}, {0, 0}}}}, {0, 0}},
        {"agreeing after disagreeing", {{{{3, 0}, {9, 0}}}, {{{3, 0}, {3, 0}}}}, {3, 0}},
        {"disagreeing after agreeing", {{{{5, 2}, {5, 2}}}, {{{5, 2}, {1, 2}}}}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = Document::create(64, 64, ColorMode::RGB, 8, 3);
        const Corners corners{10, 10, 30, 10, 30, 30, 10, 30};
        for (int i = 0; i < 2; ++i) {
            Layer& l = doc.add_layer("smart " + std::to_string(i), Rect{10, 10, 30, 30});
            SmartObjectRecord r;
            r.descriptor = new_smart_object_descriptor("contents", "shared", 20, 20, 72, corners);
            l.blocks().set_data(fourcc("SoLd"), encode_smart_object(r));
        }
        FilterEffectMask m;
        m.id = "shared";
        m.rect = Rect{10, 10, 30, 30};
        m.channels.resize(2);
        m.has_extra = true;
        m.extra_rect = Rect{12, 14, 16, 18};
        m.extra = FilterEffectChannel{true, 0, Bytes(16, 255), true};
        FilterEffectsBlock block;
        block.masks.push_back(m);
        doc.global_blocks().set_data(fourcc("FEid"), encode(block));

        std::vector<Frame> frames;
        for (const Offsets& offsets : c.frames) {
            Frame frame;
            for (std::size_t i = 0; i < 2; ++i) {
                LayerState state;
                state.layer_id = static_cast<std::int32_t>(*doc.layers()[i].layer_id());
                state.set_offset(offsets[i][0], offsets[i][1]);
                frame.layer_states.push_back(state);
            }
            frames.push_back(std::move(frame));
        }
        for (std::size_t f = 0; f < frames.size(); ++f) apply_frame(doc, frames[f], f ? &frames[f - 1] : nullptr);

        const Offsets& last = c.frames.back();
        for (std::size_t i = 0; i < 2; ++i) {
            const SmartObjectRecord r = parse_smart_object(doc.layers()[i].blocks().find(fourcc("SoLd"))->data);
            const auto moved = corners_of(r.descriptor, "Trnf");
            ASSERT_TRUE(moved);
            for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ((*moved)[k], corners[k] + last[i][k % 2]) << i << " " << k;
        }
        const FilterEffectsBlock after = parse_filter_effects(doc.global_blocks().find(fourcc("FEid"))->data);
        ASSERT_EQ(after.masks.size(), 1u);
        const std::int32_t dx = c.mask[0], dy = c.mask[1];
        EXPECT_EQ(after.masks[0].rect, (Rect{10 + dy, 10 + dx, 30 + dy, 30 + dx}));
        EXPECT_EQ(after.masks[0].extra_rect, (Rect{12 + dy, 14 + dx, 16 + dy, 18 + dx}));
    }
}

// A frame's offset that would carry a layer's edges past the coordinates'
// range leaves the layer where it is; one within it moves the layer.
TEST(AnimationFrames, AMovePastTheCoordinatesRangeIsNotMade) {
    Document doc = Document::create(64, 64, ColorMode::RGB, 8, 3);
    Layer& l = doc.add_layer("moved", Rect{10, 10, 30, 30});
    const auto id = static_cast<std::int32_t>(*l.layer_id());
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t base_x, x;
        Rect bounds;
    } cases[] = {{0, most, Rect{10, 10, 30, 30}},
                 {most, std::numeric_limits<std::int32_t>::min(), Rect{10, 10, 30, 30}},
                 {0, 5, Rect{10, 15, 30, 35}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        l.set_bounds(Rect{10, 10, 30, 30});
        Frame base, frame;
        LayerState a, b;
        a.layer_id = b.layer_id = id;
        a.set_offset(c.base_x, 0);
        b.set_offset(c.x, 0);
        base.layer_states.push_back(a);
        frame.layer_states.push_back(b);
        apply_frame(doc, frame, &base);
        EXPECT_EQ(doc.layers()[0].bounds(), c.bounds);
    }
}

TEST(AnimatedGif, FramesDelaysAndLoopCountAreWritten) {
    std::vector<formats::GifFrame> frames;
    for (int i = 0; i < 3; ++i) {
        formats::GifFrame f{Raster(4, 2, PixelFormat::rgba8()), 10 * (i + 1), 1};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint8_t* p = f.image.row(y) + x * 4;
                p[0] = static_cast<std::uint8_t>(i == 0 ? 255 : 0), p[1] = static_cast<std::uint8_t>(i == 1 ? 255 : 0),
                p[2] = static_cast<std::uint8_t>(i == 2 ? 255 : 0), p[3] = 255;
            }
        frames.push_back(std::move(f));
    }
    MemoryStream out;
    formats::encode_animation(frames, out, {}, 0);
    const Bytes gif = out.take_bytes();
    const std::string text(gif.begin(), gif.end());
    // The repeat block: "NETSCAPE2.0", sub-block 1, count 0 (for ever).
    const auto at = text.find("NETSCAPE2.0");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(
        Bytes(gif.begin() + static_cast<std::ptrdiff_t>(at) + 11, gif.begin() + static_cast<std::ptrdiff_t>(at) + 16),
        (Bytes{3, 1, 0, 0, 0}));
    // Graphic control blocks with the delays 10, 20, 30 (1/100 s).
    std::vector<int> delays;
    for (std::size_t i = 0; i + 8 <= gif.size(); ++i)
        if (gif[i] == 0x21 && gif[i + 1] == 0xf9 && gif[i + 2] == 4) delays.push_back(gif[i + 4] | (gif[i + 5] << 8));
    EXPECT_EQ(delays, (std::vector<int>{10, 20, 30}));

    MemoryStream in(gif);
    const auto decoded = formats::decode_gif(in);
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(px(decoded[0].raster, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(px(decoded[1].raster, 3, 1), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(px(decoded[2].raster, 2, 0), (std::array<int, 4>{0, 0, 255, 255}));

    // One play writes no repeat block; n plays repeat n - 1 times.
    MemoryStream once, thrice;
    formats::encode_animation(frames, once, {}, 1);
    formats::encode_animation(frames, thrice, {}, 3);
    const Bytes o = once.take_bytes(), t3 = thrice.take_bytes();
    EXPECT_EQ(std::string(o.begin(), o.end()).find("NETSCAPE"), std::string::npos);
    const auto at3 = std::string(t3.begin(), t3.end()).find("NETSCAPE2.0");
    ASSERT_NE(at3, std::string::npos);
    EXPECT_EQ(t3[at3 + 13], 2);

    EXPECT_THROW(formats::encode_animation({}, once, {}, 0), ArgumentException);
    frames[1].image = Raster(3, 2, PixelFormat::rgba8());
    EXPECT_THROW(formats::encode_animation(frames, once, {}, 0), ArgumentException);
}

}  // namespace
