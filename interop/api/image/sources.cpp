/*
 * Hands out the stream container of a source's engine source, wrapped in a new model on each call,
 * or null when the engine gives none.
 */
#include "gen/interop/image/source_model.hpp"
#include "gen/interop/image/stream_container_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

std::shared_ptr<StreamContainer> Source::call_000_GetStreamContainer() {
    if (!object) throw engine::InvalidOperationException("The source stands for no engine source.");
    return StreamContainerModel::of(object->stream_container());
}

}  // namespace vemora::interop::api
