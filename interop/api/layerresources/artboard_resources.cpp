// The artboard blocks (artb, artd, abdd): a versioned descriptor each,
// read and edited through the one tree over the block, so the structures
// handed out and the background values stay one.
#include "api/layerresources/artboard_resources.hpp"

#include "api/effects/descriptor_site.hpp"
#include "api/layerresources/artboard_resource_kinds.hpp"
#include "api/layerresources/layer_property_resources.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/abdd_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/art_b_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/art_d_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/base_artboard_info_resource_model.hpp"
#include "vemora/engine/psd/layer_groups.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;
namespace rb = resource_blocks;

namespace {

constexpr epsd::FourCC kArtb = epsd::fourcc("artb");
constexpr epsd::FourCC kArtd = epsd::fourcc("artd");
constexpr epsd::FourCC kAbdd = epsd::fourcc("abdd");

const bool kinds_registered = rb::register_kinds({
    {kArtb, &make_layer_resource<ArtBResource>},
    {kArtd, &make_layer_resource<ArtDResource>},
    {kAbdd, &make_layer_resource<AbddResource>},
});

// A new block: the artboard descriptor Photoshop writes for an empty
// artboard with a white background.
template <class T>
std::shared_ptr<T> made(epsd::FourCC key) {
    return rb::made<T>(rb::block_of(key, epsd::encode_artboard(epsd::Artboard{})));
}

double channel_of(const edesc::Descriptor* color, const char* key) {
    const double v = color ? color->number(key, 255) : 255;
    return std::clamp(std::round(v), 0.0, 255.0);
}

}  // namespace

// ------------------------------------------------------------ base

std::shared_ptr<DescriptorRoot> BaseArtboardInfoResourceModel::tree() {
    return block_descriptor_root(std::static_pointer_cast<LayerResource>(shared_from_this()), 0);
}

void BaseArtboardInfoResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container,
                                             int32_t psd_version) {
    LayerResource::call_000_Save(stream_container, psd_version);
}
std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>> BaseArtboardInfoResource::get_Items() {
    return wrap_children(tree(), {});
}
void BaseArtboardInfoResource::set_Items(const std::shared_ptr<Array<std::shared_ptr<OSTypeStructure>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<edesc::Item> items = items_of(v);
    std::shared_ptr<DescriptorRoot> t = tree();
    edesc::Descriptor& d = root_descriptor(*t);
    d.items = std::move(items);
    d.declared_count.reset();
    t->changed();
}

// ------------------------------------------------------------ artb

std::shared_ptr<ArtBResource> ArtBResource::ctor_000_ArtBResource() {
    return made<ArtBResource>(kArtb);
}
// The background colour as stored (an RGB colour descriptor, 0 to 255 a
// channel); a block without one is white, as Photoshop reads it.
Color ArtBResource::get_Color() {
    std::shared_ptr<DescriptorRoot> t = tree();
    const edesc::Descriptor* c = root_descriptor(*t).object("Clr ");
    return Color(engine::drawing::Color::from_argb(255, static_cast<int>(channel_of(c, "Rd  ")),
                                                   static_cast<int>(channel_of(c, "Grn ")),
                                                   static_cast<int>(channel_of(c, "Bl  "))));
}
void ArtBResource::set_Color(const Color& v) {
    std::shared_ptr<DescriptorRoot> t = tree();
    edesc::Descriptor& d = root_descriptor(*t);
    edesc::Descriptor color;
    color.class_id = "RGBC";
    color.set("Rd  ", edesc::Value::of_double(v.value.r()));
    color.set("Grn ", edesc::Value::of_double(v.value.g()));
    color.set("Bl  ", edesc::Value::of_double(v.value.b()));
    d.set("Clr ", edesc::Value::of_object(std::move(color)));
    t->changed();
}
// 1 white, 2 black, 3 transparent, 4 the colour of `color`.
int32_t ArtBResource::get_ArtboardBackgroundType() {
    std::shared_ptr<DescriptorRoot> t = tree();
    return styling::integer_of(root_descriptor(*t), "artboardBackgroundType", 1);
}
void ArtBResource::set_ArtboardBackgroundType(int32_t v) {
    std::shared_ptr<DescriptorRoot> t = tree();
    root_descriptor(*t).set(edesc::Identifier::string("artboardBackgroundType"), edesc::Value::of_integer(v));
    t->changed();
}
int32_t ArtBResource::getsa_TypeToolKey() {
    return rb::key_code(kArtb);
}

// ------------------------------------------------------------ artd, abdd

std::shared_ptr<ArtDResource> ArtDResource::ctor_000_ArtDResource() {
    return made<ArtDResource>(kArtd);
}
int32_t ArtDResource::getsa_TypeToolKey() {
    return rb::key_code(kArtd);
}
std::shared_ptr<AbddResource> AbddResource::ctor_000_AbddResource() {
    return made<AbddResource>(kAbdd);
}
int32_t AbddResource::getsa_TypeToolKey() {
    return rb::key_code(kAbdd);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
