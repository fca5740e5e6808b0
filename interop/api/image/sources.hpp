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

// The model of a source class over its engine source of class E.
template <class Base, class E>
class EngineSourceModel : public Base {
public:
    explicit EngineSourceModel(std::shared_ptr<E> source) { this->object = std::move(source); }

protected:
    E& source() const { return static_cast<E&>(*this->object); }
};

}  // namespace vemora::interop::api
