/*
 * Keeps the settings of a PSD or PSB save as plain numbers and turns them into the engine's
 * PsdOptions when a save asks for them. Setters store what they are given, and engine_save_options
 * does the casts, reads the background colour and the resource blocks, and throws for those it
 * cannot use. The compression goes with the flag as_stored_: while the flag is set, the save is
 * given no compression. Options can start from defaults, from other options, from engine options
 * or from an open document, and the last of these sets that flag.
 */
#include "gen/interop/imageoptions/imageoptions/psd_options_model.hpp"

#include "gen/interop/psd/fileformats/psd/color_modes_model.hpp"
#include "gen/interop/psd/fileformats/psd/compression_method_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_version_model.hpp"
#include "gen/interop/xmp/xmp/xmp_packet_wrapper_model.hpp"

namespace vemora::interop::api::imageoptions {

namespace epsd = engine::psd;

// The engine options; values no reader would open the output of are
// refused by the save (check_psd_options), not here, so that options can
// be set in any order.
engine::image::SaveOptions PsdOptionsModel::engine_save_options() const {
    engine::image::PsdOptions out;
    // The base writes the settings shared by the formats; the PSD fields follow in the same
    // object.
    fill_base(out);
    out.color_mode = static_cast<epsd::ColorMode>(color_mode_);
    out.channel_bits_count = channel_bits_;
    out.channels_count = channels_;
    // An absent compression is how the engine is told to keep the channels as stored, so
    // compression_ is held back while the flag is set.
    if (!as_stored_) out.compression = static_cast<epsd::Compression>(compression_);
    // A version the enumeration cannot hold is passed as one the save
    // refuses by name.
    out.version = static_cast<epsd::PsdVersion>(version_ >= 0 && version_ <= 255 ? version_ : 0);
    out.drop_text_engine_data = drop_text_engine_data_;
    out.refresh_merged = refresh_merged_;
    out.update_metadata = update_metadata_;
    if (background_contents_) {
        try {
            // The colour is converted at each call, so a colour that cannot be expressed as RGB
            // fractions shows up at the save and not when it was assigned.
            out.background_contents = background_contents_->object->rgb_fractions();
        } catch (const engine::NotSupportedException& e) {
            // The exception type stays the same, so existing handlers still match, and the
            // property name in front tells the caller which option was refused.
            throw engine::NotSupportedException(std::string("PsdOptions.BackgroundContents: ") + e.what());
        }
    }
    // Null and empty differ: a null array leaves the document's own resources in place, while an
    // empty one hands over an empty list that replaces them.
    if (resources_) {
        std::vector<epsd::ImageResource> resources;
        for (const auto& block : resources_->items) {
            // The list is still local here, so a null entry ends the call without changing these
            // options.
            if (!block) throw engine::ArgumentNullException("A resource block of the options is null.");
            resources.push_back(block->resource());
        }
        out.resources = std::move(resources);
    }
    return out;
}

// Copies field by field, so a field added to the class must be added here too. The background
// colour and the resource array are shared with the source, and an edit inside either one shows in
// both objects.
std::shared_ptr<ImageOptionsBase> PsdOptionsModel::clone_options() const {
    auto copy = PsdOptions::ctor_000_PsdOptions();
    copy->version_ = version_;
    copy->compression_ = compression_;
    copy->as_stored_ = as_stored_;
    copy->color_mode_ = color_mode_;
    copy->channel_bits_ = channel_bits_;
    copy->channels_ = channels_;
    copy->drop_text_engine_data_ = drop_text_engine_data_;
    copy->refresh_merged_ = refresh_merged_;
    copy->update_metadata_ = update_metadata_;
    copy->background_contents_ = background_contents_;
    copy->resources_ = resources_;
    copy->copy_base_from(*this);
    return copy;
}

std::shared_ptr<PsdOptions> PsdOptionsModel::of(const engine::image::PsdOptions& options) {
    auto model = PsdOptions::ctor_000_PsdOptions();
    model->take_base(options);
    model->color_mode_ = static_cast<std::int16_t>(options.color_mode);
    model->channel_bits_ = static_cast<std::int16_t>(options.channel_bits_count);
    model->channels_ = static_cast<std::int16_t>(options.channels_count);
    // Mirrors engine_save_options: no compression in the engine options means as stored.
    // compression_ then keeps its default of 1, which the getter reports although the save does
    // not use it.
    model->as_stored_ = !options.compression;
    if (options.compression) model->compression_ = static_cast<std::int16_t>(*options.compression);
    // Without a version the model stays at its default of 1.
    if (options.version) model->version_ = static_cast<std::int32_t>(*options.version);
    return model;
}

std::shared_ptr<PsdOptions> PsdOptions::ctor_000_PsdOptions() {
    return std::make_shared<PsdOptions>();
}
std::shared_ptr<PsdOptions> PsdOptions::ctor_001_PsdOptions(const std::shared_ptr<PsdOptions>& options) {
    return copy_of(options, "options");
}
// The document's own settings: saving with them writes the document as it
// is, its unchanged channels as stored.
std::shared_ptr<PsdOptions> PsdOptions::ctor_002_PsdOptions(const std::shared_ptr<fileformats::psd::PsdImage>& image) {
    if (!image) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'image')");
    auto model = PsdOptions::ctor_000_PsdOptions();
    const epsd::Document& d = image->document();
    model->color_mode_ = static_cast<std::int16_t>(d.color_mode());
    model->channel_bits_ = static_cast<std::int16_t>(d.depth());
    model->channels_ = static_cast<std::int16_t>(d.header().channels);
    model->version_ = image->get_Version();
    // The document's compression is recorded so that the getter can report it, but the flag on the
    // next line keeps it out of the save until set_CompressionMethod is called.
    model->compression_ = static_cast<std::int16_t>(image->get_Compression());
    model->as_stored_ = true;
    // A document without a packet leaves the XMP state of the new options untouched.
    if (auto xmp = image->get_XmpData()) model->set_XmpData(xmp);
    return model;
}

