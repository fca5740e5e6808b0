// Vector path records over the engine's typed records. A record of any kind
// crosses as VectorPathRecord; its model is always the class of its kind,
// so the casting builtins find the kind.
#pragma once

#include "api/convert.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_path_record_base.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_path_record_factory_base.hpp"
#include "vemora/engine/psd/paths.hpp"

namespace vemora::interop::api::fileformats::core::vectorpaths {

// What keeps data of a file in step with the records it holds: told after
// each edit of one of them (a shape layer's outline writes its mask anew).
class RecordHolder {
public:
    virtual ~RecordHolder() = default;
    virtual void record_edited() = 0;
};

class VectorPathRecordModel : public gen::VectorPathRecordBase {
public:
    using Engine = engine::psd::VectorPathRecord;
    std::shared_ptr<Engine> object;  // never null
    // Who holds the record, if anyone does.
    std::shared_ptr<RecordHolder> holder;

    // The model of an engine record: the class of its kind.
    static std::shared_ptr<VectorPathRecord> of(std::shared_ptr<Engine> record);

    // The record was edited: its holder learns of it.
    void edited() const {
        if (holder) holder->record_edited();
    }

protected:
    VectorPathRecordModel() = default;
};

class VectorPathRecordFactoryModel : public gen::VectorPathRecordFactoryBase {};

}  // namespace vemora::interop::api::fileformats::core::vectorpaths
