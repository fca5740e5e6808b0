// Smart-object layers edited: their contents and source replaced, linked
// contents embedded and embedded ones linked, the warp and the frame of
// the placement set, and copies of the layer made.
#include "api/image/options.hpp"
#include "api/layers/smart_object_layer.hpp"
#include "api/layers/warp.hpp"
#include "api/psd/psd_image.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "gen/interop/image/resolution_setting_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/link_data_source_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/smart_filters_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartobjects/smart_object_layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartobjects/smart_object_type_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/warp/warp_settings_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"
#include "gen/interop/psd/fileformats/psd/smart_object_provider_model.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/image/smart_object.hpp"
#include "vemora/engine/psd/warp.hpp"
#include "vemora/engine/stream.hpp"
#include "vemora/interop/text.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iterator>

namespace vemora::interop::api::fileformats::psd::layers::smartobjects {

namespace epsd = engine::psd;
namespace edesc = engine::psd::descriptor;
namespace fs = std::filesystem;

namespace {

// Edits a smart-object layer at two places that have to agree: the layer's own block, whose
// descriptor holds the placement, the warp and the id of its contents, and the document's
// linked-file records, which hold the contents or the link to them. Methods that change the
// contents check or decode the input where they need to, store a record through store_file, and
// then adjust the descriptor through edit_smart if the id, size or resolution changes. The id ties
// the two together, so a new id has to be written to both. edit_smart also decides whether the
// layer is drawn at once, and it puts the old block back when that drawing fails.
constexpr epsd::FourCC kSoLd = epsd::fourcc("SoLd");
// The key used when the layer has no block under the other one; code that reads or writes the
// block has to make the same choice.
constexpr epsd::FourCC kSoLE = epsd::fourcc("SoLE");

// A record that links `path`: its name, full and relative paths (relative
// to `folder`, the document's, when given, else to the working folder:
// where relative paths are resolved from), size and modification date.
void link_to(epsd::LinkedFile& file, const fs::path& path, const fs::path& folder) {
    // The error code overloads are used so that a path that cannot be resolved or examined does
    // not throw; the fallbacks below take over instead.
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec);
    const fs::path rel = fs::relative(full, folder.empty() ? fs::current_path(ec) : folder, ec);
    file.kind = epsd::link_kind::external;
    // A linked record carries no bytes of its own, so embedded data is dropped here. A caller that
    // still needs it has to save it first, as call_000_ConvertToLinked does.
    file.data.clear();
    file.data_length = 0;
    file.linked_descriptor.reset();
    file.set_linked_text("Nm  ", utf8_to_utf16(full.filename().string()));
    file.set_linked_text("fullPath", utf8_to_utf16(full.string()));
    file.set_linked_text("originalPath", utf8_to_utf16(full.string()));
    // With a document in /work and a file at /work/img/a.png the relative path is img/a.png. If
    // none can be made, the full path is stored in its place.
    file.set_linked_text("relPath", utf8_to_utf16((ec || rel.empty() ? full : rel).string()));
    // The name is stored with a closing NUL, which set_Contents strips again before it passes the
    // name on.
    file.original_file_name = utf8_to_utf16(full.filename().string()) + u'\0';
    file.file_size = fs::file_size(full, ec);
    // On failure file_size returns the largest value of its type, which must not reach the record,
    // so zero is stored.
    if (ec) file.file_size = 0;
    const auto when = fs::last_write_time(full, ec);
    std::time_t t = std::time(nullptr);
    // The file clock may count from another starting point than the system clock, so the time is
    // carried over as a distance from now: a file written 60 seconds ago gets the system time less
    // 60 seconds. If the time cannot be read, the current time set above stays.
    if (!ec)
        t = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            when - fs::file_time_type::clock::now() + std::chrono::system_clock::now()));
    std::tm tm{};
    gmtime_r(&t, &tm);
    // The fields are in UTC. The C structure counts years from 1900 and months from 0, so a
    // tm_year of 124 and a tm_mon of 0 are stored as year 2024, month 1.
    file.date = epsd::LinkDate{static_cast<std::uint32_t>(tm.tm_year + 1900), static_cast<std::uint8_t>(tm.tm_mon + 1),
                               static_cast<std::uint8_t>(tm.tm_mday),         static_cast<std::uint8_t>(tm.tm_hour),
                               static_cast<std::uint8_t>(tm.tm_min),          static_cast<double>(tm.tm_sec)};
    // Raised, not set: a record of version 2 becomes 4, while one of version 7 stays 7.
    if (file.version < 4) file.version = 4;
    file.keep_padding = false;
}

