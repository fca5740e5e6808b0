// Image.GetDefaultOptions and GetOriginalOptions: options objects of the
// image's own format, as far as its options class is modelled.
#include "gen/interop/image/image_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"

namespace vemora::interop::api {

std::shared_ptr<ImageOptionsBase> Image::call_000_GetDefaultOptions(const std::shared_ptr<Array<ObjectRef>>&) {
    auto defaults = engine::image::default_options(image().file_format());
    if (!defaults)
        throw engine::NotSupportedException(
            "Images of the format " + engine::image::format_name(image().file_format()) + " have no save options.");
    return options_model(*defaults);
}

std::shared_ptr<ImageOptionsBase> Image::call_000_GetOriginalOptions() {
    const auto& original = image().original_options();
    if (!original) return call_000_GetDefaultOptions(nullptr);
    return options_model(*original);
}

}  // namespace vemora::interop::api
