#include "vemora/engine/psd/document.hpp"
#include "psd/sections.hpp"
#include "support/compare.hpp"
#include "vemora/engine/codecs/deflate.hpp"
#include "vemora/engine/codecs/prediction.hpp"
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/parallel.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::engine::testing::compare_documents;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Samples with runs and noise, so that every codec has work to do.
Bytes pattern(const PlaneFormat& f, int seed) {
    Bytes out(f.plane_bytes());
    for (std::int64_t y = 0; y < f.height; ++y)
        for (std::int64_t x = 0; x < f.width; ++x) {
            const unsigned v =
                x < f.width / 3 ? static_cast<unsigned>(seed * 31) : static_cast<unsigned>(x * 7 + y * 13 + seed);
            const std::size_t i = static_cast<std::size_t>(y * f.width + x);
            if (f.depth == 8) out[i] = static_cast<std::uint8_t>(v);
            if (f.depth == 16) {
                const std::uint16_t s = static_cast<std::uint16_t>(v * 257);
                std::memcpy(&out[i * 2], &s, 2);
            }
            if (f.depth == 32) {
                const float s = static_cast<float>(v % 256) / 255.0f;
                std::memcpy(&out[i * 4], &s, 4);
            }
        }
    return out;
}

void fill(Layer& l, int seed) {
    for (Channel& c : l.channels()) c.set_pixels(c.format(), pattern(c.format(), seed + c.id()));
}

// A document with pixel layers (one partly outside the canvas), a group,
// a mask and resources.
Document sample(int depth, PsdVersion version = PsdVersion::Psd) {
    Document d = Document::create(40, 30, ColorMode::RGB, depth, 4, version);
    d.set_merged_alpha(true);
    for (Channel& c : d.merged_mutable()) c.set_pixels(c.format(), pattern(c.format(), c.id()));
    fill(d.add_layer("Base", Rect{0, 0, 30, 40}), 1);
    const std::size_t group = d.add_group("Folder \xC3\xA9t\xC3\xA9");
    Layer& child = d.add_layer("Child", Rect{5, -3, 20, 12}, group);  // inside the group
    fill(child, 2);
    child.set_opacity(128);
    child.set_blend_mode(BlendMode::Multiply);
    LayerMask m;
    m.bounds = Rect{6, 0, 16, 8};
    m.default_color = 255;
    child.mask() = m;
    child.set_channel(channel_id::user_mask, PlaneFormat{8, 10, depth}, pattern(PlaneFormat{8, 10, depth}, 3));
    d.resources().set(ResolutionInfo{FixedPoint::from_double(72), FixedPoint::from_double(72), 1, 2, 1, 2});
    d.resources().set(VersionInfo{1, true, u"Vemora", u"Vemora", 1});
    return d;
}

Bytes save_bytes(const Document& d, const SaveOptions& o = {}) {
    MemoryStream out;
    d.save(out, o);
    return out.take_bytes();
}

Document open_bytes(Bytes b) {
    return Document::open(std::make_shared<MemoryStream>(std::move(b), false));
}

// The big-endian 32-bit word of a file's bytes at `at`, read and written.
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

void put(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

TEST(PsdDocument, SavesAndReadsBackAtEveryDepthCompressionAndVersion) {
    for (int depth : {8, 16, 32})
        for (Compression c : {Compression::Raw, Compression::RLE, Compression::Zip, Compression::ZipPrediction})
            for (PsdVersion v : {PsdVersion::Psd, PsdVersion::Psb}) {
                Document d = sample(depth);
                Document back = open_bytes(save_bytes(d, {c, v}));
                EXPECT_EQ(compare_documents(d, back), "")
                    << depth << "-bit, compression " << int(c) << ", version " << int(v);
                EXPECT_EQ(back.version(), v);
                EXPECT_EQ(back.layer_storage(), depth == 8    ? LayerStorage::LayerInfo
                                                : depth == 16 ? LayerStorage::Lr16
                                                              : LayerStorage::Lr32);
                // Every channel of the re-read document is stored as asked.
                for (const Layer& l : back.layers())
                    for (const Channel& ch : l.channels())
                        if (ch.format().plane_bytes()) {
                            EXPECT_EQ(ch.compression(), c);
                        }
            }
}

TEST(PsdDocument, UnchangedSaveIsByteIdentical) {
    for (int depth : {8, 16, 32})
        for (PsdVersion v : {PsdVersion::Psd, PsdVersion::Psb}) {
            const Bytes first = save_bytes(sample(depth), {Compression::ZipPrediction, v});
            const Document d = open_bytes(first);
            EXPECT_EQ(save_bytes(d), first) << depth << "-bit version " << int(v);
            d.decode_all();  // decoding does not change what is written
            EXPECT_EQ(save_bytes(d), first);
        }
}

TEST(PsdDocument, EditsAreWritten) {
    Document d = open_bytes(save_bytes(sample(8)));
    ASSERT_EQ(d.layers().size(), 4u);  // Base, divider, Child, Folder
    Layer& base = d.layers()[0];
    Layer& child = d.layers()[2];
    EXPECT_EQ(child.name(), "Child");
    const Raster before = d.layer_rgba(child);
    child.set_name("Renamed \xE2\x9C\x93");
    child.set_opacity(10);
    child.set_blend_mode(BlendMode::Screen);
    child.set_visible(false);
    child.set_bounds(Rect{7, 0, 22, 15});  // moved, same size: same pixels
    base.set_bounds(Rect{0, 0, 15, 20});   // cropped to the top-left quarter
    const Bytes expected_base = [&] {
        Bytes b = pattern(PlaneFormat{40, 30, 8}, 2);  // green: seed 1 + channel 1
        Bytes crop;
        for (int y = 0; y < 15; ++y) crop.insert(crop.end(), b.begin() + y * 40, b.begin() + y * 40 + 20);
        return crop;
    }();
    d.layers().push_back(d.layers()[0]);   // a copy on top
    d.layers().erase(d.layers().begin());  // the original gone: the copy moved to the top
    Layer& added = d.add_layer("New", Rect{1, 1, 3, 4}, 0);
    added.set_channel(0, PlaneFormat{3, 2, 8}, Bytes(6, 200));

    Document back = open_bytes(save_bytes(d));
    EXPECT_EQ(compare_documents(d, back), "");
    ASSERT_EQ(back.layers().size(), 5u);
    EXPECT_EQ(back.layers()[0].name(), "New");
    EXPECT_EQ(back.layers()[0].channel(0)->pixels(), Bytes(6, 200));
    const Layer& c = back.layers()[2];
    EXPECT_EQ(c.name(), "Renamed \xE2\x9C\x93");
    EXPECT_EQ(c.opacity(), 10);
    EXPECT_EQ(c.blend_mode(), BlendMode::Screen);
    EXPECT_FALSE(c.visible());
    EXPECT_EQ(c.bounds(), (Rect{7, 0, 22, 15}));
    const Raster after = back.layer_rgba(c);
    EXPECT_TRUE(std::equal(before.bytes().begin(), before.bytes().end(), after.bytes().begin()));
    EXPECT_EQ(back.layers()[4].name(), "Base");
    EXPECT_EQ(back.layers()[4].channel(1)->pixels(), expected_base) << "green plane of the cropped layer";
    const auto tree = back.layer_tree();
    ASSERT_EQ(tree.size(), 3u);  // New, Folder (with Renamed), Base
    EXPECT_EQ(tree[1].children.size(), 1u);
    EXPECT_EQ(back.layers()[tree[1].layer].effective_blend_mode(), BlendMode::PassThrough);
    EXPECT_EQ(back.resources().get<VersionInfo>(resource_id::version_info)->writer_name, u"Vemora");
}

// A stream that, like one backed by a caller's object, may only be read
// from the thread that made it.
class CallerThreadStream final : public Stream {
public:
    explicit CallerThreadStream(Bytes b) : inner_(std::move(b), false), owner_(std::this_thread::get_id()) {}
    bool can_read() const override { return true; }
    bool can_write() const override { return false; }
    bool can_seek() const override { return true; }
    std::size_t read(void* dst, std::size_t n) override {
        check();
        return inner_.read(dst, n);
    }
    void write(const void*, std::size_t) override { throw NotSupportedException("read-only"); }
    std::int64_t seek(std::int64_t o, SeekOrigin w) override {
        check();
        return inner_.seek(o, w);
    }
    std::int64_t position() const override { return inner_.position(); }
    std::int64_t length() const override { return inner_.length(); }
    void set_length(std::int64_t) override { throw NotSupportedException("read-only"); }
    void flush() override {}
    int foreign_reads = 0;

private:
    void check() {
        if (std::this_thread::get_id() != owner_) ++foreign_reads;
    }
    MemoryStream inner_;
    std::thread::id owner_;
};

TEST(PsdDocument, CallerThreadStreamsAreOnlyReadOnTheirThread) {
    Document d = sample(16);
    auto stream = std::make_shared<CallerThreadStream>(save_bytes(d, {Compression::ZipPrediction, std::nullopt}));
    Document back = Document::open(stream);
    back.decode_all();
    EXPECT_EQ(stream->foreign_reads, 0);
    EXPECT_EQ(compare_documents(d, back), "");
}

TEST(PsdDocument, MergedImageInEveryCompression) {
    // Writers of ZIP merged images are rare; make them from a raw one, whose
    // planes end the file.
    for (int depth : {8, 16, 32}) {
        const Document d = sample(depth);
        const Bytes raw = save_bytes(d, {Compression::Raw, std::nullopt});
        const PlaneFormat f{40, 30, depth};
        const std::size_t planes = 4 * f.plane_bytes();
        const Bytes prefix(raw.begin(), raw.end() - static_cast<std::ptrdiff_t>(planes + 2));
        Bytes native;
        for (const Channel& c : d.merged()) native.insert(native.end(), c.pixels().begin(), c.pixels().end());
        for (Compression c : {Compression::Zip, Compression::ZipPrediction}) {
            Bytes stored(planes);
            for (int i = 0; i < 4; ++i) {
                const Bytes one = encode_plane(f, native.data() + i * f.plane_bytes(), Compression::Raw, 2);
                if (c == Compression::ZipPrediction)
                    vemora::engine::codecs::predict(native.data() + i * f.plane_bytes(),
                                                    stored.data() + i * f.plane_bytes(), 40, 30, depth);
                else
                    std::copy(one.begin(), one.end(),
                              stored.begin() + static_cast<std::ptrdiff_t>(i * f.plane_bytes()));
            }
            Bytes file = prefix;
            file.push_back(0);
            file.push_back(static_cast<std::uint8_t>(c));
            const Bytes z = vemora::engine::codecs::zlib_deflate(stored);
            file.insert(file.end(), z.begin(), z.end());
            const Document back = open_bytes(file);
            EXPECT_EQ(back.merged_compression(), c);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(back.merged()[i].pixels(), d.merged()[i].pixels()) << depth << " " << int(c);
        }
    }
}

TEST(PsdDocument, InconsistentPlanesAreRefusedOnSave) {
    Document d = sample(8);
    Layer& base = d.layers()[0];
    base.channels()[0] = Channel(0, PlaneFormat{3, 3, 8}, Bytes(9, 1));  // bounds are 40x30
    try {
        save_bytes(d);
        FAIL() << "no error";
    } catch (const ImageSaveException& e) {
        EXPECT_NE(e.message().find("'Base': channel 0 holds 3x3"), std::string::npos) << e.message();
    }
    EXPECT_THROW(base.set_channel(1, PlaneFormat{3, 3, 8}, Bytes(9, 1)), ArgumentException);
}

TEST(PsdDocument, HeadersTheReaderRefusesAreNotWritten) {
    struct Case {
        const char* name;
        void (*edit)(Header&);
        const char* message;
    };
    const Case cases[] = {
        {"version 7", [](Header& h) { h.version = static_cast<PsdVersion>(7); }, "version 7 is neither"},
        {"no channels", [](Header& h) { h.channels = 0; }, "channel count 0"},
        {"57 channels", [](Header& h) { h.channels = 57; }, "channel count 57"},
        {"depth 5", [](Header& h) { h.depth = 5; }, "depth 5"},
        {"mode 6", [](Header& h) { h.color_mode = static_cast<ColorMode>(6); }, "colour mode 6"},
        {"RGB in two channels", [](Header& h) { h.channels = 2; }, "needs 3 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = Document::create(4, 3);
        c.edit(d.header());
        MemoryStream out;
        try {
            d.save(out);
            FAIL() << "no error";
        } catch (const ImageSaveException& e) {
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
        }
        EXPECT_EQ(out.length(), 0);
    }
    Document d = Document::create(4, 3);
    MemoryStream out;
    SaveOptions bad;
    bad.version = static_cast<PsdVersion>(3);
    EXPECT_THROW(d.save(out, bad), ImageSaveException);
    bad = {};
    bad.compression = static_cast<Compression>(4);
    EXPECT_THROW(d.save(out, bad), ImageSaveException);
    EXPECT_EQ(out.length(), 0);
}

TEST(PsdResources, OneBlockEncodesAsTheSectionHoldsIt) {
    ImageResource odd;
    odd.id = 1037;
    odd.name = {'a', 'b'};  // 1 + 2 name bytes: one pad byte
    odd.data = {1, 2, 3};   // odd data: one pad byte
    const Bytes expected = {'8', 'B', 'I', 'M', 0x04, 0x0D, 2, 'a', 'b', 0, 0, 0, 0, 3, 1, 2, 3, 0};
    EXPECT_EQ(encode_resource_block(odd), expected);
    EXPECT_EQ(resource_block_size(odd), expected.size());
    ImageResource empty;
    empty.id = 1000;
    EXPECT_EQ(encode_resource_block(empty).size(), 12u);
    EXPECT_EQ(resource_block_size(empty), 12u);
}

TEST(PsdResources, ANameItsLengthByteCannotHoldIsRefusedNotCut) {
    ImageResource longest;
    longest.id = 1000;
    longest.name = Bytes(255, 'n');  // 1 + 255: even, no pad byte
    EXPECT_EQ(encode_resource_block(longest).size(), 4u + 2 + 256 + 4);
    EXPECT_EQ(resource_block_size(longest), 4u + 2 + 256 + 4);
    ImageResource over = longest;
    over.name.push_back('n');
    for (auto refuse : {std::function<void()>([&] { encode_resource_block(over); }),
                        std::function<void()>([&] { resource_block_size(over); }), std::function<void()>([&] {
                            Document d = Document::create(4, 3);
                            d.resources().items().push_back(over);
                            MemoryStream out;
                            d.save(out);
                        })}) {
        try {
            refuse();
            ADD_FAILURE() << "no error";
        } catch (const ArgumentException& e) {
            EXPECT_NE(e.message().find("resource name takes at most 255 bytes, not 256"), std::string::npos)
                << e.message();
        }
    }
}

TEST(PsdResources, TheSectionKeepsWhatDoesNotFormABlock) {
    // A document whose resource section is `blocks`, the rest as saved.
    const Bytes plain = save_bytes(Document::create(4, 3));
    const std::size_t resources = 26 + 4 + u32(plain, 26);
    auto with_section = [&](const Bytes& blocks) {
        Bytes b(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(resources));
        b.resize(b.size() + 4);
        put(b, resources, static_cast<std::uint32_t>(blocks.size()));
        b.insert(b.end(), blocks.begin(), blocks.end());
        b.insert(b.end(), plain.begin() + static_cast<std::ptrdiff_t>(resources + 4 + u32(plain, resources)),
                 plain.end());
        return b;
    };
    const Bytes odd = {'8', 'B', 'I', 'M', 0x04, 0x0D, 2, 'a', 'b', 0, 0, 0, 0, 3, 1, 2, 3, 0};
    const Bytes mesa = {'M', 'e', 'S', 'a', 0x03, 0xE8, 0, 0, 0, 0, 0, 2, 9, 9};
    const Bytes junk = {'X', 'Y', 'Z', 'W', 0x03, 0xE8, 0, 0, 0, 0, 0, 0, 7};
    struct Case {
        const char* name;
        Bytes section;
        std::vector<Bytes> data;
        Bytes trailing;
    };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    Bytes unpadded = odd;
    unpadded.pop_back();  // the last block's data pad byte left out
    const std::vector<Case> cases = {
        {"two blocks", cat({odd, mesa}), {{1, 2, 3}, {9, 9}}, {}},
        {"a foreign word ends the list", cat({odd, junk, mesa}), {{1, 2, 3}}, cat({junk, mesa})},
        {"fewer than a block's bytes", cat({odd, {'8', 'B', 'I', 'M', 0, 1}}), {{1, 2, 3}}, {'8', 'B', 'I', 'M', 0, 1}},
        {"the last pad byte missing", unpadded, {{1, 2, 3}}, {}},
    };
    for (const Case& c : cases) {
        const Bytes file = with_section(c.section);
        const Document d = open_bytes(file);
        const auto& items = d.resources().items();
        ASSERT_EQ(items.size(), c.data.size()) << c.name;
        for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].data, c.data[i]) << c.name << " " << i;
        EXPECT_EQ(d.resources().trailing, c.trailing) << c.name;
        if (c.section != unpadded) {
            EXPECT_EQ(save_bytes(d), file) << c.name;
        }
    }
    const Document both = open_bytes(with_section(cat({odd, mesa})));
    EXPECT_EQ(both.resources().items()[0].name, (Bytes{'a', 'b'}));
    EXPECT_EQ(both.resources().items()[1].signature, fourcc("MeSa"));
    // A block claiming more than its section holds names itself and where.
    Bytes claims = odd;
    claims[13] = 0x40;
    try {
        open_bytes(with_section(claims));
        ADD_FAILURE() << "no error";
    } catch (const ImageLoadException& e) {
        EXPECT_NE(e.message().find("image resource 1037: its data of 64 bytes does not fit; 4 bytes remain in its section"), std::string::npos)
            << e.message();
        EXPECT_NE(e.message().find("at offset " + std::to_string(resources + 4 + 14)), std::string::npos)
            << e.message();
    }
}

