// Channel image data: decoding whole planes or bands of rows from the
// stored bytes, and encoding planes for storage.
#include "sections.hpp"
#include "vemora/engine/codecs/deflate.hpp"
#include "vemora/engine/codecs/packbits.hpp"
#include "vemora/engine/codecs/prediction.hpp"
#include "vemora/engine/parallel.hpp"

#include <algorithm>

namespace vemora::engine::psd {

namespace {

// Builds the part of the messages that names the channel and its data. The mask keeps the index
// inside the four names for whatever compression value a file holds, so reporting an error cannot
// itself read past the table.
std::string describe(std::int16_t id, const StoredLayout& s) {
    static const char* names[] = {"raw", "RLE", "ZIP", "ZIP with prediction"};
    return "channel " + std::to_string(id) + " (" + names[static_cast<int>(s.compression) & 3] + ", " +
           std::to_string(s.bytes.length) + " bytes at offset " + std::to_string(s.bytes.offset) + ")";
}

// How much a stored byte can give: deflate reaches 1032:1, PackBits 64:1
// (a 2-byte repeat of 128), raw data 1:1. Planes beyond that (with some
// slack for short rows read as zeros) are refused before allocating, so
// that memory stays bounded by the size of the file.
std::uint64_t max_expansion(Compression c) {
    switch (c) {
        case Compression::Raw:
            return 1;
        case Compression::RLE:
            return 64;
        default:
            return 1100;
    }
}

// Runs before a stored plane's buffers or row tables are sized, so sizes taken from a file are
// refused before they turn into allocations.
void check_plane(std::int16_t id, const PlaneFormat& f, const StoredLayout& s) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(f.row_bytes()) * static_cast<std::uint64_t>(f.height);
    // The limit is tested by division as well as by product: the product can wrap for extreme
    // sizes and look small, while dividing the limit by the row size cannot. The width test guards
    // that division against a zero row size.
    if (f.width < 0 || f.height < 0 ||
        (f.width && static_cast<std::uint64_t>(f.height) > max_plane_bytes / f.row_bytes()) || bytes > max_plane_bytes)
        throw ImageLoadException("Cannot decode " + describe(id, s) + ": a plane of " + std::to_string(f.width) + "x" +
                                 std::to_string(f.height) + " is too large.");
    constexpr std::uint64_t slack = 1 << 16;
    // With 1000 stored RLE bytes, a plane of 129599 bytes passes, as (129599 - 65536) / 64 is
    // 1000, and one of 129600 bytes gives 1001 and is refused. A plane within the slack passes
    // whatever is stored.
    if (bytes > slack && (bytes - slack) / max_expansion(s.compression) > s.bytes.length)
        throw ImageLoadException("Cannot decode " + describe(id, s) + ": " + std::to_string(f.width) + "x" +
                                 std::to_string(f.height) + " pixels cannot come from " +
                                 (s.bytes.length ? "so little data" : "no data") + ".");
}

// Reads a big-endian count, the inverse of put_count(). Any width other than 4 is read as two
// bytes. The bytes are widened before the shifts so that a high first byte cannot reach a sign
// bit.
std::uint64_t read_count(const std::uint8_t* p, int width) {
    return width == 4 ? (std::uint64_t(p[0]) << 24) | (std::uint64_t(p[1]) << 16) | (std::uint64_t(p[2]) << 8) | p[3]
                      : (std::uint64_t(p[0]) << 8) | p[1];
}

// Stores a packed row's length as a count `width` bytes wide.
void put_count(std::uint8_t* p, std::size_t n, int width) {
    // Two bytes hold at most 65535, and a longer row would be cut silently by the cast below. With
    // four bytes no such test is made.
    if (width == 2 && n > 0xFFFF)
        throw ImageSaveException("A packed row of " + std::to_string(n) + " bytes needs a PSB file.");
    // The highest byte goes first: 300 at width 2 gives 1 (300 >> 8), then 44 (the low byte).
    for (int k = 0; k < width; ++k) p[k] = static_cast<std::uint8_t>(n >> (8 * (width - 1 - k)));
}

// Finishes stored rows: big-endian to native order.
void to_native(std::uint8_t* rows, std::size_t bytes, int depth) {
    codecs::swap_sample_order(rows, bytes, depth);
}

// Reads uncompressed rows. A row's place follows from its number alone, so rows can be asked for
// in any order with no state kept between calls.
class RawRows final : public ChannelRowReader {
public:
    RawRows(PlaneFormat f, StoredLayout s) : ChannelRowReader(f), s_(std::move(s)) {}
    void read_rows(std::int64_t y, std::int64_t count, std::uint8_t* dst, std::size_t stride) override {
        const std::size_t rb = format_.row_bytes();
        for (std::int64_t i = 0; i < count; ++i) {
            std::uint8_t* row = dst + static_cast<std::size_t>(i) * stride;
            const std::uint64_t at = static_cast<std::uint64_t>(y + i) * rb;
            // Short data reads as zeros past its end.
            const std::size_t n =
                at >= s_.bytes.length ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(rb, s_.bytes.length - at));
            // StoredBytes::read() throws on a range past the end, hence the clamped n. With
            // 100-byte rows and 250 stored bytes, row 2 reads 50 bytes and gets 50 zeros, and row
            // 3 reads nothing.
            if (n) s_.bytes.read(at, row, n);
            std::fill(row + n, row + rb, 0);
            to_native(row, rb, format_.depth);
        }
    }

private:
    StoredLayout s_;
};

