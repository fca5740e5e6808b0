// Smart-object layers drawn from their contents, through the one
// placement of contents the resampler offers.
#include "vemora/engine/image/smart_object.hpp"

#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/image/smart_filter_apply.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/resample.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/linked_files.hpp"
#include "vemora/engine/psd/placed_layer.hpp"
#include "vemora/engine/psd/warp.hpp"
#include "vemora/engine/stream.hpp"

#include <algorithm>
#include <optional>

namespace vemora::engine::image {

// Works entirely from the record's own descriptor, so the SoLd or SoLE block must be set on the
// layer before this is called, as both builders below do. The contents are passed in by the caller
// and are not looked up among the document's linked files.
void render_smart_object(const psd::Document& document, psd::Layer& record, std::span<const std::uint8_t> contents,
                         int subdivision) {
    const psd::TaggedBlock* b = record.blocks().find(psd::fourcc("SoLd"));
    if (!b) b = record.blocks().find(psd::fourcc("SoLE"));
    if (!b) throw InvalidOperationException("The layer holds no smart-object record.");
    const psd::SmartObjectRecord s = psd::parse_smart_object(b->data);
    // A perspective placement is the non-affine corners; the affine ones
    // then only frame it.
    std::optional<psd::Corners> c = psd::corners_of(s.descriptor, "nonAffineTransform");
    if (!c) c = psd::corners_of(s.descriptor, "Trnf");
    if (!c) throw InvalidOperationException("The smart-object record has no transform.");

    // The stream gets its own copy, because the span only borrows the caller's bytes.
    auto stream = std::make_shared<MemoryStream>(std::vector<std::uint8_t>(contents.begin(), contents.end()), false);
    const std::shared_ptr<Image> loaded = load(stream);
    const auto* raster = dynamic_cast<const RasterImage*>(loaded.get());
    if (!raster) throw NotSupportedException("The smart object's contents are no raster image.");
    const Raster rgba = imaging::convert_any(raster->pixels(), PixelFormat::rgba8());

    // Eight numbers become four x, y corners. The builders below write them clockwise from the top
    // left, so a box from (10, 20) to (110, 70) reads 10,20, 110,20, 110,70, 10,70.
    const std::array<imaging::Vec2, 4> quad{
        {{(*c)[0], (*c)[1]}, {(*c)[2], (*c)[3]}, {(*c)[4], (*c)[5]}, {(*c)[6], (*c)[7]}}};
    // Stays empty for a missing or identity warp, and place_contents then gets a null mesh and
    // works from the corners alone.
    std::optional<imaging::BezierMesh> mesh;
    if (const psd::descriptor::Descriptor* w = s.descriptor.object("warp"); w && !psd::warp::is_identity(*w))
        mesh = psd::warp::envelope(*w);
    imaging::Placed placed = imaging::place_contents(rgba, quad, mesh ? &*mesh : nullptr, subdivision);
    if (const psd::descriptor::Descriptor* fx = s.descriptor.object("filterFX")) {
        const std::optional<SmartFilterMask> mask = smart_filter_mask_of(document, s.descriptor);
        apply_smart_filters(*fx, placed, mask ? &*mask : nullptr);
    }

    // Taken only after the filters have run, since they are handed the whole placement and not
    // just its pixels. Right and bottom are exclusive: left 10 with 200 pixels of width gives
    // right 210.
    psd::Rect bounds;
    bounds.left = placed.left;
    bounds.top = placed.top;
    bounds.right = placed.left + placed.pixels.width();
    bounds.bottom = placed.top + placed.pixels.height();
    write_layer_pixels(document, record, placed.pixels, bounds);
}

// Returns the new layer without inserting it, and the chosen layers stay where they are. What the
// document keeps is the linked file that the new record refers to.
psd::Layer smart_object_of_layers(psd::Document& document, std::span<const std::size_t> indices) {
    if (indices.empty()) throw ArgumentException("No layers are given to make a smart object of.");
    // Flags per layer make repeated indices harmless and put the work in document order, whatever
    // order the caller gave.
    std::vector<bool> chosen(document.layers().size(), false);
    for (std::size_t i : indices) {
        if (i >= document.layers().size()) throw ArgumentException("A layer index is out of range.");
        const psd::Layer& l = document.layers()[i];
        if (l.is_group() || l.is_section_divider())
            throw ArgumentException("Groups are not made into smart objects here.");
        chosen[i] = true;
    }
    // The chosen layers alone, as the document shows them.
    psd::Document alone = document;
    composite::Compositor whole(document);
    std::optional<psd::Rect> box;
    std::size_t top = 0;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        // Only plain layers are hidden in the copy. Groups and dividers keep their state, so a
        // chosen layer inside a group is still drawn under that group.
        if (!chosen[i]) {
            psd::Layer& l = alone.layers()[i];
            if (!l.is_group() && !l.is_section_divider()) l.set_visible(false);
            continue;
        }
        // Set before the extent is tested, so the name comes from the last chosen layer in the
        // list even when that layer covers nothing.
        top = i;
        const psd::Rect e = whole.layer_extent(i);
        if (e.width() <= 0 || e.height() <= 0) continue;
        if (!box) {
            box = e;
        } else {
            // Grows the box to the union: spans 10 to 50 and 30 to 90 give 10 to 90.
            box->left = std::min(box->left, e.left), box->top = std::min(box->top, e.top);
            box->right = std::max(box->right, e.right), box->bottom = std::max(box->bottom, e.bottom);
        }
    }
    if (!box) throw ArgumentException("The layers show nothing to make a smart object of.");
    const Raster pixels = composite::Compositor(alone).render(SampleType::UInt8, *box);

