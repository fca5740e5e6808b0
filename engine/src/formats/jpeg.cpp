/*
 * Encodes rows of pixels as JPEG and decodes JPEG bytes into a raster, with libjpeg for the
 * baseline and progressive modes and separate coders for JPEG-LS and lossless files. Encoding
 * checks the options, unpacks the source to the samples the coder takes and, for a baseline image
 * of two or more bands, has the workers quantise the bands, shares one set of Huffman tables among
 * them and joins the segments with restart markers. A rate-distortion budget wraps this in a
 * search over qualities that encodes and decodes repeatedly. libjpeg's errors jump out of its
 * calls and become exceptions in JpegSession::call, so libjpeg functions that can fail on a file's
 * data or on writing run inside it.
 */
#include "vemora/engine/formats/jpeg.hpp"

#include "common.hpp"
#include "jpeg_lossless.hpp"
#include "jpeg_encoder.hpp"
#include "jpeg_huffman.hpp"
#include "jpeg_ls.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/formats/exif.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/parallel.hpp"

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>
// after jpeglib.h, which it extends
#include <jerror.h>
// libjpeg's module interfaces: the banded encoder takes the quantised
// blocks in place of its entropy coder, and has it write the frame header.
#include <jpegint.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace vemora::engine::formats {

int JpegOptions::scaled_quality() const {
    // The percentage by which libjpeg scales its standard quantisation tables: quality 25 gives
    // 200, 50 gives 100, 75 gives 50 and 100 gives 0. The clamp keeps the division away from zero.
    const int q = std::clamp(quality, 1, 100);
    return q < 50 ? 5000 / q : 200 - q * 2;
}

namespace {

// libjpeg reports errors by calling error_exit, which here jumps back to
// the jpeg_guarded call around the libjpeg function; neither frame holds
// anything with a destructor.
struct ErrorManager {
    // Must stay the first member: libjpeg holds a pointer to it, which the handlers cast back to
    // the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    // Set at the first warning that the input ran out; later ones must not move rows_before_end.
    bool truncated = false;
    // The rows handed out before the data ran out: whole, as the file has them.
    JDIMENSION rows_before_end = 0;
    // An exception caught in a stream callback, kept across the jump until JpegSession::call
    // rethrows it.
    std::exception_ptr pending;
};

void on_error(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    // error_exit must not return to libjpeg. The 1 makes setjmp return a second time with a
    // nonzero value, so jpeg_guarded reports failure.
    std::longjmp(e->jump, 1);
}

// Takes the place of libjpeg's printing to stderr. Warnings have a negative level; of these the
// premature end of the data is recorded and the rest are dropped, so other damage that libjpeg can
// work around goes unreported.
void on_message(j_common_ptr cinfo, int level) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF && !e->truncated) {
        e->truncated = true;
        if (cinfo->is_decompressor) e->rows_before_end = reinterpret_cast<j_decompress_ptr>(cinfo)->output_scanline;
    }
}

void init_errors(ErrorManager& e) {
    // Fills in the standard handlers first, then replaces two; format_message stays libjpeg's own
    // and on_error relies on it.
    jpeg_std_error(&e.pub);
    e.pub.error_exit = on_error;
    e.pub.emit_message = on_message;
}

// Runs body and returns false if libjpeg failed inside it. The jump target is valid only while
// this frame is live, so it is set afresh for every call. longjmp runs no destructors, therefore a
// body must not hold an object that has one while it is inside a libjpeg function.
template <class F>
bool jpeg_guarded(ErrorManager& e, F&& body) {
    if (setjmp(e.jump)) return false;
    body();
    return true;
}

// ------------------------------------------------------------ encoding

struct Destination {
    // First member, so that the callbacks can cast cinfo->dest back to Destination.
    jpeg_destination_mgr pub;
    Stream* out;
    ErrorManager* errors;
    std::uint8_t buffer[65536];
};

// Marks the whole buffer as free. Besides being libjpeg's init callback, it empties the buffer
// after its contents were written out.
void dest_init(j_compress_ptr c) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
}

// Writes the first n bytes of the buffer. A C++ exception must not travel through libjpeg's C
// frames, so it is stored in pending and the caller leaves by error_exit instead.
bool dest_write(j_compress_ptr c, std::size_t n) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    try {
        d->out->write(d->buffer, n);
        return true;
    } catch (...) {
        d->errors->pending = std::current_exception();
        return false;
    }
}

// libjpeg calls this when the buffer is full and does not keep free_in_buffer up to date for it,
// so the whole buffer is written whatever the counter says.
boolean dest_empty(j_compress_ptr c) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    if (!dest_write(c, sizeof d->buffer)) {
        // Gives on_error a message to format; the stored stream exception still takes precedence
        // over it in JpegSession::call.
        c->err->msg_code = JERR_FILE_WRITE;
        (*c->err->error_exit)(reinterpret_cast<j_common_ptr>(c));
    }
    dest_init(c);
    return TRUE;
}

// At the end the buffer is partly filled: its used part is the size less what is still free.
void dest_term(j_compress_ptr c) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    if (!dest_write(c, sizeof d->buffer - d->pub.free_in_buffer)) {
        c->err->msg_code = JERR_FILE_WRITE;
        (*c->err->error_exit)(reinterpret_cast<j_common_ptr>(c));
    }
}

// A libjpeg object with its error manager; Info is the compress or
// decompress struct.
template <class Info>
struct JpegSession {
    Info cinfo{};
    ErrorManager errors;
    JpegSession() {
        init_errors(errors);
        // err is set before the struct is created: jpeg_create_* keeps this pointer when it clears
        // the rest and reports its own errors through it.
        cinfo.err = &errors.pub;
        if constexpr (std::is_same_v<Info, jpeg_compress_struct>)
            jpeg_create_compress(&cinfo);
        else
            jpeg_create_decompress(&cinfo);
    }
    ~JpegSession() {
        if constexpr (std::is_same_v<Info, jpeg_compress_struct>)
            jpeg_destroy_compress(&cinfo);
        else
            jpeg_destroy_decompress(&cinfo);
    }
    // A copy would share libjpeg's memory pools and free them twice, and its err would point into
    // the other session.
    JpegSession(const JpegSession&) = delete;
    JpegSession& operator=(const JpegSession&) = delete;
    // Runs libjpeg calls; an error becomes the exception of the direction.
    template <class F>
    void call(F&& body) {
        // An exception thrown by the body's own code, such as a refused option in configure,
        // passes through here unchanged.
        if (jpeg_guarded(errors, body)) return;
        // A failing output stream thus surfaces as its own exception and not as a JPEG error.
        if (errors.pending) std::rethrow_exception(errors.pending);
        if constexpr (std::is_same_v<Info, jpeg_compress_struct>)
            throw JpegException(std::string("Cannot write JPEG: ") + errors.message);
        else
            throw JpegLoadException(std::string("Cannot read JPEG: ") + errors.message);
    }
};
using Compressor = JpegSession<jpeg_compress_struct>;
using Decompressor = JpegSession<jpeg_decompress_struct>;

void write_app(Compressor& c, int marker, const char* prefix, std::size_t prefix_len,
               const std::vector<std::uint8_t>& data, const char* what) {
    // No data means no segment at all, not one with just the prefix.
    if (data.empty()) return;
    // The length field counts itself: a segment holds 65533 bytes.
    constexpr std::size_t kMaxPayload = kMaxExifSegmentSize - 2;
    if (data.size() + prefix_len > kMaxPayload)
        throw ArgumentException(std::string("JPEG ") + what + " block of " + std::to_string(data.size()) +
                                " bytes does not fit one marker segment (" + std::to_string(kMaxPayload) + " bytes).");
    // The prefix and data go out as one payload. The prefix length counts its terminating zeros,
    // and decode_jpeg strips the same number of bytes.
    std::vector<std::uint8_t> seg(prefix, prefix + prefix_len);
    seg.insert(seg.end(), data.begin(), data.end());
    c.call([&] { jpeg_write_marker(&c.cinfo, marker, seg.data(), static_cast<unsigned>(seg.size())); });
}