// The contents' size in pixels, decoded (contents no decoder reads are
// refused before anything changes).
std::pair<int, int> contents_size(const std::vector<std::uint8_t>& bytes) {
    auto stream = std::make_shared<engine::MemoryStream>(bytes, false);
    const std::shared_ptr<engine::image::Image> decoded = engine::image::load(stream);
    return {decoded->width(), decoded->height()};
}

// The size is updated only where the descriptor already has a size object; none is added to one
// that lacks it.
void set_size(edesc::Descriptor& d, std::pair<int, int> size) {
    if (edesc::Descriptor* sz = d.object("Sz  ")) {
        sz->set("Wdth", edesc::Value::of_double(size.first));
        sz->set("Hght", edesc::Value::of_double(size.second));
    }
}

void set_resolution(edesc::Descriptor& d, const std::shared_ptr<ResolutionSetting>& resolution) {
    if (!resolution) return;
    const double dpi = resolution->object->horizontal_resolution;
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // the second test refuses infinity. Only the horizontal resolution is used.
    if (!(dpi > 0) || !std::isfinite(dpi))
        throw engine::ArgumentOutOfRangeException("The resolution must be positive. (Parameter 'resolution')");
    d.set("Rslt", edesc::Value::of_unit_float(epsd::fourcc("#Rsl"), dpi));
}

// The non-affine corners win when both are present, and the plain transform is the fallback.
// set_ContentsBounds relies on this order.
std::optional<epsd::Corners> placement(const edesc::Descriptor& d) {
    std::optional<epsd::Corners> c = epsd::corners_of(d, "nonAffineTransform");
    if (!c) c = epsd::corners_of(d, "Trnf");
    return c;
}

}  // namespace

// Makes a four-character type from up to four letters of the extension, in upper case and filled
// with spaces: .jpeg gives "JPEG", .jpg gives "JPG " and .tiff gives "TIFF". The document formats
// and PNG have types that differ from their extensions and are replaced by hand. A path without an
// extension gives four spaces.
epsd::FourCC file_type_of_path(const fs::path& path) {
    std::string ext = path.extension().string();
    std::string type = ext.size() > 1 ? ext.substr(1, 4) : std::string();
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (type == "PSD") type = "8BPS";
    if (type == "PSB") type = "8BPB";
    if (type == "PNG") type = "png ";
    type.resize(4, ' ');
    return epsd::fourcc(type.c_str());
}

void SmartObjectLayerModel::edit_smart(const std::function<void(edesc::Descriptor&)>& edit, bool redraw,
                                       int subdivision) {
    const epsd::FourCC key = record().blocks().find(kSoLd) ? kSoLd : kSoLE;
    // The old bytes are copied before the edit, as they are what the catch block below puts back.
    const std::vector<std::uint8_t> before =
        record().blocks().find(key) ? record().blocks().find(key)->data.bytes() : std::vector<std::uint8_t>();
    epsd::SmartObjectRecord s = smart_record();
    // The edit works on a parsed copy of the record. If it throws, the layer's block has not been
    // touched.
    edit(s.descriptor);
    record().blocks().set_data(key, epsd::encode_smart_object(s));
    // Without a redraw the block is stored and the layer is told that its appearance changed, but
    // its pixels are not rendered here.
    if (!redraw) {
        appearance_changed();
        return;
    }
    try {
        render(subdivision);
    } catch (...) {
        // A failed drawing must not leave a descriptor the pixels do not match, so the old block
        // returns and the exception goes on. This covers the layer's block alone; records stored
        // by the caller beforehand are not undone.
        record().blocks().set_data(key, before);
        throw;
    }
}

