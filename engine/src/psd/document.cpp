// Opening and saving whole documents; the layer and mask section frame;
// colour conversion of layers and the merged image.
#include "layout.hpp"
#include "sections.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/parallel.hpp"
#include "vemora/engine/psd/layer_block.hpp"
#include "vemora/engine/psd/layer_groups.hpp"
#include "vemora/engine/psd/layer_metadata.hpp"
#include "vemora/engine/psd/per_layer_resources.hpp"

#include <algorithm>

namespace vemora::engine::psd {

using namespace detail;

namespace {

// Keys of the section-level blocks that can hold the layer records. Lr16 and Lr32 go with 16-bit
// and 32-bit documents, while place_layers_for_depth() leaves an existing Layr block in place for
// the lower depths.
constexpr FourCC key_lr16 = fourcc("Lr16"), key_lr32 = fourcc("Lr32"), key_layr = fourcc("Layr");

bool is_layer_block(FourCC key) {
    return key == key_lr16 || key == key_lr32 || key == key_layr;
}

// LayerInfo has no block key and would fall through to Layr. The callers here ask for a key only
// when the layers live in a block, and a new caller has to keep to that.
FourCC storage_key(LayerStorage s) {
    return s == LayerStorage::Lr16 ? key_lr16 : s == LayerStorage::Lr32 ? key_lr32 : key_layr;
}

// Section-level markers that the merged image's first extra plane is its
// transparency: writers set them beside, or instead of, a negative layer
// count, which a document without layers cannot carry.
constexpr FourCC transparency_markers[] = {fourcc("Mtrn"), fourcc("Mt16"), fourcc("Mt32")};

bool is_transparency_marker(FourCC key) {
    return std::find(std::begin(transparency_markers), std::end(transparency_markers), key) !=
           std::end(transparency_markers);
}

// The index relies on the order of transparency_markers: depth 32 takes Mt32, 16 takes Mt16, and
// both 8 and 1 take Mtrn.
FourCC transparency_marker(int depth) {
    return transparency_markers[depth == 32 ? 2 : depth == 16 ? 1 : 0];
}

}  // namespace

// ---- Output -----------------------------------------------------------------

namespace detail {

// Small writes gather in one open writer, made on first use. The reference is good only until the
// next append() or close(), which ends that writer, so callers ask for bytes() again after
// appending a piece.
ByteWriter& Output::bytes() {
    if (!open_) open_ = std::make_unique<ByteWriter>();
    return *open_;
}

// Turns the open writer into a piece. Its size is added before its bytes are moved out, since it
// could not be asked afterwards. With no writer open nothing happens, so a second call adds no
// empty piece.
void Output::close() {
    if (!open_) return;
    size_ += open_->size();
    pieces_.push_back(Piece{std::move(open_->bytes()), {}, false, {}, 0});
    open_.reset();
}

void Output::append(std::vector<std::uint8_t> bytes) {
    close();
    size_ += bytes.size();
    pieces_.push_back(Piece{std::move(bytes), {}, false, {}, 0});
}

// Records where the bytes lie and does not fetch them: that happens in write_to(), so their source
// must stay readable and unchanged until the save is done. Closing first keeps them behind the
// small writes made earlier.
void Output::append(const StoredBytes& stored) {
    close();
    size_ += stored.length;
    pieces_.push_back(Piece{{}, stored, true, {}, 0});
}

// Takes over the other output's pieces in their order and leaves it empty. Both are closed first;
// otherwise bytes still in an open writer would be left out of the size or end up in the wrong
// place.
void Output::append(Output&& other) {
    close();
    other.close();
    size_ += other.size_;
    for (auto& p : other.pieces_) pieces_.push_back(std::move(p));
    other.pieces_.clear();
    other.size_ = 0;
}

// The length has to be known now, because the length fields of enclosing sections are taken from
// size_ before the function runs. write_to() compares the promise with what was made.
void Output::append(std::uint64_t length, std::function<void(StreamWriter&)> make) {
    close();
    size_ += length;
    pieces_.push_back(Piece{{}, {}, false, std::move(make), length});
}

// Sends the pieces out in the order they were appended. A piece is made by a function on the spot,
// held as bytes, or a stored range, which goes straight from memory or in chunks from its source.
void Output::write_to(StreamWriter& w) {
    close();
    std::vector<std::uint8_t> buf;
    for (Piece& p : pieces_) {
        if (p.make) {
            // The lengths written before it counted these bytes.
            const std::uint64_t from = w.written();
            p.make(w);
            if (w.written() - from != p.made_length)
                throw ImageSaveException("Cannot save the document: " + std::to_string(w.written() - from) +
                                         " bytes of image data were made where " + std::to_string(p.made_length) +
                                         " were counted.");
            continue;
        }
        if (!p.is_stored) {
            w.write(p.bytes);
            continue;
        }
        // The comparison subtracts instead of adding, so a huge offset cannot wrap round. With 105
        // bytes held, offset 10 and length 100, 10 exceeds 105 - 100 and the range goes to the
        // chunked read below. A negative offset becomes a huge unsigned number and takes the same
        // way.
        if (p.stored.memory && p.stored.length <= p.stored.memory->size() &&
            static_cast<std::uint64_t>(p.stored.offset) <= p.stored.memory->size() - p.stored.length) {
            // Bytes held in memory (planes packed for this save) go as they are.
            w.write(p.stored.memory->data() + p.stored.offset, static_cast<std::size_t>(p.stored.length));
            continue;
        }
        // At most 4 MiB are buffered at a time: a stored range of 10 MiB goes out as 4, 4 and 2. A
        // shorter range gets a buffer of just its own length.
        constexpr std::uint64_t chunk = 4 << 20;
        buf.resize(static_cast<std::size_t>(std::min<std::uint64_t>(chunk, p.stored.length)));
        for (std::uint64_t at = 0; at < p.stored.length; at += chunk) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, p.stored.length - at));
            p.stored.read(at, buf.data(), n);
            w.write(buf.data(), n);
        }
    }
}

}  // namespace detail

// ---- reading ----------------------------------------------------------------

// The global layer mask's fields, when its length holds them, and the
// filler after them as it came.
template <>
struct detail::Layout<GlobalLayerMaskInfo> {
    // One definition serves both directions: read_global_mask() runs it over the bytes read,
    // layer_section() over the writer. The order of the calls is therefore the order in the file.
    // Remembering whether the fields were there lets a mask that came without them be written
    // without them again.
    template <class IO>
    static void fields(IO& io, Ref<IO, GlobalLayerMaskInfo> g) {
        const bool has_fields = io.present(g.has_fields, 13);
        if constexpr (IO::reading) g.has_fields = has_fields;
        if (has_fields) {
            io.u16(g.overlay_color_space);
            io(g.color);
            io.u16(g.opacity);
            io.u8(g.kind);
        }
        io.rest(g.filler);
    }
};

