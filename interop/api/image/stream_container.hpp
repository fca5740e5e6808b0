// StreamContainer: the model over an engine container. Disposal lets the
// engine container go; every member then throws ObjectDisposedException.
#pragma once

#include "gen/interop/image/stream_container_base.hpp"
#include "vemora/engine/stream_container.hpp"

namespace vemora::interop::api {

class StreamContainerModel : public gen::StreamContainerBase {
public:
    using Engine = engine::StreamContainer;

    // The engine container; set by whoever makes the model.
    std::shared_ptr<Engine> object;

    // A new model of an engine container (null for null).
    static std::shared_ptr<StreamContainer> of(std::shared_ptr<Engine> container);

    Engine& container() const;
    bool disposed() const override;

protected:
    void release() override;
};

// The engine container of a container argument (ArgumentNullException for
// null).
engine::StreamContainer& container_arg(const std::shared_ptr<StreamContainer>& container, const char* name);

}  // namespace vemora::interop::api
