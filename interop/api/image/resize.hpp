// ImageResizeSettings: the resize mode, smoothing pass and palette options
// of a resize, held as the engine's settings.
#pragma once

#include "gen/interop/image/image_resize_settings_base.hpp"
#include "vemora/engine/imaging/geometry.hpp"

namespace vemora::interop::api {

class ImageResizeSettingsModel : public EngineObject<gen::ImageResizeSettingsBase, engine::imaging::ResizeSettings> {
public:
    using EngineObject::EngineObject;
};

}  // namespace vemora::interop::api