struct DocumentReader {
    // Walks the file front to back, since the place of each section follows from the length of the
    // one before. Layer records are read here, while the merged image is only located: its planes
    // are set up later by merged(), from the source and the offsets kept here.
    static void read(Document& d, std::shared_ptr<Stream> stream) {
        if (!stream || !stream->can_read()) throw ArgumentException("The stream cannot be read.");
        const std::int64_t size = stream->length();
        d.source_ = stream;
        Reader r(*stream, size);
        // Each section starts with a look whether the load was asked to
        // stop; the layer records look before each record.
        check_cancelled();
        read_header(r, d.header_);
        // Kept apart from the header, whose version may change later. Bytes still in the source
        // stay framed in the version they were read in, and both saving and merged() depend on
        // knowing it.
        d.source_version_ = d.header_.version;
        const bool psb = d.header_.version == PsdVersion::Psb;
        read_color_mode_data(r, d.color_mode_data_);
        check_cancelled();
        read_image_resources(r, d.resources_);
        check_cancelled();
        ReadContext ctx{psb, d.header_.depth, stream};

        const std::uint64_t section =
            psb ? r.u64("layer and mask section length") : r.u32("layer and mask section length");
        // The length comes from the file and may have 64 bits, so it is checked against what is
        // there before it is cast and added to a position.
        r.require(section, "the layer and mask section");
        const std::int64_t section_end = r.pos() + static_cast<std::int64_t>(section);
        // Limits nest: the section's limit encloses that of the layer info or layer block, and
        // each push returns the outer limit that the matching pop puts back.
        const std::int64_t outer = r.push_limit(section_end, "the layer and mask section");
        d.layer_info_present_ = section > 0;
        if (section > 0) {
            // A section too short for even the length of its layer info counts as having none, so
            // that a later save does not write an empty one on its account.
            if (r.remaining() >= (psb ? 8 : 4)) {
                const std::uint64_t info = psb ? r.u64("layer info length") : r.u32("layer info length");
                r.require(info, "the layer info");
                const std::int64_t info_outer =
                    r.push_limit(r.pos() + static_cast<std::int64_t>(info), "the layer info");
                // Photoshop pads the layer info to 4; keep what the file did.
                d.layer_info_align_ = info % 4 == 0 ? 4 : info % 2 == 0 ? 2 : 1;
                // A length of zero is normal for documents whose layers live in a block; the
                // layers then come from the callback further down.
                if (info > 0) {
                    LayerInfo li;
                    read_layer_info(r, ctx, li);
                    d.layers_ = std::move(li.layers);
                    d.merged_alpha_ = li.merged_alpha;
                    d.layer_info_tail_ = std::move(li.tail);
                    d.layer_info_body_ = li.body_length;
                }
                r.pop_limit(info_outer);
            } else {
                d.layer_info_present_ = false;
            }
            read_global_mask(r, d.global_mask_);
            bool have_block_layers = false;
            std::uint64_t layer_block_length = 0;
            // The callback returns true when it has read the block's records itself, and false to
            // leave the block to the ordinary handling. Only the first layer block is taken apart;
            // a later one stays an ordinary block. Layers found here replace those of the layer
            // info.
            read_blocks(r, psb, d.global_blocks_, d.section_tail_, [&](TaggedBlock& b, std::uint64_t length) {
                if (!is_layer_block(b.key) || have_block_layers) return false;
                layer_block_length = length;
                const std::int64_t block_outer =
                    r.push_limit(r.pos() + static_cast<std::int64_t>(length), "the layer block");
                LayerInfo li;
                read_layer_info(r, ctx, li);
                r.pop_limit(block_outer);
                have_block_layers = true;
                d.layers_ = std::move(li.layers);
                d.merged_alpha_ = li.merged_alpha;
                d.block_info_tail_ = std::move(li.tail);
                d.layer_storage_ = b.key == key_lr16   ? LayerStorage::Lr16
                                   : b.key == key_lr32 ? LayerStorage::Lr32
                                                       : LayerStorage::Layr;
                return true;
            });
            // The padding after the layer block is kept as an alignment, for
            // records rebuilt to another length.
            for (const TaggedBlock& b : d.global_blocks_.stored())
                if (have_block_layers && b.key == storage_key(d.layer_storage_)) {
                    // The alignment is judged on data and padding together: 10 bytes with 2 of
                    // padding make 12 and give 4, while 10 without padding give 2. layer_section()
                    // uses it to pad records whose length has changed.
                    const std::uint64_t framed = layer_block_length + b.padding;
                    d.layer_block_align_ = framed % 4 == 0 ? 4 : framed % 2 == 0 ? 2 : 1;
                    break;
                }
            // Has to come after the layer records are read, because both places that read them
            // assign merged_alpha_ and would overwrite a true set here. A marker can turn the flag
            // on but not off.
            for (const TaggedBlock& b : d.global_blocks_.stored())
                if (is_transparency_marker(b.key)) d.merged_alpha_ = true;
        }
        r.pop_limit(outer);
        // The merged image starts where the section's length says, wherever the reading of the
        // blocks stopped, so bytes left over in the section do not shift it.
        r.seek(section_end);

        // With fewer than two bytes left there is no merged image. The document still opens, and
        // merged() then supplies planes without stored data. When the code is read but unknown,
        // the error names the position two bytes back, where the code itself stands.
        if (r.remaining() >= 2) {
            const std::uint16_t c = r.u16("merged image compression");
            if (c > 3) fail_at(r.pos() - 2, "the merged image has compression " + std::to_string(c));
            d.merged_compression_ = static_cast<Compression>(c);
            d.merged_offset_ = r.pos();
        } else {
            d.merged_compression_ = Compression::Raw;
            d.merged_offset_ = size;
            d.merged_missing_ = true;
        }
        // The range runs to the end of the file, so an unchanged save carries along whatever
        // follows the image data.
        d.merged_end_ = size;
    }

