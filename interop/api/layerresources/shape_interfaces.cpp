#include "gen/interop/psd/fileformats/core/vectorpaths/bezier_knot_record_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/length_record_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_path_record_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/path_shape_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vector_path_model.hpp"
#include "vemora/engine/psd/layer.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;
namespace vp = ::vemora::interop::api::fileformats::core::vectorpaths;

namespace {

// The engine knots of knot record models, which from now on tell `holder`
// of their edits; null models are refused.
epsd::PathShape::Knots engine_knots(const std::shared_ptr<Array<std::shared_ptr<vp::BezierKnotRecord>>>& knots,
                                    const char* name, const std::shared_ptr<ShapeHolder>& holder) {
    if (!knots) throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
    epsd::PathShape::Knots out;
    for (const auto& k : knots->items) {
        if (!k)
            throw engine::ArgumentNullException(std::string("A Bezier knot record is null. (Parameter '") + name +
                                                "')");
        out.push_back(std::static_pointer_cast<epsd::BezierKnotRecord>(k->object));
    }
    for (const auto& k : knots->items) k->holder = holder;
    return out;
}

}  // namespace

// ------------------------------------------------------------ path data

std::shared_ptr<PathData> PathData::of_layer(std::shared_ptr<engine::image::LayerImage> image,
                                             std::shared_ptr<const Object> layer) {
    const epsd::Layer& record = image->record();
    for (const char* key : {"vmsk", "vsms"}) {
        const std::optional<epsd::VectorMaskBlock> mask = record.blocks().get<epsd::VectorMaskBlock>(epsd::fourcc(key));
        if (!mask) continue;
        auto path = std::make_shared<PathData>();
        path->version = static_cast<std::int32_t>(mask->version);
        path->flags = mask->flags;
        for (const epsd::PathRecord& r : mask->records)
            if (r.type() == epsd::PathRecordType::InitialFillRule)
                path->fill_starts_with_all_pixels = r.fill_starts_with_all_pixels();
        path->shapes = epsd::path_shapes(mask->records);
        path->image_ = std::move(image);
        path->layer_ = std::move(layer);
        path->key_ = epsd::fourcc(key);
        return path;
    }
    return nullptr;
}

void PathData::set_flag(std::uint32_t bit, bool on) {
    edit([&] { flags = on ? (flags | bit) : (flags & ~bit); });
}

void PathData::edit(const std::function<void()>& change) {
    // An edit through a knot or shape made on its own enters the layer's
    // document here, as one of the layer's members would.
    if (layer_) enter_argument(*layer_);
    change();
    if (image_) write();
}

void PathData::write() const {
    epsd::Layer& record = image_->record();
    epsd::VectorMaskBlock mask = record.blocks().get<epsd::VectorMaskBlock>(key_).value_or(epsd::VectorMaskBlock{});
    mask.key = key_;
    mask.version = static_cast<std::uint32_t>(version);
    mask.flags = flags;
    // The records outside the subpaths (fill rules, clipboard) keep their
    // places and bytes, the initial fill rule taking the path's; the
    // shapes follow them.
    std::vector<epsd::PathRecord> records;
    bool has_initial_rule = false;
    for (epsd::PathRecord r : mask.records) {
        if (r.is_length() || r.is_knot()) continue;
        if (r.type() == epsd::PathRecordType::InitialFillRule) {
            r.set_u16_at(0, fill_starts_with_all_pixels ? 1 : 0);
            has_initial_rule = true;
        }
        records.push_back(r);
    }
    if (!has_initial_rule && fill_starts_with_all_pixels) {
        auto at = records.begin();
        if (at != records.end() && at->type() == epsd::PathRecordType::PathFillRule) ++at;
        records.insert(at, epsd::PathRecord::initial_fill_rule(true));
    }
    for (const auto& shape : shapes)
        for (const auto& r : shape->to_records()) records.push_back(r->raw());
    mask.records = std::move(records);
    record.blocks().set(mask);
    image_->appearance_changed();
}

// ------------------------------------------------------------ PathShape