TEST(PsdDocument, BitmapLayersKeepTheirBitsWhenResized) {
    Document d = Document::create(16, 2, ColorMode::Bitmap, 1, 1);
    Layer& l = d.add_layer("bits", Rect{0, 0, 2, 16});
    l.set_channel(0, PlaneFormat{16, 2, 1}, Bytes{0xF0, 0x0F, 0xAA, 0x55});
    l.set_bounds(Rect{0, 4, 2, 12});                         // keep columns 4..11: 0000 0000, 1010 0101
    EXPECT_EQ(l.channel(0)->pixels(), (Bytes{0x00, 0xA5}));  // 1010|0101
    const Document back = open_bytes(save_bytes(d));
    EXPECT_EQ(back.layers()[0].channel(0)->pixels(), (Bytes{0x00, 0xA5}));  // 1010|0101
}

TEST(PsdDocument, LayerTreeToleratesUnpairedDividers) {
    Document d = Document::create(4, 4);
    d.add_layer("a", Rect{});
    d.add_group("outer");     // divider 1, group 2
    d.add_group("inner", 2);  // inside outer
    d.add_layer("b", Rect{}, 3);
    auto tree = d.layer_tree();
    ASSERT_EQ(tree.size(), 2u);
    ASSERT_EQ(tree[1].children.size(), 1u);
    EXPECT_EQ(d.layers()[tree[1].children[0].layer].name(), "inner");
    EXPECT_EQ(tree[1].children[0].children.size(), 1u);
    // A group start without its divider takes what lies below it.
    d.layers().erase(d.layers().begin() + 1);
    tree = d.layer_tree();
    EXPECT_EQ(tree.size(), 1u);
    // A divider without its group start leaves its layers at the level below.
    Document e = Document::create(4, 4);
    e.add_group("g");
    e.layers().pop_back();
    e.add_layer("c", Rect{});
    ASSERT_EQ(e.layer_tree().size(), 1u);
    EXPECT_EQ(e.layer_tree()[0].layer, 1u);
}

TEST(PsdChannel, BandsMatchTheWholePlane) {
    for (int depth : {1, 8, 16, 32})
        for (Compression c : {Compression::Raw, Compression::RLE, Compression::Zip, Compression::ZipPrediction}) {
            const PlaneFormat f{37, 23, depth};
            const Bytes plane = depth == 1 ? Bytes(f.plane_bytes(), 0xA5) : pattern(f, 5);
            StoredLayout s;
            s.compression = c;
            s.bytes.memory = std::make_shared<Bytes>(encode_plane(f, plane.data(), c, 2));
            s.bytes.length = s.bytes.memory->size();
            s.rows_offset = c == Compression::RLE ? 23 * 2 : 0;
            const Channel ch(0, f, s);
            auto reader = ch.row_reader();
            Bytes bands(plane.size());
            for (std::int64_t y : {10, 15, 0, 5, 20})  // forward, then back again
                reader->read_rows(y, std::min<std::int64_t>(5, 23 - y), bands.data() + y * f.row_bytes(),
                                  f.row_bytes());
            EXPECT_EQ(bands, plane) << depth << "-bit, compression " << int(c);
            EXPECT_EQ(ch.pixels(), plane);
        }
}

