// The codec registries: which file formats the engine reads, writes and
// can create blank images in, and the plug-in objects that do it.
//
// A format plug-in comes in two parts. A descriptor says whether it handles
// given inputs (a loader descriptor looks at the first bytes of a stream,
// an exporter descriptor at the save options), names the file format it
// serves and makes instances of its plug-in; the plug-in (loader, exporter,
// creator) does the work. Three process-wide registries hold the
// descriptors in the order they are consulted. image::load, Image::save
// and image::create find their codec here and nowhere else, so a
// descriptor unregistered here is one the whole engine stops using, and
// one registered here is used by every load, save and create.
#pragma once

#include "vemora/engine/drawing/geometry.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/image_format.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/stream.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::image {

// ------------------------------------------------------------- plug-ins

class ImageLoader {
public:
    virtual ~ImageLoader() = default;
    // Reads an image out of `container`, from its current position. The
    // image may keep the stream to decode its pixels later.
    virtual std::shared_ptr<Image> load(std::shared_ptr<Stream> container, const LoadOptions& options) = 0;
};

class ImageExporter {
public:
    virtual ~ImageExporter() = default;
    // Writes `image` (the part inside `bounds`, when given) straight into
    // `out`; a failure leaves a partial output there, so callers write into
    // a buffer or a temporary file that they drop on failure.
    virtual void write(const Image& image, Stream& out, const SaveOptions& options,
                       const std::optional<drawing::Rectangle>& bounds) = 0;
    // Writes the whole output first and then copies it into `stream`, so a
    // failed export leaves the stream as it was.
    void export_image(const Image& image, Stream& stream, const SaveOptions& options,
                      const std::optional<drawing::Rectangle>& bounds);
};

class ImageCreator {
public:
    virtual ~ImageCreator() = default;
    // A new blank image of the given size, bound to `container`: saving the
    // image without a target writes it there.
    virtual std::shared_ptr<Image> create(std::shared_ptr<Stream> container, const SaveOptions& options,
                                          std::int32_t width, std::int32_t height) = 0;
};

// ---------------------------------------------------------- descriptors

class ImageDescriptor {
public:
    virtual ~ImageDescriptor() = default;
    virtual formats::FileFormat supported_format() const = 0;
    // The descriptor's type name ("PngImageLoaderDescriptor"), by which the
    // registries also find it.
    virtual const std::string& type_name() const = 0;
};

class ImageLoaderDescriptor : public ImageDescriptor {
public:
    // Looks at the stream's first bytes; the stream's position is kept.
    virtual bool can_load(Stream& stream, const LoadOptions* options) const = 0;
    virtual std::shared_ptr<ImageLoader> create_instance() const = 0;
};

class ImageExporterDescriptor : public ImageDescriptor {
public:
    // Null options (or options of another format) are not supported.
    virtual bool can_export(const Image* image, const SaveOptions* options) const = 0;
    virtual std::shared_ptr<ImageExporter> create_instance() const = 0;
};

class ImageCreatorDescriptor : public ImageDescriptor {
public:
    virtual bool can_create(const SaveOptions* options) const = 0;
    virtual std::shared_ptr<ImageCreator> create_instance() const = 0;
};

// ------------------------------------------------------------ registries

// A type name ("PngImageLoaderDescriptor") matches itself and full names
// that end in it after a dot ("Some.Namespace.PngImageLoaderDescriptor").
inline bool type_name_matches(std::string_view type_name, std::string_view name) {
    if (name.size() < type_name.size() || name.substr(name.size() - type_name.size()) != type_name) return false;
    return name.size() == type_name.size() || name[name.size() - type_name.size() - 1] == '.';
}

// An ordered set of descriptors: lookups try them in order and take the
// first that answers. Lookups work on a snapshot, so a descriptor may look
// at a caller's stream (which may call back into foreign code) without the
// registry being locked, and a registration made meanwhile is seen by the
// next lookup.
template <class Descriptor>
class DescriptorRegistry {
public:
    using Ref = std::shared_ptr<const Descriptor>;

    explicit DescriptorRegistry(std::vector<Ref> initial = {}) : items_(std::move(initial)) {}

    // Adds a descriptor after the others (a descriptor registered already
    // stays where it is).
    void add(Ref descriptor) {
        check(descriptor);
        std::lock_guard lock(mutex_);
        if (index_of(*descriptor) < 0) items_.push_back(std::move(descriptor));
    }
    // Adds a descriptor before the others, so that it is consulted first (a
    // descriptor registered already moves to the front).
    void add_first(Ref descriptor) {
        check(descriptor);
        std::lock_guard lock(mutex_);
        if (std::ptrdiff_t i = index_of(*descriptor); i >= 0) items_.erase(items_.begin() + i);
        items_.insert(items_.begin(), std::move(descriptor));
    }
    // Removes a descriptor; false when it was not registered.
    bool remove(const Descriptor* descriptor) {
        if (!descriptor) throw_null();
        std::lock_guard lock(mutex_);
        std::ptrdiff_t i = index_of(*descriptor);
        if (i < 0) return false;
        items_.erase(items_.begin() + i);
        return true;
    }

