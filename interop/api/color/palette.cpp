#include "gen/interop/color/i_color_palette_model.hpp"  // first: palette.hpp needs the interface before the classes
#include "api/convert.hpp"
#include "gen/interop/color/color_palette_helper_model.hpp"
#include "gen/interop/color/color_palette_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

// ----------------------------------------------------------- ColorPalette

using Ptr = ColorPalette::Ptr;

Ptr ColorPalette::ctor_000_ColorPalette(const IntArray& argb_32_entries, bool is_compact_palette) {
    return std::make_shared<ColorPalette>(std::make_shared<Engine>(engine_array(argb_32_entries), is_compact_palette));
}
Ptr ColorPalette::ctor_001_ColorPalette(const IntArray& argb_32_entries) {
    return std::make_shared<ColorPalette>(std::make_shared<Engine>(engine_array(argb_32_entries)));
}
Ptr ColorPalette::ctor_002_ColorPalette(const ColorArray& entries, bool is_compact_palette) {
    return std::make_shared<ColorPalette>(std::make_shared<Engine>(engine_array(entries), is_compact_palette));
}
Ptr ColorPalette::ctor_003_ColorPalette(const ColorArray& entries) {
    return std::make_shared<ColorPalette>(std::make_shared<Engine>(engine_array(entries)));
}
Ptr ColorPalette::call_000_CopyPalette(const std::shared_ptr<IColorPalette>& color_palette, bool use_compact_palette) {
    return std::make_shared<ColorPalette>(Engine::copy_palette(engine_palette(color_palette), use_compact_palette));
}
Ptr ColorPalette::call_001_CopyPalette(const std::shared_ptr<IColorPalette>& color_palette) {
    return std::make_shared<ColorPalette>(Engine::copy_palette(engine_palette(color_palette)));
}

ColorPalette::IntArray ColorPalette::get_Argb32Entries() {
    return make_array<std::int32_t>(object->argb_32_entries());
}
ColorPalette::ColorArray ColorPalette::get_Entries() {
    return make_array<Color>(object->entries());
}

Ptr ColorPalette::of(std::shared_ptr<engine::drawing::IColorPalette> palette) {
    auto own = std::dynamic_pointer_cast<Engine>(std::move(palette));
    if (!own) throw engine::NotSupportedException("The engine made a palette that is not a ColorPalette.");
    return std::make_shared<ColorPalette>(std::move(own));
}

const engine::drawing::IColorPalette* engine_palette(const std::shared_ptr<IColorPalette>& palette) {
    if (!palette) return nullptr;
    // ColorPalette is the only palette class modelled so far.
    auto* own = dynamic_cast<ColorPalette*>(palette.get());
    if (!own) throw engine::NotImplementedException("not implemented: palettes other than ColorPalette as arguments");
    return own->object.get();
}

// ----------------------------------------------------- ColorPaletteHelper

std::shared_ptr<IColorPalette> ColorPaletteHelper::call_000_CreateMonochrome() {
    return ColorPalette::of(Engine::create_monochrome());
}
std::shared_ptr<IColorPalette> ColorPaletteHelper::call_000_Create4Bit() {
    return ColorPalette::of(Engine::create_4_bit());
}
std::shared_ptr<IColorPalette> ColorPaletteHelper::call_000_Create4BitGrayscale(bool min_is_white) {
    return ColorPalette::of(Engine::create_4_bit_grayscale(min_is_white));
}
std::shared_ptr<IColorPalette> ColorPaletteHelper::call_000_Create8Bit() {
    return ColorPalette::of(Engine::create_8_bit());
}
std::shared_ptr<IColorPalette> ColorPaletteHelper::call_000_Create8BitGrayscale(bool min_is_white) {
    return ColorPalette::of(Engine::create_8_bit_grayscale(min_is_white));
}
bool ColorPaletteHelper::call_000_HasTransparentColors(const std::shared_ptr<IColorPalette>& palette) {
    return Engine::has_transparent_colors(engine_palette(palette));
}

}  // namespace vemora::interop::api
