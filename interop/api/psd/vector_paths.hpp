// Vector path records over the engine's typed records. A record of any kind
// crosses as VectorPathRecord; its model is always the class of its kind,
// so the casting builtins find the kind.
#pragma once

#include "api/convert.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_path_record_base.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_path_record_factory_base.hpp"
#include "vemora/engine/psd/paths.hpp"

#include <functional>

namespace vemora::interop::api::fileformats::core::vectorpaths {

// What keeps data of a file in step with the records it holds (a shape
// layer's outline, which writes the layer's vector mask): every edit of
// one of them runs through it.
class RecordHolder {
public:
    virtual ~RecordHolder() = default;
    // Runs `change`, an edit of a held record, where the data's document
    // allows it, then writes the data anew.
    virtual void edit(const std::function<void()>& change) = 0;
};

class VectorPathRecordModel : public gen::VectorPathRecordBase {
public:
    using Engine = engine::psd::VectorPathRecord;
    std::shared_ptr<Engine> object;  // never null
    // Who holds the record, if anyone does.
    std::shared_ptr<RecordHolder> holder;

    // The model of an engine record: the class of its kind.
    static std::shared_ptr<VectorPathRecord> of(std::shared_ptr<Engine> record);

    // Runs an edit of the record, through its holder when it has one.
    void edit(const std::function<void()>& change) const {
        if (holder)
            holder->edit(change);
        else
            change();
    }

protected:
    VectorPathRecordModel() = default;
};

class VectorPathRecordFactoryModel : public gen::VectorPathRecordFactoryBase {};

}  // namespace vemora::interop::api::fileformats::core::vectorpaths
