// The format plug-ins and their registries. The registries are the
// engine's (engine/image/codecs.hpp): the models here only adapt them. The
// loader, exporter and creator objects and their descriptors are engine
// plug-ins seen through their interfaces; no described type stands for
// them, and nothing but them implements the interfaces.
#pragma once

#include "gen/interop/image/i_image_creator_base.hpp"
#include "gen/interop/image/i_image_creator_descriptor_base.hpp"
#include "gen/interop/image/i_image_descriptor_base.hpp"
#include "gen/interop/image/i_image_exporter_base.hpp"
#include "gen/interop/image/i_image_exporter_descriptor_base.hpp"
#include "gen/interop/image/i_image_loader_base.hpp"
#include "gen/interop/image/i_image_loader_descriptor_base.hpp"
#include "gen/interop/image/image_creators_registry_base.hpp"
#include "gen/interop/image/image_exporters_registry_base.hpp"
#include "gen/interop/image/image_loaders_registry_base.hpp"
#include "vemora/engine/image/codecs.hpp"

namespace vemora::interop::api {

class ImageLoadersRegistryModel : public gen::ImageLoadersRegistryBase {};
class ImageExportersRegistryModel : public gen::ImageExportersRegistryBase {};
class ImageCreatorsRegistryModel : public gen::ImageCreatorsRegistryBase {};

// The run-time type of a plug-in object: one per engine type name, in the
// namespace of its kind ("Vemora.PSD.ImageLoaders.PngImageLoaderDescriptor"),
// implementing the kind's interface.
const TypeInfo& plugin_type(const TypeInfo& interface, const char* kind_namespace, const std::string& type_name);

// A plug-in object over an engine plug-in `E`, seen through interface `I`.
// Two objects over the same engine object are equal: the registries hand
// out new models of the descriptors they hold.
template <class I, class E>
class PlugIn : public Object, public I {
public:
    using Engine = E;
    PlugIn(std::shared_ptr<E> engine, const TypeInfo& type) : engine_(std::move(engine)), type_(type) {}
    Custody custody() const override { return Custody::Own; }
    const TypeInfo& type() const override { return type_; }
    std::int32_t hash_code() const override {
        auto p = reinterpret_cast<std::uintptr_t>(engine_.get());
        return static_cast<std::int32_t>((p >> 4) ^ (p >> 36));
    }
    bool equals(const Object& other) const override {
        auto* that = dynamic_cast<const PlugIn*>(&other);
        return that && that->engine_ == engine_;
    }
    const std::shared_ptr<E>& engine() const { return engine_; }

private:
    std::shared_ptr<E> engine_;
    const TypeInfo& type_;
};

// The engine descriptor behind a descriptor argument; null for null.
std::shared_ptr<const engine::image::ImageLoaderDescriptor> engine_descriptor(
    const std::shared_ptr<IImageLoaderDescriptor>& descriptor);
std::shared_ptr<const engine::image::ImageExporterDescriptor> engine_descriptor(
    const std::shared_ptr<IImageExporterDescriptor>& descriptor);
std::shared_ptr<const engine::image::ImageCreatorDescriptor> engine_descriptor(
    const std::shared_ptr<IImageCreatorDescriptor>& descriptor);

// The model of an engine descriptor; null for null.
std::shared_ptr<IImageLoaderDescriptor> descriptor_model(
    std::shared_ptr<const engine::image::ImageLoaderDescriptor> descriptor);
std::shared_ptr<IImageExporterDescriptor> descriptor_model(
    std::shared_ptr<const engine::image::ImageExporterDescriptor> descriptor);
std::shared_ptr<IImageCreatorDescriptor> descriptor_model(
    std::shared_ptr<const engine::image::ImageCreatorDescriptor> descriptor);

}  // namespace vemora::interop::api
