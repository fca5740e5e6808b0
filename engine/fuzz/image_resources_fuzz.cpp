// Fuzzes the typed image resources: the first two bytes pick an id, the rest
// is the block's data, read through the handler of the id and in the layout
// of every type; a block that reads is written back and read again, and a
// thumbnail's pixels are decoded. The whole input is also the resource
// section of a small document: the blocks and the bytes after them that
// read are saved and read again, and its animation is read as a timeline
// and written back into the document. Engine exceptions are the expected way to
// refuse input; a crash, a sanitizer report or a value that does not read
// back the same is a finding.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/animation.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/thumbnail.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::psd;

namespace {

template <class T>
void as(const ImageResource& r) {
    try {
        const T v = decode_resource_as<T>(r);
        ImageResource again = r;
        again.data = encode_resource(v);
        const T w = decode_resource_as<T>(again);
        if (encode_resource(w) != again.data) std::abort();  // a value that reads back otherwise
        if constexpr (std::is_same_v<T, Thumbnail>) (void)thumbnail_argb(v, r.id == resource_id::thumbnail_ps4);
        if constexpr (std::is_same_v<T, UnicodeAlphaNames>) (void)split_alpha_names(join_alpha_names(v));
        if constexpr (std::is_same_v<T, BackgroundColor>) (void)color_structure_to_argb(v.color);
    } catch (const Exception&) {
    }
}

// A 1x1 document whose resource section holds `section`.
std::vector<std::uint8_t> with_section(std::span<const std::uint8_t> section) {
    static const std::vector<std::uint8_t> plain = [] {
        MemoryStream out;
        Document::create(1, 1).save(out);
        return out.take_bytes();
    }();
    // The section lengths are big-endian like a four-character code.
    auto u32 = [](const std::uint8_t* p) { return fourcc(std::string_view(reinterpret_cast<const char*>(p), 4)); };
    const std::size_t at = 26 + 4 + u32(plain.data() + 26);
    std::vector<std::uint8_t> b(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(at));
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(section.size() >> (24 - 8 * i)));
    b.insert(b.end(), section.begin(), section.end());
    b.insert(b.end(), plain.begin() + static_cast<std::ptrdiff_t>(at + 4 + u32(plain.data() + at)), plain.end());
    return b;
}

auto blocks_of(const Document& d) {
    std::vector<std::tuple<FourCC, std::uint16_t, std::vector<std::uint8_t>, std::vector<std::uint8_t>>> out;
    for (const ImageResource& r : d.resources().items()) out.emplace_back(r.signature, r.id, r.name, r.data);
    return std::pair(out, d.resources().trailing);
}

void as_section(std::span<const std::uint8_t> section) {
    Document d;
    try {
        d = Document::open(std::make_shared<MemoryStream>(with_section(section), false));
    } catch (const Exception&) {
        return;
    }
    try {
        Document edited = d;
        animation::Timeline::read(d).write(edited);
    } catch (const Exception&) {
    }
    // The save may bring the blocks that follow the layers up to date:
    // from then on, a save and a read give back what they were given.
    auto saved = [](const Document& doc) {
        MemoryStream out;
        doc.save(out);
        return Document::open(std::make_shared<MemoryStream>(out.take_bytes(), false));
    };
    Document back;
    try {
        back = saved(d);
    } catch (const Exception&) {
        return;
    }
    if (blocks_of(saved(back)) != blocks_of(back)) std::abort();  // the section does not read back the same
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    as_section(std::span(data, size));
    if (size < 2) return 0;
    ImageResource r;
    r.id = static_cast<std::uint16_t>((data[0] << 8) | data[1]);
    r.data.assign(data + 2, data + size);
    try {
        (void)decode_resource(r);
    } catch (const Exception&) {
    }
    as<ResolutionInfo>(r);
    as<PixelAspectRatio>(r);
    as<Thumbnail>(r);
    as<GridAndGuides>(r);
    as<PrintFlagsInfo>(r);
    as<PrintScale>(r);
    as<BorderInfo>(r);
    as<BackgroundColor>(r);
    as<Int32Resource>(r);
    as<Int16ListResource>(r);
    as<LayerSelectionIds>(r);
    as<UnicodeAlphaNames>(r);
    as<QuickMaskInfo>(r);
    as<PathResource>(r);
    as<UrlList>(r);
    as<VersionInfo>(r);
    return 0;
}