// Stands in for a channel with no data to decode. Zeros are the same in either byte order, so no
// swap is needed, and bytes between a row's end and the stride are left alone.
class ZeroRows final : public ChannelRowReader {
public:
    explicit ZeroRows(PlaneFormat f) : ChannelRowReader(f) {}
    void read_rows(std::int64_t, std::int64_t count, std::uint8_t* dst, std::size_t stride) override {
        for (std::int64_t i = 0; i < count; ++i)
            std::fill_n(dst + static_cast<std::size_t>(i) * stride, format_.row_bytes(), 0);
    }
};

// Serves rows of an already decoded plane. Its samples are in native order, so rows are copied as
// they are, without the swap the readers of stored data make.
class MemoryRows final : public ChannelRowReader {
public:
    // The reader holds the plane it reads, so that a channel given new
    // pixels meanwhile leaves it reading the ones it was made for.
    MemoryRows(PlaneFormat f, std::shared_ptr<const std::vector<std::uint8_t>> pixels)
        : ChannelRowReader(f), pixels_(std::move(pixels)) {}
    void read_rows(std::int64_t y, std::int64_t count, std::uint8_t* dst, std::size_t stride) override {
        const std::size_t rb = format_.row_bytes();
        for (std::int64_t i = 0; i < count; ++i)
            std::memcpy(dst + static_cast<std::size_t>(i) * stride,
                        pixels_->data() + static_cast<std::size_t>(y + i) * rb, rb);
    }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
};

// Reads PackBits rows. Packed rows differ in length, so the constructor turns the table of row
// byte counts into offsets, after which any row can be found without decoding those before it.
class RleRows final : public ChannelRowReader {
public:
    RleRows(std::int16_t id, PlaneFormat f, StoredLayout s) : ChannelRowReader(f), id_(id), s_(std::move(s)) {
        const std::size_t h = static_cast<std::size_t>(f.height);
        const std::uint64_t counts_bytes = static_cast<std::uint64_t>(h) * s_.count_width;
        // An empty plane has no counts to fit, so the table's place does not matter for it.
        if (s_.counts_offset + counts_bytes > s_.bytes.length && h)
            throw RleCompressorException("Cannot decode " + describe(id_, s_) + ": its " + std::to_string(h) +
                                         " row byte counts do not fit.");
        std::vector<std::uint8_t> counts(static_cast<std::size_t>(counts_bytes));
        if (h) s_.bytes.read(s_.counts_offset, counts.data(), counts.size());
        // One entry more than there are rows, so that row y spans starts_[y] to starts_[y + 1] for
        // the last row too. With rows_offset 6 and counts 10, 4 and 7, the entries are 6, 16, 20
        // and 27.
        starts_.resize(h + 1);
        starts_[0] = s_.rows_offset;
        for (std::size_t y = 0; y < h; ++y)
            starts_[y + 1] = starts_[y] + read_count(&counts[y * s_.count_width], s_.count_width);
        // The entries never decrease, so testing the last one bounds them all, and read_rows() can
        // use them without further checks.
        if (starts_[h] > s_.bytes.length)
            throw RleCompressorException("Cannot decode " + describe(id_, s_) + ": its rows need " +
                                         std::to_string(starts_[h] - s_.rows_offset) + " bytes, more than stored.");
    }