void SmartObjectLayerModel::store_file(epsd::LinkedFile file, const std::optional<Found>& old) {
    epsd::Document& doc = *document();
    epsd::TaggedBlocks& blocks = doc.global_blocks();
    // The block a record belongs in depends on its kind, so changing a record from embedded to
    // linked, or back, can move it to another block.
    const epsd::FourCC target = engine::image::linked_files_key(doc, file.kind);
    file.keep_padding = false;
    // When the block stays the same, the record is replaced at its index and the order of the
    // others is kept.
    if (old && old->block->key == target) {
        epsd::LinkedFiles files = epsd::parse_linked_files(old->block->data);
        files.files.at(old->index) = std::move(file);
        blocks.set_data(target, epsd::encode_linked_files(files));
        return;
    }
    if (old) {
        // The key is copied out of the block before the block is rewritten or removed.
        const epsd::FourCC from = old->block->key;
        epsd::LinkedFiles files = epsd::parse_linked_files(old->block->data);
        files.files.erase(files.files.begin() + static_cast<std::ptrdiff_t>(old->index));
        // A block left with no records is removed rather than written empty.
        if (files.files.empty())
            blocks.remove(from);
        else
            blocks.set_data(from, epsd::encode_linked_files(files));
    }
    // Reached for a new record and for one that has just been taken out of its old block, so the
    // moved record is not held twice.
    engine::image::add_linked_file(doc, std::move(file));
}

std::shared_ptr<SmartObjectLayer> SmartObjectLayerModel::copy_layer(bool own_contents) {
    const std::shared_ptr<PsdImage> doc_model = owner();
    if (!doc_model) throw engine::InvalidOperationException("The layer is in no document.");
    epsd::Document& doc = *document();
    std::size_t at = doc.layers().size();
    // The layer is found by the address of its record, not by name, since several layers may share
    // a name.
    for (std::size_t i = 0; i < doc.layers().size(); ++i)
        if (&doc.layers()[i] == &record()) at = i;
    if (at == doc.layers().size()) throw engine::InvalidOperationException("The layer is not in its document.");
    // Copied by value before the insertion, because adding a layer may move the records that
    // record() refers to.
    const epsd::Layer source = record();
    epsd::Layer& added = doc.add_layer(source.name() + " copy", epsd::Rect{}, at + 1);
    const epsd::FourCC lyid = epsd::fourcc("lyid");
    std::optional<std::vector<std::uint8_t>> id;
    // The new layer's own id is saved first: the assignment below overwrites all its blocks with
    // those of the source, and two layers would otherwise carry the same id. The name is set again
    // for the same reason.
    if (const epsd::TaggedBlock* b = added.blocks().find(lyid)) id = b->data;
    added = source;
    added.set_name(source.name() + " copy");
    if (id) added.blocks().set_data(lyid, *id);
    // The document model is told of the new layer before it is asked for it. A source at index 2
    // has its copy at index 3.
    doc_model->psd().layers_changed();
    auto made = std::dynamic_pointer_cast<SmartObjectLayer>(doc_model->layer_at(at + 1));
    if (!made) throw engine::InvalidOperationException("The copy is of another kind.");
    // Without this step the copy names the same contents id as the source, so both layers share
    // one record. With it the record is duplicated under a new id and the copy's descriptor is
    // pointed at the duplicate.
    if (own_contents) {
        Found f = made->required_linked_file();
        epsd::LinkedFile file = f.file;
        file.unique_id = epsd::new_unique_id();
        const std::string new_id = file.unique_id;
        // No old record is passed, so the source's record stays where it is and the duplicate is
        // added beside it.
        made->store_file(std::move(file), std::nullopt);
        made->edit_smart([&](edesc::Descriptor& d) { d.set("Idnt", edesc::Value::of_text(utf8_to_utf16(new_id))); },
                         false);
    }
    return made;
}

// ------------------------------------------------------------ contents

void SmartObjectLayer::set_Contents(const Bytes& v) {
    if (v.is_null()) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    std::vector<std::uint8_t> bytes(v.data, v.data + v.length);
    // The type is judged from the bytes, and unreadable contents are refused before the layer's
    // record is looked up or changed.
    const std::optional<epsd::FourCC> type = engine::image::contents_file_type(bytes);
    if (!type) throw engine::NotSupportedException("The contents are of no image format the engine reads.");
    const Found f = required_linked_file();
    std::u16string name = f.file.original_file_name;
    while (!name.empty() && name.back() == u'\0') name.pop_back();
    replace_with(std::move(bytes), *type, name, false);
}