    // The length is only peeked at, because it may not be one. If the structure was left out, the
    // next four bytes are a block's signature: 8BIM read as a big-endian number is 943868237, more
    // than a section of ordinary size holds. The reader then stays where it is and the blocks are
    // read from there.
    static void read_global_mask(Reader& r, GlobalLayerMaskInfo& g) {
        // Some writers leave the structure out; then the blocks follow.
        std::uint8_t b[4];
        if (!r.peek(b, 4)) return;
        const std::uint32_t length =
            (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
        if (length > static_cast<std::uint64_t>(r.remaining() - 4)) {
            g.omitted = true;
            return;
        }
        r.skip(4, "global layer mask length");
        g.present = true;
        const std::vector<std::uint8_t> body = r.bytes(length, "global layer mask");
        detail::ByteReader in(body, "the global layer mask");
        layout::read_into(in, g);
    }
};

// The stream is kept as the document's source, so the file stays open as long as something holds
// on to it.
Document Document::open(const std::string& path, const OpenOptions& options) {
    return open(std::make_shared<FileStream>(path, FileMode::Read), options);
}

// The document shares ownership of the stream and comes back to it after opening, for pixel data
// and for bytes copied on saving, so the stream's content must not change meanwhile. With
// decode_pixels set, the decoding is done before the call returns.
Document Document::open(std::shared_ptr<Stream> stream, const OpenOptions& options) {
    Document d;
    DocumentReader::read(d, std::move(stream));
    d.merged_from_file_ = !d.merged_missing_;
    stamp_layer_order(d);
    if (options.decode_pixels) d.decode_all();
    return d;
}

// ---- writing ----------------------------------------------------------------

struct DocumentWriter {
    // Assembles the whole file as pieces first and sends them out last, because section lengths
    // stand before their content. The checks of options and size thus fail before the first byte
    // is written; an error in making or reading image data can still come in the middle.
    static void write(const Document& d, Stream& stream, const SaveOptions& options) {
        if (options.compression &&
            (static_cast<int>(*options.compression) < 0 || static_cast<int>(*options.compression) > 3))
            throw ImageSaveException("Cannot save the document: compression " +
                                     std::to_string(static_cast<int>(*options.compression)) + " is unknown.");
        if (options.version && *options.version != PsdVersion::Psd && *options.version != PsdVersion::Psb)
            throw ImageSaveException("Cannot save the document: version " +
                                     std::to_string(static_cast<int>(*options.version)) +
                                     " is neither 1 (PSD) nor 2 (PSB).");
        Header h = d.header_;
        const bool fits_psd = h.width <= 30000 && h.height <= 30000;
        // A document too large for PSD becomes a PSB unless the caller chose a version. At
        // 40000x100 the default is PSB, while an explicit request for PSD reaches the exception
        // below. One of 30000x30000 still fits and keeps its own version.
        h.version = options.version.value_or(fits_psd ? d.header_.version : PsdVersion::Psb);
        if (h.version == PsdVersion::Psd && !fits_psd)
            throw ImageSaveException("A document of " + std::to_string(h.width) + "x" + std::to_string(h.height) +
                                     " pixels needs a PSB file (PSD holds at most 30000x30000).");
        const bool psb = h.version == PsdVersion::Psb;
        // Bytes kept from the source are framed for the version it was read
        // in, which a change of the header's version does not change.
        WriteContext ctx{psb, h.version == d.source_version_ && d.source_ != nullptr, options.compression, h.depth};

        Output out;
        write_header(out.bytes(), h);
        write_color_mode_data(out.bytes(), d.color_mode_data_);
        write_image_resources(out.bytes(), resources_for_save(d, d.merged_changed_));

        // Built apart from the main output because its length goes in front of it. That length
        // takes a wider field in a PSB, as does the one of the layer info inside.
        Output section = layer_section(d, ctx);
        out.bytes().length(section.size(), psb);
        out.append(std::move(section));

        const std::vector<Channel>& merged = d.merged();
        // The image is copied as stored only if nothing about it differs: planes untouched, source
        // at hand, same version, no compression asked for. The version matters because row lengths
        // of RLE data take two bytes in a PSD and four in a PSB.
        if (!d.merged_changed_ && d.source_ && ctx.same_version && !ctx.compression && !d.merged_missing_) {
            // As read, trailing bytes included.
            out.bytes().u16(static_cast<std::uint16_t>(d.merged_compression_));
            out.append(StoredBytes{d.source_, d.merged_offset_, nullptr,
                                   static_cast<std::uint64_t>(d.merged_end_ - d.merged_offset_)});
        } else {
            write_merged(out, h, merged, ctx);
        }
        StreamWriter w(stream);
        out.write_to(w);
        w.flush();
    }

    // The layer records and channels as the layer block of a save in the
    // document's own version holds them.
    static std::vector<std::uint8_t> layer_block_data(const Document& d) {
        const WriteContext ctx{d.header_.version == PsdVersion::Psb,
                               d.source_ != nullptr && d.header_.version == d.source_version_, std::nullopt,
                               d.header_.depth};
        Output body;
        // These are the arguments layer_section() passes for a layer block, so both give the same
        // records for a save without options. The block's header and padding are not included.
        write_layer_info(body, d.layers_, d.merged_alpha_, ctx, &d.block_info_tail_, 1);
        MemoryStream bytes;
        StreamWriter w(bytes);
        body.write_to(w);
        w.flush();
        return bytes.take_bytes();
    }

    // A section-level block; a large payload held in memory goes into the
    // output as it is held (embedded files, patterns), not copied.
    static void write_section_block(Output& s, const TaggedBlock& b, const BlockFraming& framing) {
        // Payloads from 65536 bytes on are shared; smaller ones are cheaper to copy into the open
        // writer than to keep as pieces. A spilled block goes through write_block() whatever its
        // size.
        constexpr std::size_t shared_from = 1 << 16;
        if (b.spilled || b.data.size() < shared_from) {
            write_block(s.bytes(), b, framing);
            return;
        }
        // The header function returns the padding that must follow the payload. The output is
        // asked for its writer again afterwards, since appending the payload closed the one that
        // took the header.
        const std::size_t pad = write_block_header(s.bytes(), b, framing, b.payload_size());
        s.append(StoredBytes{nullptr, 0, b.data.held(), b.data.size()});
        s.bytes().zeros(pad);
    }

