// Vector path records over the engine's typed records. A record of any kind
// crosses as VectorPathRecord; its model is always the class of its kind,
// so the casting builtins find the kind.
#pragma once

#include "api/convert.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_path_record_base.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_path_record_factory_base.hpp"
#include "vemora/engine/psd/paths.hpp"

namespace vemora::interop::api::fileformats::core::vectorpaths {

class VectorPathRecordModel : public gen::VectorPathRecordBase {
public:
    using Engine = engine::psd::VectorPathRecord;
    std::shared_ptr<Engine> object;  // never null

    // The model of an engine record: the class of its kind.
    static std::shared_ptr<VectorPathRecord> of(std::shared_ptr<Engine> record);

protected:
    VectorPathRecordModel() = default;
};

class VectorPathRecordFactoryModel : public gen::VectorPathRecordFactoryBase {};

}  // namespace vemora::interop::api::fileformats::core::vectorpaths
