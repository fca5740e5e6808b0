#include "gen/interop/psd/fileformats/core/vectorpaths/bezier_knot_record_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/length_record_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_path_record_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/path_shape_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vector_path_model.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace vp = ::vemora::interop::api::fileformats::core::vectorpaths;

namespace {

// The engine knots of knot record models; null models are refused.
engine::psd::PathShape::Knots engine_knots(const std::shared_ptr<Array<std::shared_ptr<vp::BezierKnotRecord>>>& knots,
                                           const char* name) {
    if (!knots) throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
    engine::psd::PathShape::Knots out;
    for (const auto& k : knots->items) {
        if (!k)
            throw engine::ArgumentNullException(std::string("A Bezier knot record is null. (Parameter '") + name +
                                                "')");
        out.push_back(std::static_pointer_cast<engine::psd::BezierKnotRecord>(k->object));
    }
    return out;
}

}  // namespace

// ------------------------------------------------------------ PathShape

std::shared_ptr<PathShape> PathShape::ctor_001_PathShape(
    const std::shared_ptr<vp::LengthRecord>& length_record,
    const std::shared_ptr<Array<std::shared_ptr<vp::BezierKnotRecord>>>& bezier_knot_records) {
    const auto* length =
        length_record ? static_cast<const engine::psd::LengthRecord*>(length_record->object.get()) : nullptr;
    engine::psd::PathShape::Knots knots;
    if (bezier_knot_records) knots = engine_knots(bezier_knot_records, "bezierKnotRecords");
    return std::make_shared<PathShape>(std::make_shared<engine::psd::PathShape>(length, std::move(knots)));
}

std::shared_ptr<Array<std::shared_ptr<vp::BezierKnotRecord>>> PathShape::call_000_GetItems() {
    std::vector<std::shared_ptr<vp::BezierKnotRecord>> out;
    for (const auto& k : object->items()) out.push_back(std::make_shared<vp::BezierKnotRecord>(k));
    return std::make_shared<Array<std::shared_ptr<vp::BezierKnotRecord>>>(std::move(out));
}

void PathShape::call_000_SetItems(const std::shared_ptr<Array<std::shared_ptr<vp::BezierKnotRecord>>>& bezier_points) {
    object->set_items(engine_knots(bezier_points, "bezierPoints"));
}

std::shared_ptr<Array<std::shared_ptr<vp::VectorPathRecord>>> PathShape::call_000_ToVectorPathRecords() {
    std::vector<std::shared_ptr<vp::VectorPathRecord>> out;
    for (const auto& r : object->to_records()) out.push_back(vp::VectorPathRecord::of(r));
    return std::make_shared<Array<std::shared_ptr<vp::VectorPathRecord>>>(std::move(out));
}

// ------------------------------------------------------------ VectorPath

std::shared_ptr<VectorPath> VectorPath::ctor_000_VectorPath() {
    return std::make_shared<VectorPath>();
}

std::shared_ptr<Array<std::shared_ptr<IPathShape>>> VectorPath::call_000_GetItems() {
    return std::make_shared<Array<std::shared_ptr<IPathShape>>>(shapes);
}

void VectorPath::call_000_SetItems(const std::shared_ptr<Array<std::shared_ptr<IPathShape>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'shapes')");
    for (const auto& s : v->items)
        if (!s) throw engine::ArgumentNullException("A path shape is null. (Parameter 'shapes')");
    shapes = v->items;
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
