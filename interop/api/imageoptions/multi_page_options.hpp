// MultiPageOptions: the page (or layer) selection of a multi-page save.
// The arrays may be null, as .NET arrays may; the engine selection reads a
// null array as an empty one.
#pragma once

#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/image/int_range_model.hpp"
#include "gen/interop/imageoptions/imageoptions/multi_page_mode_model.hpp"
#include "gen/interop/imageoptions/imageoptions/multi_page_options_base.hpp"
#include "vemora/engine/formats/image_format.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vemora::interop::api::imageoptions {

class VectorRasterizationOptions;

class MultiPageOptionsModel : public gen::MultiPageOptionsBase {
public:
    // What a save selects by.
    engine::formats::MultiPageSelection selection() const;

protected:
    std::optional<std::vector<std::int32_t>> pages_;
    std::optional<std::vector<std::string>> titles_;
    std::optional<std::vector<std::string>> layer_names_;
    engine::drawing::Rectangle export_area_;
    std::int32_t mode_ = static_cast<std::int32_t>(engine::formats::MultiPageSelection::Mode::AllPages);
    bool merge_layers_ = false;
    std::shared_ptr<Array<std::shared_ptr<VectorRasterizationOptions>>> page_rasterization_;
};

}  // namespace vemora::interop::api::imageoptions
