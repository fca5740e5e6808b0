// The kinds of smart filter: each reads and writes its own settings in the
// entry it stands for.
#pragma once

#include "api/layers/smart_filter.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/add_noise_smart_filter_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/displace_smart_filter_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/gaussian_blur_smart_filter_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/sharpen_smart_filter_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/unknown_smart_filter_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::smartfilters {

// Gives the kinds of smart filter their model classes, which add no fields or code of their own to
// the generated bases. The entry a filter reads and edits is bound through SmartFilterModel, and
// filter_over picks the class from the kind found in that entry. A kind without a class here is
// held by the unknown filter, so a list with foreign filters still loads.
class UnknownSmartFilterModel : public gen::UnknownSmartFilterBase {};
class AddNoiseSmartFilterModel : public gen::AddNoiseSmartFilterBase {};
class DisplaceSmartFilterModel : public gen::DisplaceSmartFilterBase {};
class SharpenSmartFilterModel : public gen::SharpenSmartFilterBase {};
class GaussianBlurSmartFilterModel : public gen::GaussianBlurSmartFilterBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::smartfilters
