// Source: the abstract data source. The source classes derived from it set
// the engine source their model stands for.
#pragma once

#include "gen/interop/image/i_advanced_buffer_processor_base.hpp"
#include "gen/interop/image/i_buffer_processor_base.hpp"
#include "gen/interop/image/source_base.hpp"
#include "vemora/engine/stream_container.hpp"

namespace vemora::interop::api {

class SourceModel : public gen::SourceBase {
public:
    using Engine = engine::Source;

    // The engine source; set by the derived source's constructor.
    std::shared_ptr<Engine> object;
};

}  // namespace vemora::interop::api