// The source given becomes the record of the layer's contents: it takes
// the place of the record of its id, or joins the document's records, and
// the layer shows it (drawn anew when its file can be read).
void SmartObjectLayer::set_ContentsSource(const std::shared_ptr<layerresources::LinkDataSource>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    epsd::LinkedFile file = v->record();
    if (file.kind == epsd::link_kind::alias)
        throw engine::NotSupportedException("A library link cannot be a smart object's contents here.");
    // A source without an id gets one, as the layer's descriptor can refer to its contents only by
    // id.
    if (file.unique_id.empty()) file.unique_id = epsd::new_unique_id();
    std::optional<Found> same;
    // The search covers every linked-file block of the document, because a record with this id may
    // be of another kind and so sit in another block. The first match ends it.
    for (epsd::TaggedBlock& b : document()->global_blocks().items()) {
        if (!epsd::is_linked_files_key(b.key)) continue;
        epsd::LinkedFiles files = epsd::parse_linked_files(b.data);
        for (std::size_t i = 0; i < files.files.size() && !same; ++i)
            if (files.files[i].unique_id == file.unique_id) same = Found{&b, i, files.files[i]};
        if (same) break;
    }
    // The id is kept aside because the record is moved into store_file, and the descriptor still
    // needs it afterwards.
    const std::string id = file.unique_id;
    store_file(std::move(file), same);
    edit_smart([&](edesc::Descriptor& d) { d.set("Idnt", edesc::Value::of_text(utf8_to_utf16(id))); }, false);
    // Asked after the descriptor names the new record, so the answer is about the new contents. A
    // link whose file is not available is stored without drawing, and the layer keeps its present
    // pixels.
    const SmartObjectType kind = get_ContentType();
    if (kind == SmartObjectType::EMBEDDED || kind == SmartObjectType::AVAILABLE_LINKED) render();
}

void SmartObjectLayer::call_001_ReplaceContents(const std::shared_ptr<Image>& image,
                                                const std::shared_ptr<ResolutionSetting>& resolution) {
    call_000_ReplaceContents(image);
    if (resolution) edit_smart([&](edesc::Descriptor& d) { set_resolution(d, resolution); }, false);
}

void SmartObjectLayer::call_002_ReplaceContents(const String& linked_path,
                                                const std::shared_ptr<ResolutionSetting>& resolution) {
    call_003_ReplaceContents(linked_path, resolution, false);
}

void SmartObjectLayer::call_003_ReplaceContents(const String& linked_path,
                                                const std::shared_ptr<ResolutionSetting>& resolution,
                                                bool is_replace_only_this) {
    if (resolution) {
        // Checked here as well as in set_resolution, so that a bad value is refused before the
        // contents are replaced and not after.
        const double dpi = resolution->object->horizontal_resolution;
        if (!(dpi > 0) || !std::isfinite(dpi))
            throw engine::ArgumentOutOfRangeException("The resolution must be positive. (Parameter 'resolution')");
    }
    call_005_ReplaceContents(linked_path, is_replace_only_this);
    if (resolution) edit_smart([&](edesc::Descriptor& d) { set_resolution(d, resolution); }, false);
}

// ------------------------------------------------------------ linking

void SmartObjectLayer::call_000_EmbedLinked() {
    Found f = required_linked_file();
    if (f.file.kind == epsd::link_kind::embedded) return;  // embedded already
    if (f.file.kind == epsd::link_kind::alias)
        throw engine::NotSupportedException("Library links are not embedded here.");
    // The bytes are fetched and decoded while the record is still a link; if the file is missing
    // or unreadable, the exception leaves the document as it was.
    std::vector<std::uint8_t> bytes = content_bytes();
    (void)contents_size(bytes);
    epsd::LinkedFile file = f.file;
    file.kind = epsd::link_kind::embedded;
    file.data = std::move(bytes);
    file.data_length = file.data.size();
    // The link's descriptor, date and file size describe an outside file and are cleared. The id
    // stays the same, so the layer's descriptor needs no edit.
    file.linked_descriptor.reset();
    file.date.reset();
    file.file_size = 0;
    store_file(std::move(file), f);
    record_changed();
}

