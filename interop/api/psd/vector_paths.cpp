/*
 * Wraps engine path records in the model class of their kind and carries knot edits to the engine.
 * The factory has the engine produce a record from bytes and passes it to VectorPathRecord::of,
 * which tries the known kinds in turn. Knot setters run through edit(), so a holder can write its
 * data anew after each change.
 */
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/bezier_knot_record_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/clipboard_record_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/initial_fill_rule_record_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/length_record_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/path_fill_rule_record_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_path_record_factory_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_path_record_model.hpp"

namespace vemora::interop::api::fileformats::core::vectorpaths {

namespace {

// Gives null when the record is of another kind, which tells of() to try the next. The model
// shares the record and starts without a holder.
template <class Model>
std::shared_ptr<VectorPathRecord> model_as(const std::shared_ptr<engine::psd::VectorPathRecord>& record) {
    auto typed = std::dynamic_pointer_cast<typename Model::Engine>(record);
    if (!typed) return nullptr;
    return std::make_shared<Model>(std::move(typed));
}

}  // namespace

std::shared_ptr<VectorPathRecord> VectorPathRecordModel::of(std::shared_ptr<Engine> record) {
    if (!record) return nullptr;
    // The list works because each instance returns the base pointer and so has the same function
    // type. A new record kind needs an entry here, or of() throws for it.
    for (auto make : {model_as<BezierKnotRecord>, model_as<LengthRecord>, model_as<ClipboardRecord>,
                      model_as<InitialFillRuleRecord>, model_as<PathFillRuleRecord>})
        if (auto model = make(record)) return model;
    throw engine::InvalidOperationException("The engine made a path record of no known kind.");
}

// ------------------------------------------------------------ knots

void BezierKnotRecord::set_PathPoints(const std::shared_ptr<Array<PointF>>& v) {
    // The array is converted inside the edit, so with a holder nothing happens before the holder
    // runs the change.
    edit([&] { knot().set_path_points(engine_array(v)); });
}
void BezierKnotRecord::set_Points(const std::shared_ptr<Array<Point>>& v) {
    edit([&] { knot().set_points(engine_array(v)); });
}
void BezierKnotRecord::set_IsClosed(bool v) {
    edit([&] { knot().set_is_closed(v); });
}
void BezierKnotRecord::set_IsLinked(bool v) {
    edit([&] { knot().set_is_linked(v); });
}
void BezierKnotRecord::set_IsOpen(bool v) {
    // Open is stored as the inverse of closed: setting true here stores closed as false.
    edit([&] { knot().set_is_closed(!v); });
}

std::shared_ptr<VectorPathRecord> VectorPathRecordFactory::call_000_ProducePathRecord(const Bytes& data) {
    return VectorPathRecord::of(engine::psd::VectorPathRecord::produce(engine_bytes(data)));
}

}  // namespace vemora::interop::api::fileformats::core::vectorpaths
