// WarpSettings: a view of the warp descriptor of a text layer or a placed
// layer (engine/psd/warp.hpp reads and writes it). A layer hands its own
// descriptor and a callback that stores the edited descriptor back into its
// record; settings made from Python own a fresh descriptor.
#pragma once

#include "gen/interop/layers/fileformats/psd/layers/warp/warp_settings_base.hpp"
#include "vemora/engine/psd/descriptor.hpp"

#include <functional>
#include <memory>

namespace vemora::interop::api::fileformats::psd::layers::warp {

struct WarpState {
    std::shared_ptr<engine::psd::descriptor::Descriptor> descriptor;  // never null
    // Called after every edit (null: nothing to store back).
    std::function<void(const engine::psd::descriptor::Descriptor&)> written;
    // How finely the warp is rendered: the number of the RenderQuality
    // member. Files do not store it.
    std::int32_t render_quality = 60;
};

class WarpSettingsModel : public EngineObject<gen::WarpSettingsBase, WarpState> {
public:
    using EngineObject::EngineObject;
    engine::psd::descriptor::Descriptor& warp() const { return *object->descriptor; }
    std::int32_t render_quality() const { return object->render_quality; }
    void changed() const {
        if (object->written) object->written(*object->descriptor);
    }
};

// Settings over a layer's warp descriptor.
std::shared_ptr<WarpSettings> warp_settings_over(
    std::shared_ptr<engine::psd::descriptor::Descriptor> descriptor,
    std::function<void(const engine::psd::descriptor::Descriptor&)> written);

// The cells per patch side a render quality asks of the mesh renderer.
int subdivision_of(std::int32_t render_quality);

}  // namespace vemora::interop::api::fileformats::psd::layers::warp
