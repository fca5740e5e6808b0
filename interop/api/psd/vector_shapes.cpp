/*
 * Passes the parts of the shape origin settings between the engine and their models. Box, radii
 * and transform go through two small helpers that wrap or unwrap a shared engine object, while the
 * corners are plain numbers and cross as arrays. A part the settings do not hold reads as null.
 */
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_shape_bounding_box_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_shape_origin_settings_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_shape_radii_rectangle_model.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_shape_transform_model.hpp"

namespace vemora::interop::api::fileformats::core::vectorpaths {

namespace {

// The model of an item the settings hold, sharing it; null for absent.
template <class Model, class E>
std::shared_ptr<Model> item(const std::shared_ptr<E>& held) {
    // Each call makes a new model, so two reads give different models over one engine object, and
    // a change through either shows in both.
    return held ? std::make_shared<Model>(held) : nullptr;
}
// The return type is deduced, so one template serves the engine types of box, radii and transform.
template <class Model>
auto engine_item(const std::shared_ptr<Model>& model) {
    return model ? model->object : nullptr;
}

}  // namespace

std::shared_ptr<VectorShapeBoundingBox> VectorShapeOriginSettings::get_OriginShapeBox() {
    return item<VectorShapeBoundingBox>(object->origin_shape_box());
}
// Hands over the engine object inside the model, not the model; a null model arrives as a null
// pointer.
void VectorShapeOriginSettings::set_OriginShapeBox(const std::shared_ptr<VectorShapeBoundingBox>& v) {
    object->set_origin_shape_box(engine_item(v));
}
std::shared_ptr<VectorShapeRadiiRectangle> VectorShapeOriginSettings::get_OriginRadiiRectangle() {
    return item<VectorShapeRadiiRectangle>(object->origin_radii_rectangle());
}
void VectorShapeOriginSettings::set_OriginRadiiRectangle(const std::shared_ptr<VectorShapeRadiiRectangle>& v) {
    object->set_origin_radii_rectangle(engine_item(v));
}
std::shared_ptr<VectorShapeTransform> VectorShapeOriginSettings::get_Transform() {
    return item<VectorShapeTransform>(object->transform());
}
void VectorShapeOriginSettings::set_Transform(const std::shared_ptr<VectorShapeTransform>& v) {
    object->set_transform(engine_item(v));
}
std::shared_ptr<Array<double>> VectorShapeOriginSettings::get_OriginBoxCorners() {
    const auto& corners = object->origin_box_corners();
    // The test is for presence, not length: corners that are present but empty give an empty
    // array. The caller gets a copy, so changed numbers take effect only once the array is set
    // again.
    return corners ? make_array<double>(*corners) : nullptr;
}
void VectorShapeOriginSettings::set_OriginBoxCorners(const std::shared_ptr<Array<double>>& v) {
    object->set_origin_box_corners(engine_array(v));
}

}  // namespace vemora::interop::api::fileformats::core::vectorpaths