    // Puts the section together in file order: layer info, global mask, blocks, then the tail kept
    // from reading. The result carries no length of its own; the caller writes that.
    static Output layer_section(const Document& d, const WriteContext& ctx) {
        Output s;
        const bool in_block = d.layer_storage_ != LayerStorage::LayerInfo;
        const bool any = !d.layers_.empty() || d.merged_alpha_ || d.global_mask_.present || !d.global_blocks_.empty() ||
                         !d.section_tail_.empty() || !d.layer_info_tail_.empty();
        // A document with nothing to store gets a section of length zero, unless its file had a
        // layer info, which is then written again even if empty.
        if (!any && !d.layer_info_present_) return s;
        // Layer info (empty when the layers live in a block).
        Output info;
        // Merged transparency alone is reason enough for a layer info, even with no layers. With
        // neither, only the tail kept from the file goes out. When the layers live in a block, the
        // info stays empty and just its zero length is written.
        if (!in_block && (!d.layers_.empty() || d.merged_alpha_))
            write_layer_info(info, d.layers_, d.merged_alpha_, ctx, &d.layer_info_tail_, d.layer_info_align_,
                             d.layer_info_body_);
        else if (!in_block)
            info.bytes().bytes(d.layer_info_tail_);
        s.bytes().length(info.size(), ctx.psb);
        s.append(std::move(info));
        // Without layers, no count carries the sign of merged transparency.
        const bool add_marker = d.merged_alpha_ && d.layers_.empty() &&
                                std::none_of(d.global_blocks_.stored().begin(), d.global_blocks_.stored().end(),
                                             [](const TaggedBlock& b) { return is_transparency_marker(b.key); });
        // Global layer mask info.
        const GlobalLayerMaskInfo& g = d.global_mask_;
        // Blocks come after the mask, so a mask structure is written ahead of them even if it has
        // no content. The exception is a file that left the structure out, which is saved without
        // it again.
        if (g.present || (!g.omitted && (!d.global_blocks_.empty() || add_marker))) {
            ByteWriter& w = s.bytes();
            // The length is patched in once the content is written: size minus the field's
            // position minus its own 4 bytes. The field has 32 bits in a PSB too, which is why
            // false is passed rather than ctx.psb.
            const std::size_t at = w.placeholder(false);
            layout::write_to(w, g);
            w.patch(at, w.size() - at - 4, false);
        }
        // Section-level blocks; the layer block gets its records rebuilt.
        const BlockFraming framing{ctx.psb, true, ctx.same_version};
        bool layers_written = !in_block;
        auto layer_block = [&](const TaggedBlock& b) {
            Output body;
            write_layer_info(body, d.layers_, d.merged_alpha_, ctx, &d.block_info_tail_, 1);
            std::size_t pad = write_block_header(s.bytes(), b, framing, body.size());
            // The padding read fits the records as read; rebuilt ones of
            // another length end on the alignment the file kept.
            if (b.keep_layout) {
                // A body of 10 bytes with alignment 4 gets (4 - 2) % 4 = 2 bytes of padding. The
                // outer remainder turns the 4 that an already aligned body would get into 0.
                const auto align = static_cast<std::uint64_t>(d.layer_block_align_);
                pad = static_cast<std::size_t>((align - body.size() % align) % align);
            }
            s.append(std::move(body));
            s.bytes().zeros(pad);
            layers_written = true;
        };
        // The records take the place of the first block with the storage key, which keeps the
        // order of the blocks. A second block with that key is written as it is held.
        for (const TaggedBlock& b : d.global_blocks_.items()) {
            if (in_block && !layers_written && b.key == storage_key(d.layer_storage_)) {
                layer_block(b);
            } else if (is_transparency_marker(b.key)) {
                // Kept only while the merged image has its transparency.
                if (d.merged_alpha_) write_block(s.bytes(), b, framing);
            } else {
                write_section_block(s, b, framing);
            }
        }
        // No block in the list marked the place of the records, so a new one is added after the
        // others. Without this the layers would be missing from the file.
        if (!layers_written) {
            TaggedBlock b;
            b.key = storage_key(d.layer_storage_);
            b.keep_layout = false;
            layer_block(b);
        }
        if (add_marker) {
            TaggedBlock b;
            b.key = transparency_marker(d.header_.depth);
            b.keep_layout = false;
            write_block(s.bytes(), b, framing);
        }
        s.bytes().bytes(d.section_tail_);
        return s;
    }
};

// Moves the layers to where the header's depth wants them, so it has to run after the depth was
// changed. Going from 8 to 16 bits puts an Lr16 block in front; going from 16 to 8 removes that
// block and returns the layers to the layer info. The layers themselves are untouched: only
// markers, tails and alignment change.
void Document::place_layers_for_depth() {
    const int depth = header_.depth;
    // The marker of merged transparency is named by the depth too.
    for (TaggedBlock& b : global_blocks_.items())
        if (is_transparency_marker(b.key)) b.key = transparency_marker(depth);
    const LayerStorage wanted = depth == 16   ? LayerStorage::Lr16
                                : depth == 32 ? LayerStorage::Lr32
                                // A Layr block serves every depth below 16.
                                : layer_storage_ == LayerStorage::Layr ? LayerStorage::Layr
                                                                       : LayerStorage::LayerInfo;
    if (wanted == layer_storage_) return;
    // The block that held the records is written no more; a new one leads
    // the section's blocks, as Photoshop writes it.
    auto& items = global_blocks_.items();
    // Removes every layer block, not just the one in use, so that no old records stay behind to be
    // written or read in place of the current ones.
    std::erase_if(items, [](const TaggedBlock& b) { return is_layer_block(b.key); });
    if (wanted != LayerStorage::LayerInfo) {
        TaggedBlock marker;
        marker.key = storage_key(wanted);
        marker.keep_layout = false;
        items.insert(items.begin(), std::move(marker));
    }
    // What was kept of the old place's bytes belongs to it.
    (layer_storage_ == LayerStorage::LayerInfo ? layer_info_tail_ : block_info_tail_).clear();
    // The old body length and alignment described the records in their former place and would give
    // the rebuilt ones a wrong shape.
    layer_info_body_ = 0;
    layer_block_align_ = 4;
    layer_storage_ = wanted;
}

std::vector<std::uint8_t> layer_block_data(const Document& document) {
    return DocumentWriter::layer_block_data(document);
}

void Document::save(Stream& out, const SaveOptions& options) const {
    if (!out.can_write()) throw ArgumentException("The stream cannot be written.");
    DocumentWriter::write(*this, out, options);
}

// Committing comes last, so an exception while writing skips it. This matters because stored
// pieces are still being read from the source during the write, and that source may be the very
// file at this path.
void Document::save(const std::string& path, const SaveOptions& options) const {
    AtomicFileWriter writer(path);
    DocumentWriter::write(*this, writer.stream(), options);
    writer.commit();
}

// ---- readings of the global blocks -------------------------------------------

Document::Readings& Document::Readings::operator=(const Readings&) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    // The readings were made from the blocks held so far. They are dropped rather than taken over
    // from the other side, and the next request reads afresh.
    slots_.clear();
    return *this;
}

namespace {

// Errors of a reading's circumstances, not of the bytes it reads: another
// reading of the same bytes may well succeed. (Bytes that end too soon
// end so each time.)
bool of_the_moment(const Exception& e) {
    return (dynamic_cast<const IOException*>(&e) && !dynamic_cast<const EndOfStreamException*>(&e)) ||
           dynamic_cast<const OutOfMemoryException*>(&e) ||
           dynamic_cast<const LimitMemoryException*>(&e) || dynamic_cast<const OperationInterruptedException*>(&e);
}

}  // namespace