namespace {

// Runs and noise in any depth's bytes.
Bytes noisy(const PlaneFormat& f, unsigned seed) {
    Bytes out(f.plane_bytes());
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = (i / 97 + seed) % 3 == 0 ? static_cast<std::uint8_t>(seed) : static_cast<std::uint8_t>(rng());
    return out;
}

// The merged image section a save of these planes ends with, from whole
// planes packed at once.
Bytes merged_section(const std::vector<Channel>& planes, Compression c, int count_width) {
    Bytes out{0, static_cast<std::uint8_t>(c)};
    std::vector<Bytes> encoded;
    for (const Channel& ch : planes) encoded.push_back(encode_plane(ch.format(), ch.pixels().data(), c, count_width));
    const std::size_t counts = c == Compression::RLE ? planes[0].format().height * std::size_t(count_width) : 0;
    for (const Bytes& e : encoded) out.insert(out.end(), e.begin(), e.begin() + static_cast<std::ptrdiff_t>(counts));
    for (const Bytes& e : encoded) out.insert(out.end(), e.begin() + static_cast<std::ptrdiff_t>(counts), e.end());
    return out;
}

// Written to in order only.
class SinkStream final : public Stream {
public:
    bool can_read() const override { return false; }
    bool can_write() const override { return true; }
    bool can_seek() const override { return false; }
    std::size_t read(void*, std::size_t) override { throw NotSupportedException("write-only"); }
    void write(const void* p, std::size_t n) override {
        if (auto first = std::exchange(before_first_write, nullptr)) first();
        bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    }
    std::int64_t seek(std::int64_t, SeekOrigin) override { throw NotSupportedException("no seeking"); }
    std::int64_t position() const override { return static_cast<std::int64_t>(bytes.size()); }
    std::int64_t length() const override { return static_cast<std::int64_t>(bytes.size()); }
    void set_length(std::int64_t) override { throw NotSupportedException("no seeking"); }
    void flush() override {}
    Bytes bytes;
    std::function<void()> before_first_write;
};

// A source whose bytes the test may change while a document reads it.
class ChangingSource final : public Stream {
public:
    explicit ChangingSource(Bytes b) : bytes(std::move(b)) {}
    bool can_read() const override { return true; }
    bool can_write() const override { return false; }
    bool can_seek() const override { return true; }
    std::size_t read(void* dst, std::size_t n) override {
        n = std::min<std::size_t>(n, bytes.size() - std::min<std::size_t>(pos_, bytes.size()));
        if (n) std::memcpy(dst, bytes.data() + pos_, n);
        pos_ += n;
        return n;
    }
    void write(const void*, std::size_t) override { throw NotSupportedException("read-only"); }
    std::int64_t seek(std::int64_t o, SeekOrigin w) override {
        pos_ = static_cast<std::size_t>(
            (w == SeekOrigin::Begin ? 0 : w == SeekOrigin::Current ? std::int64_t(pos_) : std::int64_t(bytes.size())) + o);
        return static_cast<std::int64_t>(pos_);
    }
    std::int64_t position() const override { return static_cast<std::int64_t>(pos_); }
    std::int64_t length() const override { return static_cast<std::int64_t>(bytes.size()); }
    void set_length(std::int64_t) override { throw NotSupportedException("read-only"); }
    void flush() override {}
    Bytes bytes;

private:
    std::size_t pos_ = 0;
};

}  // namespace

// A save makes planes a band at a time as it writes them: the bytes are
// those of whole planes packed at once, for planes of many bands, from
// pixels and from stored rows of the other version (which are packed
// again), in layers too, to a stream that cannot seek.
TEST(PsdSave, PlanesMadeBandByBandAreThoseOfWholePlanes) {
    struct Case {
        ColorMode mode;
        int channels, depth, width, height;
    };
    const Case cases[] = {
        {ColorMode::RGB, 3, 8, 1501, 1499},       {ColorMode::Grayscale, 2, 16, 1100, 1003},
        {ColorMode::CMYK, 4, 32, 601, 997},       {ColorMode::Lab, 3, 8, 7, 5},
        {ColorMode::Bitmap, 1, 1, 8003, 2999},    {ColorMode::Indexed, 1, 8, 3001, 701},
        {ColorMode::Grayscale, 1, 8, 70001, 31},  // rows longer than a band
    };
    // Planes held whole, and made a band at a time under a 1 MB hint.
    struct NoHintAfter {
        ~NoHintAfter() { set_buffer_size_hint(0); }
    } no_hint_after;
    for (std::int32_t hint : {0, 1})
    for (const Case& k : cases)
        for (PsdVersion v : {PsdVersion::Psd, PsdVersion::Psb})
            for (Compression c : {Compression::RLE, Compression::Raw}) {
                if (v == PsdVersion::Psd && k.width > 30000) continue;
                set_buffer_size_hint(hint);
                const std::string what = std::to_string(k.depth) + "-bit mode " + std::to_string(int(k.mode)) + " " +
                                         std::to_string(k.width) + "x" + std::to_string(k.height) + " version " +
                                         std::to_string(int(v)) + " compression " + std::to_string(int(c)) +
                                         " hint " + std::to_string(hint);
                Document d = Document::create(k.width, k.height, k.mode, k.depth, k.channels, v);
                unsigned seed = 1;
                for (Channel& ch : d.merged_mutable()) ch.set_pixels(ch.format(), noisy(ch.format(), seed++));
                const bool layered = k.mode != ColorMode::Bitmap && k.mode != ColorMode::Indexed;
                if (layered) {
                    Layer& l = d.add_layer("All", Rect{0, 0, k.height, k.width});
                    for (Channel& ch : l.channels()) ch.set_pixels(ch.format(), noisy(ch.format(), seed++));
                }
                const int cw = v == PsdVersion::Psb ? 4 : 2;
                const Bytes file = save_bytes(d, {c, std::nullopt});
                const Bytes expected = merged_section(d.merged(), c, cw);
                ASSERT_GE(file.size(), expected.size()) << what;
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.end() - std::ptrdiff_t(expected.size())))
                    << what;
                SinkStream sink;
                d.save(sink, {c, std::nullopt});
                EXPECT_EQ(sink.bytes, file) << what;
                const Document back = open_bytes(file);
                if (layered)
                    for (std::size_t i = 0; i < back.layers()[0].channels().size(); ++i) {
                        const Channel& ch = d.layers()[0].channels()[i];
                        EXPECT_EQ(back.layers()[0].channels()[i].stored().bytes.read_all(),
                                  encode_plane(ch.format(), ch.pixels().data(), c, cw))
                            << what << " layer channel " << ch.id();
                    }
                // Stored rows, not decoded, written in the other version.
                const PsdVersion other = v == PsdVersion::Psd ? PsdVersion::Psb : PsdVersion::Psd;
                if (other == PsdVersion::Psd && k.width > 30000) continue;
                const Bytes converted = save_bytes(back, {std::nullopt, other});
                EXPECT_FALSE(back.merged()[0].decoded()) << what;
                const Bytes expected_other = merged_section(d.merged(), Compression::RLE, 6 - cw);
                EXPECT_TRUE(std::equal(expected_other.begin(), expected_other.end(),
                                       converted.end() - std::ptrdiff_t(expected_other.size())))
                    << what << " in the other version";
            }
}

TEST(PsdSave, WhatCannotBeWrittenIsRefusedBeforeAnyByteIs) {
    // The save fails naming the fault, and the stream has had nothing.
    auto refused = [](const Document& d, const std::string& fault) {
        SinkStream sink;
        try {
            d.save(sink);
            ADD_FAILURE() << "no error for " << fault;
        } catch (const ImageSaveException& e) {
            EXPECT_NE(e.message().find(fault), std::string::npos) << e.message();
        }
        EXPECT_TRUE(sink.bytes.empty()) << fault;
    };
    // A noisy row of 32-bit samples packs beyond what a PSD row count holds.
    Document d = Document::create(20000, 3, ColorMode::Grayscale, 32, 1);
    Bytes noise(d.merged()[0].format().plane_bytes());
    std::mt19937 rng(3);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    d.merged_mutable()[0].set_pixels(d.merged()[0].format(), noise);
    refused(d, "needs a PSB file");
    EXPECT_EQ(open_bytes(save_bytes(d, {std::nullopt, PsdVersion::Psb})).merged()[0].pixels(), d.merged()[0].pixels());
    // Merged planes that do not fit the header.
    Document e = Document::create(40, 30, ColorMode::RGB, 8, 3);
    e.merged_mutable()[1] = Channel(1, PlaneFormat{3, 3, 8}, Bytes(9, 1));
    refused(e, "merged channel 1 holds 3x3");
    // Bytes made at write time must be as many as were counted.
    for (std::uint64_t made : {3, 5}) {
        detail::Output out;
        out.append(4, [made](detail::StreamWriter& w) { w.write(Bytes(made, 7)); });
        EXPECT_EQ(out.size(), 4u);
        MemoryStream m;
        detail::StreamWriter w(m);
        EXPECT_THROW(out.write_to(w), ImageSaveException) << made;
    }
}

// Rows packed as the file is written are read a second time, after their
// counts were: a source that changed in between (two rows of different
// packed sizes swapped) fails the save rather than give counts that do not
// fit the rows.
TEST(PsdSave, RowsThatNoLongerPackAsCountedFailTheSave) {
    constexpr int W = 1024, H = 6144;
    Document d = Document::create(W, H, ColorMode::Grayscale, 8, 1);
    Bytes px(std::size_t(W) * H);
    std::mt19937 rng(1);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = (i / W) % 2 ? static_cast<std::uint8_t>(rng()) : 9;
    d.merged_mutable()[0].set_pixels(d.merged()[0].format(), px);
    for (bool layer : {false, true}) {
        Document doc = d;
        if (layer) {
            for (Channel& ch : doc.add_layer("A", Rect{0, 0, H, W}).channels()) ch.set_pixels(ch.format(), px);
            doc.merged_mutable()[0].set_pixels(doc.merged()[0].format(), Bytes(px.size(), 1));
        }
        const Bytes file = save_bytes(doc, {Compression::Raw, std::nullopt});
        // The last rows of the last plane that holds them: the merged
        // image's or the layer's.
        const auto last = std::find_end(file.begin(), file.end(), px.end() - 2 * W, px.end());
        ASSERT_NE(last, file.end());
        const std::size_t rows_end = std::size_t(last - file.begin()) + 2 * W;
        auto source = std::make_shared<ChangingSource>(file);
        const Document back = Document::open(source);
        set_buffer_size_hint(1);  // rows read in bands, not held whole
        SinkStream sink;
        sink.before_first_write = [&] {
            std::swap_ranges(source->bytes.begin() + std::ptrdiff_t(rows_end - 2 * W),
                             source->bytes.begin() + std::ptrdiff_t(rows_end - W),
                             source->bytes.begin() + std::ptrdiff_t(rows_end - W));
        };
        try {
            back.save(sink, {Compression::RLE, std::nullopt});
            ADD_FAILURE() << "saved, layer " << layer;
        } catch (const ImageSaveException& e) {
            EXPECT_NE(e.message().find("changed during the save"), std::string::npos) << e.message();
        }
        set_buffer_size_hint(0);
    }
}

