/*
 * Builds engine stream and file sources for the interop classes and answers their property reads
 * from those engine objects. A constructor function refuses a missing stream or path, then wraps a
 * new engine source in a shared interop object; the shorter overload of a pair forwards to the
 * longer one with false for the flag. Container requests go to the wrapped engine source, and the
 * result is handed back through StreamContainerModel::of.
 */
#include "gen/interop/image/stream_container_model.hpp"
#include "gen/interop/sources/sources/file_create_source_model.hpp"
#include "gen/interop/sources/sources/file_open_source_model.hpp"
#include "gen/interop/sources/sources/file_source_model.hpp"
#include "gen/interop/sources/sources/stream_source_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api::sources {

// Throws for an absent path, while an empty one passes through unchanged. The result refers to the
// text inside the argument, so it must not be kept longer than the caller's String.
const std::string& source_path(const String& file_path) {
    if (!file_path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'filePath')");
    return *file_path;
}

// ---------------------------------------------------------- StreamSource

std::shared_ptr<StreamSource> StreamSource::ctor_000_StreamSource(const StreamRef& stream) {
    return ctor_001_StreamSource(stream, false);
}
std::shared_ptr<StreamSource> StreamSource::ctor_001_StreamSource(const StreamRef& stream, bool dispose_stream) {
    // Tested before the engine source is built, so no engine object is ever made around a missing
    // stream.
    if (!stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    return std::make_shared<StreamSource>(std::make_shared<engine::StreamSource>(stream, dispose_stream));
}
std::shared_ptr<StreamContainer> StreamSource::call_000_GetStreamContainer() {
    return StreamContainerModel::of(object->stream_container());
}
StreamRef StreamSource::get_Stream() {
    return source().stream();
}
bool StreamSource::get_DisposeStream() {
    return source().dispose_stream();
}

// ------------------------------------------------------------ FileSource

bool FileSource::get_IsTemporal() {
    // The kind of engine source is found at run time: a created file reports its own flag, and a
    // FileSource over anything else answers false.
    if (auto* created = dynamic_cast<engine::FileCreateSource*>(object.get())) return created->is_temporal();
    return false;
}

// ------------------------------------------------------ FileCreateSource

std::shared_ptr<FileCreateSource> FileCreateSource::ctor_000_FileCreateSource(const String& file_path) {
    return ctor_001_FileCreateSource(file_path, false);
}
std::shared_ptr<FileCreateSource> FileCreateSource::ctor_001_FileCreateSource(const String& file_path,
                                                                              bool is_temporal) {
    return std::make_shared<FileCreateSource>(
        std::make_shared<engine::FileCreateSource>(source_path(file_path), is_temporal));
}
std::shared_ptr<StreamContainer> FileCreateSource::call_000_GetStreamContainer() {
    return StreamContainerModel::of(object->stream_container());
}
String FileCreateSource::get_FilePath() {
    return source().file_path();
}
bool FileCreateSource::get_IsTemporal() {
    return source().is_temporal();
}

// -------------------------------------------------------- FileOpenSource

std::shared_ptr<FileOpenSource> FileOpenSource::ctor_000_FileOpenSource(const String& file_path) {
    return std::make_shared<FileOpenSource>(std::make_shared<engine::FileOpenSource>(source_path(file_path)));
}
std::shared_ptr<StreamContainer> FileOpenSource::call_000_GetStreamContainer() {
    return StreamContainerModel::of(object->stream_container());
}
String FileOpenSource::get_FilePath() {
    return source().file_path();
}
bool FileOpenSource::get_IsTemporal() {
    // The answer is fixed, so the engine object is not asked.
    return false;
}

}  // namespace vemora::interop::api::sources
