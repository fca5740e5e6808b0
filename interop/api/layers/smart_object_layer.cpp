// Smart-object layers: the contents found through the record's id in the
// document's linked files, read, decoded and written out on request.
#include "api/layers/smart_object_layer.hpp"

#include "api/image/image.hpp"
#include "api/psd/psd_image.hpp"
#include "gen/interop/image/image_model.hpp"
#include "gen/interop/image/load_options_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/li_fd_data_source_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/li_fe_data_source_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/link_data_source_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartobjects/smart_object_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartobjects/smart_object_type_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/image/smart_object.hpp"
#include "vemora/engine/stream.hpp"
#include "vemora/interop/text.hpp"

#include <cctype>
#include <filesystem>
#include <iterator>

namespace vemora::interop::api::fileformats::psd::layers::smartobjects {

namespace epsd = engine::psd;
namespace lr = layerresources;

namespace {

// A layer is a smart object when its record has a block under one of these two keys. Where a layer
// has both, SoLd is taken, and reading and writing must keep to that order so that the block read
// is the one written back.
constexpr epsd::FourCC kSoLd = epsd::fourcc("SoLd");
constexpr epsd::FourCC kSoLE = epsd::fourcc("SoLE");

// Runs during static initialization and exists only for its effect: it adds a maker that turns an
// engine layer into a SmartObjectLayer. Returning nullptr means the record is not of this kind.
const bool smart_kind_registered = [] {
    LayerModel::add_maker([](const std::shared_ptr<engine::image::LayerImage>& image) -> std::shared_ptr<Layer> {
        const epsd::Layer& r = *image->record_ref();
        // Groups and section dividers are turned down before the blocks are looked at, so even one
        // that carries a smart-object block does not become a smart-object layer.
        if (r.is_group() || r.is_section_divider()) return nullptr;
        if (!r.blocks().find(kSoLd) && !r.blocks().find(kSoLE)) return nullptr;
        return std::make_shared<SmartObjectLayer>(image);
    });
    return true;
}();

// A missing key and an empty text both give an empty string; linked_file() treats either one as
// having no id.
std::string text_of(const epsd::descriptor::Descriptor& d, std::string_view key) {
    const epsd::descriptor::Value* v = d.find(key);
    return v ? utf16_to_utf8(v->plain_text()) : std::string();
}

// The path of a linked file that exists: its full path, else its relative
// one taken from the document's folder (when the document came from a
// file), else from the working folder.
std::optional<std::string> existing_path(const epsd::LinkedFile& f, const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> tried;
    const std::string full = utf16_to_utf8(f.linked_text("fullPath"));
    const std::filesystem::path rel(utf16_to_utf8(f.linked_text("relPath")));
    if (!full.empty()) tried.emplace_back(full);
    if (!rel.empty()) {
        // An absolute relPath is not joined to the folder, and with no folder there is nothing to
        // join; in both cases it is tried only as it stands.
        if (!folder.empty() && rel.is_relative()) tried.push_back(folder / rel);
        tried.push_back(rel);
    }
    for (const std::filesystem::path& p : tried) {
        // With the error_code overload a path that cannot be queried counts as absent and the next
        // candidate is tried, instead of an exception ending the search.
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return std::nullopt;
}

}  // namespace

// The record is parsed from the block on each call, so the result is a separate value: changes to
// it reach the layer only when it is encoded and set on the block again, as replace_with() does.
epsd::SmartObjectRecord SmartObjectLayerModel::smart_record() const {
    const epsd::TaggedBlock* b = record().blocks().find(kSoLd);
    if (!b) b = record().blocks().find(kSoLE);
    if (!b) throw engine::InvalidOperationException("The layer holds no smart-object record.");
    return epsd::parse_smart_object(b->data);
}

// Goes through the document's linked-files blocks in order and takes the first record whose unique
// id equals the layer's "Idnt". The returned file is a parsed value, not a view of the block,
// while the block pointer refers into the document's global blocks and is meant for use before
// those change.
std::optional<SmartObjectLayerModel::Found> SmartObjectLayerModel::linked_file() const {
    const std::string id = text_of(smart_record().descriptor, "Idnt");
    epsd::Document* doc = document();
    if (!doc || id.empty()) return std::nullopt;
    for (epsd::TaggedBlock& b : doc->global_blocks().items()) {
        if (!epsd::is_linked_files_key(b.key)) continue;
        epsd::LinkedFiles files = epsd::parse_linked_files(b.data);
        for (std::size_t i = 0; i < files.files.size(); ++i)
            if (files.files[i].unique_id == id) return Found{&b, i, std::move(files.files[i])};
    }
    return std::nullopt;
}

// For callers that cannot go on without the record; get_ContentsSource() uses linked_file()
// directly because there a missing record is an ordinary answer.
SmartObjectLayerModel::Found SmartObjectLayerModel::required_linked_file() const {
    std::optional<Found> f = linked_file();
    if (!f) throw engine::InvalidOperationException("The document holds no linked file of the smart object's id.");
    return std::move(*f);
}

// A relative source path is resolved against the working folder at the time of the call. If that
// fails the result is empty, and existing_path() then leaves out the candidate that starts from
// the folder.
std::filesystem::path SmartObjectLayerModel::document_folder() const {
    const std::shared_ptr<PsdImage> doc = owner();
    if (!doc || doc->psd().source_path().empty()) return {};
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(doc->psd().source_path(), ec);
    return ec ? std::filesystem::path() : file.parent_path();
}

// Only embedded records carry their bytes here; each other kind is looked up on disk and read
// again at each call. The error names the full path even though the relative one was tried as
// well.
std::vector<std::uint8_t> SmartObjectLayerModel::content_bytes() const {
    const Found f = required_linked_file();
    if (f.file.kind == epsd::link_kind::embedded) return f.file.data;
    const std::optional<std::string> path = existing_path(f.file, document_folder());
    if (!path)
        throw engine::FileNotFoundException("The linked file '" + utf16_to_utf8(f.file.linked_text("fullPath")) +
                                            "' of the smart object is not found.");
    return engine::read_file(*path);
}

// The layer must be in a document. The contents are fetched before drawing starts, so when they
// cannot be found the pixels stay untouched and record_changed() is not reached.
void SmartObjectLayerModel::render(int subdivision) {
    engine::image::render_smart_object(*document(), record(), content_bytes(), subdivision);
    record_changed();
}

// Decodes the bytes for their size, changes a parsed copy of the linked files and of the layer's
// record, writes both back, and then draws. Nothing in the document changes before the two
// set_data() calls near the end.
void SmartObjectLayerModel::replace_with(std::vector<std::uint8_t> bytes, epsd::FourCC file_type,
                                         const std::u16string& name, bool only_this) {
    // Decoded first: contents no decoder reads leave the layer as it was.
    std::int32_t width = 0, height = 0;
    {
        auto stream = std::make_shared<engine::MemoryStream>(bytes, false);
        const std::shared_ptr<engine::image::Image> decoded = engine::image::load(stream);
        width = decoded->width();
        height = decoded->height();
    }
    Found f = required_linked_file();
    epsd::LinkedFiles files = epsd::parse_linked_files(f.block->data);
    // Starting from a copy of the old record keeps the fields that are not assigned below.
    epsd::LinkedFile file = files.files.at(f.index);
    file.kind = epsd::link_kind::embedded;
    // The length is taken from file.data afterwards because the move leaves `bytes` without its
    // contents: 5000 bytes given make data_length 5000.
    file.data = std::move(bytes);
    file.data_length = file.data.size();
    file.file_type = file_type;
    file.original_file_name = name + u'\0';
    file.linked_descriptor.reset();
    file.keep_padding = false;
    epsd::SmartObjectRecord s = smart_record();
    // With only_this the old record stays for other layers and the new one is appended under a
    // fresh id. That id must go into both the file and the layer's "Idnt", since linked_file()
    // matches the two. Otherwise the record is replaced in its place under the old id.
    if (only_this) {
        file.unique_id = epsd::new_unique_id();
        s.descriptor.set("Idnt", epsd::descriptor::Value::of_text(utf8_to_utf16(file.unique_id)));
        files.files.push_back(std::move(file));
    } else {
        files.files[f.index] = std::move(file);
    }
    // The size is updated only where the record already has a size object; none is added.
    epsd::descriptor::Descriptor* size = s.descriptor.object("Sz  ");
    if (size) {
        size->set("Wdth", epsd::descriptor::Value::of_double(width));
        size->set("Hght", epsd::descriptor::Value::of_double(height));
    }
    const epsd::FourCC key = record().blocks().find(kSoLd) ? kSoLd : kSoLE;
    // Copied out while f.block is still good to read; the pointer is not used once the global
    // blocks are written.
    const epsd::FourCC files_key = f.block->key;
    // Both blocks must be stored before render(), which finds the contents again through the
    // layer's id and the document's linked files.
    document()->global_blocks().set_data(files_key, epsd::encode_linked_files(files));
    record().blocks().set_data(key, epsd::encode_smart_object(s));
    render();
}

// A new smart-object layer, in no document yet, whose embedded contents are
// the stream's file from its position on.
std::shared_ptr<SmartObjectLayer> SmartObjectLayer::ctor_000_SmartObjectLayer(const StreamRef& stream) {
    if (!stream) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'stream')");
    std::vector<std::uint8_t> bytes;
    // Read in pieces of up to 65536 bytes until a read returns 0. Short reads are fine, as just
    // the n bytes received are appended.
    std::uint8_t chunk[1 << 16];
    while (const std::size_t n = stream->read(chunk, sizeof chunk)) bytes.insert(bytes.end(), chunk, chunk + n);
    return std::make_shared<SmartObjectLayer>(engine::image::smart_object_of_contents(std::move(bytes)));
}

// The pixels are encoded anew as a PNG, and the shared record is replaced, not one made for this
// layer alone.
void SmartObjectLayer::call_000_ReplaceContents(const std::shared_ptr<Image>& image) {
    if (!image) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'image')");
    const auto* raster = dynamic_cast<const engine::image::RasterImage*>(&image->image());
    if (!raster) throw engine::NotSupportedException("Only raster images replace a smart object's contents.");
    replace_with(engine::image::embedded_png(raster->pixels()), epsd::fourcc("png "), u"contents.png", false);
}

