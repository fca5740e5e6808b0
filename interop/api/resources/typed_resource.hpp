// The typed image resources over the block they edit. Every read decodes
// the block's data in the layout of its type and every change encodes it
// back, so a block of a document edits the document's own resource, and a
// block nobody changes keeps its bytes.
#pragma once

#include "gen/interop/psd/fileformats/psd/resource_block_model.hpp"
#include "vemora/engine/psd/image_resources.hpp"

#include <cstdint>
#include <utility>

namespace vemora::interop::api::fileformats::psd::resources {

template <class Base, class T>
class TypedResourceModel : public Base {
public:
    using Value = T;

protected:
    // Makes the (new, own) block a block of `id` holding `initial`.
    void init(std::uint16_t id, const T& initial) {
        auto& r = this->resource();
        r.id = id;
        r.data = engine::psd::encode_resource(initial);
    }
    T value() const { return engine::psd::decode_resource_as<T>(this->resource()); }
    template <class F>
    void edit(F&& change) {
        T v = value();
        change(v);
        this->resource().data = engine::psd::encode_resource(v);
    }
    std::int32_t data_size() const { return static_cast<std::int32_t>(this->resource().data.size()); }
    std::int32_t minimal_version() const { return engine::psd::resource_minimal_version(this->resource().id); }
};

// A block of the class of its id, holding a new resource until the caller
// attaches it: what a document hands out for each of its resources.
std::shared_ptr<ResourceBlock> make_resource_block(std::uint16_t id);
// The same for a resource whose class its data decides (the animation
// block among the plug-in resources).
std::shared_ptr<ResourceBlock> make_resource_block(const engine::psd::ImageResource& resource);

}  // namespace vemora::interop::api::fileformats::psd::resources
