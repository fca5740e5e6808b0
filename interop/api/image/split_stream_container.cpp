/*
 * Builds split containers over a stream or another container and inserts further containers into
 * the chain. The constructors share one helper, which creates the model first and then gives it
 * its engine object.
 */
#include "gen/interop/image/split_stream_container_model.hpp"

namespace vemora::interop::api {

namespace {

// First is a stream reference or a shared engine container; the engine constructor is picked by
// that type.
template <class First>
std::shared_ptr<SplitStreamContainer> make(First first, bool dispose_stream) {
    auto model = std::make_shared<SplitStreamContainer>();
    model->object = std::make_shared<engine::SplitStreamContainer>(std::move(first), dispose_stream);
    return model;
}

}  // namespace

// The cast is unchecked: object must hold a split container, as make() and
// StreamContainerModel::of() ensure.
engine::SplitStreamContainer& SplitStreamContainerModel::split() const {
    return static_cast<engine::SplitStreamContainer&>(container());
}

std::shared_ptr<SplitStreamContainer> SplitStreamContainer::ctor_000_SplitStreamContainer(const StreamRef& stream) {
    return make(stream, false);
}

std::shared_ptr<SplitStreamContainer> SplitStreamContainer::ctor_001_SplitStreamContainer(const StreamRef& stream,
                                                                                          bool dispose_stream) {
    return make(stream, dispose_stream);
}

std::shared_ptr<SplitStreamContainer> SplitStreamContainer::ctor_002_SplitStreamContainer(
    const std::shared_ptr<StreamContainer>& stream, bool dispose_stream) {
    // Called only for its throw on a null or disposed argument; it must precede the use of
    // stream->object.
    container_arg(stream, "stream");
    return make(stream->object, dispose_stream);
}

void SplitStreamContainer::call_000_Insert(int32_t position, const std::shared_ptr<StreamContainer>& stream,
                                           bool dispose_stream) {
    // Taken first, so that a disposed chain is reported before a bad argument.
    auto& s = split();
    container_arg(stream, "stream");
    s.insert(position, stream->object, dispose_stream);
}

}  // namespace vemora::interop::api
