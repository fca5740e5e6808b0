// Interop objects as the engine's interfaces: palettes, colour converters
// and partial loaders that the engine calls back while it works. Whatever
// object implements the interop interface answers, not only the ones the
// engine made.
#pragma once

#include "gen/interop/color/i_color_converter_model.hpp"
#include "gen/interop/color/i_color_palette_model.hpp"
#include "gen/interop/image/i_partial_argb_32_pixel_loader_model.hpp"
#include "gen/interop/image/i_partial_pixel_loader_model.hpp"
#include "gen/interop/image/i_partial_raw_data_loader_model.hpp"
#include "vemora/engine/drawing/color_converter.hpp"
#include "vemora/engine/drawing/color_palette.hpp"
#include "vemora/engine/imaging/raw_data.hpp"

#include <memory>

namespace vemora::interop::api {

// The engine palette of a palette argument (its own engine object for a
// ColorPalette); null for null.
std::shared_ptr<engine::drawing::IColorPalette> engine_palette_of(const std::shared_ptr<IColorPalette>& palette);
std::shared_ptr<engine::drawing::IColorConverter> engine_converter_of(
    const std::shared_ptr<IColorConverter>& converter);

// A loader argument as the engine's loader, for the duration of a call;
// null for null (the engine refuses it with ArgumentNullException).
class Argb32LoaderAdapter final : public engine::imaging::PartialArgb32PixelLoader {
public:
    explicit Argb32LoaderAdapter(std::shared_ptr<IPartialArgb32PixelLoader> loader) : loader_(std::move(loader)) {}
    engine::imaging::PartialArgb32PixelLoader* get() { return loader_ ? this : nullptr; }
    void process(const engine::drawing::Rectangle& part, std::span<const std::int32_t> pixels,
                 const engine::drawing::Point& start, const engine::drawing::Point& end) override;

private:
    std::shared_ptr<IPartialArgb32PixelLoader> loader_;
};

// Colour loaders receive the same bands as colours.
class ColorLoaderAdapter final : public engine::imaging::PartialArgb32PixelLoader {
public:
    explicit ColorLoaderAdapter(std::shared_ptr<IPartialPixelLoader> loader) : loader_(std::move(loader)) {}
    engine::imaging::PartialArgb32PixelLoader* get() { return loader_ ? this : nullptr; }
    void process(const engine::drawing::Rectangle& part, std::span<const std::int32_t> pixels,
                 const engine::drawing::Point& start, const engine::drawing::Point& end) override;

private:
    std::shared_ptr<IPartialPixelLoader> loader_;
};

class RawLoaderAdapter final : public engine::imaging::PartialRawDataLoader {
public:
    explicit RawLoaderAdapter(std::shared_ptr<IPartialRawDataLoader> loader) : loader_(std::move(loader)) {}
    engine::imaging::PartialRawDataLoader* get() { return loader_ ? this : nullptr; }
    void process(const engine::drawing::Rectangle& part, std::span<const std::uint8_t> data,
                 const engine::drawing::Point& start, const engine::drawing::Point& end) override;

private:
    std::shared_ptr<IPartialRawDataLoader> loader_;
};

}  // namespace vemora::interop::api