// A layer plane stored as deflate data and never decoded, saved without
// it: data that a decode of the whole plane refuses (more or fewer bytes
// than the plane, no end, a wrong checksum) is refused by the save with
// the same message, from rows read a band at a time too, and nothing is
// written.
TEST(PsdSave, BrokenDeflateDataIsRefusedAsAWholeDecodeRefusesIt) {
    const PlaneFormat f{1201, 1003, 8};
    const Bytes plane = noisy(f, 4);
    Bytes longer = plane, shorter(plane.begin(), plane.end() - 10);
    longer.insert(longer.end(), 10, 7);
    const Bytes good = codecs::zlib_deflate(plane);
    Bytes bad_check = good, no_end(good.begin(), good.end() - 4);
    bad_check.back() ^= 1;
    const std::pair<const char*, Bytes> cases[] = {
        {"more bytes", codecs::zlib_deflate(longer)}, {"fewer bytes", codecs::zlib_deflate(shorter)},
        {"no end", no_end},                           {"a wrong checksum", bad_check},
    };
    for (const auto& [what, z] : cases)
        for (Compression stored : {Compression::Zip, Compression::ZipPrediction}) {
            StoredLayout s;
            s.compression = stored;
            s.bytes.memory = std::make_shared<Bytes>(z);
            s.bytes.length = z.size();
            std::string whole;
            try {
                Channel(0, f, s).decode();
                ADD_FAILURE() << what;
            } catch (const DeflateCompressorException& e) {
                whole = e.message();
            }
            Bytes rows(f.plane_bytes());
            try {
                Channel(0, f, s).row_reader()->read_rows(0, f.height, rows.data(), f.row_bytes());
                ADD_FAILURE() << what << " read in rows";
            } catch (const DeflateCompressorException& e) {
                EXPECT_EQ(e.message(), whole) << what;
            }
            Document d = Document::create(1201, 1003, ColorMode::Grayscale, 8, 1);
            Layer& l = d.add_layer("A", Rect{0, 0, 1003, 1201});
            l.channels()[1] = Channel(0, f, s);
            // Held whole, and made a band at a time (under a 1 MB hint).
            for (std::int32_t hint : {0, 1})
                for (Compression c : {Compression::Raw, Compression::RLE}) {
                    set_buffer_size_hint(hint);
                    SinkStream sink;
                    try {
                        d.save(sink, {c, std::nullopt});
                        ADD_FAILURE() << what << " saved as " << int(c);
                    } catch (const DeflateCompressorException& e) {
                        EXPECT_EQ(e.message(), whole) << what << " saved as " << int(c) << ", hint " << hint;
                    }
                    set_buffer_size_hint(0);
                    EXPECT_TRUE(sink.bytes.empty()) << what << " saved as " << int(c) << ", hint " << hint;
                    EXPECT_FALSE(l.channels()[1].decoded());
                }
        }
}

// Copies of a document share its decoded planes: a copy costs no pixels.
// New pixels in either replace its own plane only, and a row reader reads
// the plane it was made from whatever its channel is given later.
TEST(PsdChannel, CopiesShareAPlaneUntilOneIsGivenNewPixels) {
    Document d = Document::create(31, 17, ColorMode::RGB, 8, 3);
    const PlaneFormat f{31, 17, 8};
    Layer& layer = d.add_layer("layer", Rect{0, 0, 17, 31});
    for (Channel& c : layer.channels()) c.set_pixels(f, pattern(f, c.id() + 2));
    const Bytes first = layer.channels()[0].pixels();
    // A channel decoded from stored bytes is shared once decoded too.
    StoredLayout s;
    s.compression = Compression::RLE;
    s.bytes.memory = std::make_shared<Bytes>(encode_plane(f, first.data(), Compression::RLE, 2));
    s.bytes.length = s.bytes.memory->size();
    s.rows_offset = 17 * 2;
    layer.channels()[1] = Channel(1, f, s);
    layer.channels()[1].decode();

    Document copy = d;
    Layer& other = copy.layers()[0];
    for (std::size_t i = 0; i < layer.channels().size(); ++i)
        EXPECT_EQ(other.channels()[i].pixels().data(), layer.channels()[i].pixels().data()) << i;
    auto reader = other.channels()[0].row_reader();
    for (Layer* owner : {&other, &layer}) {
        const Bytes replaced(f.plane_bytes(), owner == &other ? 7 : 9);
        owner->channels()[0].set_pixels(f, replaced);
        EXPECT_EQ(owner->channels()[0].pixels(), replaced);
    }
    EXPECT_EQ(other.channels()[0].pixels(), Bytes(f.plane_bytes(), 7));
    EXPECT_EQ(other.channels()[1].pixels(), first);
    Bytes read(f.plane_bytes());
    reader->read_rows(0, f.height, read.data(), f.row_bytes());
    EXPECT_EQ(read, first);
}

// Copies of a document share the payloads of its blocks (an embedded
// file, at the section and on a layer) until one is edited or replaced;
// a save of a copy writes them as they are.
TEST(PsdBlocks, CopiesShareAPayloadUntilOneIsEdited) {
    Document d = Document::create(8, 8, ColorMode::RGB, 8, 3);
    Layer& layer = d.add_layer("layer", Rect{0, 0, 8, 8});
    const Bytes big = pattern(PlaneFormat{300, 1000, 8}, 3);
    d.global_blocks().set_data(fourcc("lnk2"), big);
    layer.blocks().set_data(fourcc("SoLd"), Bytes(big.begin(), big.begin() + 100));
    const Bytes file = save_bytes(d);

    Document copy = d;
    TaggedBlock* section = copy.global_blocks().find(fourcc("lnk2"));
    TaggedBlock* record = copy.layers()[0].blocks().find(fourcc("SoLd"));
    ASSERT_TRUE(section && record);
    EXPECT_TRUE(section->data.shares(d.global_blocks().find(fourcc("lnk2"))->data));
    EXPECT_TRUE(record->data.shares(layer.blocks().find(fourcc("SoLd"))->data));
    EXPECT_EQ(save_bytes(copy), file);

    section->data.edit()[0] ^= 0xFF;
    record->data = Bytes{1, 2, 3, 4};
    EXPECT_FALSE(section->data.shares(d.global_blocks().find(fourcc("lnk2"))->data));
    EXPECT_EQ(d.global_blocks().find(fourcc("lnk2"))->data, big);
    EXPECT_EQ(layer.blocks().find(fourcc("SoLd"))->data.size(), 100u);
    EXPECT_EQ(save_bytes(d), file);
    const Document back = open_bytes(save_bytes(copy));
    ASSERT_TRUE(back.global_blocks().find(fourcc("lnk2")));
    EXPECT_EQ(back.global_blocks().find(fourcc("lnk2"))->data[0], static_cast<std::uint8_t>(big[0] ^ 0xFF));
    EXPECT_EQ(back.layers()[0].blocks().find(fourcc("SoLd"))->data, (Bytes{1, 2, 3, 4}));
}

// A list's stamp changes with every write and every writable access, to
// one no list had before, and stays through reads: a reading of a block
// kept beside the stamp is good exactly while the stamp is what it was.
TEST(PsdBlocks, EveryWritableAccessGivesTheListANewStamp) {
    struct Case {
        const char* what;
        std::function<void(TaggedBlocks&)> access;
        bool changes;
    };
    const std::vector<Case> cases = {
        {"a read of a block", [](TaggedBlocks& l) { (void)std::as_const(l).find(fourcc("Txt2")); }, false},
        {"a read of all blocks", [](TaggedBlocks& l) { (void)std::as_const(l).items(); }, false},
        {"a copy made of the list", [](TaggedBlocks& l) { const TaggedBlocks copy = l; }, false},
        {"writable access to a block", [](TaggedBlocks& l) { (void)l.find(fourcc("Txt2")); }, true},
        {"writable access to another block", [](TaggedBlocks& l) { (void)l.find(fourcc("Patt")); }, true},
        {"writable access to all blocks", [](TaggedBlocks& l) { (void)l.items(); }, true},
        {"a write", [](TaggedBlocks& l) { l.set_data(fourcc("Txt2"), Bytes{1}); }, true},
        {"a removal", [](TaggedBlocks& l) { l.remove(fourcc("zzzz")); }, true},
        {"a copy assigned",
         [](TaggedBlocks& l) {
             const TaggedBlocks other = l;
             l = other;
         },
         true},
        {"the blocks moved out", [](TaggedBlocks& l) { TaggedBlocks moved = std::move(l); }, true},
        {"a list moved in", [](TaggedBlocks& l) { l = TaggedBlocks(); }, true},
    };
    std::vector<std::uint64_t> seen;
    for (const Case& c : cases) {
        TaggedBlocks l;
        l.set_data(fourcc("Txt2"), Bytes{0});
        const std::uint64_t before = l.stamp();
        const TaggedBlocks copy = l;
        EXPECT_EQ(copy.stamp(), before) << c.what;
        c.access(l);
        EXPECT_EQ(l.stamp() != before, c.changes) << c.what;
        seen.push_back(before);
        seen.push_back(l.stamp());
    }
    // Stamps of one list repeat only where an access left it; no other
    // list was given them.
    std::sort(seen.begin(), seen.end());
    const std::size_t unchanged =
        static_cast<std::size_t>(std::count_if(cases.begin(), cases.end(), [](const Case& c) { return !c.changes; }));
    EXPECT_EQ(static_cast<std::size_t>(std::unique(seen.begin(), seen.end()) - seen.begin()), seen.size() - unchanged);
}

namespace {

std::atomic<int> g_reads{0};

// A reading of the global blocks that counts how often it is made: the
// size of the 'Txt2' block, an error when it holds one byte.
std::shared_ptr<const std::size_t> counted_reading(const TaggedBlocks& blocks) {
    ++g_reads;
    const TaggedBlock* b = blocks.find(fourcc("Txt2"));
    if (b && b->data.size() == 1) throw FormatException("one byte");
    return std::make_shared<const std::size_t>(b ? b->data.size() : 0);
}

}  // namespace