    void read_rows(std::int64_t y, std::int64_t count, std::uint8_t* dst, std::size_t stride) override {
        const std::size_t rb = format_.row_bytes();
        constexpr std::uint64_t chunk = 256 << 10;  // packed bytes read at once
        std::int64_t i = 0;
        while (i < count) {
            // Read as many packed rows as fit a chunk (at least one).
            const std::size_t first = static_cast<std::size_t>(y + i);
            // Starting from one row ensures progress even when a single packed row is larger than
            // a chunk. With rows of 100 KiB, two are taken, since a third would make 300 KiB
            // against the limit of 256.
            std::size_t last = first + 1;
            while (last < static_cast<std::size_t>(y + count) && starts_[last + 1] - starts_[first] <= chunk) ++last;
            const std::uint64_t n = starts_[last] - starts_[first];
            packed_.resize(static_cast<std::size_t>(n));
            // n is zero when all rows of the group have a count of zero; nothing is read then, and
            // the rows come out as zeros.
            if (n) s_.bytes.read(starts_[first], packed_.data(), packed_.size());
            for (std::size_t r = first; r < last; ++r, ++i) {
                std::uint8_t* row = dst + static_cast<std::size_t>(i) * stride;
                // Offsets in starts_ count from the start of the stored data, while packed_ begins
                // at row `first`, so that row's offset is subtracted.
                const auto res =
                    codecs::packbits_decode(packed_.data() + (starts_[r] - starts_[first]),
                                            static_cast<std::size_t>(starts_[r + 1] - starts_[r]), row, rb);
                std::fill(row + res.produced, row + rb, 0);  // short rows read as zeros
                to_native(row, rb, format_.depth);
            }
        }
    }

private:
    std::int16_t id_;
    StoredLayout s_;
    std::vector<std::uint64_t> starts_;
    std::vector<std::uint8_t> packed_;
};

// Inflates a plane row by row. A deflate stream can be read only forward, so the reader remembers
// the row it has reached: rows further on are reached by inflating and dropping those between,
// earlier ones by starting again. Callers do best to ask for rows in rising order.
class ZipRows final : public ChannelRowReader {
public:
    ZipRows(std::int16_t id, PlaneFormat f, StoredLayout s) : ChannelRowReader(f), id_(id), s_(std::move(s)) {
        restart();
    }

