#include "gen/interop/image/image_creators_registry_model.hpp"
#include "gen/interop/image/image_exporters_registry_model.hpp"
#include "gen/interop/image/image_loaders_registry_model.hpp"

#include "api/convert.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/image/image_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/image/load_options_model.hpp"
#include "gen/interop/image/stream_container_model.hpp"

#include <map>
#include <mutex>

namespace vemora::interop::api {

namespace ei = engine::image;

const TypeInfo& plugin_type(const TypeInfo& interface, const char* kind_namespace, const std::string& type_name) {
    // Made on first use and kept for the process, as described types are.
    struct Entry {
        std::string full_name;
        std::unique_ptr<TypeInfo> info;
    };
    static std::mutex mutex;
    static std::map<std::string, Entry> types;
    std::string full_name = std::string(kind_namespace) + "." + type_name;
    std::lock_guard lock(mutex);
    Entry& e = types[full_name];
    if (!e.info) {
        e.full_name = full_name;
        e.info = std::make_unique<TypeInfo>(e.full_name.c_str(), TypeInfo::Kind::Class, &kObjectType,
                                            std::initializer_list<const TypeInfo*>{&interface});
    }
    return *e.info;
}

namespace {

// ------------------------------------------------ arguments and results

std::optional<ei::SaveOptions> save_options_of(const std::shared_ptr<ImageOptionsBase>& options) {
    if (!options) return std::nullopt;
    return options->live_save_options();
}

// The engine image of an image argument (null for null); a disposed image
// is refused.
const ei::Image* image_of(const std::shared_ptr<Image>& image) {
    if (!image) return nullptr;
    if (image->is_disposed()) object_disposed(*image);
    return &image->image();
}

const ei::Image& image_arg(const std::shared_ptr<Image>& image, const char* name) {
    if (!image) throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
    return *image_of(image);
}

std::shared_ptr<Image> image_model(std::shared_ptr<ei::Image> image) {
    return ImageModel::of(std::move(image));
}

FileFormat format_model(engine::formats::FileFormat format) {
    return static_cast<FileFormat>(static_cast<std::uint64_t>(format));
}

// The plug-in a descriptor makes: "PngImageLoaderDescriptor" makes a
// "PngImageLoader".
std::string plugin_name(const std::string& descriptor) {
    static const std::string suffix = "Descriptor";
    if (descriptor.size() > suffix.size() && descriptor.ends_with(suffix))
        return descriptor.substr(0, descriptor.size() - suffix.size());
    return descriptor + "Instance";
}

// --------------------------------------------------------------- plug-ins

class LoaderObject final : public PlugIn<IImageLoader, ei::ImageLoader> {
public:
    using PlugIn::PlugIn;
    std::shared_ptr<Image> call_000_Load(const std::shared_ptr<StreamContainer>& stream_container,
                                         const std::shared_ptr<LoadOptions>& load_options) override {
        engine::StreamContainer& container = container_arg(stream_container, "streamContainer");
        return image_model(engine()->load(container.stream_ref(), engine_load_options(load_options)));
    }
};

class ExporterObject final : public PlugIn<IImageExporter, ei::ImageExporter> {
public:
    using PlugIn::PlugIn;
    void call_000_Export(const std::shared_ptr<Image>& image, const StreamRef& stream,
                         const std::shared_ptr<ImageOptionsBase>& options_base) override {
        run(image, stream, options_base, std::nullopt);
    }
    void call_001_Export(const std::shared_ptr<Image>& image, const StreamRef& stream,
                         const std::shared_ptr<ImageOptionsBase>& options_base,
                         const Rectangle& bounds_rectangle) override {
        run(image, stream, options_base, bounds_rectangle.value);
    }

private:
    void run(const std::shared_ptr<Image>& image, const StreamRef& stream,
             const std::shared_ptr<ImageOptionsBase>& options,
             const std::optional<engine::drawing::Rectangle>& bounds) {
        const ei::Image& source = image_arg(image, "image");
        if (!stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
        engine()->export_image(source, *stream, engine_save_options(options, "optionsBase"), bounds);
    }
};

class CreatorObject final : public PlugIn<IImageCreator, ei::ImageCreator> {
public:
    using PlugIn::PlugIn;
    std::shared_ptr<Image> call_000_Create(const std::shared_ptr<StreamContainer>& stream_container,
                                           const std::shared_ptr<ImageOptionsBase>& image_options, std::int32_t width,
                                           std::int32_t height) override {
        engine::StreamContainer& container = container_arg(stream_container, "streamContainer");
        return image_model(engine()->create(container.stream_ref(), engine_save_options(image_options, "imageOptions"),
                                            width, height));
    }
};

// ------------------------------------------------------------ descriptors

class LoaderDescriptorObject final : public PlugIn<IImageLoaderDescriptor, const ei::ImageLoaderDescriptor> {
public:
    using PlugIn::PlugIn;
    FileFormat get_SupportedFormat() override { return format_model(engine()->supported_format()); }
    bool call_000_CanLoad(const std::shared_ptr<StreamContainer>& stream_container,
                          const std::shared_ptr<LoadOptions>& load_options) override {
        engine::StreamContainer& container = container_arg(stream_container, "streamContainer");
        ei::LoadOptions options = engine_load_options(load_options);
        return engine()->can_load(container.stream(), &options);
    }
    std::shared_ptr<IImageLoader> call_000_CreateInstance() override {
        return std::make_shared<LoaderObject>(
            engine()->create_instance(),
            plugin_type(IImageLoader::type_info, "Vemora.PSD.ImageLoaders", plugin_name(engine()->type_name())));
    }
};

class ExporterDescriptorObject final : public PlugIn<IImageExporterDescriptor, const ei::ImageExporterDescriptor> {
public:
    using PlugIn::PlugIn;
    FileFormat get_SupportedFormat() override { return format_model(engine()->supported_format()); }
    bool call_000_CanExport(const std::shared_ptr<Image>& image,
                            const std::shared_ptr<ImageOptionsBase>& options_base) override {
        std::optional<ei::SaveOptions> options = save_options_of(options_base);
        return engine()->can_export(image_of(image), options ? &*options : nullptr);
    }
    std::shared_ptr<IImageExporter> call_000_CreateInstance() override {
        return std::make_shared<ExporterObject>(
            engine()->create_instance(),
            plugin_type(IImageExporter::type_info, "Vemora.PSD.ImageExporters", plugin_name(engine()->type_name())));
    }
};

class CreatorDescriptorObject final : public PlugIn<IImageCreatorDescriptor, const ei::ImageCreatorDescriptor> {
public:
    using PlugIn::PlugIn;
    FileFormat get_SupportedFormat() override { return format_model(engine()->supported_format()); }
    bool call_000_CanCreate(const std::shared_ptr<ImageOptionsBase>& image_options) override {
        std::optional<ei::SaveOptions> options = save_options_of(image_options);
        return engine()->can_create(options ? &*options : nullptr);
    }
    std::shared_ptr<IImageCreator> call_000_CreateInstance() override {
        return std::make_shared<CreatorObject>(
            engine()->create_instance(),
            plugin_type(IImageCreator::type_info, "Vemora.PSD.ImageCreators", plugin_name(engine()->type_name())));
    }
};

template <class Object, class Interface>
std::shared_ptr<const typename Object::Engine> engine_of(const std::shared_ptr<Interface>& descriptor) {
    if (!descriptor) return nullptr;
    // Only the engine's plug-ins implement the interfaces.
    auto* own = dynamic_cast<Object*>(descriptor.get());
    if (!own) throw engine::InvalidCastException("The descriptor is not one of the engine's plug-in descriptors.");
    return own->engine();
}

}  // namespace

std::shared_ptr<const ei::ImageLoaderDescriptor> engine_descriptor(
    const std::shared_ptr<IImageLoaderDescriptor>& descriptor) {
    return engine_of<LoaderDescriptorObject>(descriptor);
}
std::shared_ptr<const ei::ImageExporterDescriptor> engine_descriptor(
    const std::shared_ptr<IImageExporterDescriptor>& descriptor) {
    return engine_of<ExporterDescriptorObject>(descriptor);
}
std::shared_ptr<const ei::ImageCreatorDescriptor> engine_descriptor(
    const std::shared_ptr<IImageCreatorDescriptor>& descriptor) {
    return engine_of<CreatorDescriptorObject>(descriptor);
}

std::shared_ptr<IImageLoaderDescriptor> descriptor_model(std::shared_ptr<const ei::ImageLoaderDescriptor> descriptor) {
    if (!descriptor) return nullptr;
    const TypeInfo& type =
        plugin_type(IImageLoaderDescriptor::type_info, "Vemora.PSD.ImageLoaders", descriptor->type_name());
    return std::make_shared<LoaderDescriptorObject>(std::move(descriptor), type);
}
std::shared_ptr<IImageExporterDescriptor> descriptor_model(
    std::shared_ptr<const ei::ImageExporterDescriptor> descriptor) {
    if (!descriptor) return nullptr;
    const TypeInfo& type =
        plugin_type(IImageExporterDescriptor::type_info, "Vemora.PSD.ImageExporters", descriptor->type_name());
    return std::make_shared<ExporterDescriptorObject>(std::move(descriptor), type);
}
std::shared_ptr<IImageCreatorDescriptor> descriptor_model(
    std::shared_ptr<const ei::ImageCreatorDescriptor> descriptor) {
    if (!descriptor) return nullptr;
    const TypeInfo& type =
        plugin_type(IImageCreatorDescriptor::type_info, "Vemora.PSD.ImageCreators", descriptor->type_name());
    return std::make_shared<CreatorDescriptorObject>(std::move(descriptor), type);
}

namespace {

template <class Model, class Descriptors>
auto descriptor_array(const Descriptors& descriptors) {
    std::vector<Model> out;
    out.reserve(descriptors.size());
    for (const auto& d : descriptors) out.push_back(descriptor_model(d));
    return std::make_shared<Array<Model>>(std::move(out));
}

}  // namespace

// ------------------------------------------------------------- registries
//
// register appends a descriptor (consulted after those before it);
// register_loader and its kin put it first, so that it takes over the
// formats it serves. Registering a registered descriptor again does not
// repeat it; unregistering one that is not registered does nothing.

void ImageLoadersRegistry::call_000_Register(const std::shared_ptr<IImageLoaderDescriptor>& image_loader_descriptor) {
    ei::image_loaders().add(engine_descriptor(image_loader_descriptor));
}
std::shared_ptr<IImageLoaderDescriptor> ImageLoadersRegistry::call_000_GetFirstSupportedDescriptorByTypeName(
    const String& descriptor_type_name) {
    if (!descriptor_type_name) return nullptr;
    return descriptor_model(ei::image_loaders().by_type_name(*descriptor_type_name));
}
std::shared_ptr<IImageLoaderDescriptor> ImageLoadersRegistry::call_000_GetFirstSupportedDescriptorByFileFormat(
    FileFormat file_format) {
    return descriptor_model(ei::image_loaders().by_format(
        static_cast<engine::formats::FileFormat>(static_cast<std::uint64_t>(file_format))));
}
std::shared_ptr<IImageLoaderDescriptor> ImageLoadersRegistry::call_000_GetFirstSupportedDescriptor(
    const StreamRef& stream, const std::shared_ptr<LoadOptions>& load_options) {
    if (!stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    ei::LoadOptions options = engine_load_options(load_options);
    return descriptor_model(ei::find_loader(*stream, &options));
}
std::shared_ptr<IImageLoader> ImageLoadersRegistry::call_000_CreateFirstSupportedLoader(
    const StreamRef& stream, const std::shared_ptr<LoadOptions>& load_options) {
    auto descriptor = call_000_GetFirstSupportedDescriptor(stream, load_options);
    return descriptor ? descriptor->call_000_CreateInstance() : nullptr;
}
void ImageLoadersRegistry::call_000_RegisterLoader(const std::shared_ptr<IImageLoaderDescriptor>& loader_descriptor) {
    ei::image_loaders().add_first(engine_descriptor(loader_descriptor));
}
void ImageLoadersRegistry::call_000_UnregisterLoader(const std::shared_ptr<IImageLoaderDescriptor>& loader_descriptor) {
    ei::image_loaders().remove(engine_descriptor(loader_descriptor).get());
}
FileFormat ImageLoadersRegistry::getsa_RegisteredFormats() {
    return format_model(ei::image_loaders().formats());
}
std::shared_ptr<Array<std::shared_ptr<IImageLoaderDescriptor>>> ImageLoadersRegistry::getsa_RegisteredDescriptors() {
    return descriptor_array<std::shared_ptr<IImageLoaderDescriptor>>(ei::image_loaders().descriptors());
}

void ImageExportersRegistry::call_000_Register(
    const std::shared_ptr<IImageExporterDescriptor>& image_exporter_descriptor) {
    ei::image_exporters().add(engine_descriptor(image_exporter_descriptor));
}
std::shared_ptr<IImageExporterDescriptor> ImageExportersRegistry::call_000_GetFirstSupportedDescriptor(
    const std::shared_ptr<Image>& image, const std::shared_ptr<ImageOptionsBase>& options) {
    std::optional<ei::SaveOptions> engine_options = save_options_of(options);
    return descriptor_model(ei::find_exporter(image_of(image), engine_options ? &*engine_options : nullptr));
}
std::shared_ptr<IImageExporter> ImageExportersRegistry::call_000_CreateFirstSupportedExporter(
    const std::shared_ptr<Image>& image, const std::shared_ptr<ImageOptionsBase>& options) {
    auto descriptor = call_000_GetFirstSupportedDescriptor(image, options);
    return descriptor ? descriptor->call_000_CreateInstance() : nullptr;
}
void ImageExportersRegistry::call_000_RegisterExporter(
    const std::shared_ptr<IImageExporterDescriptor>& exporter_descriptor) {
    ei::image_exporters().add_first(engine_descriptor(exporter_descriptor));
}
void ImageExportersRegistry::call_000_UnregisterExporter(
    const std::shared_ptr<IImageExporterDescriptor>& exporter_descriptor) {
    ei::image_exporters().remove(engine_descriptor(exporter_descriptor).get());
}
FileFormat ImageExportersRegistry::getsa_RegisteredFormats() {
    return format_model(ei::image_exporters().formats());
}
std::shared_ptr<Array<std::shared_ptr<IImageExporterDescriptor>>>
ImageExportersRegistry::getsa_RegisteredExporterDescriptors() {
    return descriptor_array<std::shared_ptr<IImageExporterDescriptor>>(ei::image_exporters().descriptors());
}

void ImageCreatorsRegistry::call_000_Register(
    const std::shared_ptr<IImageCreatorDescriptor>& image_creator_descriptor) {
    ei::image_creators().add(engine_descriptor(image_creator_descriptor));
}
std::shared_ptr<IImageCreatorDescriptor> ImageCreatorsRegistry::call_000_GetFirstSupportedDescriptor(
    const std::shared_ptr<ImageOptionsBase>& image_options) {
    std::optional<ei::SaveOptions> options = save_options_of(image_options);
    return descriptor_model(ei::find_creator(options ? &*options : nullptr));
}
std::shared_ptr<IImageCreator> ImageCreatorsRegistry::call_000_CreateFirstSupportedCreator(
    const std::shared_ptr<ImageOptionsBase>& image_options) {
    auto descriptor = call_000_GetFirstSupportedDescriptor(image_options);
    return descriptor ? descriptor->call_000_CreateInstance() : nullptr;
}
void ImageCreatorsRegistry::call_000_RegisterCreator(
    const std::shared_ptr<IImageCreatorDescriptor>& creator_descriptor) {
    ei::image_creators().add_first(engine_descriptor(creator_descriptor));
}
void ImageCreatorsRegistry::call_000_UnregisterCreator(
    const std::shared_ptr<IImageCreatorDescriptor>& creator_descriptor) {
    ei::image_creators().remove(engine_descriptor(creator_descriptor).get());
}
FileFormat ImageCreatorsRegistry::getsa_RegisteredFormats() {
    return format_model(ei::image_creators().formats());
}
std::shared_ptr<Array<std::shared_ptr<IImageCreatorDescriptor>>> ImageCreatorsRegistry::getsa_RegisteredDescriptors() {
    return descriptor_array<std::shared_ptr<IImageCreatorDescriptor>>(ei::image_creators().descriptors());
}

}  // namespace vemora::interop::api
