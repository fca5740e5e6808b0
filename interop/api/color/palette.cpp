#include "gen/interop/color/color_palette_helper_model.hpp"
#include "gen/interop/color/color_palette_model.hpp"
#include "gen/interop/color/i_color_palette_model.hpp"  // first: palette.hpp needs the interface before the classes
#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

// ----------------------------------------------------------- ColorPalette

std::shared_ptr<ColorPalette> ColorPaletteModel::of(std::shared_ptr<engine::drawing::IColorPalette> palette) {
    auto own = std::dynamic_pointer_cast<Engine>(std::move(palette));
    if (!own) throw engine::NotSupportedException("The engine made a palette that is not a ColorPalette.");
    return std::make_shared<ColorPalette>(std::move(own));
}

const engine::drawing::IColorPalette* engine_palette(const std::shared_ptr<IColorPalette>& palette) {
    if (!palette) return nullptr;
    auto* own = dynamic_cast<const EnginePaletteModel*>(palette.get());
    if (!own) throw engine::NotImplementedException("not implemented: palettes without an engine palette as arguments");
    return own->palette_of_engine();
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

}  // namespace vemora::interop::api