std::shared_ptr<PathShape> PathShape::ctor_001_PathShape(
    const std::shared_ptr<vp::LengthRecord>& length_record,
    const std::shared_ptr<Array<std::shared_ptr<vp::BezierKnotRecord>>>& bezier_knot_records) {
    const auto* length = length_record ? static_cast<const epsd::LengthRecord*>(length_record->object.get()) : nullptr;
    auto holder = std::make_shared<ShapeHolder>();
    epsd::PathShape::Knots knots;
    if (bezier_knot_records) knots = engine_knots(bezier_knot_records, "bezierKnotRecords", holder);
    auto shape = std::make_shared<PathShape>(std::make_shared<epsd::PathShape>(length, std::move(knots)));
    shape->holder = std::move(holder);
    return shape;
}

std::shared_ptr<Array<std::shared_ptr<vp::BezierKnotRecord>>> PathShape::call_000_GetItems() {
    std::vector<std::shared_ptr<vp::BezierKnotRecord>> out;
    for (const auto& k : object->items()) {
        auto knot = std::make_shared<vp::BezierKnotRecord>(k);
        knot->holder = holder;
        out.push_back(std::move(knot));
    }
    return std::make_shared<Array<std::shared_ptr<vp::BezierKnotRecord>>>(std::move(out));
}

void PathShape::call_000_SetItems(const std::shared_ptr<Array<std::shared_ptr<vp::BezierKnotRecord>>>& bezier_points) {
    holder->edit([&] { object->set_items(engine_knots(bezier_points, "bezierPoints", holder)); });
}

// The length record is a copy; the knots are the shape's own.
std::shared_ptr<Array<std::shared_ptr<vp::VectorPathRecord>>> PathShape::call_000_ToVectorPathRecords() {
    std::vector<std::shared_ptr<vp::VectorPathRecord>> out;
    for (const auto& r : object->to_records()) {
        out.push_back(vp::VectorPathRecord::of(r));
        if (r->raw().is_knot()) out.back()->holder = holder;
    }
    return std::make_shared<Array<std::shared_ptr<vp::VectorPathRecord>>>(std::move(out));
}

void PathShape::set_IsClosed(bool v) {
    holder->edit([&] { object->set_is_closed(v); });
}
void PathShape::set_PathOperations(vp::PathOperations v) {
    holder->edit([&] { object->set_path_operations(static_cast<std::int32_t>(v)); });
}
void PathShape::set_ShapeIndex(std::uint16_t v) {
    holder->edit([&] { object->set_shape_index(v); });
}

// ------------------------------------------------------------ VectorPath

std::shared_ptr<VectorPath> VectorPath::ctor_000_VectorPath() {
    return std::make_shared<VectorPath>();
}

std::shared_ptr<Array<std::shared_ptr<IPathShape>>> VectorPath::call_000_GetItems() {
    std::vector<std::shared_ptr<IPathShape>> out;
    for (const auto& s : data->shapes) {
        auto shape = std::make_shared<PathShape>(s);
        shape->holder->path = data;
        out.push_back(std::move(shape));
    }
    return std::make_shared<Array<std::shared_ptr<IPathShape>>>(std::move(out));
}

// The path takes the shapes themselves: their edits are the path's from
// now on.
void VectorPath::call_000_SetItems(const std::shared_ptr<Array<std::shared_ptr<IPathShape>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'shapes')");
    std::vector<std::shared_ptr<PathShape>> taken;
    for (const auto& s : v->items) {
        if (!s) throw engine::ArgumentNullException("A path shape is null. (Parameter 'shapes')");
        auto shape = std::dynamic_pointer_cast<PathShape>(s);
        if (!shape) throw engine::ArgumentException("The path shape is not one the library made. (Parameter 'shapes')");
        taken.push_back(std::move(shape));
    }
    data->edit([&] {
        data->shapes.clear();
        for (const auto& s : taken) {
            data->shapes.push_back(s->object);
            s->holder->path = data;
        }
    });
}

void VectorPath::set_IsFillStartsWithAllPixels(bool v) {
    data->edit([&] { data->fill_starts_with_all_pixels = v; });
}
void VectorPath::set_Version(int32_t v) {
    data->edit([&] { data->version = v; });
}
void VectorPath::set_IsDisabled(bool v) {
    data->set_flag(PathData::disabled, v);
}
void VectorPath::set_IsNotLinked(bool v) {
    data->set_flag(PathData::not_linked, v);
}
void VectorPath::set_IsInverted(bool v) {
    data->set_flag(PathData::inverted, v);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