void SmartObjectLayer::call_004_ReplaceContents(const String& linked_path) {
    call_005_ReplaceContents(linked_path, false);
}

// The file's bytes become the embedded contents (read once, read-only).
void SmartObjectLayer::call_005_ReplaceContents(const String& linked_path, bool is_replace_only_this) {
    if (!linked_path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'linkedPath')");
    const std::filesystem::path path(*linked_path);
    replace_with(engine::read_file(*linked_path), file_type_of_path(path), utf8_to_utf16(path.filename().string()),
                 is_replace_only_this);
}

// Drawing fetches the contents again, so for a linked file this picks up what is on disk now.
void SmartObjectLayer::call_000_UpdateModifiedContent() {
    render();
}

// The contents are complete before write_file() is entered, so a missing linked file leaves the
// target path alone.
void SmartObjectLayer::call_000_ExportContents(const String& file_path) {
    if (!file_path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'filePath')");
    engine::write_file(*file_path, content_bytes());
}

// The contents decoded by whichever decoder knows their format (a PSD or
// PSB inside the document too).
std::shared_ptr<Image> SmartObjectLayer::call_000_LoadContents(const std::shared_ptr<LoadOptions>& options) {
    auto stream = std::make_shared<engine::MemoryStream>(content_bytes(), false);
    return ImageModel::of(engine::image::load(stream, engine_load_options(options)));
}

