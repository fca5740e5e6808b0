/*
 * Builds engine raw colours from component arrays or a pixel format, and reads their components
 * back. Component models are unwrapped to their engine objects on the way in and wrapped anew on
 * the way out, so the engine colour stays the one place the state lives.
 */
#include "gen/interop/color/pixel_data_format_model.hpp"
#include "gen/interop/psd/fileformats/psd/core/rawcolor/color_component_model.hpp"
#include "gen/interop/psd/fileformats/psd/core/rawcolor/raw_color_helper_model.hpp"
#include "gen/interop/psd/fileformats/psd/core/rawcolor/raw_color_model.hpp"

namespace vemora::interop::api::fileformats::psd::core::rawcolor {

std::shared_ptr<RawColor> RawColor::ctor_000_RawColor(
    const std::shared_ptr<Array<std::shared_ptr<ColorComponent>>>& components) {
    // A null array differs from an empty one: it reaches the engine as nullopt, an empty one as a
    // list of no components.
    if (!components) return std::make_shared<RawColor>(std::make_shared<Engine>(std::nullopt));
    std::vector<engine::psd::ColorComponent::Ptr> engine_components;
    engine_components.reserve(components->items.size());
    // A null entry keeps its place as a null pointer, so positions still match the caller's array.
    for (const auto& c : components->items) engine_components.push_back(c ? c->object : nullptr);
    return std::make_shared<RawColor>(
        std::make_shared<Engine>(engine::drawing::ArrayArg<engine::psd::ColorComponent::Ptr>(engine_components)));
}

std::shared_ptr<RawColor> RawColor::ctor_001_RawColor(
    const std::shared_ptr<::vemora::interop::api::PixelDataFormat>& pixel_data_format, int16_t color_mode) {
    return std::make_shared<RawColor>(
        std::make_shared<Engine>(pixel_data_format ? pixel_data_format->object.get() : nullptr, color_mode));
}

std::shared_ptr<Array<std::shared_ptr<ColorComponent>>> RawColor::get_Components() {
    std::vector<std::shared_ptr<ColorComponent>> out;
    // Array and wrappers are new on each call: editing a component reaches the colour, replacing
    // an array entry does not.
    for (const auto& c : object->components()) out.push_back(std::make_shared<ColorComponent>(c));
    return std::make_shared<Array<std::shared_ptr<ColorComponent>>>(std::move(out));
}

}  // namespace vemora::interop::api::fileformats::psd::core::rawcolor