void SmartObjectLayer::call_000_ConvertToLinked(const String& linked_path) {
    if (!linked_path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'linkedPath')");
    Found f = required_linked_file();
    if (f.file.kind != epsd::link_kind::embedded)
        throw engine::InvalidOperationException("The smart object's contents are linked already.");
    // The file is written before the record changes. A failed write thus leaves the contents
    // embedded, and link_to can then read the size and date from a file that exists.
    engine::write_file(*linked_path, f.file.data);
    epsd::LinkedFile file = f.file;
    link_to(file, fs::path(*linked_path), document_folder());
    store_file(std::move(file), f);
}

void SmartObjectLayer::call_000_RelinkToFile(const String& linked_path) {
    if (!linked_path) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'linkedPath')");
    engine::check_path(*linked_path);
    std::error_code ec;
    if (!fs::is_regular_file(*linked_path, ec))
        throw engine::FileNotFoundException("The file '" + *linked_path + "' is not found.");
    // Decoding comes before the record is touched, so a file that is no readable image changes
    // nothing. The size is kept for the descriptor edit at the end.
    const std::pair<int, int> size = contents_size(engine::read_file(*linked_path));
    Found f = required_linked_file();
    epsd::LinkedFile file = f.file;
    link_to(file, fs::path(*linked_path), document_folder());
    file.file_type = file_type_of_path(fs::path(*linked_path));
    store_file(std::move(file), f);
    // The record keeps its id, so the size is all that changes in the descriptor; the redraw then
    // shows the new file.
    edit_smart([&](edesc::Descriptor& d) { set_size(d, size); }, true);
}

// ------------------------------------------------------------ smart filters

// The filters over the layer's smart-object block: reads follow the block,
// edits write it anew; update_resource_values draws the layer from its
// contents through them.
std::shared_ptr<smartfilters::SmartFilters> SmartObjectLayer::get_SmartFilters() {
    smart_record();  // the layer has a smart-object block
    auto self = std::static_pointer_cast<SmartObjectLayer>(shared_from_this());
    // The key is worked out at each read and write instead of once, so the list follows the block
    // the layer has at that moment. The lambdas hold the layer by shared pointer, which keeps it
    // alive for as long as the filter list is in use.
    auto key = [self] { return self->record().blocks().find(kSoLd) ? kSoLd : kSoLE; };
    auto root = layerresources::descriptor_root(
        [self, key] {
            const epsd::TaggedBlock* b = self->record().blocks().find(key());
            return b ? b->data.bytes() : std::vector<std::uint8_t>();
        },
        [self, key](std::vector<std::uint8_t> bytes) {
            self->record().blocks().set_data(key(), std::move(bytes));
            self->appearance_changed();
        },
        8);
    return std::make_shared<smartfilters::SmartFilters>(std::move(root), [self] { self->render(); });
}

// ------------------------------------------------------------ placement

// The warp of the contents, kept in step: edits through the settings are
// written into the layer's record (update_modified_content draws them);
// assigning settings draws the layer at once.
std::shared_ptr<warp::WarpSettings> SmartObjectLayer::get_WarpSettings() {
    // The record is parsed anew on each call: keep it while its warp is read.
    const epsd::SmartObjectRecord record = smart_record();
    // A layer whose record has no warp object gives null, not a set of neutral settings.
    const edesc::Descriptor* w = record.descriptor.object("warp");
    if (!w) return nullptr;
    // The settings get a copy, as the parsed record ends with this call. Each change comes back
    // through the callback, which writes the whole warp object into the layer.
    auto descriptor = std::make_shared<edesc::Descriptor>(*w);
    // Held weakly, so settings kept by a caller do not keep the layer alive. Once the layer is
    // gone, an edit changes the copy and the callback returns without writing.
    std::weak_ptr<Object> weak = shared_from_this();
    return warp::warp_settings_over(std::move(descriptor), [weak](const edesc::Descriptor& edited) {
        auto self = std::dynamic_pointer_cast<SmartObjectLayer>(weak.lock());
        if (!self) return;
        self->edit_smart([&](edesc::Descriptor& d) { d.set("warp", edesc::Value::of_object(edited)); }, false);
    });
}