// The JFIF APP0 payload: identifier, version, units, densities and an
// uncompressed RGB thumbnail of at most 255x255 pixels (its size is a byte
// each), all within one segment.
std::vector<std::uint8_t> jfif_segment(const JfifData& j) {
    // The fixed part is 12 bytes: 5 of identifier, 2 of version, 1 of units and 2 for each
    // density. The thumbnail's width and height follow at offsets 12 and 13 and its pixels at 14,
    // where jfif_thumbnail looks for them.
    std::vector<std::uint8_t> seg = {'J', 'F', 'I', 'F', 0};
    auto u16 = [&](std::uint16_t v) {
        seg.push_back(static_cast<std::uint8_t>(v >> 8));
        seg.push_back(static_cast<std::uint8_t>(v));
    };
    u16(static_cast<std::uint16_t>(j.version));
    seg.push_back(static_cast<std::uint8_t>(j.density_units));
    u16(static_cast<std::uint16_t>(j.x_density));
    u16(static_cast<std::uint16_t>(j.y_density));
    const int tw = j.thumbnail.width(), th = j.thumbnail.height();
    if (tw > 255 || th > 255)
        throw ArgumentException("A JFIF thumbnail is at most 255x255 pixels (got " + detail::dims(tw, th) + ").");
    // The segment limit is tighter than 255x255: 147x147 pixels take 64841 bytes and fit, 148x148
    // take 65726 and do not.
    const std::size_t size = seg.size() + 2 + std::size_t(3) * static_cast<std::size_t>(tw) * th;
    if (size > static_cast<std::size_t>(kMaxExifSegmentSize - 2))
        throw ArgumentException("A JFIF thumbnail of " + detail::dims(tw, th) + " pixels takes " +
                                std::to_string(size) + " bytes, more than one APP0 segment holds (" +
                                std::to_string(kMaxExifSegmentSize - 2) + ").");
    seg.push_back(static_cast<std::uint8_t>(tw));
    seg.push_back(static_cast<std::uint8_t>(th));
    // The rows are converted to 8-bit RGB as they are read, with alpha matted onto 1.0 whatever
    // the options say about the image's own alpha.
    RasterRowSource rows = borrow_rows(j.thumbnail);
    imaging::ConvertedRowSource rgb(rows, {ColorModel::RGB, false, SampleType::UInt8}, 1.0f);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(tw) * 3);
    for (int y = 0; y < th; ++y) {
        rgb.read_rows(y, 1, line.data(), line.size());
        seg.insert(seg.end(), line.begin(), line.end());
    }
    return seg;
}

// The thumbnail of a JFIF APP0 payload; empty when it has none.
Raster jfif_thumbnail(const std::uint8_t* p, std::size_t n) {
    // The length is tested first: the two size bytes are at offsets 12 and 13.
    if (n < 14 || std::memcmp(p, "JFIF\0", 5) != 0) return {};
    const int tw = p[12], th = p[13];
    // A zero side, or a payload shorter than its stated size, gives an empty raster instead of
    // part of a picture.
    if (!tw || !th || n < 14 + std::size_t(3) * tw * th) return {};
    Raster out(tw, th, {ColorModel::RGB, false, SampleType::UInt8});
    for (int y = 0; y < th; ++y) std::memcpy(out.row(y), p + 14 + std::size_t(3) * tw * y, std::size_t(3) * tw);
    return out;
}

}  // namespace

namespace {

// The settings every compressor of one file shares: colour space, quality
// (and with it the quantisation tables), progression, sampling, memory.
void configure(jpeg_compress_struct& ci, const JpegOptions& o, int components, J_COLOR_SPACE file_space) {
    // The order matters. The defaults depend on input_components and in_color_space, which the
    // caller has set, and they overwrite earlier settings. Choosing the file's colour space sets
    // the sampling factors and header flags again, so the caller's factors have to come after it.
    jpeg_set_defaults(&ci);
    jpeg_set_colorspace(&ci, file_space);
    jpeg_set_quality(&ci, o.quality, TRUE);
    // Builds a script of scans for the components and colour space chosen above, so it cannot come
    // earlier.
    if (o.compression_type == JpegCompressionMode::Progressive) jpeg_simple_progression(&ci);
    // Has libjpeg make Huffman tables for this image. The banded path turns it off again after
    // configure, since it makes its own.
    ci.optimize_coding = TRUE;
    // Factors may be given for fewer components than there are; the others keep libjpeg's
    // defaults.
    for (int i = 0; i < components; ++i) {
        if (static_cast<std::size_t>(i) < o.horizontal_sampling.size())
            ci.comp_info[i].h_samp_factor = o.horizontal_sampling[static_cast<std::size_t>(i)];
        if (static_cast<std::size_t>(i) < o.vertical_sampling.size())
            ci.comp_info[i].v_samp_factor = o.vertical_sampling[static_cast<std::size_t>(i)];
    }
    // Scans of several components interleave them: the blocks of one unit
    // of each (h times v) must add up to no more than libjpeg's limit.
    if (components > 1) {
        // YCbCr with 2x2, 1x1 and 1x1 gives 4 + 1 + 1 = 6 blocks and fits; 4x4 for the first
        // component gives 18 and is refused. A single component is not interleaved, so the limit
        // does not concern it.
        int blocks = 0;
        std::string hs, vs;
        for (int i = 0; i < components; ++i) {
            blocks += ci.comp_info[i].h_samp_factor * ci.comp_info[i].v_samp_factor;
            hs += (i ? ", " : "") + std::to_string(ci.comp_info[i].h_samp_factor);
            vs += (i ? ", " : "") + std::to_string(ci.comp_info[i].v_samp_factor);
        }
        if (blocks > C_MAX_BLOCKS_IN_MCU)
            throw ArgumentOutOfRangeException("JPEG sampling factors horizontal_sampling [" + hs +
                                              "] and vertical_sampling [" + vs + "] give " + std::to_string(blocks) +
                                              " blocks per coded unit; an interleaved scan holds at most " +
                                              std::to_string(C_MAX_BLOCKS_IN_MCU) + ".");
    }
    // The option counts mebibytes and libjpeg bytes: 64 becomes 67108864. Zero or less keeps
    // libjpeg's own setting.
    if (o.default_memory_allocation_limit > 0)
        ci.mem->max_memory_to_use = static_cast<long>(o.default_memory_allocation_limit) << 20;
}

void set_table(jpeg_compress_struct& ci, JHUFF_TBL*& slot, const detail::JpegHuffmanTable& t) {
    // An empty table leaves the slot as it was, with the default table or none.
    if (t.values.empty()) return;
    if (!slot) slot = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&ci));
    std::memcpy(slot->bits, t.bits.data(), sizeof slot->bits);
    std::memset(slot->huffval, 0, sizeof slot->huffval);
    // huffval has 256 entries, so a table may not hold more values than that.
    std::memcpy(slot->huffval, t.values.data(), t.values.size());
    // libjpeg skips tables marked as sent; clearing the mark gets this one into the header.
    slot->sent_table = FALSE;
}

// A destination that drops what it is given: a band's compressor writes
// headers nobody reads.
struct NullDestination {
    // First member, so that the callbacks can cast cinfo->dest back to NullDestination.
    jpeg_destination_mgr pub;
    JOCTET buffer[4096];
};