std::shared_ptr<xmp::XmpPacketWrapper> PsdOptions::get_XmpData() {
    return ImageOptionsBase::get_XmpData();
}
void PsdOptions::set_XmpData(const std::shared_ptr<xmp::XmpPacketWrapper>& v) {
    ImageOptionsBase::set_XmpData(v);
}

int32_t PsdOptions::get_Version() {
    return version_;
}
// Stored unchecked: 300 is accepted here, becomes 0 in engine_save_options and is then refused by
// the save.
void PsdOptions::set_Version(int32_t v) {
    version_ = v;
}
// A second view of version_, the field behind get_Version; whichever of the two setters ran last
// decides.
fileformats::psd::PsdVersion PsdOptions::get_PsdVersion() {
    return static_cast<fileformats::psd::PsdVersion>(version_);
}
void PsdOptions::set_PsdVersion(fileformats::psd::PsdVersion v) {
    version_ = static_cast<std::int32_t>(v);
}
fileformats::psd::CompressionMethod PsdOptions::get_CompressionMethod() {
    return static_cast<fileformats::psd::CompressionMethod>(compression_);
}
// Clears the as-stored flag even when the value is the one already held. After loading from a
// document with method 1, setting 1 again makes the save ask for method 1 instead of keeping the
// channels as stored.
void PsdOptions::set_CompressionMethod(fileformats::psd::CompressionMethod v) {
    compression_ = static_cast<std::int16_t>(v);
    as_stored_ = false;
}
fileformats::psd::ColorModes PsdOptions::get_ColorMode() {
    return static_cast<fileformats::psd::ColorModes>(color_mode_);
}
void PsdOptions::set_ColorMode(fileformats::psd::ColorModes v) {
    color_mode_ = static_cast<std::int16_t>(v);
}
int16_t PsdOptions::get_ChannelBitsCount() {
    return channel_bits_;
}
void PsdOptions::set_ChannelBitsCount(int16_t v) {
    channel_bits_ = v;
}
int16_t PsdOptions::get_ChannelsCount() {
    return channels_;
}
void PsdOptions::set_ChannelsCount(int16_t v) {
    channels_ = v;
}

std::shared_ptr<Array<std::shared_ptr<fileformats::psd::ResourceBlock>>> PsdOptions::get_Resources() {
    return resources_;
}
void PsdOptions::set_Resources(const std::shared_ptr<Array<std::shared_ptr<fileformats::psd::ResourceBlock>>>& v) {
    resources_ = v;
}
bool PsdOptions::get_RemoveGlobalTextEngineResource() {
    return drop_text_engine_data_;
}
void PsdOptions::set_RemoveGlobalTextEngineResource(bool v) {
    drop_text_engine_data_ = v;
}
bool PsdOptions::get_RefreshImagePreviewData() {
    return refresh_merged_;
}
void PsdOptions::set_RefreshImagePreviewData(bool v) {
    refresh_merged_ = v;
}
bool PsdOptions::get_UpdateMetadata() {
    return update_metadata_;
}
void PsdOptions::set_UpdateMetadata(bool v) {
    update_metadata_ = v;
}
std::shared_ptr<fileformats::psd::core::rawcolor::RawColor> PsdOptions::get_BackgroundContents() {
    return background_contents_;
}
void PsdOptions::set_BackgroundContents(const std::shared_ptr<fileformats::psd::core::rawcolor::RawColor>& v) {
    background_contents_ = v;
}

}  // namespace vemora::interop::api::imageoptions