// Caches one result per reader function, whose address serves as the key. A slot with a maker is
// being made by that thread; one without holds a finished value or error. The value is shared, so
// a caller may keep it after the slot is replaced.
std::shared_ptr<const void> Document::Readings::get(
    void (*reader)(), const TaggedBlocks& blocks,
    const std::function<std::shared_ptr<const void>(const TaggedBlocks&)>& read) const {
    // Readers share the document; writers have it to themselves, so the
    // blocks keep their stamp and bytes while a reading is made. The
    // reading is made outside the lock, so that readers of other kinds go
    // on meanwhile; those of the same kind wait for it.
    const std::uint64_t stamp = blocks.stamp();
    // A kept error is thrown again like a result, so blocks that cannot be read are not parsed
    // anew for each request.
    auto answer = [](const Slot& s) {
        if (s.error) std::rethrow_exception(s.error);
        return s.value;
    };
    auto fresh = [&](std::optional<std::thread::id> maker) {
        Slot s;
        s.reader = reader, s.stamp = stamp, s.maker = maker;
        return s;
    };
    // Looked up again after each wait and each stretch without the lock: other threads may have
    // added or removed slots meanwhile, which makes earlier iterators invalid.
    auto slot = [&]() {
        return std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.reader == reader; });
    };
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const auto s = slot();
        if (s == slots_.end()) {
            // Adds a slot just to have one to claim. The lock is held from here until the claim
            // below, so no other thread sees it without its maker.
            slots_.push_back(fresh(std::nullopt));
            break;
        }
        if (!s->maker) {
            // A finished reading answers only while the stamp is the same and the blocks still
            // match its footprint; otherwise this thread replaces it.
            if (s->stamp == stamp && blocks.holds(s->footprint)) return answer(*s);
            break;
        }
        // Waiting here would never end, since the thread would be waiting for itself.
        if (*s->maker == std::this_thread::get_id())
            throw InvalidOperationException("A reading of the global blocks asked for itself while it was made.");
        // Waiting gives the lock up. On waking, the loop judges the slot from the start, because
        // it may now be finished, erased or claimed by another waiting thread.
        made_.wait(lock);
    }
    // This reader makes it: the reading it replaces goes at once.
    *slot() = fresh(std::this_thread::get_id());
    lock.unlock();
    // The result is built in a local slot, as the shared one may not be touched without the lock.
    Slot made = fresh(std::nullopt);
    bool kept = true;
    try {
        made.value = blocks.noting(made.footprint, [&] { return read(blocks); });
    } catch (const Exception& e) {
        kept = !of_the_moment(e);
        made.error = std::current_exception();
    } catch (...) {
        // An exception of an unknown kind is passed on to this caller but not kept, since nothing
        // tells whether it would occur again.
        kept = false;
        made.error = std::current_exception();
    }
    lock.lock();
    // Notified threads cannot go on until this one releases the lock on returning, so they find
    // the slot already settled below.
    made_.notify_all();
    const auto s = slot();
    // The slot can be gone because an assignment cleared all slots during the reading. The result
    // still answers this caller but is not stored.
    if (!kept || s == slots_.end()) {
        // Nothing kept: the next reader reads again.
        if (s != slots_.end()) slots_.erase(s);
        return answer(made);
    }
    *s = std::move(made);
    return answer(*s);
}

// ---- creating and editing ---------------------------------------------------

Document Document::create(std::uint32_t width, std::uint32_t height, ColorMode mode, int depth, int channels,
                          PsdVersion version) {
    // Builds a document without a source: the checks come first, then the place for the layers,
    // then a merged image in memory. The limits are those of the chosen version, so 40000 pixels
    // are refused for a PSD and accepted for a PSB.
    const std::uint32_t max_size = version == PsdVersion::Psd ? 30000 : 300000;
    if (width < 1 || height < 1 || width > max_size || height > max_size)
        throw ArgumentOutOfRangeException("A document is 1 to " + std::to_string(max_size) +
                                          " pixels wide and high (got " + std::to_string(width) + "x" +
                                          std::to_string(height) + ").");
    if (depth != 1 && depth != 8 && depth != 16 && depth != 32)
        throw ArgumentOutOfRangeException("Depth " + std::to_string(depth) + " is not 1, 8, 16 or 32.");
    // Compares two conditions for being unequal, which catches both a Bitmap of another depth and
    // a 1-bit document of another mode.
    if ((mode == ColorMode::Bitmap) != (depth == 1))
        throw ArgumentException("Bitmap documents, and only they, are 1-bit.");
    const int color = color_channel_count(mode, channels);
    if (channels < color || channels > 56)
        throw ArgumentOutOfRangeException("Colour mode " + std::to_string(static_cast<int>(mode)) + " needs " +
                                          std::to_string(color) + " to 56 channels (got " + std::to_string(channels) +
                                          ").");
    Document d;
    d.header_ = Header{
        version, {}, static_cast<std::uint16_t>(channels), height, width, static_cast<std::uint16_t>(depth), mode};
    // The palette has 256 entries of three components, and starts out black.
    if (mode == ColorMode::Indexed) d.color_mode_data_.assign(768, 0);
    d.layer_info_present_ = false;
    // Photoshop keeps the layers of deep documents in a section-level block.
    if (depth == 16 || depth == 32) {
        d.layer_storage_ = depth == 16 ? LayerStorage::Lr16 : LayerStorage::Lr32;
        TaggedBlock marker;
        marker.key = storage_key(d.layer_storage_);
        marker.keep_layout = false;
        d.global_blocks_.items().push_back(std::move(marker));
    }
    // White colour planes (neutral a/b for Lab), transparent extra planes.
    const PlaneFormat f{width, height, depth};
    for (int c = 0; c < channels; ++c) {
        // Planes 1 and 2 of Lab hold a and b, whose neutral value is the middle of the range and
        // not its top.
        const bool neutral_ab = mode == ColorMode::Lab && (c == 1 || c == 2);
        std::vector<std::uint8_t> p(f.plane_bytes(), c < color && mode != ColorMode::Bitmap ? 0xFF : 0);
        // Bytes of 0xFF are the highest value for integer samples but not a valid number as a
        // float, so 32-bit colour planes are filled again with 1.0, or with 0.5 for a and b. Extra
        // planes need no second pass, as zero bytes are 0.0.
        if (depth == 32 && c < color) {
            const float one = neutral_ab ? 0.5f : 1.0f;
            for (std::size_t i = 0; i + 4 <= p.size(); i += 4) std::memcpy(&p[i], &one, 4);
        } else if (neutral_ab) {
            for (std::size_t i = 0; i < p.size(); ++i) p[i] = depth == 16 ? (i % 2 ? 0x00 : 0x80) : 0x80;
            if (depth == 16)
                for (std::size_t i = 0; i + 2 <= p.size(); i += 2) {
                    const std::uint16_t v = 0x8000;
                    std::memcpy(&p[i], &v, 2);
                }
        }
        d.merged_.emplace_back(static_cast<std::int16_t>(c), f, std::move(p));
    }
    // Marks the planes as final, or merged() would replace them with empty ones on its first call
    // for want of a source.
    d.merged_loaded_ = true;
    d.merged_changed_ = true;
    d.new_transparency_ = channels > color && mode != ColorMode::Bitmap && mode != ColorMode::Indexed;
    return d;
}