void null_init(j_compress_ptr c) {
    auto* d = reinterpret_cast<NullDestination*>(c->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
}
// Reports the full buffer as dealt with and lets libjpeg fill it again from the start.
boolean null_empty(j_compress_ptr c) {
    null_init(c);
    return TRUE;
}
void null_term(j_compress_ptr) {}

// Stands in for libjpeg's entropy coder in a band's compressor, keeping
// the quantised blocks of each MCU, packed, in stream order.
struct BlockCollector {
    jpeg_entropy_encoder pub;  // first: libjpeg sees only this part
    // Room owned by the band, not by the collector; packed blocks are appended to it.
    std::int16_t* words = nullptr;
    // blocks_left counts down the blocks there is room for, while used counts the 16-bit words
    // written, which differ from block to block.
    std::size_t blocks_left = 0, used = 0;
    bool overflow = false;
};
// The packing takes 16-bit coefficients, so libjpeg's coefficient type has to be the same one.
static_assert(std::is_same_v<JCOEF, std::int16_t>);

// There are no tables to prepare and no bits to flush, so the start and finish of a pass do
// nothing.
void collector_start(j_compress_ptr, boolean) {}
void collector_finish(j_compress_ptr) {}
boolean collector_mcu(j_compress_ptr c, JBLOCKROW* mcu) {
    auto* k = reinterpret_cast<BlockCollector*>(c->entropy);
    const auto n = static_cast<std::size_t>(c->blocks_in_MCU);
    if (n > k->blocks_left) {
        k->overflow = true;  // never suspends: libjpeg would retry for ever
        return TRUE;
    }
    k->blocks_left -= n;
    // The blocks are packed back to back: pack_jpeg_block returns how many words it used, and the
    // next block starts there.
    for (std::size_t b = 0; b < n; ++b) k->used += detail::pack_jpeg_block(mcu[b][0], k->words + k->used);
    return TRUE;
}

// The entropy-coded data of a baseline image coded in bands: one segment
// per band, all with the same tables, the bands' MCUs a restart interval.
struct BandedScan {
    // In band order, whichever worker finished first.
    std::vector<std::vector<std::uint8_t>> segments;
    // The MCUs of a full band; the last band may have fewer.
    std::size_t restart_interval = 0;
    // Indexed by table number; libjpeg has four slots for each kind.
    std::array<detail::JpegHuffmanTable, 4> dc, ac;
};

// The rows of a source read band after band, in order, by one thread (the
// first the pool starts), while the others code the bands read. A source
// that only goes forward is read once, and the copying of rows is the one
// thing done in turn. The reader keeps at most `ahead` bands waiting while
// any band is being coded; with no band in hand (the pool gave the work to
// one thread) it reads on, so nothing waits for ever.
class BandReader {
public:
    // ahead must be positive for the reader to run ahead while bands are being coded. The source
    // is borrowed and must outlive the reader.
    BandReader(RowSource& rows, int band_rows, int bands, std::size_t row_bytes, int ahead)
        : rows_(rows), band_rows_(band_rows), bands_(bands), row_bytes_(row_bytes), ahead_(ahead),
          pixels_(static_cast<std::size_t>(bands)) {}

    // The role of a pool item: 0 reads, k codes band k - 1. Items the pool
    // skips (after a failure) claim nothing, so the reader is always the
    // first item that runs.
    int claim() { return claimed_.fetch_add(1, std::memory_order_relaxed); }

    void read_all() {
        for (int b = 0; b < bands_; ++b) {
            std::vector<std::uint8_t> buffer;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // take() lowers waiting_ without waking the reader. That is enough: it also raises
                // coding_, and the give() that must follow notifies room_.
                room_.wait(lock, [&] { return waiting_ < ahead_ || coding_ == 0; });
                // Reusing a buffer that was handed back saves a fresh allocation for each band.
                if (!spare_.empty()) {
                    buffer = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            const int y = b * band_rows_, n = std::min(band_rows_, rows_.height() - y);
            try {
                buffer.resize(row_bytes_ * static_cast<std::size_t>(n));
                // Runs without the lock, so other threads can take and return bands during a slow
                // read.
                rows_.read_rows(y, n, buffer.data(), row_bytes_);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                // Threads waiting for a band that will now never arrive wake up and rethrow this
                // error; the reader's own throw tells the pool.
                error_ = std::current_exception();
                ready_.notify_all();
                throw;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            // The slot is filled before read_ is raised, in the same locked step, so a thread that
            // sees read_ > b finds the pixels there.
            pixels_[static_cast<std::size_t>(b)] = std::move(buffer);
            ++waiting_;
            read_ = b + 1;
            ready_.notify_all();
        }
    }

    // The rows of band b, once read; give() hands the buffer back.
    std::vector<std::uint8_t> take(int b) {
        // Blocks until band b is read or reading has failed. To be called once per band, since the
        // buffer is moved out of its slot.
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return read_ > b || error_; });
        // A band read before the failure is still handed out; only bands that were never read
        // rethrow.
        if (read_ <= b) std::rethrow_exception(error_);
        // The band goes from waiting to coding under one lock, so the reader never sees it in
        // neither count.
        --waiting_;
        ++coding_;
        return std::move(pixels_[static_cast<std::size_t>(b)]);
    }
    // Every take() needs exactly one give(), also when coding the band failed: otherwise coding_
    // never returns to 0 and the reader may wait for ever.
    void give(std::vector<std::uint8_t> buffer) {
        std::lock_guard<std::mutex> lock(mutex_);
        --coding_;
        spare_.push_back(std::move(buffer));
        room_.notify_all();
    }

private:
    RowSource& rows_;
    const int band_rows_, bands_;
    const std::size_t row_bytes_;
    const int ahead_;
    // pixels_ has one slot per band, filled by the reader and emptied by take(); spare_ holds the
    // buffers given back.
    std::vector<std::vector<std::uint8_t>> pixels_, spare_;
    // Relaxed order is enough: the counter only has to give out distinct numbers, and the pixels
    // pass between threads under the mutex.
    std::atomic<int> claimed_{0};
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    // Bands read so far, bands read but not taken, and bands taken but not given back. All three
    // are guarded by mutex_.
    int read_ = 0, waiting_ = 0, coding_ = 0;
    std::exception_ptr error_;
};

// Codes a baseline image band by band, in bands of about `band_pixels`
// pixels: nothing when it takes one band (libjpeg then codes it alone). The rows are read in the source's own
// format and each band converts its own to `unpacked` (alpha matted onto
// `matte` or dropped).
std::optional<BandedScan> encode_bands(RowSource& rows, PixelFormat unpacked, float matte, const JpegOptions& o,
                                       int components, J_COLOR_SPACE in_space, J_COLOR_SPACE file_space,
                                       std::size_t band_pixels) {
    const int w = rows.width(), h = rows.height();
    // A band size of 0 turns coding in bands off.
    if (band_pixels == 0) return std::nullopt;
    // The sampling, as libjpeg will have it.
    int max_h = 1, max_v = 1;
    {
        // A compressor that writes nothing, configured like the real ones to learn the factors
        // libjpeg settles on. It also refuses impossible sampling before any row is read.
        Compressor probe;
        probe.cinfo.input_components = components;
        probe.cinfo.in_color_space = in_space;
        probe.call([&] { configure(probe.cinfo, o, components, file_space); });
        for (int i = 0; i < components; ++i) {
            max_h = std::max(max_h, probe.cinfo.comp_info[i].h_samp_factor);
            max_v = std::max(max_v, probe.cinfo.comp_info[i].v_samp_factor);
        }
    }
    // Bands are whole rows of MCUs (of iMCUs: one component's scan has an
    // MCU of one block, iMCU rows of max_v of them).
    const int imcu_rows = 8 * max_v;
    // Rounded up to whole MCUs. A colour image 1000 pixels wide with max_h = 2 has (1000 + 15) /
    // 16 = 63 of them per row.
    const std::size_t mcus_per_row = components == 1 ? static_cast<std::size_t>((w + 7) / 8)
                                                     : static_cast<std::size_t>((w + 8 * max_h - 1) / (8 * max_h));
    const std::size_t mcu_rows_per_imcu = components == 1 ? static_cast<std::size_t>(max_v) : 1;
    // Restart intervals count MCUs in 16 bits, and a band is one interval. At 63 MCUs per row a
    // band can have at most 65535 / 63 = 1040 such rows.
    const std::size_t most_imcus = 65535 / (mcus_per_row * mcu_rows_per_imcu);  // the DRI field's range
    // With 1000000 band pixels, a width of 1000 and 16 rows per iMCU this is 62 iMCU rows, or
    // bands of 992 rows. A very wide image still gets one iMCU row per band.
    const std::size_t wanted = std::max<std::size_t>(1, band_pixels / static_cast<std::size_t>(w) / imcu_rows);
    const int band_rows = static_cast<int>(std::min(wanted, most_imcus)) * imcu_rows;
    // Has to come before the next division, which band_rows would make a division by zero.
    if (most_imcus == 0) return std::nullopt;
    // Rounded up, so the last band may be short: 2000 rows in bands of 992 make three bands, the
    // last of 16 rows.
    const int bands = (h + band_rows - 1) / band_rows;
    if (bands < 2) return std::nullopt;

    struct Band {
        // Room for every block at its largest; pages only the packed
        // blocks reach are ever touched.
        std::unique_ptr<std::int16_t[]> packed;
        // Read from libjpeg once the band's compressor has started, not computed here.
        std::size_t mcus = 0;
        detail::JpegMcuLayout layout;
        detail::JpegSymbolCounts counts;
    };
    std::vector<Band> parts(static_cast<std::size_t>(bands));
    const std::size_t row_bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(components);
    const PixelFormat given = rows.format();
    // Straight RGBA whose alpha is dropped goes to libjpeg as it is, which
    // skips the fourth byte of each pixel.
    const bool rgbx = components == 3 && given == PixelFormat::rgba8() && !(matte >= 0);
    // Bytes per row as the source delivers them; the row buffers below are sized by this.
    const std::size_t given_bytes = static_cast<std::size_t>(w) * given.pixel_size();
    // The distance between the rows given to libjpeg: four bytes per pixel when the alpha byte is
    // left in, otherwise one byte per component.
    const std::size_t band_bytes = rgbx ? given_bytes : row_bytes;

    // Quantises one band and counts its Huffman symbols. Several threads run this at once; each
    // writes to its own entry of parts and to the pixel buffer it was given.
    auto code_band = [&](int index, std::vector<std::uint8_t>& pixels) {
        Band& band = parts[static_cast<std::size_t>(index)];
        const int n = std::min(band_rows, h - index * band_rows);
        std::vector<std::uint8_t> converted;
        std::uint8_t* samples = pixels.data();
        // Without a conversion the samples stay in the caller's buffer, and the inversion below
        // changes them there. That is fine because the next band overwrites the buffer.
        if (given != unpacked && !rgbx) {
            converted.resize(row_bytes * static_cast<std::size_t>(n));
            imaging::convert_pixels(pixels.data(), given, converted.data(), unpacked,
                                    static_cast<std::size_t>(w) * static_cast<std::size_t>(n), matte);
            samples = converted.data();
        }
        // Adobe CMYK is stored inverted.
        if (components == 4)
            for (std::size_t i = 0; i < row_bytes * static_cast<std::size_t>(n); ++i)
                samples[i] = static_cast<std::uint8_t>(255 - samples[i]);
        std::vector<JSAMPROW> ptrs(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) ptrs[static_cast<std::size_t>(i)] = samples + static_cast<std::size_t>(i) * band_bytes;

        // The band is compressed as an image of its own, n rows high. Since bands are whole iMCU
        // rows, only the last one pads its bottom edge, just as libjpeg would for the whole image.
        Compressor bc;
        NullDestination nowhere{};
        nowhere.pub.init_destination = null_init;
        nowhere.pub.empty_output_buffer = null_empty;
        nowhere.pub.term_destination = null_term;
        bc.cinfo.dest = &nowhere.pub;
        bc.cinfo.image_width = static_cast<JDIMENSION>(w);
        bc.cinfo.image_height = static_cast<JDIMENSION>(n);
        bc.cinfo.input_components = rgbx ? 4 : components;
        bc.cinfo.in_color_space = rgbx ? JCS_EXT_RGBX : in_space;
        bc.call([&] {
            configure(bc.cinfo, o, components, file_space);
            // With optimised coding libjpeg would hold the coefficients back for a first pass of
            // counting. Without it, the MCUs reach the entropy coder in one pass as they are
            // quantised.
            bc.cinfo.optimize_coding = FALSE;
            bc.cinfo.write_JFIF_header = FALSE;
            bc.cinfo.write_Adobe_marker = FALSE;
            jpeg_start_compress(&bc.cinfo, TRUE);
        });
        // jpeg_start_compress has worked out the scan's geometry by now; these fields mean nothing
        // before it.
        band.mcus = static_cast<std::size_t>(bc.cinfo.MCUs_per_row) * bc.cinfo.MCU_rows_in_scan;
        band.layout.components = bc.cinfo.comps_in_scan;
        // One entry per block of an MCU. For YCbCr with 2x2 sampling of the first component the
        // components are 0, 0, 0, 0, 1, 2, each with the table numbers of its component.
        for (int k = 0; k < bc.cinfo.blocks_in_MCU; ++k) {
            const int ci = bc.cinfo.MCU_membership[k];
            band.layout.component.push_back(ci);
            band.layout.dc_table.push_back(bc.cinfo.cur_comp_info[ci]->dc_tbl_no);
            band.layout.ac_table.push_back(bc.cinfo.cur_comp_info[ci]->ac_tbl_no);
        }
        const std::size_t blocks = band.mcus * band.layout.component.size();
        // Plain new leaves the words uninitialised, which keeps the unused pages untouched;
        // make_unique would write zeros to them all.
        band.packed.reset(new std::int16_t[blocks * detail::kMaxPackedBlock]);
        BlockCollector collector;
        collector.pub.start_pass = collector_start;
        collector.pub.encode_mcu = collector_mcu;
        collector.pub.finish_pass = collector_finish;
        collector.words = band.packed.get();
        collector.blocks_left = blocks;
        // Swapped in after jpeg_start_compress, which creates libjpeg's own coder, and before the
        // first scanline. The collector is on the stack and has to live until the compressor has
        // finished.
        bc.cinfo.entropy = &collector.pub;
        bc.call([&] {
            JDIMENSION done = 0;
            // jpeg_write_scanlines returns how many rows it took, which may be fewer than offered.
            while (done < static_cast<JDIMENSION>(n))
                done += jpeg_write_scanlines(&bc.cinfo, ptrs.data() + done, static_cast<JDIMENSION>(n) - done);
            jpeg_finish_compress(&bc.cinfo);
        });
        // Exactly the expected number of blocks must have come: the coding pass later walks mcus
        // times the layout, and missing blocks would leave it reading uninitialised words.
        if (collector.overflow || collector.blocks_left)
            throw JpegException("Cannot write JPEG: a band's compressor gave another number of blocks than its size "
                                "takes.");
        // Counted on the worker that coded the band; the counts are added up once all bands are
        // done.
        detail::count_jpeg_symbols(band.packed.get(), band.mcus, band.layout, band.counts);
    };

    if (rows.reads_concurrently()) {
        // Each band reads its own rows; buffers go from band to band, so
        // their pages are not mapped afresh each time.
        std::mutex spare_mutex;
        // Grows to at most one buffer per thread at work, as each takes one back before it makes
        // another.
        std::vector<std::vector<std::uint8_t>> spare;
        parallel_for(parts.size(), [&](std::size_t b) {
            const int y = static_cast<int>(b) * band_rows, n = std::min(band_rows, h - y);
            std::vector<std::uint8_t> pixels;
            {
                std::lock_guard<std::mutex> lock(spare_mutex);
                if (!spare.empty()) {
                    pixels = std::move(spare.back());
                    spare.pop_back();
                }
            }
            pixels.resize(given_bytes * static_cast<std::size_t>(n));
            rows.read_rows(y, n, pixels.data(), given_bytes);
            code_band(static_cast<int>(b), pixels);
            std::lock_guard<std::mutex> lock(spare_mutex);
            spare.push_back(std::move(pixels));
        });
    } else if (worker_count() == 1 || inside_pool_body()) {
        // With one thread, reading and coding take turns, and one buffer serves all bands.
        std::vector<std::uint8_t> pixels;
        for (int b = 0; b < bands; ++b) {
            // Lets a cancelled job stop between two bands.
            check_cancelled();
            const int y = b * band_rows, n = std::min(band_rows, h - y);
            pixels.resize(given_bytes * static_cast<std::size_t>(n));
            rows.read_rows(y, n, pixels.data(), given_bytes);
            code_band(b, pixels);
        }
    } else {
        // Two bands per worker may wait, enough to keep the coders busy without holding the whole
        // image in memory.
        BandReader reader(rows, band_rows, bands, given_bytes, 2 * static_cast<int>(worker_count()));
        std::atomic<int> coded{0};
        // One item more than there are bands, for the reader. The item's index is ignored and its
        // role comes from claim(), so reading starts first in whatever order the pool runs the
        // items.
        parallel_for(parts.size() + 1, [&](std::size_t) {
            const int role = reader.claim();
            if (role == 0) return reader.read_all();
            std::vector<std::uint8_t> pixels = reader.take(role - 1);
            try {
                code_band(role - 1, pixels);
            } catch (...) {
                // The buffer goes back on failure too, because the reader counts the bands still
                // in hand.
                reader.give(std::move(pixels));
                throw;
            }
            reader.give(std::move(pixels));
            coded.fetch_add(1, std::memory_order_relaxed);
        });
        // Catches items that the pool passed over without an exception; their bands would have no
        // blocks to code.
        if (coded.load() != bands) throw JpegException("Cannot write JPEG: a band was left uncoded.");
    }

    BandedScan scan;
    // There are at least two bands here, so the first is a full one. JPEG lets the last interval
    // be shorter.
    scan.restart_interval = parts[0].mcus;
    if (scan.restart_interval == 0 || scan.restart_interval > 65535)
        throw JpegException("Cannot write JPEG: a band of " + std::to_string(scan.restart_interval) +
                            " MCUs does not fit a restart interval.");
    detail::JpegSymbolCounts all;
    // The file has one set of tables in front of its single scan, so the tables must suit the
    // symbols of all bands together, and no band can be coded before all are counted.
    for (const Band& band : parts) all += band.counts;
    for (std::size_t t = 0; t < 4; ++t) {
        scan.dc[t] = detail::optimal_huffman_table(all.dc[t]);
        scan.ac[t] = detail::optimal_huffman_table(all.ac[t]);
    }
    scan.segments.resize(parts.size());
    // A restart marker resets the DC prediction, so a band can be coded without knowing the one
    // before it.
    parallel_for(parts.size(), [&](std::size_t b) {
        Band& band = parts[b];
        scan.segments[b] = detail::encode_jpeg_blocks(band.packed.get(), band.mcus, band.layout, scan.dc, scan.ac);
        // Frees the band's blocks as soon as they are coded, as they take far more room than the
        // segment.
        band.packed.reset();
    });
    return scan;
}

// Writes one file at the quality given in o. It checks the options, chooses the sample formats,
// unpacks the source, and then hands the rows to the JPEG-LS coder, the lossless coder, the banded
// path or libjpeg as a whole. band_pixels matters for baseline files only.
void encode_at_quality(RowSource& source, Stream& out, const JpegOptions& o, std::size_t band_pixels) {
    const int w = source.width(), h = source.height();
    if (w <= 0 || h <= 0) throw ArgumentException("JPEG cannot store an image without pixels.");
    // 65500 is libjpeg's own limit, a little below the 65535 that the frame header could state.
    if (w > 65500 || h > 65500)
        throw ArgumentException("JPEG images are at most 65500 pixels wide and high (got " + detail::dims(w, h) + ").");
    if (o.compression_type != JpegCompressionMode::Baseline && o.compression_type != JpegCompressionMode::Progressive &&
        o.compression_type != JpegCompressionMode::Lossless && o.compression_type != JpegCompressionMode::JpegLs)
        throw ArgumentException("JPEG compression mode " + std::to_string(static_cast<int>(o.compression_type)) +
                                " is not one of 0 to 3.");
    const bool lossless = o.compression_type == JpegCompressionMode::Lossless;
    // Lossless JPEG checks its own precision (2 to 16).
    if (o.bits_per_channel != 8 && !lossless)
        throw NotSupportedException("JPEG with " + std::to_string(o.bits_per_channel) +
                                    " bits per channel is not supported (only 8).");
    if (o.quality < 1 || o.quality > 100)
        throw ArgumentOutOfRangeException("JPEG quality must be 1 to 100 (got " + std::to_string(o.quality) + ").");
    if (o.sample_rounding_mode == SampleRoundingMode::Truncate)
        throw NotSupportedException(
            "JPEG sample rounding by truncation is not supported (libjpeg extrapolates edge blocks).");
    // A thumbnail takes a header of its own, checked before anything is
    // written.
    std::vector<std::uint8_t> jfif_with_thumbnail;
    if (o.jfif && !o.jfif->thumbnail.empty()) jfif_with_thumbnail = jfif_segment(*o.jfif);

    using M = JpegCompressionColorMode;
    // unpacked is the layout of the samples handed to the coder, in_space is libjpeg's name for
    // it, and file_space is what the file stores. Where the two spaces differ, libjpeg converts,
    // as from RGB to YCbCr.
    PixelFormat unpacked;
    J_COLOR_SPACE in_space, file_space;
    int components;
    switch (o.color_type) {
        case M::Grayscale:
            unpacked = {ColorModel::Gray, false, SampleType::UInt8}, in_space = file_space = JCS_GRAYSCALE,
            components = 1;
            break;
        case M::YCbCr:
            unpacked = {ColorModel::RGB, false, SampleType::UInt8}, in_space = JCS_RGB, file_space = JCS_YCbCr,
            components = 3;
            break;
        case M::Rgb:
            unpacked = {ColorModel::RGB, false, SampleType::UInt8}, in_space = file_space = JCS_RGB, components = 3;
            break;
        case M::Cmyk:
            unpacked = {ColorModel::CMYK, false, SampleType::UInt8}, in_space = file_space = JCS_CMYK, components = 4;
            break;
        case M::Ycck:
            unpacked = {ColorModel::CMYK, false, SampleType::UInt8}, in_space = JCS_CMYK, file_space = JCS_YCCK,
            components = 4;
            break;
        default:
            throw ArgumentException("JPEG colour type " + std::to_string(static_cast<int>(o.color_type)) +
                                    " is not one of 0 to 4.");
    }
    // Fewer factors than components are accepted, since configure fills in the rest; more would
    // have no component to go to.
    if (o.horizontal_sampling.size() > static_cast<std::size_t>(components) ||
        o.vertical_sampling.size() > static_cast<std::size_t>(components))
        throw ArgumentException("JPEG sampling factors are given for more components than the colour type has (" +
                                std::to_string(components) + ").");
    for (auto v : o.horizontal_sampling)
        if (v < 1 || v > 4) throw ArgumentOutOfRangeException("JPEG sampling factors are 1 to 4.");
    for (auto v : o.vertical_sampling)
        if (v < 1 || v > 4) throw ArgumentOutOfRangeException("JPEG sampling factors are 1 to 4.");
    const bool jpeg_ls = o.compression_type == JpegCompressionMode::JpegLs;
    if (jpeg_ls || lossless) {
        const std::string mode = jpeg_ls ? "JPEG-LS" : "Lossless JPEG";
        if (o.color_type == M::Ycck)
            throw NotSupportedException(mode + " has no YCCK colour type (JpegOptions.color_type 3): CMYK is stored "
                                               "as it is.");
        for (const auto* factors : {&o.horizontal_sampling, &o.vertical_sampling})
            for (auto v : *factors)
                if (v != 1)
                    throw NotSupportedException(mode + " stores every component at full resolution: sampling factor " +
                                                std::to_string(v) + " cannot be written.");
        if (!jfif_with_thumbnail.empty())
            throw NotSupportedException(mode + " files have no JFIF header to hold a thumbnail.");
    }
    // Precisions of 9 bits and up need 16-bit samples.
    if (lossless && o.bits_per_channel > 8) unpacked.type = SampleType::UInt16;
    const float matte = o.preblend_alpha_if_present ? 1.0f : imaging::kNoMatte;
    // Between RGB or gray and CMYK the colours go through the colour module:
    // the source's samples (alpha matted or dropped) are described by the
    // options' profile of their model and the file's by the profile of the
    // output model, which is the one embedded. A side without a profile is
    // sRGB, or plain ink for CMYK.
    std::optional<imaging::ConvertedRowSource> near;
    // Declared after near because it reads through it, and is therefore destroyed first.
    // unpacked_rows points into one of the two, so both stay alive until the encoding ends.
    std::optional<color::ModelRowSource> managed;
    RowSource* unpacked_rows = nullptr;
    // A plain conversion covers changes of alpha, sample type and related models; the other branch
    // handles those that need colour profiles.
    if (imaging::can_convert(source.format(), unpacked)) {
        unpacked_rows = &near.emplace(source, unpacked, matte);
    } else {
        // The first step keeps the source's model but removes alpha and goes to 8 bits, so the
        // colour module sees opaque 8-bit samples.
        const PixelFormat own{source.format().model, false, SampleType::UInt8};
        // Gray has no profile option and yields an empty one.
        auto profile_of = [&](ColorModel m) {
            return m == ColorModel::CMYK  ? o.cmyk_color_profile
                   : m == ColorModel::RGB ? o.rgb_color_profile
                                          : std::vector<std::uint8_t>{};
        };
        color::ModelProfiles profiles;
        profiles.source = profile_of(own.model);
        profiles.target = profile_of(unpacked.model);
        unpacked_rows = &managed.emplace(near.emplace(source, own, matte), unpacked, profiles);
    }
    RowSource& rows = *unpacked_rows;
    // JPEG-LS has no colour transform: YCbCr, the colour type of the DCT
    // modes, stores the RGB samples.
    if (jpeg_ls) {
        detail::encode_jpeg_ls(rows, out, o, components);
        return;
    }
    if (lossless) {
        detail::encode_lossless_jpeg(rows, out, o, components);
        return;
    }

    // Baseline files of more than one band are coded band by band on the
    // workers; progressive ones take libjpeg's own passes.
    std::optional<BandedScan> banded;
    // When a plain conversion is enough, the bands get the unconverted source and convert their
    // own rows on the workers. Colour-managed rows come already converted, so no further
    // conversion happens there.
    if (o.compression_type == JpegCompressionMode::Baseline)
        banded = managed ? encode_bands(rows, unpacked, matte, o, components, in_space, file_space, band_pixels)
                         : encode_bands(source, unpacked, matte, o, components, in_space, file_space, band_pixels);

    Compressor c;
    Destination dest{};
    dest.out = &out;
    // The callbacks leave a stream's exception in this session's error manager, where c.call looks
    // for it.
    dest.errors = &c.errors;
    dest.pub.init_destination = dest_init;
    dest.pub.empty_output_buffer = dest_empty;
    dest.pub.term_destination = dest_term;
    c.cinfo.dest = &dest.pub;
    c.cinfo.image_width = static_cast<JDIMENSION>(w);
    c.cinfo.image_height = static_cast<JDIMENSION>(h);
    c.cinfo.input_components = components;
    c.cinfo.in_color_space = in_space;
    const JfifData jfif = o.jfif ? *o.jfif : JfifData{};
    c.call([&] {
        configure(c.cinfo, o, components, file_space);
        if (banded) {
            // The bands' own segments follow the header, one restart
            // interval each, coded with the tables made for all of them.
            c.cinfo.optimize_coding = FALSE;
            // Makes libjpeg write a DRI segment; the decoder then expects a restart marker after
            // that many MCUs.
            c.cinfo.restart_interval = static_cast<unsigned>(banded->restart_interval);
            for (std::size_t t = 0; t < 4; ++t) {
                set_table(c.cinfo, c.cinfo.dc_huff_tbl_ptrs[t], banded->dc[t]);
                set_table(c.cinfo, c.cinfo.ac_huff_tbl_ptrs[t], banded->ac[t]);
            }
        }
        // libjpeg sets this flag for gray and YCbCr files and clears it for RGB, CMYK and YCCK, so
        // densities given for those are not written.
        if (c.cinfo.write_JFIF_header) {
            // An explicit JFIF block wins over the resolution settings; they are used only without
            // one.
            if (o.jfif) {
                c.cinfo.density_unit = static_cast<UINT8>(jfif.density_units);
                c.cinfo.X_density = static_cast<UINT16>(jfif.x_density);
                c.cinfo.Y_density = static_cast<UINT16>(jfif.y_density);
                // The version holds the major number in its high byte: 0x0102 is written as 1 and
                // 2.
                c.cinfo.JFIF_major_version = static_cast<UINT8>(jfif.version >> 8);
                c.cinfo.JFIF_minor_version = static_cast<UINT8>(jfif.version & 0xff);
            } else if (!o.resolution_settings.empty()) {
                const bool cm = o.resolution_unit == ResolutionUnit::Cm;
                // JFIF counts 1 as dots per inch and 2 as dots per centimetre.
                c.cinfo.density_unit = cm ? 2 : 1;
                c.cinfo.X_density = detail::jfif_density(o.resolution_settings.horizontal_resolution, cm);
                c.cinfo.Y_density = detail::jfif_density(o.resolution_settings.vertical_resolution, cm);
            }
        }
        // libjpeg's own header has no thumbnail: ours stands in its place,
        // first after SOI.
        if (c.cinfo.write_JFIF_header && !jfif_with_thumbnail.empty())
            c.cinfo.write_JFIF_header = FALSE;
        else
            jfif_with_thumbnail.clear();
        // Writes SOI and, if still wanted, the JFIF header. The frame header waits for the first
        // scanlines, so all extra markers have to be written between here and there.
        jpeg_start_compress(&c.cinfo, TRUE);
    });
    if (!jfif_with_thumbnail.empty())
        c.call([&] {
            jpeg_write_marker(&c.cinfo, JPEG_APP0, jfif_with_thumbnail.data(),
                              static_cast<unsigned>(jfif_with_thumbnail.size()));
        });
    // A long comment is split over several COM segments: 100000 bytes become 65533 and 34467.
    // decode_jpeg joins them again, and an empty comment writes none.
    for (std::size_t at = 0; at < o.comment.size(); at += 65533) {
        const std::size_t n = std::min<std::size_t>(65533, o.comment.size() - at);
        c.call([&] {
            jpeg_write_marker(&c.cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(o.comment.data() + at),
                              static_cast<unsigned>(n));
        });
    }
    write_app(c, JPEG_APP0 + 1, "Exif\0\0", 6, o.exif_data, "EXIF");
    // sizeof includes the terminating zero, which is part of the identifier in the file.
    static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";
    write_app(c, JPEG_APP0 + 1, kXmp, sizeof kXmp, o.xmp_data, "XMP");
    // Gray files carry no profile. For the others this is the same profile that a managed
    // conversion used as its target, so the samples and the embedded profile agree.
    const auto& profile = components == 4   ? o.cmyk_color_profile
                          : components == 3 ? o.rgb_color_profile
                                            : std::vector<std::uint8_t>{};
    if (!profile.empty())
        c.call([&] { jpeg_write_icc_profile(&c.cinfo, profile.data(), static_cast<unsigned>(profile.size())); });

    if (banded) {
        // The frame and scan headers (with the tables and the restart
        // interval), then the segments, a restart marker between each two.
        c.call([&] { (*c.cinfo.master->pass_startup)(&c.cinfo); });
        // The headers are still in the destination's buffer. They must reach the stream before the
        // segments, which bypass that buffer. No libjpeg frame is on the stack here, so a failing
        // write may simply throw.
        out.write(dest.buffer, sizeof dest.buffer - dest.pub.free_in_buffer);
        dest_init(&c.cinfo);
        for (std::size_t b = 0; b < banded->segments.size(); ++b) {
            if (b) {
                // The markers count from 0 to 7 and start over: RST0 precedes segment 1, RST7
                // segment 8 and RST0 again segment 9.
                const std::uint8_t rst[2] = {0xFF, static_cast<std::uint8_t>(JPEG_RST0 + (b - 1) % 8)};
                out.write(rst, 2);
            }
            out.write(banded->segments[b].data(), banded->segments[b].size());
        }
        // The end marker is written by hand: libjpeg has been given no scanlines, so
        // jpeg_finish_compress would report an error. The compressor's destructor cleans up.
        const std::uint8_t eoi[2] = {0xFF, JPEG_EOI};
        out.write(eoi, 2);
        return;
    }
    // Rows are read a few at a time; libjpeg buffers them itself, so this number does not affect
    // the file.
    const int band = 16;
    const std::size_t row_bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(components);
    std::vector<std::uint8_t> buf(row_bytes * band);
    std::vector<JSAMPROW> ptrs(band);
    for (int i = 0; i < band; ++i)
        ptrs[static_cast<std::size_t>(i)] = buf.data() + static_cast<std::size_t>(i) * row_bytes;
    for (int y = 0; y < h; y += band) {
        const int n = std::min(band, h - y);
        rows.read_rows(y, n, buf.data(), row_bytes);
        // Adobe CMYK is stored inverted.
        if (components == 4)
            for (std::size_t i = 0; i < row_bytes * static_cast<std::size_t>(n); ++i)
                buf[i] = static_cast<std::uint8_t>(255 - buf[i]);
        c.call([&] {
            JDIMENSION done = 0;
            while (done < static_cast<JDIMENSION>(n))
                done += jpeg_write_scanlines(&c.cinfo, ptrs.data() + done, static_cast<JDIMENSION>(n) - done);
        });
    }
    // For optimised or progressive files the remaining passes run here, so much of the output is
    // written by this call, and a full buffer or failing stream can still raise an error.
    c.call([&] { jpeg_finish_compress(&c.cinfo); });
}

// The peak signal-to-noise ratio of `decoded` against `source`, in dB
// (infinite when they are equal).
double psnr(const Raster& source, const Raster& decoded, float matte) {
    // Brings the source to the decoded format with the same matte the encoder used, so that
    // dropped or blended alpha does not count as an error. Samples are compared as bytes, which
    // fits the 8-bit rasters of the DCT modes.
    const Raster expected = imaging::convert(source, decoded.format(), matte);
    const std::size_t row = static_cast<std::size_t>(decoded.width()) * decoded.format().channels();
    double sum = 0;
    for (int y = 0; y < decoded.height(); ++y) {
        const std::uint8_t* a = expected.row(y);
        const std::uint8_t* b = decoded.row(y);
        for (std::size_t i = 0; i < row; ++i) {
            const double d = double(a[i]) - double(b[i]);
            sum += d * d;
        }
    }
    // Equal images would divide by zero below.
    if (sum == 0) return std::numeric_limits<double>::infinity();
    const double mse = sum / (double(row) * decoded.height());
    const double peak = RdOptimizerSettings::max_pixel_value;
    // A mean squared error four times as large lowers the result by about 6 dB.
    return 10 * std::log10(peak * peak / mse);
}

// Finds the highest quality whose file fits the budget and then, if that one is clear enough, the
// lowest quality that still is. Both are binary searches over real encodings.
void encode_for_budget(RowSource& source, Stream& out, const JpegOptions& o) {
    const RdOptimizerSettings& rd = *o.rd_opt_settings;
    // Written as a negation so that a NaN is refused as well.
    if (!(rd.bpp_max > 0) || rd.bpp_scale <= 0)
        throw ArgumentOutOfRangeException("The rate-distortion budget needs a positive bpp_max and bpp_scale.");
    if (rd.max_q < RdOptimizerSettings::min_q || rd.max_q > 100)
        throw ArgumentOutOfRangeException("The rate-distortion max_q must be " +
                                          std::to_string(RdOptimizerSettings::min_q) + " to 100 (got " +
                                          std::to_string(rd.max_q) + ").");
    // The source is read once into memory, because each trial encodes all the pixels again and the
    // source may only go forward.
    const Raster pixels = read_all(source);
    const double pixel_count = double(pixels.width()) * pixels.height();
    const double budget = double(rd.discretized_bpp_max()) / rd.bpp_scale;
    // The files made so far, by quality, so none is encoded twice. The references that at()
    // returns stay valid because a map does not move its elements when others are added.
    std::map<int, std::vector<std::uint8_t>> made;
    auto at = [&](int q) -> const std::vector<std::uint8_t>& {
        auto it = made.find(q);
        if (it != made.end()) return it->second;
        JpegOptions one = o;
        one.rd_opt_settings.reset();
        one.quality = q;
        MemoryStream buffer;
        RasterRowSource rows = borrow_rows(pixels);
        encode_at_quality(rows, buffer, one, detail::kJpegBandPixels);
        return made.emplace(q, buffer.take_bytes()).first->second;
    };
    // A file of 125000 bytes for 1000x1000 pixels is 1 bit per pixel. Headers and metadata count
    // too.
    auto bpp = [&](int q) { return double(at(q).size()) * 8 / pixel_count; };
    int lo = RdOptimizerSettings::min_q, hi = rd.max_q;
    // Establishes what the search relies on: lo fits the budget. If even the lowest quality does
    // not, there is no answer.
    if (bpp(lo) > budget)
        throw RdOptimizationError("Even at quality " + std::to_string(lo) + " the JPEG takes " +
                                  std::to_string(bpp(lo)) + " bits per pixel, more than the budget of " +
                                  std::to_string(budget) + ".");
    // The highest quality within the budget (sizes grow with the quality).
    while (lo < hi) {
        // Rounded up, as lo = mid must make progress: with lo 10 and hi 11, rounding down would
        // try 10 for ever.
        const int mid = lo + (hi - lo + 1) / 2;
        if (bpp(mid) <= budget)
            lo = mid;
        else
            hi = mid - 1;
    }
    int best = lo;
    auto clear = [&](int q) {
        // Decodes the trial file itself, so the loss from subsampling and quantisation is measured
        // as a reader would see it.
        MemoryStream in(at(q), false);
        const float matte = o.preblend_alpha_if_present ? 1.0f : imaging::kNoMatte;
        return psnr(pixels, decode_jpeg(in).raster, matte) >= RdOptimizerSettings::psnr_max;
    };
    // The lowest quality that is already clear enough, if one is.
    if (clear(best)) {
        // high is known to be clear enough and stays so throughout. Going down from best keeps
        // within the budget, as sizes grow with the quality.
        int low = RdOptimizerSettings::min_q, high = best;
        while (low < high) {
            // Rounded down here, because high = mid has to shrink the range.
            const int mid = low + (high - low) / 2;
            if (clear(mid))
                high = mid;
            else
                low = mid + 1;
        }
        best = low;
    }
    // Taken from the files already made, not encoded again.
    const std::vector<std::uint8_t>& bytes = at(best);
    out.write(bytes.data(), bytes.size());
}

}  // namespace