std::shared_ptr<lr::LinkDataSource> SmartObjectLayer::get_ContentsSource() {
    std::optional<Found> f = linked_file();
    if (!f) return nullptr;
    std::shared_ptr<lr::LinkDataSource> source;
    if (f->file.kind == epsd::link_kind::external)
        source = std::make_shared<lr::LiFeDataSource>();
    else
        source = std::make_shared<lr::LiFdDataSource>();
    // Edits of the source go into the document's record.
    auto doc = document_ref();
    // The callback may run long after this call, so it keeps the block's key and the record's
    // index instead of the block pointer, and looks the block up again for each edit.
    const epsd::FourCC key = f->block->key;
    const std::size_t at = f->index;
    source->hold(std::move(f->file), [doc, key, at](const epsd::LinkedFile& edited) {
        // If the block or the index is gone by then, the edit is dropped without an error.
        epsd::TaggedBlock* b = doc->global_blocks().find(key);
        if (!b) return;
        epsd::LinkedFiles files = epsd::parse_linked_files(b->data);
        if (at >= files.files.size()) return;
        files.files[at] = edited;
        doc->global_blocks().set_data(key, epsd::encode_linked_files(files));
    });
    return source;
}

// Embedded and library records are told apart without touching the disk. For the rest the disk is
// checked at each call, so the answer can change as the file comes and goes. Throws when there is
// no record.
SmartObjectType SmartObjectLayer::get_ContentType() {
    const Found f = required_linked_file();
    if (f.file.kind == epsd::link_kind::embedded) return SmartObjectType::EMBEDDED;
    if (f.file.kind == epsd::link_kind::alias) return SmartObjectType::LIBRARY_LINK;
    return existing_path(f.file, document_folder()) ? SmartObjectType::AVAILABLE_LINKED : SmartObjectType::UNAVAILABLE_LINKED;
}

ByteArray SmartObjectLayer::get_Contents() {
    return content_bytes();
}

}  // namespace vemora::interop::api::fileformats::psd::layers::smartobjects