    void read_rows(std::int64_t y, std::int64_t count, std::uint8_t* dst, std::size_t stride) override {
        // Asking for rows 0 to 9 and then row 5 inflates the stream from its start again; asking
        // for row 20 after row 9 drops rows 10 to 19.
        if (y < next_row_) restart();
        const std::size_t rb = format_.row_bytes();
        // Scratch space for skipped rows, kept apart from dst so that rows the caller did not ask
        // for cannot overwrite its buffer.
        row_.resize(rb);
        while (next_row_ < y) inflate_row(row_.data());
        for (std::int64_t i = 0; i < count; ++i) {
            std::uint8_t* row = dst + static_cast<std::size_t>(i) * stride;
            inflate_row(row);
            // Prediction runs along a row and does not cross into the next, so rows can be undone
            // one at a time. unpredict() takes the place of the byte swap here rather than
            // preceding it. One-bit planes carry no prediction, whatever their compression says.
            if (s_.compression == Compression::ZipPrediction && format_.depth != 1)
                codecs::unpredict(row, static_cast<std::size_t>(format_.width), 1, format_.depth);
            else
                to_native(row, rb, format_.depth);
        }
        // The last row read, the stream must end there and check out, as it
        // must for a decode of the whole plane: a save must not pass on a
        // plane that one would refuse.
        if (next_row_ == format_.height) finish();
    }

private:
    // Puts the reader before row 0. All of this state belongs together: a new inflater with an old
    // fed_ would start in the middle of the stream. Clearing ended_ makes the end be checked again
    // on the next pass.
    void restart() {
        inflater_ = std::make_unique<codecs::ZlibInflater>();
        fed_ = 0;
        next_row_ = 0;
        ended_ = false;
    }
    [[noreturn]] void fail(const std::string& why) const {
        throw DeflateCompressorException("Cannot decode " + describe(id_, s_) + ": " + why);
    }
    [[noreturn]] void corrupt() const {
        fail("ZIP data is corrupt (" + std::to_string(s_.bytes.length) + " bytes).");
    }
    // Gives the inflater its next input; false when there is none left.
    bool feed() {
        if (fed_ >= s_.bytes.length) return false;
        // Input is taken in pieces of at most 256 KiB, so memory use does not grow with the size
        // of the compressed plane.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(256 * 1024, s_.bytes.length - fed_));
        input_.resize(n);
        s_.bytes.read(fed_, input_.data(), n);
        fed_ += n;
        inflater_->feed(input_);
        return true;
    }
    std::size_t inflate(std::span<std::uint8_t> dst) {
        // Inflater errors are replaced by one that names the channel and where its data lies.
        try {
            return inflater_->inflate(dst);
        } catch (const DeflateCompressorException&) {
            corrupt();
        }
    }
    void inflate_row(std::uint8_t* row) {
        const std::size_t rb = format_.row_bytes();
        std::size_t got = 0;
        // One call may give fewer bytes than asked for, when the input runs out in the middle of a
        // row, so the row is filled in a loop.
        while (got < rb) {
            // The stream ended before the plane was full. With 100-byte rows, an end 20 bytes into
            // row 3 is reported as 320 bytes.
            if (inflater_->finished())
                fail("ZIP data inflates to " + std::to_string(static_cast<std::uint64_t>(next_row_) * rb + got) +
                     " bytes where " + std::to_string(format_.plane_bytes()) + " are needed.");
            // Wanting input when all has been fed, with the stream not finished, means the data is
            // cut short.
            if (inflater_->needs_input() && !feed()) corrupt();
            got += inflate({row + got, rb - got});
        }
        ++next_row_;
    }
    // Runs the stream to its end: no more output, its checksum right.
    void finish() {
        // The end has been checked since the last restart; a further call that reads no rows need
        // not do it again.
        if (ended_) return;
        // Room for output that should not come: any byte landing here means the stream holds more
        // than the plane. The loop goes on because the end of the stream and its checksum may lie
        // in input not yet fed.
        std::uint8_t extra[64];
        while (!inflater_->finished()) {
            if (inflater_->needs_input() && !feed()) corrupt();
            if (inflate(extra))
                fail("ZIP data inflates to more than the " + std::to_string(format_.plane_bytes()) +
                     " bytes needed.");
        }
        ended_ = true;
    }

    std::int16_t id_;
    StoredLayout s_;
    std::unique_ptr<codecs::ZlibInflater> inflater_;
    std::vector<std::uint8_t> input_, row_;
    // Stored bytes handed to the inflater so far, which is also where the next piece is read from.
    std::uint64_t fed_ = 0;
    // The row the inflater would give next; equal to the height once the whole plane has been
    // inflated.
    std::int64_t next_row_ = 0;
    bool ended_ = false;
};

}  // namespace

void StoredBytes::read(std::uint64_t at, void* dst, std::size_t n) const {
    // `at` counts from the start of this range, not of the file. The test is split so that at + n
    // is not computed and cannot wrap: with a length of 10, reading 3 bytes at 8 fails because 3 >
    // 2. Reading 0 bytes at 10 is allowed.
    if (at > length || n > length - at)
        throw ImageLoadException("Stored data of " + std::to_string(length) + " bytes has no " + std::to_string(n) +
                                 " bytes at " + std::to_string(at) + ".");
    // Bytes held in memory take precedence over a source; offset is the start of the range in
    // whichever of the two is used.
    if (memory) {
        std::memcpy(dst, memory->data() + offset + at, n);
        return;
    }
    if (!source) throw InvalidOperationException("Stored data has no source.");
    const std::size_t got = source->read_at(offset + static_cast<std::int64_t>(at), dst, n);
    if (got != n)
        throw ImageLoadException("Cannot read the PSD document: the file ends early (wanted " + std::to_string(n) +
                                 " bytes at offset " + std::to_string(offset + static_cast<std::int64_t>(at)) + ").");
}

std::vector<std::uint8_t> StoredBytes::read_all() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
    // An empty range needs neither memory nor a source.
    if (length) read(0, out.data(), out.size());
    return out;
}

