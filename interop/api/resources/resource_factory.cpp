// The class of each image-resource id, for the blocks a document hands out.
#include "gen/interop/resources/fileformats/psd/resources/animated_data_section_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/background_color_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/border_information_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/caption_digest_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/color_halftone_information_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/color_transfer_functions_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/document_specific_ids_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/global_altitude_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/global_angle_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/grid_and_guides_resouce_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/icc_profile_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/icc_untagged_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/layer_group_information_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/layer_groups_enabled_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/layer_selection_ids_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/layer_state_information_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/pixel_aspect_ratio_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/print_flags_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/print_scale_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/quick_mask_information_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/resolution_info_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/thumbnail_4_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/thumbnail_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/transparency_index_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/unicode_alpha_names_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/unknown_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/url_list_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/version_info_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/watermark_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/working_path_resource_model.hpp"
#include "gen/interop/resources/fileformats/psd/resources/xmp_resource_model.hpp"
#include "vemora/engine/psd/animation.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

namespace id = engine::psd::resource_id;

// Chooses the class from the id alone and returns a new block in its default state; no data is
// passed in, so the caller has to attach the real resource. The class must match the id, because a
// typed block decodes its bytes in the layout of its own value type and would misread those of
// another. There is no case for the animation block, so this overload never returns an
// AnimatedDataSectionResource; the overload below does. To support another id, add its case here
// and include the header of its model.
std::shared_ptr<ResourceBlock> make_resource_block(std::uint16_t rid) {
    switch (rid) {
        // Until a resource is attached, this block reports the 72 by 72 resolution set by its
        // constructor.
        case id::resolution_info:
            return std::make_shared<ResolutionInfoResource>();
        case id::border_info:
            return std::make_shared<BorderInformationResource>();
        case id::background_color:
            return std::make_shared<BackgroundColorResource>();
        case id::color_halftone:
            return std::make_shared<ColorHalftoneInformationResource>();
        case id::color_transfer:
            return std::make_shared<ColorTransferFunctionsResource>();
        case id::quick_mask:
            return std::make_shared<QuickMaskInformationResource>();
        case id::layer_state:
            return std::make_shared<LayerStateInformationResource>();
        case id::working_path:
            return std::make_shared<WorkingPathResource>();
        case id::layer_group_info:
            return std::make_shared<LayerGroupInformationResource>();
        case id::grid_and_guides:
            return std::make_shared<GridAndGuidesResouce>();
        // The two thumbnail ids need separate classes although their pixels are handled by the
        // same code: the id a block carries decides whether its JPEG is read and written in BGR
        // order.
        case id::thumbnail_ps4:
            return std::make_shared<Thumbnail4Resource>();
        case id::thumbnail:
            return std::make_shared<ThumbnailResource>();
        // The angle and the altitude, further down, are both held as an Int32Resource, so swapping
        // their classes would still decode without complaint. Only the id keeps them apart.
        case id::global_angle:
            return std::make_shared<GlobalAngleResource>();
        case id::icc_profile:
            return std::make_shared<IccProfileResource>();
        // A new watermark block holds a single zero byte, so it reads as not being a watermark
        // until it is attached or set.
        case id::watermark:
            return std::make_shared<WatermarkResource>();
        case id::icc_untagged:
            return std::make_shared<IccUntaggedResource>();
        case id::document_ids_seed:
            return std::make_shared<DocumentSpecificIdsResource>();
        case id::unicode_alpha_names:
            return std::make_shared<UnicodeAlphaNamesResource>();
        case id::transparency_index:
            return std::make_shared<TransparencyIndexResource>();
        case id::global_altitude:
            return std::make_shared<GlobalAltitudeResource>();
        case id::url_list:
            return std::make_shared<UrlListResource>();
        // The block starts from a default VersionInfo, not from the version details of any
        // document.
        case id::version_info:
            return std::make_shared<VersionInfoResource>();
        // Its packet is taken straight from the block's bytes, without a typed decode, so
        // attaching the resource is enough to make the packet readable.
        case id::xmp:
            return std::make_shared<XmpResource>();
        case id::caption_digest:
            return std::make_shared<CaptionDigestResource>();
        case id::print_scale:
            return std::make_shared<PrintScaleResource>();
        // Like the others, it holds a default ratio at first; the check for a positive ratio sits
        // in the setter and is not applied to attached data.
        case id::pixel_aspect_ratio:
            return std::make_shared<PixelAspectRatioResource>();
        case id::layer_selection_ids:
            return std::make_shared<LayerSelectionIdsResource>();
        case id::layer_groups_enabled:
            return std::make_shared<LayerGroupsEnabledResource>();
        case id::print_flags_info:
            return std::make_shared<PrintFlagsResource>();
        // An id without a case still gets a block, so the result is never null and an unfamiliar
        // resource does not stop a document from being listed. The id is not handed to the new
        // object, which learns it only when the caller attaches the resource.
        default:
            return std::make_shared<UnknownResource>();
    }
}

// Reads the resource only to choose a class; neither its id nor its data is stored in the block
// returned, so attaching is still up to the caller. The animation test has to come first, because
// the switch on the id cannot recognise that block and would return some other class for it.
std::shared_ptr<ResourceBlock> make_resource_block(const engine::psd::ImageResource& resource) {
    // The animation block is a plug-in resource known by its data.
    if (engine::psd::animation::is_animation_resource(resource)) return std::make_shared<AnimatedDataSectionResource>();
    // Passing the id selects the overload above, which handles everything that is not animation
    // data.
    return make_resource_block(resource.id);
}

}  // namespace vemora::interop::api::fileformats::psd::resources