std::int32_t RdOptimizerSettings::discretized_bpp_max() const {
    // Cuts the budget to whole steps of 1 / bpp_scale: 1.2345 at a scale of 1000 gives 1234, which
    // encode_for_budget turns back into 1.234 bits per pixel.
    const double steps = std::floor(bpp_max * bpp_scale);
    // Negative results and NaN become 0, and the next line caps what an int32 cannot hold.
    if (!(steps >= 0)) return 0;
    return steps > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(steps);
}

// Refuses a quality search for the modes that have no quality, then encodes either for the budget
// or once at the given quality.
void encode(RowSource& source, Stream& out, const JpegOptions& o) {
    if (o.rd_opt_settings && o.compression_type == JpegCompressionMode::JpegLs)
        throw NotSupportedException("JpegOptions.rd_opt_settings searches for a quality; JPEG-LS has none (its "
                                    "loss is jpeg_ls_allowed_lossy_error).");
    if (o.rd_opt_settings && o.compression_type == JpegCompressionMode::Lossless)
        throw NotSupportedException("JpegOptions.rd_opt_settings searches for a quality; lossless JPEG has none.");
    if (o.rd_opt_settings)
        encode_for_budget(source, out, o);
    else
        encode_at_quality(source, out, o, detail::kJpegBandPixels);
}

