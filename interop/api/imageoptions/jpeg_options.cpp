/*
 * Holds the JPEG encoder's settings and builds the engine's save options from them. Plain values
 * live in options_, while the JFIF, JPEG-LS, EXIF and optimizer records and the colour profiles
 * are kept beside it and merged in by engine_save_options(). A change made to a held record after
 * it was assigned therefore still reaches a later save. EXIF data stays as raw bytes until it is
 * read or assigned, and from then on the record replaces the bytes.
 */
#include "gen/interop/imageoptions/imageoptions/jpeg_options_model.hpp"
#include "gen/interop/imageoptions/imageoptions/rd_optimizer_settings_model.hpp"
#include "gen/interop/xmp/xmp/xmp_packet_wrapper_model.hpp"

namespace vemora::interop::api::imageoptions {

namespace jpeg = fileformats::jpeg;
namespace ef = engine::formats;

// Works on a copy of options_, so saving does not alter these options and can be repeated.
// fill_base adds what the common base holds, and the records kept beside options_ then overwrite
// their fields.
engine::image::SaveOptions JpegOptionsModel::engine_save_options() const {
    ef::JpegOptions out = options_;
    fill_base(out);
    // One assignment: a reset followed by an assignment makes GCC warn of
    // a vector read uninitialised, which it never is.
    out.jfif = jfif_ ? std::optional<ef::JfifData>(*jfif_->object) : std::nullopt;
    // options_ may still carry a preset taken over by of(). Without the reset, a preset later set
    // to null through the property would be written all the same.
    out.jpeg_ls_preset.reset();
    if (jpeg_ls_preset_) out.jpeg_ls_preset = *jpeg_ls_preset_->object;
    // When the record was never touched, the bytes in options_.exif_data go out as they are,
    // without a round trip through the parser.
    if (exif_touched_) {
        // None assigned: no EXIF data, not even the image's own.
        out.exif_data = exif_ ? exif_->tiff_structure() : std::vector<std::uint8_t>{};
        out.keep_image_exif = exif_ != nullptr;
    }
    out.rd_opt_settings.reset();
    if (rd_opt_) out.rd_opt_settings = *rd_opt_->object;
    // Both profiles are overwritten whatever options_ holds, so the profile properties are the one
    // source for them.
    out.rgb_color_profile = rgb_profile_.bytes();
    out.cmyk_color_profile = cmyk_profile_.bytes();
    return out;
}

// options_ is copied by value, but the records are shared pointers: editing the JFIF record of the
// copy also changes that of the original, while assigning a new one does not. exif_touched_ must
// travel with exif_, or a copy whose EXIF was set to null would write the raw bytes again.
std::shared_ptr<ImageOptionsBase> JpegOptionsModel::clone_options() const {
    auto copy = JpegOptions::ctor_000_JpegOptions();
    copy->options_ = options_;
    copy->jfif_ = jfif_;
    copy->jpeg_ls_preset_ = jpeg_ls_preset_;
    copy->exif_ = exif_;
    copy->exif_touched_ = exif_touched_;
    copy->rgb_profile_ = rgb_profile_;
    copy->cmyk_profile_ = cmyk_profile_;
    copy->rd_opt_ = rd_opt_;
    copy->copy_base_from(*this);
    return copy;
}

// The JFIF and JPEG-LS records are rebuilt as new objects, so later edits do not reach the options
// passed in. EXIF is not parsed here; its bytes wait in options_ for get_ExifData.
std::shared_ptr<JpegOptions> JpegOptionsModel::of(const ef::JpegOptions& options) {
    auto model = JpegOptions::ctor_000_JpegOptions();
    model->options_ = options;
    model->take_base(options);
    // Leaving the profiles in options_ alone would lose them, as engine_save_options() takes them
    // from these properties.
    model->rgb_profile_.set_bytes(options.rgb_color_profile);
    model->cmyk_profile_.set_bytes(options.cmyk_color_profile);
    if (options.jfif) model->jfif_ = std::make_shared<jpeg::JFIFData>(std::make_shared<ef::JfifData>(*options.jfif));
    if (options.jpeg_ls_preset)
        model->jpeg_ls_preset_ = std::make_shared<jpeg::JpegLsPresetCodingParameters>(
            std::make_shared<ef::JpegLsPresetCodingParameters>(*options.jpeg_ls_preset));
    return model;
}

std::shared_ptr<JpegOptions> JpegOptions::ctor_000_JpegOptions() {
    return std::make_shared<JpegOptions>();
}
std::shared_ptr<JpegOptions> JpegOptions::ctor_001_JpegOptions(const std::shared_ptr<JpegOptions>& jpeg_options) {
    return copy_of(jpeg_options, "jpegOptions");
}

std::shared_ptr<RdOptimizerSettings> JpegOptions::get_RdOptSettings() {
    return rd_opt_;
}
void JpegOptions::set_RdOptSettings(const std::shared_ptr<RdOptimizerSettings>& v) {
    rd_opt_ = v;
}

int32_t JpegOptions::get_DefaultMemoryAllocationLimit() {
    return options_.default_memory_allocation_limit;
}
// Zero is accepted; only negative limits are refused.
void JpegOptions::set_DefaultMemoryAllocationLimit(int32_t v) {
    if (v < 0) throw engine::ArgumentOutOfRangeException("The memory limit cannot be negative. (Parameter 'value')");
    options_.default_memory_allocation_limit = v;
}
std::shared_ptr<xmp::XmpPacketWrapper> JpegOptions::get_XmpData() {
    return ImageOptionsBase::get_XmpData();
}
void JpegOptions::set_XmpData(const std::shared_ptr<xmp::XmpPacketWrapper>& v) {
    ImageOptionsBase::set_XmpData(v);
}
std::shared_ptr<jpeg::JFIFData> JpegOptions::get_Jfif() {
    return jfif_;
}
void JpegOptions::set_Jfif(const std::shared_ptr<jpeg::JFIFData>& v) {
    jfif_ = v;
}
// Parses the stored bytes on the first read. From then on a save writes the record's own TIFF
// structure, so even a plain read changes where the EXIF output comes from. With no bytes stored
// and nothing assigned it returns null and leaves the flag unset.
std::shared_ptr<exif::JpegExifData> JpegOptions::get_ExifData() {
    if (!exif_touched_ && !options_.exif_data.empty()) {
        exif_ = exif::JpegExifData::parse(options_.exif_data);
        // Set only after parse has returned: if parse throws, the raw bytes stay in force and the
        // next read tries again.
        exif_touched_ = true;
    }
    return exif_;
}
// The flag makes an assigned null count as a removal, where otherwise it would look like EXIF that
// was never touched.
void JpegOptions::set_ExifData(const std::shared_ptr<exif::JpegExifData>& v) {
    exif_ = v;
    exif_touched_ = true;
}
String JpegOptions::get_Comment() {
    return options_.comment;
}
// Null is stored as empty text, so the getter then returns an empty string and not null.
void JpegOptions::set_Comment(const String& v) {
    options_.comment = v.value_or(std::string());
}
jpeg::JpegCompressionMode JpegOptions::get_CompressionType() {
    return static_cast<jpeg::JpegCompressionMode>(options_.compression_type);
}
void JpegOptions::set_CompressionType(jpeg::JpegCompressionMode v) {
    options_.compression_type = static_cast<ef::JpegCompressionMode>(v);
}
jpeg::JpegCompressionColorMode JpegOptions::get_ColorType() {
    return static_cast<jpeg::JpegCompressionColorMode>(options_.color_type);
}
void JpegOptions::set_ColorType(jpeg::JpegCompressionColorMode v) {
    options_.color_type = static_cast<ef::JpegCompressionColorMode>(v);
}
uint8_t JpegOptions::get_BitsPerChannel() {
    return options_.bits_per_channel;
}
void JpegOptions::set_BitsPerChannel(uint8_t v) {
    options_.bits_per_channel = v;
}
int32_t JpegOptions::get_Quality() {
    return options_.quality;
}
// Both ends are allowed: 1 and 100 are stored, 0 and 101 are refused and the old quality stays.
void JpegOptions::set_Quality(int32_t v) {
    if (v < 1 || v > 100)
        throw engine::ArgumentOutOfRangeException("The quality must be from 1 to 100. (Parameter 'value')");
    options_.quality = v;
}
// Computed by the engine options on each call, so it follows the current settings and has no
// setter.
int32_t JpegOptions::get_ScaledQuality() {
    return options_.scaled_quality();
}
int32_t JpegOptions::get_JpegLsAllowedLossyError() {
    return options_.jpeg_ls_allowed_lossy_error;
}
void JpegOptions::set_JpegLsAllowedLossyError(int32_t v) {
    options_.jpeg_ls_allowed_lossy_error = v;
}
jpeg::JpegLsInterleaveMode JpegOptions::get_JpegLsInterleaveMode() {
    return static_cast<jpeg::JpegLsInterleaveMode>(options_.jpeg_ls_interleave_mode);
}
void JpegOptions::set_JpegLsInterleaveMode(jpeg::JpegLsInterleaveMode v) {
    options_.jpeg_ls_interleave_mode = static_cast<ef::JpegLsInterleaveMode>(v);
}
std::shared_ptr<jpeg::JpegLsPresetCodingParameters> JpegOptions::get_JpegLsPreset() {
    return jpeg_ls_preset_;
}
void JpegOptions::set_JpegLsPreset(const std::shared_ptr<jpeg::JpegLsPresetCodingParameters>& v) {
    jpeg_ls_preset_ = v;
}

namespace {

// Turns the empty list, which stands for factors not set, back into null.
ByteArray sampling_result(const std::vector<std::uint8_t>& factors) {
    if (factors.empty()) return std::nullopt;
    return factors;
}

// Checks each factor before it copies the bytes, so {2, 1, 1} is stored while {2, 0, 1} throws and
// leaves the old factors. Null gives an empty list, and so does an array of length zero, which
// therefore reads back as null.
std::vector<std::uint8_t> sampling_arg(const Bytes& v) {
    if (v.is_null()) return {};
    for (std::int32_t i = 0; i < v.length; ++i)
        if (v.data[i] < 1 || v.data[i] > 4)
            throw engine::ArgumentOutOfRangeException("A sampling factor must be from 1 to 4. (Parameter 'value')");
    return std::vector<std::uint8_t>(v.data, v.data + v.length);
}

}  // namespace

ByteArray JpegOptions::get_HorizontalSampling() {
    return sampling_result(options_.horizontal_sampling);
}
void JpegOptions::set_HorizontalSampling(const Bytes& v) {
    options_.horizontal_sampling = sampling_arg(v);
}
ByteArray JpegOptions::get_VerticalSampling() {
    return sampling_result(options_.vertical_sampling);
}
// The number of factors is not compared with that of the horizontal ones here, so the two may be
// set in either order.
void JpegOptions::set_VerticalSampling(const Bytes& v) {
    options_.vertical_sampling = sampling_arg(v);
}
jpeg::SampleRoundingMode JpegOptions::get_SampleRoundingMode() {
    return static_cast<jpeg::SampleRoundingMode>(options_.sample_rounding_mode);
}
void JpegOptions::set_SampleRoundingMode(jpeg::SampleRoundingMode v) {
    options_.sample_rounding_mode = static_cast<ef::SampleRoundingMode>(v);
}
bool JpegOptions::get_PreblendAlphaIfPresent() {
    return options_.preblend_alpha_if_present;
}
void JpegOptions::set_PreblendAlphaIfPresent(bool v) {
    options_.preblend_alpha_if_present = v;
}
::vemora::interop::api::ResolutionUnit JpegOptions::get_ResolutionUnit() {
    return static_cast<::vemora::interop::api::ResolutionUnit>(options_.resolution_unit);
}
void JpegOptions::set_ResolutionUnit(::vemora::interop::api::ResolutionUnit v) {
    options_.resolution_unit = static_cast<ef::ResolutionUnit>(v);
}

}  // namespace vemora::interop::api::imageoptions
