// SplitStreamContainer: a chain of containers as one stream. Its reading,
// writing and seeking members are the base's.
#pragma once

#include "gen/interop/image/split_stream_container_base.hpp"

namespace vemora::interop::api {

class SplitStreamContainerModel : public gen::SplitStreamContainerBase {
public:
    engine::SplitStreamContainer& split() const;
};

}  // namespace vemora::interop::api