// A reading of the global blocks is made once while they stand, for the
// readers of every thread; any edit of them has it made again, and a copy
// of the document makes its own. An error is kept and thrown each time.
TEST(PsdDocument, ReadingsOfTheGlobalBlocksAreKeptWhileTheBlocksStand) {
    Document d = Document::create(4, 4);
    d.global_blocks().set_data(fourcc("Txt2"), Bytes(5, 0));
    g_reads = 0;
    auto size = [](const Document& x) { return *x.global_reading(&counted_reading); };
    EXPECT_EQ(size(d), 5u);
    EXPECT_EQ(size(d), 5u);
    (void)std::as_const(d).global_blocks().find(fourcc("Txt2"));
    d.add_layer("layer", Rect{0, 0, 2, 2}).blocks().set_data(fourcc("luni"), Bytes(4, 0));
    EXPECT_EQ(size(d), 5u);
    EXPECT_EQ(g_reads, 1);

    d.global_blocks().set_data(fourcc("Txt2"), Bytes(7, 0));
    EXPECT_EQ(size(d), 7u);
    EXPECT_EQ(g_reads, 2);
    Document copy = d;
    copy.global_blocks().remove(fourcc("Txt2"));
    EXPECT_EQ(size(copy), 0u);
    EXPECT_EQ(size(d), 7u);
    EXPECT_EQ(g_reads, 3);

    d.global_blocks().set_data(fourcc("Txt2"), Bytes(1, 0));
    EXPECT_THROW((void)size(d), FormatException);
    EXPECT_THROW((void)size(d), FormatException);
    EXPECT_EQ(g_reads, 4);

    d.global_blocks().set_data(fourcc("Txt2"), Bytes(9, 0));
    const Document& shared = d;
    std::vector<std::shared_ptr<const std::size_t>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 50; ++k) seen[i] = shared.global_reading(&counted_reading);
        });
    for (std::thread& t : threads) t.join();
    for (const auto& s : seen) EXPECT_EQ(s, seen.front());
    EXPECT_EQ(*seen.front(), 9u);
    const int reads = g_reads;
    EXPECT_EQ(shared.global_reading(&counted_reading), seen.front());
    EXPECT_EQ(g_reads, reads);
}

namespace {

std::atomic<int> g_slow_reads{0};
// 0: none, 1: of the disk, 2: of the bytes' end.
std::atomic<int> g_io_fails{0};

// A reading long enough to make for readers of several threads to ask for
// it at once.
std::shared_ptr<const std::size_t> slow_reading(const TaggedBlocks& blocks) {
    ++g_slow_reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const TaggedBlock* b = blocks.find(fourcc("Txt2"));
    return std::make_shared<const std::size_t>(b ? b->data.size() : 0);
}

// A reading that fails as its file may, for a while, where its bytes do not.
std::shared_ptr<const std::size_t> io_reading(const TaggedBlocks& blocks) {
    ++g_reads;
    if (g_io_fails == 1) throw FileNotFoundException("the disk is gone");
    if (g_io_fails == 2) throw EndOfStreamException("the bytes end");
    const TaggedBlock* b = blocks.find(fourcc("Txt2"));
    return std::make_shared<const std::size_t>(b ? b->data.size() : 0);
}

std::shared_ptr<const int> self_reading(const TaggedBlocks&);
const Document* g_self_document = nullptr;
std::shared_ptr<const int> self_reading(const TaggedBlocks&) {
    return g_self_document->global_reading(&self_reading);
}

}  // namespace

// Readers of several threads that ask for a reading not made yet wait for
// the one that makes it: it is made once, not once a thread.
TEST(PsdDocument, AReadingAskedOnManyThreadsAtOnceIsMadeOnce) {
    Document d = Document::create(4, 4);
    d.global_blocks().set_data(fourcc("Txt2"), Bytes(3, 0));
    const Document& shared = d;
    g_slow_reads = 0;
    std::atomic<int> ready{0};
    std::vector<std::shared_ptr<const std::size_t>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < static_cast<int>(seen.size())) std::this_thread::yield();
            seen[i] = shared.global_reading(&slow_reading);
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(g_slow_reads, 1);
    for (const auto& s : seen) EXPECT_EQ(s, seen.front());
    EXPECT_EQ(*seen.front(), 3u);
}

// What the blocks hold decides a reading; an error of the moment (the
// disk, memory) is thrown to the reader that met it and the next one reads
// again.
TEST(PsdDocument, AReadingFailedByItsCircumstancesIsMadeAgain) {
    Document d = Document::create(4, 4);
    d.global_blocks().set_data(fourcc("Txt2"), Bytes(5, 0));
    g_reads = 0;
    g_io_fails = 1;
    EXPECT_THROW((void)d.global_reading(&io_reading), IOException);
    g_io_fails = 0;
    const auto size = d.global_reading(&io_reading);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, 5u);
    EXPECT_EQ(d.global_reading(&io_reading), size);
    EXPECT_EQ(g_reads, 2);
    // Bytes that end too soon end so each time: that error is kept.
    d.global_blocks().set_data(fourcc("Txt2"), Bytes(4, 0));
    g_io_fails = 2;
    EXPECT_THROW((void)d.global_reading(&io_reading), EndOfStreamException);
    g_io_fails = 0;
    EXPECT_THROW((void)d.global_reading(&io_reading), EndOfStreamException);
    EXPECT_EQ(g_reads, 3);
}

// A reading that asks for itself while it is made is refused, where it
// would wait for itself.
TEST(PsdDocument, AReadingThatAsksForItselfIsRefused) {
    Document d = Document::create(4, 4);
    g_self_document = &d;
    EXPECT_THROW((void)d.global_reading(&self_reading), InvalidOperationException);
    EXPECT_THROW((void)d.global_reading(&self_reading), InvalidOperationException);
    g_self_document = nullptr;
}

// A block pointer taken from a writable lookup and kept across a reading
// may still write the block: the reading is made again from the bytes
// written, however they were written.
TEST(PsdDocument, AReadingFollowsWritesThroughABlockPointerKeptAcrossIt) {
    struct Case {
        const char* what;
        std::function<void(TaggedBlock&)> write;
        std::size_t size;
    };
    const std::vector<Case> cases = {
        {"new bytes", [](TaggedBlock& b) { b.data = Bytes(6, 0); }, 6},
        {"bytes added in place", [](TaggedBlock& b) { b.data.edit().push_back(1); }, 6},
        {"bytes changed in place", [](TaggedBlock& b) { b.data.edit()[0] = 2; }, 5},
        {"the payload replaced", [](TaggedBlock& b) { b.replace_payload(Bytes(2, 0)); }, 2},
        {"the bytes cleared", [](TaggedBlock& b) { b.data.clear(); }, 0},
    };
    for (const Case& c : cases) {
        Document d = Document::create(4, 4);
        d.global_blocks().set_data(fourcc("Txt2"), Bytes(5, 0));
        TaggedBlock* kept = d.global_blocks().find(fourcc("Txt2"));
        g_reads = 0;
        EXPECT_EQ(*d.global_reading(&counted_reading), 5u) << c.what;
        c.write(*kept);
        EXPECT_EQ(*d.global_reading(&counted_reading), c.size) << c.what;
        EXPECT_EQ(*d.global_reading(&counted_reading), c.size) << c.what;
        EXPECT_EQ(g_reads, 2) << c.what;
    }
}

// A kept reading holds none of the bytes it read: bytes replaced after it
// go at once, and an edit in place of bytes no other block shares writes
// them where they are.
TEST(PsdDocument, AKeptReadingHoldsNoneOfTheBytesItRead) {
    Document d = Document::create(4, 4);
    d.global_blocks().set_data(fourcc("Txt2"), Bytes(4096, 1));
    const std::weak_ptr<const std::vector<std::uint8_t>> old =
        std::as_const(d).global_blocks().find(fourcc("Txt2"))->data.held();
    g_reads = 0;
    EXPECT_EQ(*d.global_reading(&counted_reading), 4096u);
    d.global_blocks().set_data(fourcc("Txt2"), Bytes(3, 1));
    EXPECT_TRUE(old.expired());

    d.global_blocks().set_data(fourcc("Txt2"), Bytes(4096, 1));
    TaggedBlock* kept = d.global_blocks().find(fourcc("Txt2"));
    EXPECT_EQ(*d.global_reading(&counted_reading), 4096u);
    const std::uint8_t* before = kept->data.data();
    kept->data.edit().resize(4095);
    EXPECT_EQ(kept->data.data(), before);
    EXPECT_EQ(*d.global_reading(&counted_reading), 4095u);
    EXPECT_EQ(g_reads, 3);
}

// A reading that looked for a block and found none is made again once a
// block of that key is there, however it came: added through a list kept
// from before the reading, or given the key through a kept block pointer.
TEST(PsdDocument, AReadingFollowsABlockItFoundMissingComingLater) {
    struct Case {
        const char* what;
        std::function<void(std::vector<TaggedBlock>&, TaggedBlock&)> write;
        std::size_t before, after;
    };
    auto txt2 = [](std::size_t n) {
        TaggedBlock b;
        b.key = fourcc("Txt2");
        b.data = Bytes(n, 0);
        return b;
    };
    const std::vector<Case> cases = {
        {"added to the kept list", [&](std::vector<TaggedBlock>& l, TaggedBlock&) { l.push_back(txt2(7)); }, 0, 7},
        {"inserted first in the kept list",
         [&](std::vector<TaggedBlock>& l, TaggedBlock&) { l.insert(l.begin(), txt2(8)); }, 0, 8},
        {"given the key through a kept pointer", [](std::vector<TaggedBlock>&, TaggedBlock& b) { b.key = fourcc("Txt2"); },
         0, 9},
    };
    for (const Case& c : cases) {
        Document d = Document::create(4, 4);
        d.global_blocks().set_data(fourcc("Txt9"), Bytes(9, 0));
        std::vector<TaggedBlock>& list = d.global_blocks().items();
        TaggedBlock& kept = list.back();
        g_reads = 0;
        EXPECT_EQ(*d.global_reading(&counted_reading), c.before) << c.what;
        c.write(list, kept);
        EXPECT_EQ(*d.global_reading(&counted_reading), c.after) << c.what;
        EXPECT_EQ(*d.global_reading(&counted_reading), c.after) << c.what;
        EXPECT_EQ(g_reads, 2) << c.what;
    }
}

namespace {

// A reading of all the global blocks: the sum of their sizes.
std::shared_ptr<const std::size_t> total_reading(const TaggedBlocks& blocks) {
    ++g_reads;
    std::size_t n = 0;
    for (const TaggedBlock& b : blocks.items()) n += b.data.size();
    if (const TaggedBlock* b = blocks.find(fourcc("Txt2"))) n += b->data.size();
    return std::make_shared<const std::size_t>(n);
}

}  // namespace

