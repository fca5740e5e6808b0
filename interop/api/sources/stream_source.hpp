// StreamSource: the engine's stream source. A Python stream given to it is
// kept (one reference) for as long as the engine source or a container it
// handed out holds the stream.
#pragma once

#include "gen/interop/image/source_model.hpp"
#include "gen/interop/sources/sources/stream_source_base.hpp"

namespace vemora::interop::api::sources {

class StreamSourceModel : public EngineSourceModel<gen::StreamSourceBase, engine::StreamSource> {
public:
    using EngineSourceModel::EngineSourceModel;
};

}  // namespace vemora::interop::api::sources
