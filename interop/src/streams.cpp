#include "vemora/interop/streams.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/interop/object.hpp"

namespace vemora::interop {

namespace {

const TypeInfo kStreamType("System.IO.Stream", TypeInfo::Kind::Class, &kObjectType);

// A .NET stream object over an engine stream.
class StreamObject final : public Object {
public:
    explicit StreamObject(StreamRef stream) : stream_(std::move(stream)) {}
    const TypeInfo& type() const override { return kStreamType; }
    const StreamRef& stream() const { return stream_; }

private:
    StreamRef stream_;
};

}  // namespace

StreamRef stream_arg(const VariantArg* arg) {
    if (!arg || (arg->tag == variant_tags::ColHandle && !arg->value)) return nullptr;
    if (arg->tag != variant_tags::ColHandle)
        throw engine::NotSupportedException("Python streams cannot be read here yet.");
    auto* object = dynamic_cast<StreamObject*>(handle_target(arg->value).get());
    if (!object) throw engine::InvalidCastException("The argument is not a stream.");
    return object->stream();
}

void stream_result(const StreamRef& stream, PyCollectionArg* out) {
    out->kind = 1;
    out->value = stream ? make_handle(std::make_shared<StreamObject>(stream)) : nullptr;
    out->type_identity = kStreamType.identity();
}

}  // namespace vemora::interop