// A reading of every block follows an edit of any of them through a list
// or pointer kept across it, and stands while none is edited, among many
// blocks.
TEST(PsdDocument, AReadingOfAllBlocksFollowsEachOfThem) {
    struct Case {
        const char* what;
        std::function<void(std::vector<TaggedBlock>&)> write;
        std::size_t after;
    };
    const std::vector<Case> cases = {
        {"nothing", [](std::vector<TaggedBlock>&) {}, 2000 + 4},
        {"a block's bytes grown in place", [](std::vector<TaggedBlock>& l) { l[500].data.edit().push_back(0); },
         2001 + 4},
        {"the last block renamed", [](std::vector<TaggedBlock>& l) { l.back().key = fourcc("Txt3"); }, 2002},
        {"a block renamed to the key looked up",
         [](std::vector<TaggedBlock>& l) {
             l[10].key = fourcc("Txt2");
             l[10].data = Bytes(5, 0);
         },
         2005 + 5},
        {"a block added", [](std::vector<TaggedBlock>& l) { l.push_back(l.front()); }, 2002 + 4},
        {"a block dropped", [](std::vector<TaggedBlock>& l) { l.erase(l.begin()); }, 1998 + 4},
    };
    for (const Case& c : cases) {
        Document d = Document::create(4, 4);
        std::vector<TaggedBlock>& list = d.global_blocks().items();
        for (std::uint32_t i = 0; i < 1000; ++i) {
            TaggedBlock b;
            b.key = 0x41000000 + i;
            b.data = Bytes(2, 0);
            list.push_back(b);
        }
        TaggedBlock t;
        t.key = fourcc("Txt2");
        t.data = Bytes(2, 0);
        list.push_back(t);
        g_reads = 0;
        EXPECT_EQ(*d.global_reading(&total_reading), 2000u + 4) << c.what;
        c.write(list);
        EXPECT_EQ(*d.global_reading(&total_reading), c.after) << c.what;
        EXPECT_EQ(*d.global_reading(&total_reading), c.after) << c.what;
        EXPECT_EQ(g_reads, c.after == 2000u + 4 ? 1 : 2) << c.what;
    }
}

TEST(PsdBlocks, TypedBlocksRoundTrip) {
    MetadataBlock meta;
    meta.items.push_back({fourcc("8BIM"), fourcc("cust"), 1, {}, {1, 2, 3}});
    VectorMaskBlock vmsk;
    vmsk.records = {PathRecord::path_fill_rule(), PathRecord::length(true, 1, PathOperation::Combine),
                    PathRecord::knot(true, true, {PathPoint{0.25, 0.5}, PathPoint{0.5, 0.5}, PathPoint{-1.5, 2}})};
    const std::vector<BlockValue> values = {
        UnicodeNameBlock{fourcc("luni"), u"Name"},
        SectionDividerBlock{fourcc("lsct"), SectionType::ClosedFolder, BlendMode::Overlay, 1},
        SectionDividerBlock{fourcc("lsdk"), SectionType::SectionDivider, std::nullopt, std::nullopt},
        LayerIdBlock{fourcc("lyid"), 77},
        ByteValueBlock{fourcc("iOpa"), 33},
        ByteValueBlock{fourcc("knko"), 1},
        SheetColorBlock{fourcc("lclr"), 4},
        UInt32Block{fourcc("lspf"), 0x80000000u},
        NameSourceBlock{fourcc("lnsr"), fourcc("layr")},
        ReferencePointBlock{fourcc("fxrp"), 1.5, -2.25},
        meta,
        vmsk,
        MaskDisplayBlock{fourcc("LMsk"), 0, {65535, 0, 0, 0}, 50, 128},
        MarkerBlock{fourcc("Mt16")},
        ChannelListBlock{fourcc("brst"), {0, 2}},
    };
    for (const BlockValue& v : values) {
        TaggedBlock b;
        b.key = block_value_key(v);
        b.data = encode_block(v);
        const BlockValue back = decode_block(b);
        ASSERT_EQ(back.index(), v.index()) << fourcc_string(b.key);
        EXPECT_EQ(encode_block(back), b.data) << fourcc_string(b.key);
    }
    const auto tagged = [](FourCC key, std::vector<std::uint8_t> data) {
        TaggedBlock b;
        b.key = key;
        b.data = std::move(data);
        return b;
    };
    auto knot = std::get<VectorMaskBlock>(decode_block(tagged(fourcc("vmsk"), encode_block(vmsk))))
                    .records[2];
    EXPECT_TRUE(knot.is_knot() && knot.is_closed() && knot.is_linked());
    EXPECT_DOUBLE_EQ(knot.knot_points()[2].x, -1.5);
    EXPECT_DOUBLE_EQ(knot.knot_points()[2].y, 2.0);
    EXPECT_EQ(find_block_info(fourcc("Lr32"))->long_in_psb, true);
    EXPECT_EQ(find_block_info(fourcc("luni"))->long_in_psb, false);
    EXPECT_THROW(decode_block(tagged(fourcc("lyid"), {1, 2})), ImageLoadException);
}

TEST(PsdResources, TypedResourcesRoundTrip) {
    const std::vector<ResourceValue> values = {
        ResolutionInfo{FixedPoint::from_double(300.5), FixedPoint::from_double(72), 1, 2, 1, 3},
        PixelAspectRatio{2, 0.9},
        Thumbnail{1, 2, 3, 8, 24, 3, 24, 1, {0xFF, 0xD8, 0}},
        GridAndGuides{1, 576, 576, {{512, 0}, {-64, 1}}},
        PrintFlagsInfo{1, 1, 0, 5, 2},
        PrintScale{2, 1.5f, 2.5f, 0.5f},
        BorderInfo{FixedPoint::from_double(1.25), 2},
        BackgroundColor{{0, {65535, 0, 0, 0}}},
        Int32Resource{resource_id::global_angle, -30},
        Int16ListResource{resource_id::layer_group_info, {0, 1, 1}},
        ByteListResource{resource_id::layer_groups_enabled, {1, 0}},
        LayerSelectionIds{{3, 7}},
        UnicodeAlphaNames{{u"Alpha 1", u"Spot"}},
        QuickMaskInfo{4, 1},
        PathResource{resource_id::first_path + 1, {PathRecord::initial_fill_rule(true)}, {}},
        UrlList{{{fourcc("slic"), 1, u"https://example.test/"}}},
        VersionInfo{1, false, u"w", u"r", 1},
        PluginResource{4000, fourcc("mani"), {1, 2}},
        OpaqueResource{resource_id::xmp, {'<', '?'}},
    };
    for (const ResourceValue& v : values) {
        ImageResources res;
        std::visit(
            [&](const auto& x) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(x)>, std::monostate>) res.set(x);
            },
            v);
        ASSERT_EQ(res.items().size(), 1u);
        const ResourceValue back = decode_resource(res.items()[0]);
        ASSERT_EQ(back.index(), v.index()) << res.items()[0].id;
        EXPECT_EQ(encode_resource(back), res.items()[0].data) << res.items()[0].id;
    }
    EXPECT_STREQ(resource_name(2500), "SavedPath");
    EXPECT_EQ(resource_name(1234), nullptr);
    ImageResource bad{
        fourcc("8BIM"), resource_id::grid_and_guides, {}, {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF}};
    EXPECT_THROW(decode_resource(bad), PsdImageResourceException);
}

// A document cut anywhere is refused, never read: where a section reaches
// past the end, by a load error that names the offset; where the compressed
// rows of a channel are cut, by the RLE codec's error naming the channel.
TEST(PsdRobustness, TruncatedFilesAreRefused) {
    const Bytes whole = save_bytes(sample(8), {Compression::RLE, std::nullopt});
    int sections = 0, rows = 0;
    for (std::size_t n = 0; n < whole.size(); n += 1 + n / 16) {
        Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        try {
            Document d = open_bytes(part);
            d.decode_all();
            (void)d.merged_rgba();
            ADD_FAILURE() << "the document cut to " << n << " of " << whole.size() << " bytes was read";
        } catch (const RleCompressorException& e) {
            EXPECT_NE(std::string(e.what()).find("Cannot decode channel"), std::string::npos) << n << ": " << e.what();
            ++rows;
        } catch (const ImageLoadException& e) {
            EXPECT_NE(std::string(e.what()).find("at offset"), std::string::npos) << n << ": " << e.what();
            ++sections;
        }
    }
    EXPECT_GT(sections, 0);
    EXPECT_GT(rows, 0);
}

TEST(PsdRobustness, HostileValuesNameWhatAndWhere) {
    const Bytes good = save_bytes(sample(8), {Compression::RLE, std::nullopt});
    auto with = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    // Offsets of the sample: header 26, colour mode data length, resources.
    const std::size_t resources = 26 + 4;
    std::uint32_t res_len =
        (good[resources] << 24) | (good[resources + 1] << 16) | (good[resources + 2] << 8) | good[resources + 3];
    const std::size_t section = resources + 4 + res_len;  // layer and mask length
    const std::size_t count = section + 8;                // layer count
    const std::size_t record = count + 2;
    const std::vector<Case> cases = {
        {"signature", with(0, {'8', 'B', 'P', 'X'}), "signature"},
        {"version", with(4, {0, 3}), "version 3"},
        {"channels", with(12, {0, 57}), "channel count 57"},
        {"width", with(18, {0, 0, 0x75, 0x31}), "width 30001"},
        {"depth", with(22, {0, 7}), "depth 7"},
        {"mode", with(24, {0, 5}), "colour mode 5"},
        {"resources overrun", with(resources, {0x7F, 0, 0, 0}), "image resources"},
        {"layer count", with(count, {0x7F, 0xFF}), "32767 layer records"},
        {"record channels", with(record + 16, {0, 57}), "57 channels"},
    };
    for (const Case& c : cases) {
        try {
            Document d = open_bytes(c.file);
            d.decode_all();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ImageLoadException& e) {
            EXPECT_NE(e.message().find(c.message), std::string::npos) << c.name << ": " << e.message();
            EXPECT_NE(e.message().find("offset"), std::string::npos) << c.name << ": " << e.message();
        }
    }
    // Huge layer bounds over a few bytes of data: refused before allocating.
    Document d = open_bytes(good);
    Layer& l = d.layers()[0];
    const Channel& ch = *l.channel(0);
    Channel huge(0, PlaneFormat{300000, 300000, 8}, ch.stored());
    EXPECT_THROW(huge.decode(), ImageLoadException);
    EXPECT_THROW(huge.row_reader(), ImageLoadException);
}

