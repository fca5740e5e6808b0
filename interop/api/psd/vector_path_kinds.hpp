// The five path record kinds over the engine's records.
#pragma once

#include "api/convert.hpp"
#include "api/geometry/point.hpp"
#include "api/geometry/rectangle.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/bezier_knot_record_base.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/clipboard_record_base.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/initial_fill_rule_record_base.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/length_record_base.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/path_fill_rule_record_base.hpp"
#include "vemora/engine/psd/paths.hpp"

namespace vemora::interop::api::fileformats::core::vectorpaths {

// The model of one record kind over its engine record.
template <class Base, class E>
class RecordModel : public Base {
public:
    using Engine = E;
    // The object member is inherited and typed as the general path record; this-> is needed
    // because Base is a template parameter. The record must not be null, and that is not checked
    // here.
    explicit RecordModel(std::shared_ptr<E> record) { this->object = std::move(record); }

protected:
    // The cast is unchecked. It holds because the constructor accepts only an E, so object must
    // never be set to a record of another kind.
    E& record() const { return static_cast<E&>(*this->object); }
};

// Engine is the knot record here and hides the general one of the base; model_as tests records
// against it.
class BezierKnotRecordModel : public RecordModel<gen::BezierKnotRecordBase, engine::psd::BezierKnotRecord> {
public:
    using RecordModel::RecordModel;
    // Writing through this reference bypasses the record's holder, so setters wrap their changes
    // in edit().
    Engine& knot() const { return record(); }
};

class ClipboardRecordModel : public RecordModel<gen::ClipboardRecordBase, engine::psd::ClipboardRecord> {
public:
    using RecordModel::RecordModel;
    Engine& clipboard() const { return record(); }
};

class InitialFillRuleRecordModel
    : public RecordModel<gen::InitialFillRuleRecordBase, engine::psd::InitialFillRuleRecord> {
public:
    using RecordModel::RecordModel;
    // Gives the whole record, not the rule's value.
    Engine& fill_rule() const { return record(); }
};

class LengthRecordModel : public RecordModel<gen::LengthRecordBase, engine::psd::LengthRecord> {
public:
    using RecordModel::RecordModel;
    // Gives the whole record, not a number.
    Engine& length() const { return record(); }
};

// Has no accessor of its own; derived code reaches the typed record through record().
class PathFillRuleRecordModel : public RecordModel<gen::PathFillRuleRecordBase, engine::psd::PathFillRuleRecord> {
public:
    using RecordModel::RecordModel;
};

}  // namespace vemora::interop::api::fileformats::core::vectorpaths
