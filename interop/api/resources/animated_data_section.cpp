// The animation block of a document as a resource: its key and its
// animation descriptor, a tree of structures over the block's bytes.
#include "api/layerresources/structure_kinds.hpp"
#include "api/layerresources/structures.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/animated_data_section_structure_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/animated_data_section_resource_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/animation.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

namespace epsd = engine::psd;
namespace lr = ::vemora::interop::api::fileformats::psd::layers::layerresources;

// The key of the block that holds the animation descriptor.
String AnimatedDataSectionResource::get_KeyName() {
    return std::string("AnDs");
}

// Each read gives a tree over the block as it is then; the tree holds the
// block, so an edit of a structure reaches the document's resource.
std::shared_ptr<lr::AnimatedDataSectionStructure> AnimatedDataSectionResource::get_AnimatedDataSection() {
    if (!epsd::animation::animation_descriptor(resource().data)) return nullptr;
    auto self = std::static_pointer_cast<AnimatedDataSectionResource>(shared_from_this());
    return lr::wrap_animated_data_section(lr::DescriptorRoot::of_ref(engine::psd::codec_ref(
        [self] {
            std::optional<engine::psd::descriptor::Descriptor> d =
                epsd::animation::animation_descriptor(self->resource().data);
            if (!d) throw engine::FormatException("The animation block holds no animation descriptor.");
            return std::move(*d);
        },
        [self](const engine::psd::descriptor::Descriptor& d) {
            self->resource().data = epsd::animation::with_animation_descriptor(self->resource().data, d);
        })));
}

}  // namespace vemora::interop::api::fileformats::psd::resources