TEST(PsdRobustness, MalformedFramingIsReadAndSavedAsItWas) {
    // What other writers leave: a layer name without its padding followed by
    // a block under a signature of their own, a channel of one stray byte,
    // a global layer mask info of one byte (shorter than its fields), and a
    // section-level block with a foreign signature. Read, the blocks after
    // the foreign ones still count (the fill of 128); saved unchanged, every
    // byte stays.
    Document d = Document::create(16, 16);
    Layer& l = d.add_layer("a", Rect{2, 2, 10, 10});
    const PlaneFormat f{8, 8, 8};
    for (std::int16_t c = 0; c < 3; ++c) l.set_channel(c, f, Bytes(64, c == 0 ? 255 : 0));
    l.set_channel(channel_id::transparency, f, Bytes(64, 255));
    l.blocks().set(ByteValueBlock{fourcc("iOpa"), 128});
    Bytes good = save_bytes(d, {Compression::Raw, std::nullopt});

    const std::size_t resources = 26 + 4 + u32(good, 26);
    const std::size_t section = resources + 4 + u32(good, resources);
    const std::size_t info = section + 4, record = info + 6;
    const std::size_t channels = (std::size_t(good[record + 16]) << 8) | good[record + 17];
    const std::size_t extra = record + 18 + 6 * channels + 12;  // the extra data length
    std::size_t name = extra + 4;
    name += 4 + u32(good, name);  // mask data
    name += 4 + u32(good, name);  // blending ranges
    ASSERT_EQ(good[name], 1);
    ASSERT_EQ(good[name + 1], 'a');
    ASSERT_EQ(good[name + 4], '8');  // padded to 4, then the blocks
    // The blue plane (zeros; every plane is 2 + 64 bytes) becomes one
    // stray byte.
    std::size_t entry = 0;
    while (entry < channels && good[record + 18 + 6 * entry + 1] != 2) ++entry;
    ASSERT_LT(entry, channels);
    const std::size_t blue = extra + 4 + u32(good, extra) + entry * 66, blue_length = record + 18 + 6 * entry + 2;
    ASSERT_EQ(u32(good, blue_length), 66u);
    good.erase(good.begin() + static_cast<std::ptrdiff_t>(blue + 1),
               good.begin() + static_cast<std::ptrdiff_t>(blue + 66));
    put(good, blue_length, 1);
    put(good, info, u32(good, info) - 65);
    put(good, section, u32(good, section) - 65);

    const Bytes foreign = {'M', 'e', 'S', 'a', 'x', 't', 'r', 'a', 0, 0, 0, 6, 1, 2, 3, 4, 5, 6};
    Bytes bad(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(name + 2));
    bad.insert(bad.end(), foreign.begin(), foreign.end());
    bad.insert(bad.end(), good.begin() + static_cast<std::ptrdiff_t>(name + 4),
               good.begin() + static_cast<std::ptrdiff_t>(section + 4 + u32(good, section)));
    const std::size_t grown = foreign.size() - 2;
    put(bad, extra, u32(good, extra) + static_cast<std::uint32_t>(grown));
    put(bad, info, u32(good, info) + static_cast<std::uint32_t>(grown));
    const Bytes tail = {0,   0,   0,   1,   0,  // global layer mask info of one byte
                        'L', 'M', 's', 'k', 'k', 'e', 'y', '1', 0,   0,   0, 2, 7, 7,
                        0,   0,   '8', 'B', 'I', 'M', 'P', 'a', 't', 't', 0, 0, 0, 0};
    bad.insert(bad.end(), tail.begin(), tail.end());
    put(bad, section, static_cast<std::uint32_t>(bad.size() - section - 4));
    bad.insert(bad.end(), good.begin() + static_cast<std::ptrdiff_t>(section + 4 + u32(good, section)), good.end());

    const Document back = open_bytes(bad);
    ASSERT_EQ(back.layers().size(), 1u);
    const Layer& a = back.layers()[0];
    EXPECT_TRUE(a.name_unpadded());
    EXPECT_EQ(a.fill_opacity(), 128);
    EXPECT_TRUE(a.channel(2)->stored().absent);
    const TaggedBlock* own = a.blocks().find(fourcc("xtra"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->signature, fourcc("MeSa"));
    EXPECT_EQ(back.global_mask().filler, Bytes{0});
    ASSERT_EQ(back.global_blocks().items().size(), 2u);
    EXPECT_EQ(back.global_blocks().items()[0].signature, fourcc("LMsk"));
    EXPECT_EQ(back.global_blocks().items()[1].key, fourcc("Patt"));
    const Raster r = composite::Compositor(back).render();
    for (auto [x, y, want] : {std::tuple{5, 5, std::array<int, 4>{255, 0, 0, 128}}, {0, 0, {0, 0, 0, 0}}}) {
        const std::uint8_t* p = r.row(y) + 4 * x;
        EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), want) << x << "," << y;
    }
    EXPECT_EQ(save_bytes(back), bad);
    // Edited, the name gets its padding again; the foreign blocks stay.
    Document renamed = open_bytes(bad);
    renamed.layers()[0].set_name("b");
    const Document again = open_bytes(save_bytes(renamed));
    EXPECT_FALSE(again.layers()[0].name_unpadded());
    EXPECT_EQ(again.layers()[0].name(), "b");
    EXPECT_EQ(again.layers()[0].fill_opacity(), 128);
    ASSERT_NE(again.layers()[0].blocks().find(fourcc("xtra")), nullptr);
    EXPECT_EQ(again.layers()[0].blocks().find(fourcc("xtra"))->data, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(PsdRobustness, SectionBlocksFollowTheGlobalMaskStructure) {
    // Readers find the section's blocks after the global layer mask info:
    // a new document gets an empty one before them; a file that left it
    // out is written back as it came.
    Document d = Document::create(8, 8);
    d.add_layer("a", Rect{0, 0, 8, 8});
    d.global_blocks().set_data(fourcc("LMsk"), Bytes(14, 0));
    const Bytes saved = save_bytes(d);
    const Bytes lmsk = {'8', 'B', 'I', 'M', 'L', 'M', 's', 'k'};
    const auto at = std::search(saved.begin(), saved.end(), lmsk.begin(), lmsk.end());
    ASSERT_NE(at, saved.end());
    EXPECT_EQ(Bytes(at - 4, at), Bytes(4, 0));
    const Document back = open_bytes(saved);
    EXPECT_TRUE(back.global_mask().present);
    EXPECT_FALSE(back.global_mask().omitted);
    ASSERT_NE(back.global_blocks().find(fourcc("LMsk")), nullptr);

    // The same file without the structure: the section is 4 bytes shorter.
    auto u32_at = [](const Bytes& b, std::size_t i) {
        return (std::uint32_t(b[i]) << 24) | (std::uint32_t(b[i + 1]) << 16) | (std::uint32_t(b[i + 2]) << 8) |
               b[i + 3];
    };
    Bytes left_out(saved.begin(), at - 4);
    left_out.insert(left_out.end(), at, saved.end());
    const std::size_t resources = 26 + 4 + u32_at(saved, 26);  // after the header and the colour data
    const std::size_t section = resources + 4 + u32_at(saved, resources);
    const std::uint32_t length = u32_at(saved, section) - 4;
    for (int i = 0; i < 4; ++i) left_out[section + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    const Document omitted = open_bytes(left_out);
    EXPECT_TRUE(omitted.global_mask().omitted);
    ASSERT_NE(omitted.global_blocks().find(fourcc("LMsk")), nullptr);
    EXPECT_EQ(save_bytes(omitted), left_out);
}

TEST(PsdRobustness, ChannelsWithoutDataStayWithoutData) {
    // A channel list entry of length 0 stores nothing; large bounds over it
    // must not turn into large allocations, and saving keeps it as it was.
    Document d = Document::create(8, 8);
    Layer& tall = d.add_layer("tall", Rect{0, 0, 2000000, 1});
    StoredLayout none;
    none.absent = true;
    for (Channel& c : tall.channels()) c = Channel(c.id(), c.format(), none);
    Layer& small = d.add_layer("small", Rect{0, 0, 2, 2});
    for (Channel& c : small.channels()) c = Channel(c.id(), c.format(), none);
    for (const SaveOptions& o : {SaveOptions{}, SaveOptions{Compression::RLE, PsdVersion::Psb}}) {
        Document back = open_bytes(save_bytes(d, o));
        EXPECT_THROW(back.layers()[0].channel(0)->decode(), ImageLoadException);
        EXPECT_EQ(back.layers()[1].channel(0)->pixels(), Bytes(4, 0));  // small planes read as zeros
        EXPECT_TRUE(back.layers()[0].channel(0)->stored().absent);
    }
}

TEST(PsdRobustness, PaddingTheLayerInfoLengthCountsIsKept) {
    // Padding after the channel data beyond what an alignment needs (here
    // two bytes after a body already a multiple of 4): an unchanged save
    // writes it back, an edit that changes the body pads afresh.
    Document d = Document::create(16, 16);
    Layer& l = d.add_layer("a", Rect{0, 0, 4, 4});
    for (Channel& c : l.channels()) c.set_pixels(c.format(), Bytes(16, 7));
    const Bytes good = save_bytes(d, {Compression::Raw, std::nullopt});
    const std::size_t resources = 26 + 4 + u32(good, 26);
    const std::size_t section = resources + 4, info = section + 4;
    const std::uint32_t info_length = u32(good, info);
    ASSERT_EQ(info_length % 4, 0u);
    ASSERT_EQ(good[info + 4 + info_length - 1], 7);  // no padding of its own
    for (const std::uint32_t extra : {2u, 6u}) {
        Bytes padded = good;
        padded.insert(padded.begin() + static_cast<std::ptrdiff_t>(info + 4 + info_length), extra, 0);
        put(padded, info, info_length + extra);
        put(padded, section, u32(good, section) + extra);
        const Document back = open_bytes(padded);
        EXPECT_EQ(back.layers()[0].channel(0)->pixels(), Bytes(16, 7));
        EXPECT_EQ(save_bytes(back), padded) << extra;
    }
    Bytes padded = good;
    padded.insert(padded.begin() + static_cast<std::ptrdiff_t>(info + 4 + info_length), 2, 0);
    put(padded, info, info_length + 2);
    put(padded, section, u32(good, section) + 2);
    Document renamed = open_bytes(padded);
    renamed.layers()[0].set_name("abcdef");
    const Bytes edited = save_bytes(renamed);
    EXPECT_EQ(u32(edited, info) % 2, 0u);
    EXPECT_EQ(open_bytes(edited).layers()[0].name(), "abcdef");
}

TEST(PsdSave, FailedSaveKeepsTheTarget) {
    const fs::path dir = fs::temp_directory_path() / ("vemora-psd-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "doc.psd";
    { std::ofstream(target) << "old"; }
    Document d = sample(8);
    StoredLayout broken;
    broken.compression = Compression::Zip;
    broken.bytes.memory = std::make_shared<Bytes>(Bytes{1, 2, 3, 4});
    broken.bytes.length = 4;
    Layer& l = d.layers()[0];
    l.channels()[1] = Channel(l.channels()[1].id(), l.channels()[1].format(), broken);
    // Stored bytes are copied as they are; re-encoding needs the pixels.
    EXPECT_THROW(d.save(target.string(), {Compression::RLE, std::nullopt}), DeflateCompressorException);
    std::ifstream in(target);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
    // And a good save replaces it.
    l.channels()[1].set_pixels(l.channels()[1].format(), Bytes(l.channels()[1].format().plane_bytes(), 9));
    d.save(target.string());
    EXPECT_EQ(Document::open(target.string()).layers()[0].channels()[1].pixels()[0], 9);
    fs::remove_all(dir);
}

// Dropping the extra channels keeps the colour planes and the resources
// of other channels, and the file written then has the colour channels
// only.
TEST(DocumentExtraChannels, DroppedWithTheirResources) {
    Document doc = Document::create(4, 3, ColorMode::RGB, 8, 5);
    doc.resources().set_data(resource_id::alpha_names, {7, 'A', 'l', 'p', 'h', 'a', ' ', '1'});
    doc.resources().set_data(resource_id::resolution_info, std::vector<std::uint8_t>(16, 0));
    ASSERT_EQ(doc.merged().size(), 5u);
    doc.drop_extra_channels();
    EXPECT_EQ(doc.header().channels, 3);
    EXPECT_EQ(doc.merged().size(), 3u);
    EXPECT_FALSE(doc.merged_alpha());
    EXPECT_EQ(doc.resources().find(resource_id::alpha_names), nullptr);
    EXPECT_NE(doc.resources().find(resource_id::resolution_info), nullptr);
    auto out = std::make_shared<MemoryStream>();
    doc.save(*out);
    out->seek(0, SeekOrigin::Begin);
    Document back = Document::open(out);
    EXPECT_EQ(back.header().channels, 3);
    EXPECT_EQ(back.merged().size(), 3u);
    // A document of colour channels only has nothing to drop.
    Document plain = Document::create(4, 3, ColorMode::RGB, 8, 3);
    plain.drop_extra_channels();
    EXPECT_EQ(plain.header().channels, 3);
}

TEST(PsdDocument, MergedTransparencyComesFromTheCountOrAMarkerBlock) {
    // The layer count's sign says the merged image's first extra plane is
    // its transparency; so does a section-level marker, which other writers
    // set with a positive count and which is all a document without layers
    // can carry.
    auto find_block = [](const Bytes& b, const char* key) {
        const std::string k = std::string("8BIM") + key;
        return static_cast<std::size_t>(std::search(b.begin(), b.end(), k.begin(), k.end()) - b.begin());
    };
    auto has_block = [&](const Bytes& b, const char* key) { return find_block(b, key) != b.size(); };
    const std::pair<int, const char*> depths[] = {{8, "Mtrn"}, {16, "Mt16"}, {32, "Mt32"}};
    for (const auto& [depth, marker] : depths) {
        SCOPED_TRACE(depth);
        Document flat = Document::create(6, 4, ColorMode::RGB, depth, 4);
        flat.set_merged_alpha(true);
        const Bytes flat_saved = save_bytes(flat);
        EXPECT_TRUE(has_block(flat_saved, marker));
        EXPECT_TRUE(open_bytes(flat_saved).merged_alpha());
        flat.set_merged_alpha(false);
        EXPECT_FALSE(open_bytes(save_bytes(flat)).merged_alpha());

        // A layered file whose count is positive and whose marker says
        // the merged image is transparent.
        Document d = Document::create(6, 4, ColorMode::RGB, depth, 4);
        fill(d.add_layer("a", Rect{0, 0, 4, 6}), 1);
        d.set_merged_alpha(true);
        d.global_blocks().set_data(fourcc(marker), {});
        Bytes saved = save_bytes(d);
        // The count follows the layer info's length (in the section, or in
        // the block of deep documents).
        const std::size_t resources = 26 + 4 + u32(saved, 26);
        const std::size_t count_at = depth == 8 ? resources + 4 + u32(saved, resources) + 4 + 4
                                                : find_block(saved, depth == 16 ? "Lr16" : "Lr32") + 12;
        ASSERT_EQ((saved[count_at] << 8) | saved[count_at + 1], 0xFFFF);  // -1: one layer, transparent
        saved[count_at] = 0, saved[count_at + 1] = 1;
        Document back = open_bytes(saved);
        EXPECT_TRUE(back.merged_alpha());
        // Once the merged image has no transparency, no marker says it has.
        back.set_merged_alpha(false);
        const Bytes opaque = save_bytes(back);
        EXPECT_FALSE(has_block(opaque, marker));
        EXPECT_FALSE(open_bytes(opaque).merged_alpha());
    }
}

TEST(PsdDocument, MergedColourIsUnmattedOnlyWhereItWasMattedOntoWhite) {
    // Photoshop stores transparent merged colour blended over white; other
    // writers store it straight (transparent pixels black, say), which
    // taking the white out would darken. Pixels: clear, and (0, 100, 200)
    // at half cover.
    struct Case {
        const char* writer;
        std::uint8_t clear, r, g, b;
        bool matted;
    };
    for (const Case c : {Case{"matted", 255, 127, 177, 227, true}, Case{"straight", 0, 0, 100, 200, false}}) {
        SCOPED_TRACE(c.writer);
        Document d = Document::create(2, 1, ColorMode::RGB, 8, 4);
        d.set_merged_alpha(true);
        std::vector<Channel>& m = d.merged_mutable();
        const std::uint8_t planes[4][2] = {{c.clear, c.r}, {c.clear, c.g}, {c.clear, c.b}, {0, 128}};
        for (std::size_t i = 0; i < 4; ++i) m[i].set_pixels(m[i].format(), {planes[i][0], planes[i][1]});
        EXPECT_EQ(d.merged_matted(), c.matted);
        const Raster merged = d.merged_rgba();
        const Raster drawn = composite::Compositor(d).render();
        for (const Raster* r : {&merged, &drawn}) {
            const std::uint8_t* p = r->row(0) + 4;
            EXPECT_NEAR(p[0], 0, 1);
            EXPECT_NEAR(p[1], 100, 1);
            EXPECT_NEAR(p[2], 200, 1);
            EXPECT_EQ(p[3], 128);
        }
        // As the file keeps it.
        EXPECT_EQ(open_bytes(save_bytes(d)).merged_matted(), c.matted);
    }
}

TEST(PsdDocument, MergedColourIsUnmattedAtEveryDepthInTheStoredSamples) {
    // Two pixels: clear (white), and a colour at half cover matted over
    // white as Photoshop stores it, at each depth in its own samples (32-bit
    // floats are linear light; Lab's a and b are matted onto neutral).
    struct Case {
        ColorMode mode;
        int depth;
        float colour[3];  // stored, straight
    };
    const Case cases[] = {
        {ColorMode::RGB, 8, {0.0f, 0.4f, 0.8f}},  {ColorMode::RGB, 16, {0.0f, 0.4f, 0.8f}},
        {ColorMode::RGB, 32, {0.0f, 0.4f, 0.8f}}, {ColorMode::Lab, 8, {0.6f, 0.5f, 0.5f}},
        {ColorMode::Lab, 16, {0.6f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " at " + std::to_string(c.depth));
        const SampleType type = c.depth == 8    ? SampleType::UInt8
                                : c.depth == 16 ? SampleType::UInt16
                                                : SampleType::Float32;
        const std::size_t ss = sample_size(type);
        Document d = Document::create(2, 1, c.mode, c.depth, 4);
        d.set_merged_alpha(true);
        std::vector<Channel>& m = d.merged_mutable();
        const float half = c.depth == 8 ? 128 / 255.0f : c.depth == 16 ? 32768 / 65535.0f : 0.5f;
        for (int p = 0; p < 4; ++p) {
            const float white = matte_level(c.mode, p);
            const float v = p == 3 ? half : c.colour[p] * half + white * (1 - half);
            Bytes bytes(2 * ss);
            vemora::engine::imaging::store_sample(&bytes[0], type, p == 3 ? 0.0f : white);
            vemora::engine::imaging::store_sample(&bytes[ss], type, v);
            m[static_cast<std::size_t>(p)].set_pixels(m[static_cast<std::size_t>(p)].format(), std::move(bytes));
        }
        ASSERT_TRUE(d.merged_matted());
        const float tolerance = c.depth == 8 ? 1.01f / 255 : 1e-4f;
        // What the compositor draws from the merged image, in the stored samples.
        const composite::Compositor drawn(d);
        const PixelFormat f = drawn.native_format();
        Raster native = read_all(*drawn.native_rows());
        for (int p = 0; p < 3; ++p)
            EXPECT_NEAR(vemora::engine::imaging::load_sample(native.row(0) + f.pixel_size() + p * ss, f.type),
                        c.colour[p], tolerance)
                << "plane " << p;
        // What readers get, as RGB.
        const Raster merged = d.merged_rgba(SampleType::Float32);
        const Raster alone = composite::Compositor(d).render(SampleType::Float32);
        for (const Raster* r : {&merged, &alone}) {
            const float* px = reinterpret_cast<const float*>(r->row(0)) + 4;
            if (c.mode == ColorMode::RGB) {
                for (int p = 0; p < 3; ++p) EXPECT_NEAR(px[p], c.colour[p], tolerance) << "channel " << p;
            } else {
                // Neutral: grey.
                EXPECT_NEAR(px[0], px[1], 2.01f / 255);
                EXPECT_NEAR(px[2], px[1], 2.01f / 255);
            }
            EXPECT_NEAR(px[3], half, 1e-6f);
        }
    }
}

TEST(PsdDocument, PaletteIndicesOverTransparencyAreNeverUnmatted) {
    // Indices are no levels: one that lies above the white share of its
    // alpha still names its own palette entry.
    Document d = Document::create(1, 1, ColorMode::Indexed, 8, 2);
    d.color_mode_data().assign(768, 0);
    d.color_mode_data()[200] = 10, d.color_mode_data()[256 + 200] = 20, d.color_mode_data()[512 + 200] = 30;
    d.set_merged_alpha(true);
    std::vector<Channel>& m = d.merged_mutable();
    m[0].set_pixels(m[0].format(), {200});
    m[1].set_pixels(m[1].format(), {128});
    EXPECT_FALSE(d.merged_matted());
    const Raster merged = d.merged_rgba();
    EXPECT_EQ((std::vector<int>{merged.row(0)[0], merged.row(0)[1], merged.row(0)[2], merged.row(0)[3]}),
              (std::vector<int>{10, 20, 30, 128}));
}
