/*
 * The one factory here returns a new, default-constructed shared object on each call.
 */
#include "gen/interop/palettehelper/palettehelper/adjust_palette_model.hpp"

namespace vemora::interop::api::palettehelper {

std::shared_ptr<AdjustPalette> AdjustPalette::ctor_000_AdjustPalette() {
    return std::make_shared<AdjustPalette>();
}

}  // namespace vemora::interop::api::palettehelper