    psd::LinkedFile file;
    file.kind = psd::link_kind::embedded;
    file.unique_id = psd::new_unique_id();
    const std::string name = document.layers()[top].name();
    std::u16string file_name;
    // Widens the name byte by byte. Without the unsigned step, a byte such as 0xE9 would become
    // 0xFFE9 instead of 0x00E9 where char is signed.
    for (char c : name) file_name += static_cast<char16_t>(static_cast<unsigned char>(c));
    file.original_file_name = file_name + u".png" + u'\0';
    file.file_type = psd::fourcc("png ");
    file.data = embedded_png(pixels);
    file.data_length = file.data.size();
    // Passed as a copy, because the id and the bytes of this file are still needed for the record
    // and the drawing below.
    add_linked_file(document, file);

    // 72 holds unless the document carries resolution info, of which the horizontal value alone is
    // used.
    double resolution = 72;
    if (auto info = document.resources().get<psd::ResolutionInfo>(psd::resource_id::resolution_info))
        resolution = info->h_dpi.to_double();
    const double l = box->left, t = box->top, r = box->right, b = box->bottom;
    psd::SmartObjectRecord record;
    record.version = 5;
    record.descriptor = psd::new_smart_object_descriptor(file.unique_id, psd::new_unique_id(), pixels.width(),
                                                         pixels.height(), resolution, {l, t, r, t, r, b, l, b});
    // The bounds take height before width: a raster 300 wide and 200 high gives 0, 0, 200, 300.
    record.descriptor.set(
        "warp", psd::descriptor::Value::of_object(psd::warp::make(
                    psd::warp::Style::None, psd::warp::Bounds{0, 0, double(pixels.height()), double(pixels.width())})));

    // A fresh record (with a layer id of its own), taken out again.
    psd::Layer made = document.add_layer(name, psd::Rect{});
    // The new layer sits last in the list, so the last entry is the one removed. The variable
    // above is a value and not a reference, so it outlives the erase.
    document.layers().erase(document.layers().begin() + static_cast<std::ptrdiff_t>(document.layers().size() - 1));
    // Has to come before the drawing, which throws when it finds no smart-object record.
    made.blocks().set_data(psd::fourcc("SoLd"), psd::encode_smart_object(record));
    render_smart_object(document, made, file.data);
    return made;
}

