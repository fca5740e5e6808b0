/*
 * Applies a colour lookup stored as an ICC profile to single colours, in the colour model it was
 * made for. The constructor turns a device link directly into a transform, or puts an abstract
 * profile between two uses of the model's own profile. What cannot be applied is refused there, so
 * apply works with a valid handle.
 */
#include "vemora/engine/color/lookup.hpp"

#include "color/lcms.hpp"

#include "vemora/engine/error.hpp"

#include <string>

namespace vemora::engine::color {

namespace {

const char* model_name(ColorModel m) {
    switch (m) {
        case ColorModel::Gray:
            return "gray";
        case ColorModel::CMYK:
            return "CMYK";
        case ColorModel::Lab:
            return "Lab";
        default:
            return "RGB";
    }
}

}  // namespace

LookupTransform::LookupTransform(Kind kind, std::span<const std::uint8_t> profile, ColorModel model,
                                 std::span<const std::uint8_t> model_profile)
    : model_(model) {
    if (profile.empty()) throw NotSupportedException("The colour lookup holds no profile.");
    const lcms::Profile lookup = lcms::read(profile);
    if (!lookup) throw ImageLoadException("The colour lookup's profile cannot be read.");
    const cmsUInt32Number type = lcms::format_of(model, lcms::Real::Double);
    const cmsColorSpaceSignature space = lcms::space_of(model);
    // Without optimisation LittleCMS evaluates the profile stages as they are instead of
    // resampling the chain into a coarser table.
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;
    if (kind == Kind::DeviceLink) {
        // In a device link the connection space field names the output space. Both ends must be
        // the model's, since apply writes its result over its input.
        if (cmsGetDeviceClass(lookup.get()) != cmsSigLinkClass || cmsGetColorSpace(lookup.get()) != space ||
            cmsGetPCS(lookup.get()) != space)
            throw NotSupportedException(std::string("The colour lookup's device link does not map ") +
                                        model_name(model) + " colour to itself.");
        handle_ = cmsCreateTransform(lookup.get(), type, nullptr, type, INTENT_PERCEPTUAL, flags);
    } else {
        if (cmsGetDeviceClass(lookup.get()) != cmsSigAbstractClass)
            throw NotSupportedException("The colour lookup's profile is no abstract profile.");
        // The model's own profile, or its default; CMYK has none (no ink
        // model to reach light through).
        lcms::Profile own = lcms::read(model_profile, lcms::space_of(model));
        // An empty, unreadable or mismatched model profile falls back to the default.
        if (!own) own = lcms::default_for(model);
        if (!own)
            throw NotSupportedException(std::string("An abstract colour lookup needs the document's ") +
                                        model_name(model) + " profile.");
        // An abstract profile maps connection space to connection space, so the colour goes from
        // the model into it, through the lookup and back out by the same profile.
        cmsHPROFILE chain[3] = {own.get(), lookup.get(), own.get()};
        handle_ = cmsCreateMultiprofileTransform(chain, 3, type, type, INTENT_PERCEPTUAL, flags);
    }
    if (!handle_) throw NotSupportedException("The colour lookup's profile cannot be applied.");
}

LookupTransform::~LookupTransform() {
    if (handle_) cmsDeleteTransform(handle_);
}

// Values are in LittleCMS's double units: 0..1 for RGB and gray, 0..100 for ink and L, signed a
// and b. The result goes to a local first, then channels() values are copied back.
void LookupTransform::apply(double* values) const {
    double out[4] = {};
    cmsDoTransform(handle_, values, out, 1);
    for (int i = 0; i < channels(); ++i) values[i] = out[i];
}

}  // namespace vemora::engine::color