// The new layer has all its planes at zero, transparency included, so it is fully transparent. The
// returned reference points into the layer list and goes stale with the next layer or group that
// is added.
Layer& Document::add_layer(std::string_view name, const Rect& bounds, std::optional<std::size_t> index) {
    Layer l;
    l.set_depth(depth());
    l.set_bounds(bounds);
    l.set_name(name);
    const PlaneFormat f{bounds.width(), bounds.height(), depth()};
    const int color = color_channel_count(color_mode(), header_.channels);
    l.set_channel(channel_id::transparency, f, std::vector<std::uint8_t>(f.plane_bytes(), 0));
    for (int c = 0; c < color; ++c)
        l.set_channel(static_cast<std::int16_t>(c), f, std::vector<std::uint8_t>(f.plane_bytes(), 0));
    l.blending_ranges().present = true;
    l.blending_ranges().channels.resize(static_cast<std::size_t>(color));
    // An index past the end is brought back to it: 99 in a document of three layers inserts at 3.
    const std::size_t at = std::min(index.value_or(layers_.size()), layers_.size());
    Layer& added = *layers_.insert(layers_.begin() + static_cast<std::ptrdiff_t>(at), std::move(l));
    // Works on the layer in the list, since the local one has been moved from.
    give_layer_id(layers_, added);
    return added;
}

// Both records go in at the same index, so the divider pushes the group record up by one. With
// index 2 the divider ends at 2 and the group at 3, which is the value returned. A layer inserted
// at that returned index lands between the two, inside the group.
std::size_t Document::add_group(std::string_view name, std::optional<std::size_t> index, bool open) {
    const std::size_t at = std::min(index.value_or(layers_.size()), layers_.size());
    auto [group, divider] =
        make_group_records(name, open, depth(), color_channel_count(color_mode(), header_.channels));
    layers_.insert(layers_.begin() + static_cast<std::ptrdiff_t>(at), std::move(group));
    layers_.insert(layers_.begin() + static_cast<std::ptrdiff_t>(at), std::move(divider));
    give_layer_id(layers_, layers_[at]);
    give_layer_id(layers_, layers_[at + 1]);
    return at + 1;
}

// Sets the planes up on first use and keeps them. Without a stored image, each header channel gets
// a plane with an empty layout instead.
const std::vector<Channel>& Document::merged() const {
    if (!merged_loaded_) {
        if (merged_missing_ || !source_) {
            const PlaneFormat f{header_.width, header_.height, header_.depth};
            merged_.clear();
            for (int c = 0; c < header_.channels; ++c)
                merged_.emplace_back(static_cast<std::int16_t>(c), f, StoredLayout{});
        } else {
            // The stored planes are framed in the version the file was read in, even if the header
            // has since been given another.
            Header framed = header_;
            framed.version = source_version_;
            merged_ = read_merged_channels(framed, merged_compression_, merged_offset_, merged_end_, source_);
        }
        merged_loaded_ = true;
    }
    return merged_;
}

// Tells whether the colours were blended over white. Blending gives c * alpha + (1 - alpha), which
// cannot lie below 1 - alpha, so a single lower sample proves the opposite. In 8 bits, colour 100
// with alpha 100 sums to 200, under 255, and the answer is no. A yes needs a look at every row.
bool Document::merged_matted() const {
    const std::vector<Channel>& m = merged();
    const int n = color_channel_count(color_mode(), header_.channels), bits = depth();
    // Palette indices are no levels to blend.
    if (!merged_alpha_ || bits < 8 || color_mode() == ColorMode::Indexed || static_cast<int>(m.size()) <= n)
        return false;
    // Lab's a and b are matted onto their neutral middle, not the top:
    // only the lightness is measured there.
    const int measured = color_mode() == ColorMode::Lab ? 1 : n;
    const std::size_t w = static_cast<std::size_t>(width()), size = static_cast<std::size_t>(bits / 8);
    const SampleType type = sample_type_of_depth(bits);
    // Matted integers lie at or above 1 - alpha exactly; the slack only
    // absorbs the arithmetic of fractions.
    const double slack = bits == 8 ? 0.25 / 255 : bits == 16 ? 0.25 / 65535 : 1e-5;
    std::vector<std::unique_ptr<ChannelRowReader>> planes;
    for (int c = 0; c < measured; ++c) planes.push_back(m[static_cast<std::size_t>(c)].row_reader());
    // The transparency is the first plane after the colours, hence index n; the early return above
    // made sure it exists.
    const auto alpha = m[static_cast<std::size_t>(n)].row_reader();
    std::vector<std::uint8_t> a(w * size), row(w * size);
    for (std::int64_t y = 0; y < static_cast<std::int64_t>(height()); ++y) {
        alpha->read_rows(y, 1, a.data(), a.size());
        for (const auto& p : planes) {
            p->read_rows(y, 1, row.data(), row.size());
            for (std::size_t x = 0; x < w; ++x)
                if (imaging::load_sample(&row[x * size], type) + imaging::load_sample(&a[x * size], type) < 1 - slack)
                    return false;
        }
    }
    return true;
}

// Loads before marking, so the caller gets the real planes. The mark is set even if the caller
// changes nothing, and from then on a save encodes the planes instead of copying the stored image.
std::vector<Channel>& Document::merged_mutable() {
    merged();
    merged_changed_ = true;
    return merged_;
}

// Moves the layers' effect blocks out of memory into one file shared by all layers, made when the
// first such block turns up. Returns the file's size, or 0 if there was nothing to move, as on a
// second call without new blocks.
std::uint64_t Document::spill_effect_blocks(const std::string& folder) {
    static constexpr FourCC keys[] = {fourcc("lfx2"), fourcc("lfxs"), fourcc("lmfx"), fourcc("lrFX")};
    std::shared_ptr<SpillFile> file;
    for (Layer& l : layers_) {
        bool any = false;
        for (const TaggedBlock& b : l.blocks().stored())
            any = any || (!b.spilled && !b.data.empty() && std::find(std::begin(keys), std::end(keys), b.key) != std::end(keys));
        if (!any) continue;
        if (!file) file = SpillFile::create(folder);
        l.blocks().spill(keys, *file);
    }
    return file ? file->size() : 0;
}

