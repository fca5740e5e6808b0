// Image.Save and CanSave with save options: the options object gives the
// engine options of its format, which the engine image encodes with.
#include "gen/interop/image/image_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"

namespace vemora::interop::api {

namespace {

// Null is refused here, so each Save overload and CanSave throws instead of falling back on
// default options.
engine::image::SaveOptions engine_options(const std::shared_ptr<ImageOptionsBase>& options, const char* parameter) {
    if (!options)
        throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + parameter + "')");
    return options->live_save_options();
}

// The options' own buffer size hint, which comes before the image's.
std::int32_t hint_of(const std::shared_ptr<ImageOptionsBase>& options) {
    // Null gives 0 instead of an exception because the overloads below ask for the hint before
    // engine_options has refused null options.
    return options ? options->buffer_size_hint() : 0;
}

// Returns a reference into the argument, valid only as long as the argument lives.
const std::string& path_of(const String& path) {
    if (!path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'filePath')");
    return *path;
}

engine::Stream& stream_of(const StreamRef& stream) {
    if (!stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    return *stream;
}

}  // namespace

void Image::call_001_Save(const String& file_path, const std::shared_ptr<ImageOptionsBase>& options) {
    auto scope = interruption();
    // Set before the options are converted and kept until the save returns, since both scopes are
    // locals of the call.
    engine::BufferHintScope hint(hint_of(options));
    const engine::image::SaveOptions o = engine_options(options, "options");
    // Committed once the options are accepted, but before the path is checked: a null path throws
    // after the views' edits have reached the engine image. With both arguments null, the options
    // are the ones reported.
    commit_views();
    image().save(path_of(file_path), o);
}
void Image::call_002_Save(const String& file_path, const std::shared_ptr<ImageOptionsBase>& options,
                          const Rectangle& bounds_rectangle) {
    auto scope = interruption();
    engine::BufferHintScope hint(hint_of(options));
    const engine::image::SaveOptions o = engine_options(options, "options");
    commit_views();
    // The rectangle goes to the engine as given; it is not clipped here.
    image().save(path_of(file_path), o, bounds_rectangle.value);
}
void Image::call_003_Save(const StreamRef& stream, const std::shared_ptr<ImageOptionsBase>& options_base) {
    auto scope = interruption();
    engine::BufferHintScope hint(hint_of(options_base));
    // The stream overloads name the parameter optionsBase in the exception, the path overloads
    // options.
    const engine::image::SaveOptions o = engine_options(options_base, "optionsBase");
    commit_views();
    image().save(stream_of(stream), o);
}
void Image::call_004_Save(const StreamRef& stream, const std::shared_ptr<ImageOptionsBase>& options_base,
                          const Rectangle& bounds_rectangle) {
    auto scope = interruption();
    engine::BufferHintScope hint(hint_of(options_base));
    const engine::image::SaveOptions o = engine_options(options_base, "optionsBase");
    commit_views();
    image().save(stream_of(stream), o, bounds_rectangle.value);
}
bool Image::call_000_CanSave(const std::shared_ptr<ImageOptionsBase>& options) {
    // Null options throw rather than answer false. Views are not committed, as nothing is written.
    return image().can_save(engine_options(options, "options"));
}

}  // namespace vemora::interop::api