namespace {

// Ties the leading bytes of a format to the four-character type and the file name extension
// written for it. The type is padded with a space where the name is shorter.
struct ContentsKind {
    std::initializer_list<std::uint8_t> signature;
    const char* type;
    const char16_t* extension;
};

// PSB before PSD: they share the signature up to the version.
const ContentsKind kContentsKinds[] = {
    {{0x89, 'P', 'N', 'G'}, "png ", u".png"},     {{0xFF, 0xD8, 0xFF}, "JPEG", u".jpg"},
    {{'8', 'B', 'P', 'S', 0, 2}, "8BPB", u".psb"}, {{'8', 'B', 'P', 'S'}, "8BPS", u".psd"},
    {{'I', 'I', '*', 0}, "TIFF", u".tif"},         {{'M', 'M', 0, '*'}, "TIFF", u".tif"},
    {{'G', 'I', 'F', '8'}, "GIFf", u".gif"},       {{'B', 'M'}, "BMPp", u".bmp"},
};

// The first match wins, so 8BPS followed by 0, 2 gives 8BPB, while 0, 1 falls through to the
// shorter entry. The size is tested first so that short input is never read past its end. The
// result points into the static table and needs no freeing.
const ContentsKind* contents_kind(std::span<const std::uint8_t> b) {
    for (const ContentsKind& k : kContentsKinds)
        if (b.size() >= k.signature.size() && std::equal(k.signature.begin(), k.signature.end(), b.begin())) return &k;
    return nullptr;
}

// The records of `from` by id, read once.
std::optional<psd::LinkedFile> linked_file_of(const psd::Document& from, const std::string& id) {
    for (const psd::TaggedBlock& b : from.global_blocks().items()) {
        if (!psd::is_linked_files_key(b.key)) continue;
        // The list is parsed afresh from the block, so moving an entry out of it leaves the source
        // document as it was.
        for (psd::LinkedFile& f : psd::parse_linked_files(b.data).files)
            if (f.unique_id == id) return std::move(f);
    }
    return std::nullopt;
}

}  // namespace

std::optional<psd::FourCC> contents_file_type(std::span<const std::uint8_t> bytes) {
    const ContentsKind* k = contents_kind(bytes);
    if (!k) return std::nullopt;
    return psd::fourcc(k->type);
}

// Embedded files join whichever list the document already has, tried in this order: with only lnk3
// present the answer is lnk3, and with none of them a new lnk2 is named.
psd::FourCC linked_files_key(const psd::Document& document, psd::FourCC kind) {
    if (kind == psd::link_kind::external) return psd::fourcc("lnkE");
    for (const char* k : {"lnk2", "lnk3", "lnkD"})
        if (document.global_blocks().find(psd::fourcc(k))) return psd::fourcc(k);
    return psd::fourcc("lnk2");
}

// Parses the whole list, appends, and encodes it back. Ids are not compared, so the caller must
// bring one that is unused; the callers here all draw a fresh one.
void add_linked_file(psd::Document& document, psd::LinkedFile file) {
    psd::TaggedBlocks& blocks = document.global_blocks();
    const psd::FourCC key = linked_files_key(document, file.kind);
    file.keep_padding = false;
    psd::LinkedFiles files;
    // Without such a block the list starts empty, and the call below stores a list of this one
    // file.
    if (const psd::TaggedBlock* b = blocks.find(key)) files = psd::parse_linked_files(b->data);
    files.files.push_back(std::move(file));
    blocks.set_data(key, psd::encode_linked_files(files));
}

// Copies the file a layer refers to from one document to the other under a fresh id, then rewrites
// the layer's records to that id. The fresh id keeps it apart from files the target already holds,
// even when both documents are the same.
void carry_linked_files(const psd::Document& from, psd::Document& to, psd::Layer& record) {
    for (const char* key : {"SoLd", "SoLE"}) {
        const psd::TaggedBlock* b = record.blocks().find(psd::fourcc(key));
        if (!b) continue;
        psd::SmartObjectRecord s = psd::parse_smart_object(b->data);
        const psd::descriptor::Value* idnt = s.descriptor.find("Idnt");
        if (!idnt) continue;
        const std::u16string old_text = idnt->plain_text();
        std::string old_id;
        for (char16_t c : old_text) old_id += static_cast<char>(c);
        std::optional<psd::LinkedFile> file = linked_file_of(from, old_id);
        // A file that the source does not hold leaves the record untouched, still naming the old
        // id.
        if (!file) continue;
        file->unique_id = psd::new_unique_id();
        // Copied out first, since the next line moves the file away and the records below still
        // need the id.
        const std::string fresh = file->unique_id;
        add_linked_file(to, std::move(*file));
        std::u16string fresh_text(fresh.begin(), fresh.end());
        s.descriptor.set("Idnt", psd::descriptor::Value::of_text(fresh_text));
        record.blocks().set_data(psd::fourcc(key), psd::encode_smart_object(s));
        // The placed-layer record names the same file.
        for (const char* placed : {"PlLd", "plLd"}) {
            const psd::TaggedBlock* p = record.blocks().find(psd::fourcc(placed));
            if (!p) continue;
            psd::PlacedLayerRecord r = psd::parse_placed_layer(p->data);
            // Only a record that named the carried file is changed; one with another id keeps it.
            if (r.unique_id != old_id) continue;
            r.unique_id = fresh;
            record.blocks().set_data(psd::fourcc(placed), psd::encode_placed_layer(r));
        }
    }
}