void Document::drop_extra_channels() {
    const int colors = color_channel_count(header_.color_mode, header_.channels);
    if (header_.channels <= colors) return;
    // Must come before the header's channel count is lowered, because loading the planes goes by
    // that count.
    std::vector<Channel>& planes = merged_mutable();
    if (planes.size() > static_cast<std::size_t>(colors)) planes.resize(static_cast<std::size_t>(colors));
    header_.channels = static_cast<std::uint16_t>(colors);
    // The first extra plane was the one that held the transparency. With the flag off, a save also
    // leaves out the markers for it.
    merged_alpha_ = false;
    // Names, identifiers and display settings of the channels that left
    // (1007 and 1077 are the two display-info layouts).
    for (std::uint16_t id : {resource_id::alpha_names, resource_id::unicode_alpha_names, resource_id::alpha_identifiers,
                             std::uint16_t(1007), std::uint16_t(1077)})
        resources_.remove(id);
}

void Document::decode_all() const {
    std::vector<const Channel*> all;
    for (const Layer& l : layers_)
        for (const Channel& c : l.channels())
            if (!c.decoded()) all.push_back(&c);
    for (const Channel& c : merged())
        if (!c.decoded()) all.push_back(&c);
    // Without a source, or with one that takes reads from several threads, the channels can fetch
    // and decode in parallel on their own.
    if (!source_ || source_->supports_concurrent_reads()) {
        parallel_for(all.size(), [&](std::size_t i) { all[i]->decode(); });
        return;
    }
    // The source may only be read from this thread: read the stored bytes
    // of a batch here, decode the batch in parallel, and put the source
    // ranges back. Batches keep the read-ahead bounded.
    const std::uint64_t batch_bytes = buffer_budget(std::size_t(64) << 20);
    for (std::size_t first = 0; first < all.size();) {
        std::size_t last = first;
        std::uint64_t bytes = 0;
        std::vector<StoredBytes> saved;
        // The first channel of a batch is taken whatever its size, or one above the budget would
        // stall the loop. With a budget of 64 MiB, channels of 40, 30 and 10 MiB form the batches
        // 40 and 30 + 10.
        while (last < all.size() && (last == first || bytes + all[last]->stored_.bytes.length <= batch_bytes)) {
            Channel& c = const_cast<Channel&>(*all[last]);
            // Saved for each channel, also for those not swapped below, so that entry i - first
            // belongs to channel i when the ranges are put back.
            saved.push_back(c.stored_.bytes);
            if (c.stored_valid_ && !c.stored_.bytes.memory) {
                bytes += c.stored_.bytes.length;
                StoredBytes mem;
                mem.memory = std::make_shared<const std::vector<std::uint8_t>>(c.stored_.bytes.read_all());
                mem.length = c.stored_.bytes.length;
                c.stored_.bytes = std::move(mem);
            }
            ++last;
        }
        // The ranges are restored on both ways out. That frees the bytes read ahead and leaves the
        // channels pointing at the source again, even after a failed decode.
        try {
            parallel_for(last - first, [&](std::size_t i) { all[first + i]->decode(); });
        } catch (...) {
            for (std::size_t i = first; i < last; ++i) const_cast<Channel&>(*all[i]).stored_.bytes = saved[i - first];
            throw;
        }
        for (std::size_t i = first; i < last; ++i) const_cast<Channel&>(*all[i]).stored_.bytes = saved[i - first];
        first = last;
    }
}

std::vector<std::uint8_t> Document::icc_profile() const {
    const ImageResource* r = resources_.find(resource_id::icc_profile);
    return r ? r->data : std::vector<std::uint8_t>{};
}

// ---- colour -----------------------------------------------------------------

color::SourceModel source_model(ColorMode m) {
    switch (m) {
        case ColorMode::Bitmap:
            return color::SourceModel::Bitmap;
        case ColorMode::Grayscale:
            return color::SourceModel::Gray;
        case ColorMode::Indexed:
            return color::SourceModel::Indexed;
        case ColorMode::RGB:
            return color::SourceModel::RGB;
        case ColorMode::CMYK:
            return color::SourceModel::CMYK;
        case ColorMode::Multichannel:
            return color::SourceModel::Multichannel;
        case ColorMode::Duotone:
            return color::SourceModel::Duotone;
        case ColorMode::Lab:
            return color::SourceModel::Lab;
    }
    // Reached only by a value the switch does not list. Having no default case lets the compiler
    // warn when a new mode is added.
    return color::SourceModel::RGB;
}

namespace {

// Turns separate planes into interleaved RGBA rows: it reads a band of rows from each plane into
// buf_, takes the white matte out if asked, and lets the converter write the pixels. A null colour
// plane stands for a channel that is missing.
class PlanesRowSource final : public RowSource {
public:
    PlanesRowSource(std::int64_t width, std::int64_t height, std::shared_ptr<const color::Converter> converter,
                    std::vector<std::unique_ptr<ChannelRowReader>> planes, std::unique_ptr<ChannelRowReader> alpha,
                    SampleType type, int depth, ColorMode mode, bool unmatte)
        : width_(width),
          height_(height),
          converter_(std::move(converter)),
          planes_(std::move(planes)),
          alpha_(std::move(alpha)),
          type_(type),
          depth_(depth),
          mode_(mode),
          unmatte_(unmatte) {}

    int width() const override { return static_cast<int>(width_); }
    int height() const override { return static_cast<int>(height_); }
    PixelFormat format() const override { return {ColorModel::RGB, true, type_}; }