Channel::Channel(std::int16_t id, PlaneFormat format, std::vector<std::uint8_t> pixels) : id_(id), format_(format) {
    // Goes through set_pixels() for its size check and flags; id_ is already set by then, as the
    // error message uses it.
    set_pixels(format, std::move(pixels));
}

// Nothing is decoded or checked here; bad data shows up when pixels or rows are first asked for.
Channel::Channel(std::int16_t id, PlaneFormat format, StoredLayout stored)
    : id_(id), format_(format), stored_(std::move(stored)), stored_valid_(true) {}

void Channel::set_pixels(PlaneFormat format, std::vector<std::uint8_t> pixels) {
    // Tested before any member changes, so a refused buffer leaves the channel as it was.
    if (pixels.size() != format.plane_bytes())
        throw ArgumentException("Channel " + std::to_string(id_) + " needs " + std::to_string(format.plane_bytes()) +
                                " bytes for " + std::to_string(format.width) + "x" + std::to_string(format.height) +
                                " pixels, got " + std::to_string(pixels.size()) + ".");
    format_ = format;
    // A new vector is made instead of overwriting the old one, which readers from row_reader() may
    // still share.
    pixels_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
    decoded_ = true;
    // The stored bytes describe the former pixels. Left valid, they would let release_pixels()
    // drop the new plane and a later decode bring the old one back.
    stored_valid_ = false;
    stored_ = {};
}

void Channel::release_pixels() const {
    // Pixels are dropped only when they can be decoded again from the stored bytes; for a channel
    // given its pixels, this does nothing. References from pixels() must not be used after a
    // release.
    if (stored_valid_ && decoded_) {
        decoded_ = false;
        pixels_.reset();
    }
}

// Decodes on first use and keeps the result, so later calls cost nothing until release_pixels() or
// set_pixels().
const std::vector<std::uint8_t>& Channel::pixels() const {
    if (decoded_) return *pixels_;
    check_plane(id_, format_, stored_);
    std::vector<std::uint8_t> plane(format_.plane_bytes());
    if (!plane.empty()) {
        if (stored_.compression == Compression::Zip || stored_.compression == Compression::ZipPrediction) {
            // Whole-buffer inflation is much faster than the incremental one.
            std::vector<std::uint8_t> z = stored_.bytes.read_all();
            try {
                codecs::zlib_inflate(z, plane);
            } catch (const DeflateCompressorException& e) {
                // The message of the codec is kept and the channel's description put before it.
                throw DeflateCompressorException("Cannot decode " + describe(id_, stored_) + ": " + e.message());
            }
            if (stored_.compression == Compression::ZipPrediction && format_.depth != 1)
                codecs::unpredict(plane.data(), static_cast<std::size_t>(format_.width),
                                  static_cast<std::size_t>(format_.height), format_.depth);
            else
                codecs::swap_sample_order(plane.data(), plane.size(), format_.depth);
        } else {
            // decoded_ is still false here, so row_reader() picks a reader of the stored bytes and
            // not one of the plane being filled. The rows lie close together, with the row size as
            // stride.
            row_reader()->read_rows(0, format_.height, plane.data(), format_.row_bytes());
        }
    }
    // Reached only after decoding succeeded; an exception above leaves the channel undecoded, with
    // its stored bytes intact.
    pixels_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(plane));
    decoded_ = true;
    return *pixels_;
}

std::unique_ptr<ChannelRowReader> Channel::row_reader() const {
    // Decoded pixels come first, which saves decoding again. With neither pixels nor stored bytes,
    // the rows read as zeros.
    if (decoded_) return std::make_unique<MemoryRows>(format_, pixels_);
    if (!stored_valid_) return std::make_unique<ZeroRows>(format_);
    check_plane(id_, format_, stored_);
    // Comes after check_plane(), so a plane well beyond the slack with no data is an error, while
    // a small one reads as zeros.
    if (stored_.bytes.length == 0 || stored_.absent) return std::make_unique<ZeroRows>(format_);
    switch (stored_.compression) {
        case Compression::Raw:
            return std::make_unique<RawRows>(format_, stored_);
        case Compression::RLE:
            return std::make_unique<RleRows>(id_, format_, stored_);
        default:
            return std::make_unique<ZipRows>(id_, format_, stored_);
    }
}

