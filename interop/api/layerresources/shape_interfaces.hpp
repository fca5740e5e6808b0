// Path shapes and vector paths over the engine's path shapes. A path holds
// its shapes by reference, as a shape holds its knots.
//
// The path of a shape layer is its outline: the path, its shapes and their
// knots all write the layer's vector mask anew after each of their edits.
// A knot knows the shape it was reached from or given to, a shape the
// path, so an edit at any level reaches the layer.
#pragma once

#include "api/convert.hpp"
#include "api/psd/vector_paths.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/path_shape_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vector_path_base.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/psd/vector_blocks.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

// What a path is: its shapes, version and flags, and the shape layer whose
// vector mask they stand for (none for a path made on its own, which keeps
// its edits to itself).
class PathData : public ::vemora::interop::api::fileformats::core::vectorpaths::RecordHolder {
public:
    // The flag bits of a vector mask.
    static constexpr std::uint32_t inverted = 1u << 0;
    static constexpr std::uint32_t not_linked = 1u << 1;
    static constexpr std::uint32_t disabled = 1u << 2;

    std::vector<std::shared_ptr<engine::psd::PathShape>> shapes;
    bool fill_starts_with_all_pixels = false;
    std::int32_t version = 3;
    std::uint32_t flags = 0;

    PathData() = default;
    // The outline of the layer `image` is the image of, read from its vector
    // mask (vmsk, else vsms); null for a layer without one. Edits go through
    // the layer's document as the layer's own members do.
    static std::shared_ptr<PathData> of_layer(std::shared_ptr<engine::image::LayerImage> image,
                                              std::shared_ptr<const Object> layer);

    bool flag(std::uint32_t bit) const { return (flags & bit) != 0; }
    void set_flag(std::uint32_t bit, bool on);
    // Runs an edit of the path, of one of its shapes or of one of their
    // knots, then writes the layer's vector mask anew from the path.
    void edit(const std::function<void()>& change) override;

private:
    void write() const;

    std::shared_ptr<engine::image::LayerImage> image_;
    std::shared_ptr<const Object> layer_;
    engine::psd::FourCC key_ = engine::psd::fourcc("vmsk");
};

// The path a shape belongs to, shared with the knots reached through it,
// so that they follow the shape into a path it is given to later.
class ShapeHolder : public ::vemora::interop::api::fileformats::core::vectorpaths::RecordHolder {
public:
    std::shared_ptr<PathData> path;
    void edit(const std::function<void()>& change) override {
        if (path)
            path->edit(change);
        else
            change();
    }
};

class PathShapeModel : public EngineObject<gen::PathShapeBase, engine::psd::PathShape> {
public:
    using EngineObject::EngineObject;
    std::shared_ptr<ShapeHolder> holder = std::make_shared<ShapeHolder>();
};

class VectorPathModel : public gen::VectorPathBase {
public:
    std::shared_ptr<PathData> data = std::make_shared<PathData>();
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