    void read_rows(int y, int count, std::uint8_t* dst, std::size_t stride) override {
        // Compares with height_ - count, because y + count could overflow an int.
        if (y < 0 || count < 0 || y > height_ - count)
            throw ArgumentOutOfRangeException("Rows " + std::to_string(y) + ".." + std::to_string(y + count) +
                                              " are outside the image.");
        const std::size_t rb = PlaneFormat{width_, 1, depth_}.row_bytes();
        const std::size_t n = planes_.size() + (alpha_ ? 1 : 0);
        // Bands of about 256 KiB per plane; whole bands convert in one call
        // when rows lie back to back (not for bit rows, padded per row).
        const int band = static_cast<int>(std::clamp<std::size_t>((256 << 10) / std::max<std::size_t>(rb, 1), 1,
                                                                  static_cast<std::size_t>(std::max(count, 1))));
        const std::size_t pixel = 4 * sample_size(type_);
        const bool joined = depth_ != 1 && stride == static_cast<std::size_t>(width_) * pixel;
        const std::size_t band_bytes = rb * static_cast<std::size_t>(band);
        // The buffer holds one band per plane, one after the other, with the alpha band last. Row
        // i of plane p starts at p * band_bytes + i * rb.
        buf_.resize(n * band_bytes);
        std::vector<const std::uint8_t*> rows(planes_.size());
        // Rows of 1000 bytes go in bands of 262; a row longer than 256 KiB still makes a band of
        // one. The last band takes what is left.
        for (int y0 = 0; y0 < count; y0 += band) {
            const int b = std::min(band, count - y0);
            for (std::size_t p = 0; p < n; ++p) {
                ChannelRowReader* r = p < planes_.size() ? planes_[p].get() : alpha_.get();
                // A colour channel the layer does not have reads as zeros. Filling again for each
                // band is needed because unmatting may have written into the buffer.
                if (r)
                    r->read_rows(y + y0, b, &buf_[p * band_bytes], rb);
                else
                    std::fill_n(&buf_[p * band_bytes], band_bytes, 0);
            }
            const int pieces = joined ? 1 : b;
            // For joined rows the whole band counts as one long row: 262 rows of 1000 pixels
            // convert as 262000 pixels in one call.
            const std::size_t width = joined ? static_cast<std::size_t>(width_) * b : static_cast<std::size_t>(width_);
            for (int i = 0; i < pieces; ++i) {
                for (std::size_t p = 0; p < planes_.size(); ++p) rows[p] = &buf_[p * band_bytes + i * rb];
                const std::uint8_t* alpha = alpha_ ? &buf_[planes_.size() * band_bytes + i * rb] : nullptr;
                // Has to come before the conversion, since the white was blended into the stored
                // samples and not into the converted RGB.
                if (alpha && unmatte_) remove_white_matte(rows, alpha, width);
                converter_->convert_row(rows.data(), alpha, width, dst + static_cast<std::size_t>(y0 + i) * stride,
                                        type_);
            }
        }
    }

private:
    // The merged image stores colour blended over white where it is
    // transparent; this takes the white out again, in the stored samples.
    void remove_white_matte(std::vector<const std::uint8_t*>& rows, const std::uint8_t* alpha, std::size_t width) {
        const SampleType stored = sample_type_of_depth(depth_);
        const std::size_t step = sample_size(stored);
        // Casting const away is possible because the pointers lead into buf_, which belongs to
        // this object. The level to take out depends on mode and plane, as white is not the same
        // number in each.
        for (std::size_t p = 0; p < rows.size(); ++p)
            imaging::remove_matte(const_cast<std::uint8_t*>(rows[p]), alpha, width, step, stored,
                                  matte_level(mode_, static_cast<int>(p)));
    }

    std::int64_t width_, height_;
    std::shared_ptr<const color::Converter> converter_;
    std::vector<std::unique_ptr<ChannelRowReader>> planes_;
    std::unique_ptr<ChannelRowReader> alpha_;
    SampleType type_;
    int depth_;
    ColorMode mode_;
    bool unmatte_;
    // Kept between calls to save allocations, so one source cannot serve two threads at the same
    // time.
    std::vector<std::uint8_t> buf_;
};

}  // namespace

std::shared_ptr<const color::Converter> Document::color_converter() const {
    const Document& d = *this;
    color::SourceFormat f;
    f.model = source_model(d.color_mode());
    f.depth = d.depth();
    f.color_channels = color_channel_count(d.color_mode(), d.header().channels);
    f.icc_profile = d.icc_profile();
    if (d.color_mode() == ColorMode::Indexed) {
        f.palette = d.color_mode_data();
        // Brings the palette to exactly 256 entries of three bytes: a short one is filled with
        // zeros, and anything beyond is cut off.
        f.palette.resize(768, 0);
        if (auto t = d.resources().get<Int16ListResource>(resource_id::transparency_index); t && !t->values.empty())
            f.transparent_index = t->values[0];
    }
    return std::make_shared<color::Converter>(std::move(f));
}

// The rows cover the layer's own bounds, not the document. Channels the layer lacks stay null and
// read as zeros; without a transparency channel the converter gets no alpha. Layer colours are not
// blended over white, so no matte is taken out.
std::unique_ptr<RowSource> Document::layer_rows(const Layer& layer, SampleType type) const {
    auto conv = color_converter();
    const int n = color::model_planes(conv->format().model, conv->format().color_channels);
    std::vector<std::unique_ptr<ChannelRowReader>> planes(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c)
        if (const Channel* ch = layer.channel(static_cast<std::int16_t>(c)))
            planes[static_cast<std::size_t>(c)] = ch->row_reader();
    std::unique_ptr<ChannelRowReader> alpha;
    if (const Channel* a = layer.channel(channel_id::transparency)) alpha = a->row_reader();
    return std::make_unique<PlanesRowSource>(layer.bounds().width(), layer.bounds().height(), std::move(conv),
                                             std::move(planes), std::move(alpha), type, depth(), color_mode(), false);
}

std::unique_ptr<RowSource> Document::merged_rows(SampleType type) const {
    auto conv = color_converter();
    const int n = color::model_planes(conv->format().model, conv->format().color_channels);
    const std::vector<Channel>& m = merged();
    std::vector<std::unique_ptr<ChannelRowReader>> planes(static_cast<std::size_t>(n));
    for (int c = 0; c < n && c < static_cast<int>(m.size()); ++c)
        planes[static_cast<std::size_t>(c)] = m[static_cast<std::size_t>(c)].row_reader();
    std::unique_ptr<ChannelRowReader> alpha;
    // An extra plane counts as transparency only if the document says so; otherwise it is a saved
    // channel and the image is treated as opaque.
    if (merged_alpha_ && static_cast<int>(m.size()) > n) alpha = m[static_cast<std::size_t>(n)].row_reader();
    // This check may read the whole image before the first row is delivered. It is skipped when
    // there is no alpha.
    const bool matted = alpha && merged_matted();
    return std::make_unique<PlanesRowSource>(width(), height(), std::move(conv), std::move(planes), std::move(alpha),
                                             type, depth(), color_mode(), matted);
}

Raster Document::layer_rgba(const Layer& layer, SampleType type) const {
    auto rows = layer_rows(layer, type);
    return read_all(*rows);
}

// Holds the whole converted image in memory at once; merged_rows() gives the same pixels in bands.
Raster Document::merged_rgba(SampleType type) const {
    auto rows = merged_rows(type);
    return read_all(*rows);
}

}  // namespace vemora::engine::psd