std::vector<std::uint8_t> encode_plane(const PlaneFormat& f, const std::uint8_t* pixels, Compression compression,
                                       int count_width) {
    const std::size_t rb = f.row_bytes(), h = static_cast<std::size_t>(f.height), bytes = rb * h;
    switch (compression) {
        case Compression::Raw: {
            std::vector<std::uint8_t> out(pixels, pixels + bytes);
            codecs::swap_sample_order(out.data(), out.size(), f.depth);
            return out;
        }
        case Compression::RLE: {
            // The counts of all rows come first, then the packed rows one after another. With 3
            // rows and 2-byte counts, the first packed row starts at 6. The buffer is sized for
            // the worst case, so the packing loop needs no room checks.
            std::vector<std::uint8_t> out(h * count_width + codecs::packbits_bound(rb) * h);
            // Samples wider than a byte must be big-endian before they are packed, and the
            // caller's pixels are const, so each such row is swapped in a copy. Narrower ones are
            // packed from where they are.
            std::vector<std::uint8_t> row(f.depth > 8 ? rb : 0);
            std::size_t o = h * count_width;
            for (std::size_t y = 0; y < h; ++y) {
                const std::uint8_t* src = pixels + y * rb;
                if (f.depth > 8) {
                    std::memcpy(row.data(), src, rb);
                    codecs::swap_sample_order(row.data(), rb, f.depth);
                    src = row.data();
                }
                const std::size_t n = codecs::packbits_encode(src, rb, out.data() + o);
                put_count(out.data() + y * count_width, n, count_width);
                o += n;
            }
            // The bound is the plane's size and more: what is kept of it is
            // what was written, so that a save holding every encoded plane
            // holds their packed sizes.
            out.resize(o);
            out.shrink_to_fit();
            return out;
        }
        case Compression::Zip:
        case Compression::ZipPrediction: {
            std::vector<std::uint8_t> stored(bytes);
            if (compression == Compression::ZipPrediction && f.depth != 1) {
                codecs::predict(pixels, stored.data(), static_cast<std::size_t>(f.width), h, f.depth);
            } else {
                std::memcpy(stored.data(), pixels, bytes);
                codecs::swap_sample_order(stored.data(), bytes, f.depth);
            }
            return codecs::zlib_deflate(stored);
        }
    }
    // Reached for a value that matches none of the cases, such as one taken unchanged from a file.
    throw ArgumentException("Unknown compression " + std::to_string(static_cast<int>(compression)) + ".");
}

namespace detail {

namespace {

// Rows held at a time while a plane is packed for a save.
constexpr std::size_t band_bytes = 2 << 20;

// Calls use(rows, y, n) for the plane's rows [y, y + n) a band at a time,
// as a file stores them (samples big-endian), rows row_bytes() apart.
template <class Use>
void for_each_stored_band(const Channel& ch, Use&& use) {
    const PlaneFormat& f = ch.format();
    const std::size_t rb = f.row_bytes(), h = static_cast<std::size_t>(f.height);
    // An empty plane gives no calls of `use`; leaving here also keeps the division by rb below
    // from dividing by zero.
    if (rb == 0 || h == 0) return;
    if (!ch.decoded()) check_plane(ch.id(), f, ch.stored());
    // Rows wider than a band still come a few at a time, so that packing
    // them keeps every worker busy.
    const std::size_t per_band = std::clamp<std::size_t>(std::max<std::size_t>(band_bytes / rb, worker_count()), 1, h);
    // Decoded bytes and words are used where they are.
    const bool in_place = ch.decoded() && f.depth <= 8;
    std::vector<std::uint8_t> band(in_place ? 0 : per_band * rb);
    // One reader serves all bands, asked for in rising order, so a ZIP stream is inflated once
    // from start to end.
    const std::unique_ptr<ChannelRowReader> reader = in_place ? nullptr : ch.row_reader();
    // Rows of 30000 bytes come 69 to a band if there are no more than 69 workers. For rows over 2
    // MiB the quotient is 0 and the worker count decides. The last band may be shorter.
    for (std::size_t y = 0; y < h; y += per_band) {
        const std::size_t n = std::min(per_band, h - y);
        if (in_place) {
            use(ch.pixels().data() + y * rb, y, n);
            continue;
        }
        reader->read_rows(static_cast<std::int64_t>(y), static_cast<std::int64_t>(n), band.data(), rb);
        // Readers give native order, so the samples are turned back to the order of the file.
        codecs::swap_sample_order(band.data(), n * rb, f.depth);
        use(band.data(), y, n);
    }
}

// PackBits of n rows of rb bytes, each row into its own `slot` bytes of
// `packed`, its length into `sizes`; rows spread over the workers.
void pack_band(const std::uint8_t* rows, std::size_t rb, std::size_t n, std::vector<std::uint8_t>& packed,
               std::vector<std::size_t>& sizes) {
    // A slot takes the longest possible packed row, so each row's place is known before any is
    // packed and workers do not write over each other. The unused end of a slot has to be skipped
    // when the rows are written.
    const std::size_t slot = codecs::packbits_bound(rb);
    packed.resize(n * slot);
    sizes.resize(n);
    // A few parts per worker even out rows that take longer to pack, with no more parts than rows.
    const std::size_t parts = std::min<std::size_t>(n, std::size_t(worker_count()) * 4);
    parallel_for(parts, [&](std::size_t part) {
        // Ten rows in 4 parts split into 0-1, 2-4, 5-6 and 7-9: each part ends where the next
        // begins, so no row is missed or done twice.
        for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; ++i)
            sizes[i] = codecs::packbits_encode(rows + i * rb, rb, packed.data() + i * slot);
    });
}

}  // namespace

