// Fuzzes the typed image resources: the first two bytes pick an id, the rest
// is the block's data, read through the handler of the id and in the layout
// of every type; a block that reads is written back and read again, and a
// thumbnail's pixels are decoded. Engine exceptions are the expected way to
// refuse input; a crash, a sanitizer report or a value that does not read
// back the same is a finding.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/thumbnail.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
