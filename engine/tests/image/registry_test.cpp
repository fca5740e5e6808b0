// The descriptor registries: order, registration, lookups.
#include "vemora/engine/image/codecs.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace vemora::engine::image {
namespace {

using formats::FileFormat;

// A loader descriptor that recognises a stream by a magic prefix.
class MagicLoaderDescriptor final : public ImageLoaderDescriptor {
public:
    MagicLoaderDescriptor(std::string name, FileFormat format, std::string magic)
        : name_(std::move(name)), format_(format), magic_(std::move(magic)) {}
    FileFormat supported_format() const override { return format_; }
    const std::string& type_name() const override { return name_; }
    // Reads at the stream's current position and compares with the magic. A stream shorter than
    // the magic gives a smaller n and is no match, whatever the zero-filled rest of head holds.
    // The hook runs after the read but before the answer, so a test can act in the middle of a
    // lookup.
    bool can_load(Stream& stream, const LoadOptions*) const override {
        std::string head(magic_.size(), '\0');
        std::size_t n = stream.read_at(stream.position(), head.data(), head.size());
        ++calls;
        if (on_can_load) on_can_load();
        return n == magic_.size() && head == magic_;
    }
    // The tests look descriptors up and load nothing through them, so null is enough here.
    std::shared_ptr<ImageLoader> create_instance() const override { return nullptr; }

