/*
 * Turns the engine's codec table into plug-ins that load, export and create images. Each table row
 * yields up to three descriptors, gathered into one registry per kind. The find functions ask the
 * registered descriptors which of them accepts a stream or a set of options, and the chosen
 * descriptor's create_instance makes a plug-in bound to the same row. The plug-ins hold no format
 * code: they forward to load_with, write_image and create_image. Exporting goes through a memory
 * buffer before it touches the caller's stream.
 */
#include "vemora/engine/image/codecs.hpp"

namespace vemora::engine::image {
namespace {

// Detection has to read the head of the stream and needs seeking, so a stream that lacks either
// gives Undefined instead of an exception.
formats::FileFormat head_format(Stream& stream) {
    if (!stream.can_read() || !stream.can_seek()) return formats::FileFormat::Undefined;
    return formats::detect_format(stream);
}

// The descriptors and plug-ins of one row of the codec table. They keep a
// pointer to the row, which lives as long as the process.
class CodecLoader final : public ImageLoader {
public:
    explicit CodecLoader(const Codec& codec) : codec_(codec) {}
    std::shared_ptr<Image> load(std::shared_ptr<Stream> container, const LoadOptions& options) override {
        return load_with(codec_, std::move(container), options);
    }

private:
    const Codec& codec_;
};

class CodecExporter final : public ImageExporter {
public:
    explicit CodecExporter(const Codec& codec) : codec_(codec) {}
    void write(const Image& image, Stream& out, const SaveOptions& options,
               const std::optional<drawing::Rectangle>& bounds) override {
        // The exporter can be called directly, without can_export having been asked, so the
        // options are checked again before a byte is written.
        if (format_of(options) != codec_.format)
            throw ArgumentException("The " + std::string(codec_.name) + " exporter cannot write " +
                                    format_name(format_of(options)) + " options.");
        write_image(image, out, options, bounds);
    }

private:
    const Codec& codec_;
};

class CodecCreator final : public ImageCreator {
public:
    explicit CodecCreator(const Codec& codec) : codec_(codec) {}
    std::shared_ptr<Image> create(std::shared_ptr<Stream> container, const SaveOptions& options, std::int32_t width,
                                  std::int32_t height) override {
        // Checked before the container is moved on: on a mismatch nothing has been created yet.
        if (format_of(options) != codec_.format)
            throw ArgumentException("The " + std::string(codec_.name) + " creator cannot make an image of " +
                                    format_name(format_of(options)) + " options.");
        return create_image(std::move(container), options, width, height);
    }

private:
    const Codec& codec_;
};

template <class Interface>
class CodecDescriptor : public Interface {
public:
    // The name is built once and stored because type_name returns a reference to it. A row named
    // Png with the kind Loader gives PngImageLoaderDescriptor.
    CodecDescriptor(const Codec& codec, const char* kind)
        : codec_(codec), name_(std::string(codec.name) + "Image" + kind + "Descriptor") {}
    formats::FileFormat supported_format() const override { return codec_.format; }
    const std::string& type_name() const override { return name_; }

protected:
    const Codec& codec_;

private:
    std::string name_;
};

class CodecLoaderDescriptor final : public CodecDescriptor<ImageLoaderDescriptor> {
public:
    explicit CodecLoaderDescriptor(const Codec& codec) : CodecDescriptor(codec, "Loader") {}
    // Only the stream's content decides; the load options are ignored. The format is detected anew
    // for each descriptor asked.
    bool can_load(Stream& stream, const LoadOptions*) const override { return head_format(stream) == codec_.format; }
    std::shared_ptr<ImageLoader> create_instance() const override { return std::make_shared<CodecLoader>(codec_); }
};

class CodecExporterDescriptor final : public CodecDescriptor<ImageExporterDescriptor> {
public:
    explicit CodecExporterDescriptor(const Codec& codec) : CodecDescriptor(codec, "Exporter") {}
    bool can_export(const Image* image, const SaveOptions* options) const override {
        // The image only has to be present; its own format and pixels play no part in the choice.
        return image && options && format_of(*options) == codec_.format;
    }
    std::shared_ptr<ImageExporter> create_instance() const override { return std::make_shared<CodecExporter>(codec_); }
};

class CodecCreatorDescriptor final : public CodecDescriptor<ImageCreatorDescriptor> {
public:
    explicit CodecCreatorDescriptor(const Codec& codec) : CodecDescriptor(codec, "Creator") {}
    bool can_create(const SaveOptions* options) const override {
        return options && format_of(*options) == codec_.format;
    }
    std::shared_ptr<ImageCreator> create_instance() const override { return std::make_shared<CodecCreator>(codec_); }
};

// Collects what make returns for each row, in table order. A null result means the row lacks that
// ability, and it is left out.
template <class Descriptor, class Make>
std::vector<std::shared_ptr<const Descriptor>> table_descriptors(Make make) {
    std::vector<std::shared_ptr<const Descriptor>> out;
    // The row must be bound by reference: the descriptors keep a reference to it, which a copy
    // made in this loop would leave dangling.
    for (const Codec& codec : engine_codecs())
        if (auto d = make(codec)) out.push_back(std::move(d));
    return out;
}

}  // namespace

void ImageExporter::export_image(const Image& image, Stream& stream, const SaveOptions& options,
                                 const std::optional<drawing::Rectangle>& bounds) {
    // Refused up front, before the work of encoding is spent on a stream that cannot take the
    // result.
    if (!stream.can_write()) throw NotSupportedException("The stream to save to cannot be written.");
    // The whole file is encoded in memory first, so an encoder that throws midway leaves the
    // caller's stream untouched. The price is memory for the complete file.
    MemoryStream buffer;
    write(image, buffer, options, bounds);
    // A view into the buffer, not a copy, so the buffer must stay alive and unchanged until the
    // write below is done.
    std::span<const std::uint8_t> bytes = buffer.bytes();
    stream.write(bytes.data(), bytes.size());
    stream.flush();
}

// Null for a row without a decoder, which table_descriptors relies on to skip it.
std::shared_ptr<const ImageLoaderDescriptor> loader_descriptor(const Codec& codec) {
    return codec.decode ? std::make_shared<CodecLoaderDescriptor>(codec) : nullptr;
}
std::shared_ptr<const ImageExporterDescriptor> exporter_descriptor(const Codec& codec) {
    return codec.writes ? std::make_shared<CodecExporterDescriptor>(codec) : nullptr;
}
std::shared_ptr<const ImageCreatorDescriptor> creator_descriptor(const Codec& codec) {
    return codec.creates ? std::make_shared<CodecCreatorDescriptor>(codec) : nullptr;
}

// Built from the table at the first call and shared by later callers. The language runs the
// initialisation of a local static once, even when several threads arrive together.
LoaderRegistry& image_loaders() {
    static LoaderRegistry registry(table_descriptors<ImageLoaderDescriptor>(loader_descriptor));
    return registry;
}
ExporterRegistry& image_exporters() {
    static ExporterRegistry registry(table_descriptors<ImageExporterDescriptor>(exporter_descriptor));
    return registry;
}
CreatorRegistry& image_creators() {
    static CreatorRegistry registry(table_descriptors<ImageCreatorDescriptor>(creator_descriptor));
    return registry;
}

std::shared_ptr<const ImageLoaderDescriptor> find_loader(Stream& stream, const LoadOptions* options) {
    return image_loaders().first([&](const ImageLoaderDescriptor& d) { return d.can_load(stream, options); });
}
// A null image or null options are accepted by none of the table's own descriptors.
std::shared_ptr<const ImageExporterDescriptor> find_exporter(const Image* image, const SaveOptions* options) {
    return image_exporters().first([&](const ImageExporterDescriptor& d) { return d.can_export(image, options); });
}
std::shared_ptr<const ImageCreatorDescriptor> find_creator(const SaveOptions* options) {
    return image_creators().first([&](const ImageCreatorDescriptor& d) { return d.can_create(options); });
}

}  // namespace vemora::engine::image