std::shared_ptr<LayerImage> smart_object_of_contents(std::vector<std::uint8_t> contents) {
    // Checked before decoding, because the type and extension come from this table; a format
    // absent from it is refused even if it could be loaded.
    const ContentsKind* kind = contents_kind(contents);
    if (!kind) throw NotSupportedException("The contents are of no image format a smart object embeds.");
    double width = 0, height = 0, resolution = 72;
    {
        // Reads only the size and resolution, from a copy of the bytes, as the originals are
        // embedded unchanged below. The inner scope lets go of the decoded image before
        // render_smart_object decodes the contents again.
        auto stream = std::make_shared<MemoryStream>(contents, false);
        const std::shared_ptr<Image> decoded = load(stream);
        width = decoded->width();
        height = decoded->height();
        if (const auto* raster = dynamic_cast<const RasterImage*>(decoded.get()))
            if (raster->resolution().horizontal_resolution > 0) resolution = raster->resolution().horizontal_resolution;
    }
    if (!(width > 0) || !(height > 0)) throw ImageLoadException("The contents have no pixels to place.");

    psd::LinkedFile file;
    file.kind = psd::link_kind::embedded;
    file.unique_id = psd::new_unique_id();
    file.original_file_name = std::u16string(u"contents") + kind->extension + u'\0';
    file.file_type = psd::fourcc(kind->type);
    file.data = std::move(contents);
    // Must follow the move and read the file's own vector, since the parameter no longer holds the
    // bytes.
    file.data_length = file.data.size();

    psd::SmartObjectRecord placed;
    placed.version = 5;
    // The corners are the contents' own size from the origin, so 640 by 480 gives 0,0, 640,0,
    // 640,480, 0,480 and nothing is scaled.
    placed.descriptor = psd::new_smart_object_descriptor(file.unique_id, psd::new_unique_id(), width, height,
                                                         resolution, {0, 0, width, 0, width, height, 0, height});
    placed.descriptor.set("warp", psd::descriptor::Value::of_object(
                                      psd::warp::make(psd::warp::Style::None, psd::warp::Bounds{0, 0, height, width})));
    psd::Layer record;
    record.blending_ranges().present = true;
    // One entry for each of the three RGB colour channels, set by hand because this record is not
    // made through add_layer.
    record.blending_ranges().channels.resize(3);
    record.set_bounds(psd::Rect{0, 0, static_cast<std::int32_t>(height), static_cast<std::int32_t>(width)});
    record.blocks().set_data(psd::fourcc("SoLd"), psd::encode_smart_object(placed));
    // A temporary RGB document of 8 bits and four channels, there only because the drawing needs
    // one to work against; the layer ends up in the standalone image's document.
    const psd::Document drawn_in = psd::Document::create(static_cast<std::uint32_t>(width),
                                                         static_cast<std::uint32_t>(height), psd::ColorMode::RGB, 8, 4);
    render_smart_object(drawn_in, record, file.data);
    std::shared_ptr<LayerImage> image = LayerImage::standalone(std::move(record));
    // Goes into the document that now owns the layer, so that the id in its record finds the file.
    // It is the last use of the file, hence the move, which must stay after the drawing that reads
    // its bytes.
    add_linked_file(*image->document(), std::move(file));
    return image;
}

// Everything is brought to 8-bit RGBA first, so deeper samples are reduced and other colour models
// converted before encoding.
std::vector<std::uint8_t> embedded_png(const Raster& pixels) {
    auto rgba = std::make_shared<const Raster>(imaging::convert_any(pixels, PixelFormat::rgba8()));
    RasterRowSource rows(rgba);
    MemoryStream out;
    formats::encode(rows, out, formats::PngOptions{});
    return out.take_bytes();
}

}  // namespace vemora::engine::image