    mutable int calls = 0;
    // Left empty by the constructor and set by a test afterwards. It is tested before use because
    // calling an empty std::function throws.
    std::function<void()> on_can_load;

private:
    std::string name_;
    FileFormat format_;
    std::string magic_;
};

using Ref = std::shared_ptr<const ImageLoaderDescriptor>;

std::vector<std::string> names(const LoaderRegistry& registry) {
    std::vector<std::string> out;
    for (const Ref& d : registry.descriptors()) out.push_back(d->type_name());
    return out;
}

// Returns the concrete type rather than Ref, so that a test can still set on_can_load.
std::shared_ptr<MagicLoaderDescriptor> magic(const char* name, FileFormat format, const char* bytes) {
    return std::make_shared<MagicLoaderDescriptor>(name, format, bytes);
}

// The terminating zero is left out, so "" makes an empty stream. Bytes after an embedded zero
// would be lost.
MemoryStream stream_of(const char* bytes) {
    return MemoryStream(std::vector<std::uint8_t>(bytes, bytes + std::strlen(bytes)), false);
}

TEST(DescriptorRegistry, AddKeepsOrderAndEachDescriptorOnce) {
    auto a = magic("AImageLoaderDescriptor", FileFormat::Png, "A");
    auto b = magic("BImageLoaderDescriptor", FileFormat::Bmp, "B");
    auto c = magic("CImageLoaderDescriptor", FileFormat::Gif, "C");
    LoaderRegistry registry({a});
    registry.add(b);
    registry.add(a);  // already there: stays first
    EXPECT_EQ(names(registry), (std::vector<std::string>{"AImageLoaderDescriptor", "BImageLoaderDescriptor"}));
    registry.add_first(c);
    // Unlike add, which leaves a known descriptor in its place, add_first moves it: A, B becomes
    // C, A, B and then B, C, A.
    registry.add_first(b);  // moves to the front
    EXPECT_EQ(names(registry),
              (std::vector<std::string>{"BImageLoaderDescriptor", "CImageLoaderDescriptor", "AImageLoaderDescriptor"}));
    EXPECT_TRUE(registry.remove(c.get()));
    EXPECT_FALSE(registry.remove(c.get()));
    EXPECT_EQ(names(registry), (std::vector<std::string>{"BImageLoaderDescriptor", "AImageLoaderDescriptor"}));
    // An equal but distinct descriptor is another descriptor.
    auto a2 = magic("AImageLoaderDescriptor", FileFormat::Png, "A");
    // Removal goes by address, so equal name, format and magic do not make a2 match a.
    EXPECT_FALSE(registry.remove(a2.get()));
    registry.add(a2);
    EXPECT_EQ(registry.descriptors().size(), 3u);
}

TEST(DescriptorRegistry, NullDescriptorsAreRefused) {
    LoaderRegistry registry;
    EXPECT_THROW(registry.add(nullptr), ArgumentNullException);
    EXPECT_THROW(registry.add_first(nullptr), ArgumentNullException);
    // Null is an error here, whereas an unknown descriptor only returns false.
    EXPECT_THROW(registry.remove(nullptr), ArgumentNullException);
    EXPECT_TRUE(registry.descriptors().empty());
    EXPECT_EQ(registry.formats(), FileFormat::Undefined);
}

TEST(DescriptorRegistry, FormatsAreTheUnionOfTheDescriptors) {
    auto psd = magic("PImageLoaderDescriptor", FileFormat::Psd, "8BPS");
    LoaderRegistry registry({psd, magic("QImageLoaderDescriptor", FileFormat::Png, "Q")});
    // The two flags are distinct bits, so their union equals their sum, 80. After the removal
    // below only the remaining descriptor's flag is reported.
    EXPECT_EQ(static_cast<std::uint64_t>(registry.formats()), 64u + 16u);
    registry.remove(psd.get());
    EXPECT_EQ(registry.formats(), FileFormat::Png);
}

TEST(DescriptorRegistry, LookupsTakeTheFirstThatAnswers) {
    auto first = magic("FirstImageLoaderDescriptor", FileFormat::Png, "AB");
    auto second = magic("SecondImageLoaderDescriptor", static_cast<FileFormat>(16 | 32), "A");
    auto third = magic("ThirdImageLoaderDescriptor", FileFormat::Tiff, "A");
    LoaderRegistry registry({first, second, third});

    struct Case {
        const char* bytes;
        const char* expected;  // null: none
    };
    // "ABC" begins with both "AB" and "A", so the order decides. "AC" fails the first and is taken
    // by the second, although the third has the same magic. The last two match nothing.
    for (const Case& c : {Case{"ABC", "FirstImageLoaderDescriptor"}, Case{"AC", "SecondImageLoaderDescriptor"},
                          Case{"", nullptr}, Case{"X", nullptr}}) {
        SCOPED_TRACE(c.bytes);
        MemoryStream s = stream_of(c.bytes);
        Ref found = registry.first([&](const ImageLoaderDescriptor& d) { return d.can_load(s, nullptr); });
        EXPECT_EQ(found ? found->type_name() : "none", c.expected ? c.expected : "none");
        // The descriptors are asked in turn on one stream; one that moved the position would make
        // the next read its magic from the wrong place.
        EXPECT_EQ(s.position(), 0);
    }

    EXPECT_EQ(registry.by_format(FileFormat::Png).get(), first.get());
    EXPECT_EQ(registry.by_format(FileFormat::Tiff).get(), second.get());                  // the first serving it
    // A descriptor must cover all the flags asked for: the first has only 16 and is passed over,
    // the second has 16 and 32. With 16 and 64 below, serving one of the two is not enough.
    EXPECT_EQ(registry.by_format(static_cast<FileFormat>(16 | 32)).get(), second.get());  // every flag
    EXPECT_EQ(registry.by_format(static_cast<FileFormat>(16 | 64)), nullptr);
    EXPECT_EQ(registry.by_format(FileFormat::Undefined), nullptr);
    EXPECT_EQ(registry.by_format(FileFormat::Bmp), nullptr);
}

TEST(DescriptorRegistry, TypeNamesMatchWholeNamesOnly) {
    auto d = magic("PngImageLoaderDescriptor", FileFormat::Png, "P");
    LoaderRegistry registry({d});
    // A qualified name matches when the part after its last dot is the whole type name. The misses
    // below show the limits: a bare suffix, an extra letter in front, a trailing dot, other letter
    // case and a plus sign as separator all fail.
    for (const char* hit : {"PngImageLoaderDescriptor", "Vemora.PSD.ImageLoaders.PngImageLoaderDescriptor"})
        EXPECT_EQ(registry.by_type_name(hit).get(), d.get()) << hit;
    for (const char* miss : {"", "ImageLoaderDescriptor", "XPngImageLoaderDescriptor", "PngImageLoaderDescriptor.",
                             "pngimageloaderdescriptor", "A+PngImageLoaderDescriptor"})
        EXPECT_EQ(registry.by_type_name(miss), nullptr) << miss;
}

TEST(DescriptorRegistry, ADescriptorMayRegisterWhileBeingAsked) {
    // Lookups run on a snapshot: a descriptor that changes the registry
    // while it answers (a foreign stream calling back into code that
    // registers) neither deadlocks nor changes the lookup under way.
    LoaderRegistry registry;
    auto late = magic("LateImageLoaderDescriptor", FileFormat::Gif, "L");
    auto busy = magic("BusyImageLoaderDescriptor", FileFormat::Png, "B");
    // Captures registry and late by reference, so both must outlive every lookup that asks busy.
    busy->on_can_load = [&] { registry.add_first(late); };
    registry.add(busy);
    MemoryStream s = stream_of("L");
    // Only busy is in the snapshot, and "L" is not its magic, so the result is null even though
    // late has been registered by the time the call returns.
    EXPECT_EQ(registry.first([&](const ImageLoaderDescriptor& d) { return d.can_load(s, nullptr); }), nullptr);
    // The new snapshot starts with late, which matches at once, so busy is not asked again.
    EXPECT_EQ(registry.first([&](const ImageLoaderDescriptor& d) { return d.can_load(s, nullptr); }).get(), late.get());
}

}  // namespace
}  // namespace vemora::engine::image
