// The vector shape origin settings over the engine's. The settings hold
// their box, radii and transform by reference: each read wraps the engine
// object the settings hold.
#pragma once

#include "api/convert.hpp"
#include "api/geometry/rectangle.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_shape_bounding_box_base.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_shape_origin_settings_base.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_shape_radii_rectangle_base.hpp"
#include "gen/interop/psd/fileformats/core/vectorpaths/vector_shape_transform_base.hpp"
#include "vemora/engine/psd/vector_shapes.hpp"

namespace vemora::interop::api::fileformats::core::vectorpaths {

class VectorShapeBoundingBoxModel
    : public EngineObject<gen::VectorShapeBoundingBoxBase, engine::psd::VectorShapeBoundingBox> {
public:
    using EngineObject::EngineObject;
};

class VectorShapeOriginSettingsModel
    : public EngineObject<gen::VectorShapeOriginSettingsBase, engine::psd::VectorShapeOriginSettings> {
public:
    using EngineObject::EngineObject;
};

class VectorShapeRadiiRectangleModel
    : public EngineObject<gen::VectorShapeRadiiRectangleBase, engine::psd::VectorShapeRadiiRectangle> {
public:
    using EngineObject::EngineObject;
};

class VectorShapeTransformModel
    : public EngineObject<gen::VectorShapeTransformBase, engine::psd::VectorShapeTransform> {
public:
    using EngineObject::EngineObject;
};

}  // namespace vemora::interop::api::fileformats::core::vectorpaths
