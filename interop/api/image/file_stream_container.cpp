/*
 * Makes containers over files and passes their state to and from the engine. Each factory makes
 * the model first and then gives it its engine container; the property members work on the
 * engine's container through file() and keep nothing of their own.
 */
#include "gen/interop/image/file_stream_container_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

// The cast is unchecked, so it holds only while the container is an engine::FileStreamContainer,
// the class both factories here store.
engine::FileStreamContainer& FileStreamContainerModel::file() const {
    return static_cast<engine::FileStreamContainer&>(container());
}

std::shared_ptr<FileStreamContainer> FileStreamContainer::call_000_CreateFileStream(const String& file_location,
                                                                                    bool is_temporal) {
    // Without a location the file is a new one among the temporary files.
    auto model = std::make_shared<FileStreamContainer>();
    model->object = engine::FileStreamContainer::create(file_location, is_temporal);
    return model;
}

std::shared_ptr<FileStreamContainer> FileStreamContainer::call_000_OpenFileStream(const String& file_location) {
    // Refused here because the location is dereferenced below.
    if (!file_location) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'file_location')");
    auto model = std::make_shared<FileStreamContainer>();
    model->object = engine::FileStreamContainer::open(*file_location);
    return model;
}

bool FileStreamContainer::get_IsTemporal() {
    return file().is_temporal();
}

void FileStreamContainer::set_IsTemporal(bool v) {
    file().set_is_temporal(v);
}

bool FileStreamContainer::get_IsCreated() {
    return file().is_created();
}

String FileStreamContainer::get_FilePath() {
    return file().file_path();
}

}  // namespace vemora::interop::api