void SmartObjectLayer::set_WarpSettings(const std::shared_ptr<warp::WarpSettings>& v) {
    edit_smart(
        [&](edesc::Descriptor& d) {
            // With null settings and no warp object there is nothing to reset: the descriptor
            // stays as it is, and the layer is still drawn anew.
            edesc::Descriptor* w = d.object("warp");
            if (v) {
                d.set("warp", edesc::Value::of_object(v->warp()));
            } else if (w) {
                // No warp: the style none, bent by nothing; other items stay.
                epsd::warp::set_style(*w, epsd::warp::Style::None);
                epsd::warp::set_value(*w, 0);
                epsd::warp::set_perspective(*w, 0);
                epsd::warp::set_perspective_other(*w, 0);
            }
        },
        true, v ? warp::subdivision_of(v->render_quality()) : 0);
}

// The box of the corners the contents are placed on, in document pixels.
Rectangle SmartObjectLayer::get_ContentsBounds() {
    const std::optional<epsd::Corners> c = placement(smart_record().descriptor);
    if (!c) throw engine::InvalidOperationException("The smart-object record has no transform.");
    double x0 = (*c)[0], x1 = x0, y0 = (*c)[1], y1 = y0;
    // The corners are eight numbers, x at the even places and y at the odd ones, so the loop steps
    // by two. Minimum and maximum are taken over all four corners because a rotated or flipped
    // placement can have any of them outermost.
    for (std::size_t i = 0; i < 8; i += 2) {
        x0 = std::min(x0, (*c)[i]), x1 = std::max(x1, (*c)[i]);
        y0 = std::min(y0, (*c)[i + 1]), y1 = std::max(y1, (*c)[i + 1]);
    }
    // The small margin absorbs rounding noise: a left edge of 9.9999999 gives 10 and not 9, and a
    // right edge of 110.0000001 gives 110 and not 111, so the width is 100. A real fraction still
    // widens the box, as 9.5 gives 9.
    const auto left = static_cast<std::int32_t>(std::floor(x0 + 1e-6));
    const auto top = static_cast<std::int32_t>(std::floor(y0 + 1e-6));
    return Rectangle(engine::drawing::Rectangle(left, top, static_cast<std::int32_t>(std::ceil(x1 - 1e-6)) - left,
                                                static_cast<std::int32_t>(std::ceil(y1 - 1e-6)) - top));
}

// The contents placed upright onto the rectangle; the layer is drawn anew.
void SmartObjectLayer::set_ContentsBounds(const Rectangle& v) {
    const auto& r = v.value;
    if (r.width() <= 0 || r.height() <= 0)
        throw engine::ArgumentOutOfRangeException("The bounds must have a positive size. (Parameter 'value')");
    // The far edges are added as doubles, so a large position plus a large size does not overflow
    // the integer type.
    const double l = r.x(), t = r.y(), rt = static_cast<double>(r.x()) + r.width(),
                 b = static_cast<double>(r.y()) + r.height();
    // Clockwise from the top left: x 10, y 20, width 100 and height 50 give 10,20, 110,20, 110,70
    // and 10,70. Any rotation or skew in the former placement is lost.
    const epsd::Corners corners{l, t, rt, t, rt, b, l, b};
    edit_smart(
        [&](edesc::Descriptor& d) {
            epsd::set_corners(d, "Trnf", corners);
            // Updated when present because placement() reads these corners first; left alone, they
            // would hide the new bounds. They are not added to a record that lacks them.
            if (d.find("nonAffineTransform")) epsd::set_corners(d, "nonAffineTransform", corners);
        },
        true);
}

// ------------------------------------------------------------ copies

std::shared_ptr<SmartObjectLayer> SmartObjectLayer::call_000_NewSmartObjectViaCopy() {
    // The copy gets a contents record of its own, so replacing the record of one layer leaves the
    // other's in place.
    return copy_layer(true);
}

std::shared_ptr<SmartObjectLayer> SmartObjectLayer::call_000_DuplicateLayer() {
    // The copy keeps the contents id of this layer, so both show the same record and a change to
    // that record concerns both.
    return copy_layer(false);
}

std::shared_ptr<SmartObjectProvider> SmartObjectLayer::get_SmartObjectProvider() {
    const std::shared_ptr<PsdImage> doc = owner();
    // A layer that belongs to no document has no provider and gives null, where copy_layer throws
    // in the same case.
    return doc ? doc->get_SmartObjectProvider() : nullptr;
}

}  // namespace vemora::interop::api::fileformats::psd::layers::smartobjects
