/*
 * Finds a registered loader, creator or exporter for an image and runs it, so no format is encoded
 * or decoded here. Loading picks a loader from the stream's content and the load options, decodes,
 * then hands the image with its stream and path to place(). Saving with options goes through
 * exporter_for. Saving without them uses the image's original_options_ if it has any, else
 * write_own_format, and throws if that declines. Encoded bytes are completed in memory or in an
 * AtomicFileWriter before they replace a file or the image's container.
 */
#include "vemora/engine/image/image.hpp"

#include "image/image_parts.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/image/codecs.hpp"
#include "vemora/engine/parallel.hpp"

#include <sys/stat.h>

namespace vemora::engine::image {

namespace {

// True for whatever stat can reach, directories included; any stat failure counts as "no such
// file".
bool file_exists(const std::string& path) {
    check_path(path);
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Replaces what a stream holds with `bytes`, from its start.
void replace_contents(Stream& target, std::span<const std::uint8_t> bytes) {
    // Both capabilities are checked before the first byte changes, so a refused stream keeps its
    // content.
    if (!target.can_write()) throw NotSupportedException("The image's container stream cannot be written.");
    if (!target.can_seek()) throw NotSupportedException("The image's container stream cannot seek to its start.");
    target.seek(0, SeekOrigin::Begin);
    target.write(bytes.data(), bytes.size());
    // Cuts off what is left of longer old content: with 100 bytes held and 60 written, bytes 60 to
    // 99 would otherwise trail the new image.
    target.set_length(static_cast<std::int64_t>(bytes.size()));
    target.flush();
}

// The exporter that writes `options`: the first registered one that
// accepts them.
std::shared_ptr<ImageExporter> exporter_for(const Image& image, const SaveOptions& options) {
    auto descriptor = find_exporter(&image, &options);
    if (!descriptor)
        throw ImageSaveException("Cannot save an image as " + format_name(format_of(options)) +
                                 ": no registered exporter accepts the options.");
    return descriptor->create_instance();
}

// The loader for what `source` holds; `path` names the file it was opened
// from (empty for a caller's stream) in the error when there is none.
std::shared_ptr<ImageLoader> loader_for(Stream& source, const LoadOptions& options, const std::string& path = {}) {
    auto descriptor = find_loader(source, &options);
    if (descriptor) return descriptor->create_instance();
    // From here on the call will throw; detection only picks the message. A recognised format
    // without a loader is named, while an unrecognised source of length 0, say 'a.psd', gives
    // "Cannot open 'a.psd': it is empty."
    const FileFormat format = detect(source);
    if (format != FileFormat::Undefined)
        throw ImageLoadException("Cannot open an image of the format " + format_name(format) +
                                 ": there is no decoder for it.");
    const std::string what = path.empty() ? std::string("the stream") : "'" + path + "'";
    // length() is asked only of a seekable stream; an empty one that cannot seek gets the general
    // message below.
    if (source.can_seek() && source.length() == 0)
        throw ImageLoadException("Cannot open " + what + ": it is empty.");
    throw ImageLoadException("Cannot open " + what + ": it is not a PSD, PSB or other image file the library reads.");
}

}  // namespace

void Image::save(Stream& out, const SaveOptions& options, std::optional<drawing::Rectangle> bounds) const {
    // Has to be a named local: the scope lasts until the method returns, whereas an unnamed
    // temporary would end on this line.
    BufferHintScope hint(buffer_size_hint_);
    // The whole output first: a failure leaves the target untouched.
    exporter_for(*this, options)->export_image(*this, out, options, bounds);
}

void Image::save(const std::string& path, const SaveOptions& options, std::optional<drawing::Rectangle> bounds) const {
    BufferHintScope hint(buffer_size_hint_);
    // Looked up before the writer exists, so options no exporter accepts throw before anything is
    // begun at the path.
    std::shared_ptr<ImageExporter> exporter = exporter_for(*this, options);
    AtomicFileWriter writer(path);
    exporter->write(*this, writer.stream(), options, bounds);
    // Reached only when write() returned; an exception from the exporter skips the commit.
    writer.commit();
}

void Image::save(Stream& out) const {
    if (!original_options_) {
        MemoryStream buffer;
        if (write_own_format(buffer)) {
            // Goes in at the stream's current position, with no seek or truncation, unlike saving
            // back to the container.
            out.write(buffer.bytes().data(), buffer.bytes().size());
            return;
        }
    }
    // Still without options here means write_own_format returned false, so no way to encode is
    // left.
    if (!original_options_)
        throw NotSupportedException("Saving in the image's own format (" + format_name(file_format_) +
                                    ") is not supported.");
    save(out, *original_options_);
}

void Image::save(const std::string& path, bool over_write) const {
    // Checked before any encoding, so a refused overwrite costs no work.
    if (!over_write && file_exists(path))
        throw IOException("The file '" + path + "' exists and overwriting it was not asked for.");
    if (!original_options_) {
        MemoryStream buffer;
        if (write_own_format(buffer)) {
            write_file(path, buffer.bytes());
            return;
        }
    }
    if (!original_options_)
        throw NotSupportedException("Saving in the image's own format (" + format_name(file_format_) +
                                    ") is not supported.");
    save(path, *original_options_);
}

void Image::save() {
    // The path wins over the container when the image has both, and overwriting is allowed since
    // the target is the image's own file.
    if (!source_path_.empty()) {
        save(source_path_, true);
        return;
    }
    if (!container_) throw InvalidOperationException("The image has no container to save to.");
    if (!original_options_) {
        MemoryStream buffer;
        if (write_own_format(buffer)) {
            replace_contents(*container_, buffer.bytes());
            return;
        }
    }
    if (!original_options_)
        throw NotSupportedException("Saving in the image's own format (" + format_name(file_format_) +
                                    ") is not supported.");
    // Everything the image still reads from the container comes in first.
    cache_data();
    MemoryStream buffer;
    // Encoded into memory, so an exporter that throws leaves the container as it was.
    exporter_for(*this, *original_options_)->write(*this, buffer, *original_options_, std::nullopt);
    replace_contents(*container_, buffer.bytes());
}

// ----------------------------------------------------------------- create

std::shared_ptr<RasterImage> create(const SaveOptions& options, int width, int height) {
    auto descriptor = find_creator(&options);
    if (!descriptor)
        throw ImageCreateException("Cannot create an image of the format " + format_name(format_of(options)) +
                                   ": no registered creator accepts the options.");
    auto image =
        std::dynamic_pointer_cast<RasterImage>(descriptor->create_instance()->create(nullptr, options, width, height));
    // The cast gives null both for a null result and for an image that is not a RasterImage, so
    // callers never receive null.
    if (!image) throw ImageCreateException("The creator of " + descriptor->type_name() + " made no raster image.");
    return image;
}

FileFormat detect(Stream& stream) {
    return formats::detect_format(stream);
}

bool can_load(Stream& stream) {
    // Asks without load options, whereas load() passes the caller's to the same lookup.
    return find_loader(stream, nullptr) != nullptr;
}

bool can_load(const std::string& path) {
    FileStream file(path, FileMode::Read);
    return can_load(file);
}

std::shared_ptr<Image> load(std::shared_ptr<Stream> stream, const LoadOptions& options) {
    check_cancelled();
    BufferHintScope hint(options.buffer_size_hint);
    // The loader reads what decodable() returns, but place() below receives the caller's own
    // stream, which is why `stream` is not moved from until then.
    std::shared_ptr<Stream> source = decodable(stream);
    std::shared_ptr<Image> image = loader_for(*source, options)->load(source, options);
    place(*image, std::move(stream), {});
    return image;
}

std::shared_ptr<Image> load(const std::string& path, const LoadOptions& options) {
    check_cancelled();
    BufferHintScope hint(options.buffer_size_hint);
    auto file = std::make_shared<FileStream>(path, FileMode::Read);
    // Outside the try block because its errors already name the path; inside, the handler would
    // add it a second time.
    std::shared_ptr<ImageLoader> loader = loader_for(*file, options, path);
    std::shared_ptr<Image> image;
    // A document cut short or damaged says which file it is, in the error
    // its reader raised (a cancelled load is no fault of the file).
    try {
        image = loader->load(file, options);
    } catch (const OperationInterruptedException&) {
        throw;
    } catch (const Exception& e) {
        // Relies on raise_with throwing: `image` is still null here and is dereferenced right
        // after the handlers.
        e.raise_with("Cannot open '" + path + "'. " + e.message());
    }
    place(*image, file, path);
    return image;
}

}  // namespace vemora::engine::image