    std::vector<Ref> descriptors() const {
        std::lock_guard lock(mutex_);
        return items_;
    }
    // The union of the registered descriptors' formats.
    formats::FileFormat formats() const {
        std::uint64_t all = 0;
        for (const Ref& d : descriptors()) all |= static_cast<std::uint64_t>(d->supported_format());
        return static_cast<formats::FileFormat>(all);
    }

    // The first descriptor for which `accepts` is true; null when none is.
    Ref first(const std::function<bool(const Descriptor&)>& accepts) const {
        for (const Ref& d : descriptors())
            if (accepts(*d)) return d;
        return nullptr;
    }
    // By type name (type_name_matches).
    Ref by_type_name(std::string_view name) const {
        return first([&](const Descriptor& d) { return type_name_matches(d.type_name(), name); });
    }
    // The first descriptor that serves every flag of `format` (Undefined
    // matches none).
    Ref by_format(formats::FileFormat format) const {
        auto wanted = static_cast<std::uint64_t>(format);
        if (wanted == 0) return nullptr;
        return first(
            [&](const Descriptor& d) { return (static_cast<std::uint64_t>(d.supported_format()) & wanted) == wanted; });
    }

private:
    std::ptrdiff_t index_of(const Descriptor& d) const {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == &d) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    static void check(const Ref& d) {
        if (!d) throw_null();
    }
    [[noreturn]] static void throw_null() { throw ArgumentNullException("Value cannot be null."); }

    mutable std::mutex mutex_;
    std::vector<Ref> items_;
};

using LoaderRegistry = DescriptorRegistry<ImageLoaderDescriptor>;
using ExporterRegistry = DescriptorRegistry<ImageExporterDescriptor>;
using CreatorRegistry = DescriptorRegistry<ImageCreatorDescriptor>;

// One codec of the engine: a row of the table the registries start with.
// Its descriptors are named "<name>ImageLoaderDescriptor",
// "<name>ImageExporterDescriptor" and "<name>ImageCreatorDescriptor".
struct Codec {
    // What the format's save options write (format_of); Custom for PDF,
    // which has no flag of its own.
    formats::FileFormat format;
    const char* name;
    // Decodes the image at the start of `source`, a stream that serves reads
    // from any thread and that nothing writes; null: the format is not read.
    std::shared_ptr<Image> (*decode)(const std::shared_ptr<Stream>& source, const LoadOptions& options);
    bool writes;   // the engine writes the format
    bool creates;  // a blank image of the format can be made
};

// The engine's codecs, in the order the registries start with.
std::span<const Codec> engine_codecs();

// What the codec plug-ins do, defined with the image classes.
// Loads with one decoder: the image keeps `container` as its stream.
std::shared_ptr<Image> load_with(const Codec& codec, std::shared_ptr<Stream> container, const LoadOptions& options);
// Writes an image straight into `out` (ImageExporter::write).
void write_image(const Image& image, Stream& out, const SaveOptions& options,
                 const std::optional<drawing::Rectangle>& bounds);
// A blank image of the options' format, bound to `container` (may be null).
std::shared_ptr<RasterImage> create_image(std::shared_ptr<Stream> container, const SaveOptions& options,
                                          std::int32_t width, std::int32_t height);

// The descriptors of a codec, which the table's registries hold.
std::shared_ptr<const ImageLoaderDescriptor> loader_descriptor(const Codec& codec);
std::shared_ptr<const ImageExporterDescriptor> exporter_descriptor(const Codec& codec);
std::shared_ptr<const ImageCreatorDescriptor> creator_descriptor(const Codec& codec);

// The process-wide registries, holding the engine's codecs to begin with.
LoaderRegistry& image_loaders();
ExporterRegistry& image_exporters();
CreatorRegistry& image_creators();

// The first registered loader descriptor that can load `stream` (position
// kept); null when none can.
std::shared_ptr<const ImageLoaderDescriptor> find_loader(Stream& stream, const LoadOptions* options);
std::shared_ptr<const ImageExporterDescriptor> find_exporter(const Image* image, const SaveOptions* options);
std::shared_ptr<const ImageCreatorDescriptor> find_creator(const SaveOptions* options);

}  // namespace vemora::engine::image