// Takes the same path as encode with a band size of the caller's choice and without looking at a
// rate-distortion budget.
void detail::encode_jpeg_in_bands(RowSource& source, Stream& out, const JpegOptions& options,
                                  std::size_t band_pixels) {
    encode_at_quality(source, out, options, band_pixels);
}

// ------------------------------------------------------------ decoding

DecodedImage<JpegOptions> decode_jpeg(Stream& in, const DecodeLimits& limits) {
    // The file is held in memory as a whole: the frame marker is looked up first to choose the
    // decoder, and that decoder then starts again from the first byte.
    const std::vector<std::uint8_t> bytes = detail::read_rest(in);
    if (bytes.size() < 4) throw JpegLoadException("Cannot read JPEG: the file is too short.");
    const int frame = detail::first_frame_marker(bytes);
    // The frame marker names the coding process: 0xF7 is JPEG-LS and 0xC3 lossless Huffman coding.
    // Everything else goes to libjpeg, which reports what it cannot read.
    if (frame == 0xF7) return detail::decode_jpeg_ls(bytes, limits);
    if (frame == 0xC3) return detail::decode_lossless_jpeg(bytes, limits);
    Decompressor d;
    d.call([&] {
        // libjpeg reads straight from bytes, which has to stay unchanged for as long as d is used.
        jpeg_mem_src(&d.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        // libjpeg discards these segments unless it is told to keep them before the header is
        // read; 0xffff keeps them at full length.
        jpeg_save_markers(&d.cinfo, JPEG_COM, 0xffff);
        jpeg_save_markers(&d.cinfo, JPEG_APP0, 0xffff);
        jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xffff);
        jpeg_save_markers(&d.cinfo, JPEG_APP0 + 2, 0xffff);
        jpeg_read_header(&d.cinfo, TRUE);
    });
    jpeg_decompress_struct& ci = d.cinfo;
    // Checked before the raster is allocated, since the header alone decides its size.
    detail::check_dimensions<JpegLoadException>("JPEG", ci.image_width, ci.image_height, limits);
    // Huffman coding spends at least one bit per 8x8 block and component
    // (its DC code); arithmetic coding has no such floor, and gets a bound
    // far beyond what blank blocks cost it.
    detail::check_expansion<JpegLoadException>(
        "JPEG", std::uint64_t(ci.image_width) * ci.image_height * static_cast<std::uint64_t>(ci.num_components),
        bytes.size(), ci.arith_code ? 64 * 8 * 64 : 64 * 8);

    DecodedImage<JpegOptions> result;
    JpegOptions& o = result.options;
    PixelFormat format;
    J_COLOR_SPACE out_space;
    // The options record how the file stores its colours, while out_space is what libjpeg
    // delivers: YCbCr comes out as RGB and YCCK as CMYK.
    switch (ci.jpeg_color_space) {
        case JCS_GRAYSCALE:
            o.color_type = JpegCompressionColorMode::Grayscale, out_space = JCS_GRAYSCALE,
            format = {ColorModel::Gray, false, SampleType::UInt8};
            break;
        case JCS_RGB:
            o.color_type = JpegCompressionColorMode::Rgb, out_space = JCS_RGB,
            format = {ColorModel::RGB, false, SampleType::UInt8};
            break;
        case JCS_YCbCr:
            o.color_type = JpegCompressionColorMode::YCbCr, out_space = JCS_RGB,
            format = {ColorModel::RGB, false, SampleType::UInt8};
            break;
        case JCS_CMYK:
            o.color_type = JpegCompressionColorMode::Cmyk, out_space = JCS_CMYK,
            format = {ColorModel::CMYK, false, SampleType::UInt8};
            break;
        case JCS_YCCK:
            o.color_type = JpegCompressionColorMode::Ycck, out_space = JCS_CMYK,
            format = {ColorModel::CMYK, false, SampleType::UInt8};
            break;
        default:
            throw JpegLoadException("Cannot read JPEG: unknown colour space with " + std::to_string(ci.num_components) +
                                    " components.");
    }
    o.compression_type = ci.progressive_mode ? JpegCompressionMode::Progressive : JpegCompressionMode::Baseline;
    // Keeps the file's own factors, so encoding again with these options samples the same way.
    for (int i = 0; i < ci.num_components; ++i) {
        o.horizontal_sampling.push_back(static_cast<std::uint8_t>(ci.comp_info[i].h_samp_factor));
        o.vertical_sampling.push_back(static_cast<std::uint8_t>(ci.comp_info[i].v_samp_factor));
    }
    if (ci.saw_JFIF_marker) {
        JfifData j;
        j.density_units = static_cast<JfifDensityUnits>(std::min<int>(ci.density_unit, 2));
        j.version = static_cast<std::int16_t>(ci.JFIF_major_version << 8 | ci.JFIF_minor_version);
        // A density above 32767 turns negative here, 40000 into -25536; the encoder's cast to 16
        // unsigned bits restores it.
        j.x_density = static_cast<std::int16_t>(ci.X_density);
        j.y_density = static_cast<std::int16_t>(ci.Y_density);
        // Unit 0 gives only the pixels' aspect ratio, so no resolution follows from it, and
        // neither from a zero density.
        if (ci.X_density && ci.Y_density && (ci.density_unit == 1 || ci.density_unit == 2)) {
            // The result is in dots per inch: 100 dots per centimetre become 254.
            const double k = ci.density_unit == 2 ? 2.54 : 1;
            result.resolution = {ci.X_density * k, ci.Y_density * k};
            o.resolution_unit = ci.density_unit == 2 ? ResolutionUnit::Cm : ResolutionUnit::Inch;
        }
        o.jfif = std::move(j);
    }
    o.resolution_settings = result.resolution;
    static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";
    for (jpeg_saved_marker_ptr m = ci.marker_list; m; m = m->next) {
        const std::uint8_t* p = m->data;
        // The first APP0 segment that holds a thumbnail supplies it; for EXIF and XMP a later
        // segment replaces an earlier one.
        if (m->marker == JPEG_APP0 && o.jfif && o.jfif->thumbnail.empty()) {
            o.jfif->thumbnail = jfif_thumbnail(p, m->data_length);
        } else if (m->marker == JPEG_COM) {
            result.metadata.comments.emplace_back(reinterpret_cast<const char*>(p), m->data_length);
        } else if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(p, "Exif\0\0", 6) == 0) {
            result.metadata.exif_data.assign(p + 6, p + m->data_length);
        } else if (m->marker == JPEG_APP0 + 1 && m->data_length >= sizeof kXmp &&
                   std::memcmp(p, kXmp, sizeof kXmp) == 0) {
            result.metadata.xmp_data.assign(p + sizeof kXmp, p + m->data_length);
        }
    }
    JOCTET* icc = nullptr;
    unsigned int icc_len = 0;
    // Joins the profile's APP2 segments into one block allocated by libjpeg with malloc, which
    // must be freed here. Without a usable profile icc stays null.
    d.call([&] { jpeg_read_icc_profile(&d.cinfo, &icc, &icc_len); });
    if (icc) {
        result.metadata.icc_profile.assign(icc, icc + icc_len);
        std::free(icc);
    }
    // Joined without a separator, which restores a comment the encoder had split.
    for (const auto& c : result.metadata.comments) o.comment += c;
    o.exif_data = result.metadata.exif_data;
    o.xmp_data = result.metadata.xmp_data;
    (format.model == ColorModel::CMYK ? o.cmyk_color_profile : o.rgb_color_profile) = result.metadata.icc_profile;

    result.raster = Raster(static_cast<int>(ci.image_width), static_cast<int>(ci.image_height), format);
    const bool adobe = ci.saw_Adobe_marker;
    d.call([&] {
        // Has to be set between reading the header, which chooses a default, and starting the
        // decompression.
        d.cinfo.out_color_space = out_space;
        jpeg_start_decompress(&d.cinfo);
    });
    // Points at the raster's own rows, so libjpeg writes the pixels in place without a buffer
    // between.
    std::vector<JSAMPROW> rows(result.raster.height());
    for (int y = 0; y < result.raster.height(); ++y) rows[static_cast<std::size_t>(y)] = result.raster.row(y);
    // Starts at the height, meaning no row is lost; the faults below can only lower it.
    int lost_from = result.raster.height();  // the rows tolerant decoding fills
    try {
        d.call([&] {
            while (d.cinfo.output_scanline < d.cinfo.output_height)
                jpeg_read_scanlines(&d.cinfo, rows.data() + d.cinfo.output_scanline,
                                    d.cinfo.output_height - d.cinfo.output_scanline);
            jpeg_finish_decompress(&d.cinfo);
        });
    } catch (const JpegLoadException& e) {
        // Broken data: the rows handed out before the fault are whole.
        if (!limits.recover) throw;
        // After the jump the session is still alive, and its counter tells how many rows were
        // handed out in full.
        const int good = static_cast<int>(d.cinfo.output_scanline);
        lost_from = good;
        result.warnings.push_back("The image data is damaged after row " + std::to_string(good) + " of " +
                                  std::to_string(result.raster.height()) + "; the rows below are background (" +
                                  e.what() + ").");
    }
    // A premature end is only a warning to libjpeg, which goes on decoding to the last row, so it
    // has to be checked for separately.
    if (d.errors.truncated) {
        if (!limits.recover) throw JpegLoadException("Cannot read JPEG: the file ends before its image data does.");
        if (ci.progressive_mode) {
            // Every scan covers the whole image: what arrived is the image at
            // the precision of the scans before the cut.
            result.warnings.push_back(
                "The file ends within its progressive scans; the image has the precision of the scans that arrived.");
        } else {
            // libjpeg decodes what is missing as empty blocks: those rows are
            // not the file's.
            const int good = static_cast<int>(d.errors.rows_before_end);
            // Both faults may occur in one file; the earlier row counts.
            lost_from = std::min(lost_from, good);
            result.warnings.push_back("The file ends after row " + std::to_string(good) + " of " +
                                      std::to_string(result.raster.height()) + "; the rows below are background.");
        }
    }
    // Adobe files store inverted ink. The samples are turned over before the lost rows are filled,
    // otherwise the fill colour would be inverted too.
    if (format.model == ColorModel::CMYK && adobe)
        for (auto& b : result.raster.bytes()) b = static_cast<std::uint8_t>(255 - b);
    detail::fill_rows(result.raster, lost_from, result.raster.height(), limits.fill);
    return result;
}

}  // namespace vemora::engine::formats