// Returns how many bytes write_plane_rows() will write for this plane, the row counts not
// included. For RLE this means packing the whole plane and keeping just the sizes, which are
// appended to `counts`.
std::uint64_t count_plane_rows(const Channel& ch, Compression c, int count_width, std::vector<std::uint8_t>& counts) {
    if (c != Compression::RLE) {
        // Deflate data is checked to its end before anything is written.
        if (!ch.decoded() && ch.has_stored() &&
            (ch.compression() == Compression::Zip || ch.compression() == Compression::ZipPrediction))
            for_each_stored_band(ch, [](const std::uint8_t*, std::size_t, std::size_t) {});
        return ch.format().plane_bytes();
    }
    const std::size_t rb = ch.format().row_bytes();
    // Counts already in the vector are kept, with this plane's added after them.
    const std::size_t first = counts.size();
    counts.resize(first + static_cast<std::size_t>(ch.format().height) * count_width);
    std::vector<std::uint8_t> packed;
    std::vector<std::size_t> sizes;
    std::uint64_t total = 0;
    for_each_stored_band(ch, [&](const std::uint8_t* rows, std::size_t y, std::size_t n) {
        pack_band(rows, rb, n, packed, sizes);
        for (std::size_t i = 0; i < n; ++i) {
            put_count(counts.data() + first + (y + i) * count_width, sizes[i], count_width);
            total += sizes[i];
        }
    });
    return total;
}

// The second pass over the plane. It must be given the compression and count width used in
// count_plane_rows(), and this plane's counts alone, starting at index 0. Anything but Raw is
// packed as RLE.
void write_plane_rows(const Channel& ch, Compression c, std::span<const std::uint8_t> counts, int count_width,
                      StreamWriter& w) {
    const std::size_t rb = ch.format().row_bytes();
    if (c == Compression::Raw) {
        for_each_stored_band(ch, [&](const std::uint8_t* rows, std::size_t, std::size_t n) { w.write(rows, n * rb); });
        return;
    }
    const std::size_t slot = codecs::packbits_bound(rb);
    std::vector<std::uint8_t> packed;
    std::vector<std::size_t> sizes;
    for_each_stored_band(ch, [&](const std::uint8_t* rows, std::size_t y, std::size_t n) {
        pack_band(rows, rb, n, packed, sizes);
        // The rows are read again: a source that changed since they were
        // counted would leave counts that do not fit them.
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t counted = read_count(counts.data() + (y + i) * count_width, count_width);
            if (sizes[i] != counted)
                throw ImageSaveException("Cannot save the document: row " + std::to_string(y + i) + " of channel " +
                                         std::to_string(ch.id()) + " packs to " + std::to_string(sizes[i]) +
                                         " bytes where " + std::to_string(counted) +
                                         " were counted; its source changed during the save.");
        }
        // A separate loop, so that no row of a band is written until all its sizes agree with the
        // counts.
        for (std::size_t i = 0; i < n; ++i) w.write(packed.data() + i * slot, sizes[i]);
    });
}

Output channel_output(const Channel& channel, const WriteContext& ctx) {
    Output out;
    if (channel.has_stored() && channel.stored().absent) {
        // Nothing stored, as read (a broken channel's stray byte included).
        if (channel.stored().bytes.length) out.append(channel.stored().bytes);
        return out;
    }
    // RLE rows are kept only where their counts are as wide as the file
    // written takes them: bytes read from a file of the other version, or
    // packed for it, or brought from a document of the other version, are
    // packed again.
    const bool keep = channel.has_stored() && (!ctx.compression || *ctx.compression == channel.compression()) &&
                      (channel.compression() != Compression::RLE || channel.stored().count_width == (ctx.psb ? 4 : 2)) &&
                      channel.stored().counts_offset == 0;
    // Stored bytes pass to the file undecoded. A nonzero counts_offset rules this out, because the
    // data written here must open with its own row counts.
    if (keep) {
        out.bytes().u16(static_cast<std::uint16_t>(channel.compression()));
        out.append(channel.stored().bytes);
        return out;
    }
    // The compression asked for by the save comes first, then the one the channel was stored with,
    // then RLE.
    Compression c = ctx.compression.value_or(channel.has_stored() ? channel.compression() : Compression::RLE);
    // encode_plane() applies no prediction to one-bit samples, so the value written must say plain
    // ZIP to match the data.
    if (c == Compression::ZipPrediction && channel.format().depth == 1) c = Compression::Zip;
    out.bytes().u16(static_cast<std::uint16_t>(c));
    if (channel.format().plane_bytes() == 0) return out;
    // Deflate output comes back from held_plane() in every case, so what goes on below is Raw or
    // RLE, the two that write_plane_rows() handles.
    if (auto held = held_plane(channel, c, ctx)) {
        out.append(StoredBytes{nullptr, 0, held, held->size()});
        return out;
    }
    // Counted now, made as the file is written.
    const int cw = ctx.psb ? 4 : 2;
    auto counts = std::make_shared<std::vector<std::uint8_t>>();
    const std::uint64_t length = count_plane_rows(channel, c, cw, *counts);
    out.bytes().bytes(*counts);
    // The channel is captured by reference: it must outlive the output and keep its pixels until
    // the file is written. The counts are shared with the callback, as it runs after this function
    // has returned.
    out.append(length, [&channel, c, counts, cw](StreamWriter& w) { write_plane_rows(channel, c, *counts, cw, w); });
    return out;
}

// Encodes a plane whole and returns it, or returns null when it should be made row by row during
// writing. Deflate is held whatever its size, since its length is not known until it has been
// compressed.
std::shared_ptr<const std::vector<std::uint8_t>> held_plane(const Channel& ch, Compression c, const WriteContext& ctx) {
    const bool stored_deflate = !ch.decoded() && ch.has_stored() &&
                                (ch.compression() == Compression::Zip || ch.compression() == Compression::ZipPrediction);
    const bool deflate = c == Compression::Zip || c == Compression::ZipPrediction;
    if (!deflate) {
        const std::uint64_t bytes = ch.format().plane_bytes();
        // Raw output is held only when it comes from stored deflate data, which would otherwise be
        // inflated twice, once to check it and once to write it.
        if (bytes > ctx.held_plane_bytes || !(c == Compression::RLE || stored_deflate)) return nullptr;
        // Planes held by this save, many layers' among them, stay within
        // what it may hold; past that they are made as they are written.
        if (ctx.held_left->fetch_sub(static_cast<std::int64_t>(bytes)) < static_cast<std::int64_t>(bytes)) {
            ctx.held_left->fetch_add(static_cast<std::int64_t>(bytes));
            return nullptr;
        }
    }
    // Noted before pixels() decodes the channel, so that a plane decoded just for this save is
    // released again and one the caller had decoded stays.
    const bool was_decoded = ch.decoded();
    auto data = std::make_shared<const std::vector<std::uint8_t>>(
        encode_plane(ch.format(), ch.pixels().data(), c, ctx.psb ? 4 : 2));
    if (!was_decoded) ch.release_pixels();
    return data;
}

}  // namespace detail

}  // namespace vemora::engine::psd
