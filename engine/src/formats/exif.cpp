// The EXIF TIFF structure: one directory codec for both byte orders, the
// directory layout of an APP1 segment, and typed views of entries.
#include "vemora/engine/formats/exif.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cstring>
#include <set>

namespace vemora::engine::formats {

namespace {

// Bytes of one component of a type: what is swapped between byte orders
// (a rational is two LONGs).
std::size_t component_size(TiffDataTypes type) {
    // Both halves of a rational are swapped on their own; reversing all eight bytes at once would
    // also exchange numerator and denominator.
    if (type == TiffDataTypes::Rational || type == TiffDataTypes::SRational) return 4;
    // The floor of 1 covers types that tiff_type_size() answers with 0: a step of 0 would keep the
    // loop in swap_components() from advancing.
    return std::max<std::size_t>(1, tiff_type_size(type));
}

// Swaps each component in place: little-endian to big-endian and back.
void swap_components(std::vector<std::uint8_t>& data, TiffDataTypes type) {
    // Swapping twice restores the data, so the reader and the writer share this function. SHORT
    // data 01 02 03 04 becomes 02 01 04 03, and a trailing piece shorter than one component stays
    // as it is.
    const std::size_t n = component_size(type);
    if (n == 1) return;
    for (std::size_t at = 0; at + n <= data.size(); at += n) std::reverse(data.begin() + at, data.begin() + at + n);
}

// Structural errors of the reader leave through this one exception type. read_sub_directories()
// relies on that: it catches ImageLoadException to drop an unreadable maker note and keep the rest
// of the record.
[[noreturn]] void malformed(const std::string& why) {
    throw ImageLoadException("Cannot read EXIF data: " + why);
}

// Bounds-checked access to one TIFF structure, with offsets counted from the first byte of the
// span. Entry values come out in little-endian order whatever the file uses, so code that works on
// TiffTag::data needs no byte-order flag. One reader should serve all linked directories of a
// structure, because the loop check remembers offsets between calls.
class IfdReader {
public:
    IfdReader(std::span<const std::uint8_t> data, bool big_endian) : data_(data), big_(big_endian) {}

    // Offsets are taken as 64-bit numbers so that a sum such as a 32-bit directory offset plus an
    // entry position cannot wrap before need() sees it.
    std::uint16_t u16(std::uint64_t at) const {
        need(at, 2);
        return big_ ? static_cast<std::uint16_t>(data_[at] << 8 | data_[at + 1])
                    : static_cast<std::uint16_t>(data_[at + 1] << 8 | data_[at]);
    }
    // Step i fetches the byte of weight 8 * i, which a big-endian file stores at position 3 - i.
    // The bytes 00 00 00 08 read as 8 in big-endian order and as 0x08000000 in little-endian
    // order.
    std::uint32_t u32(std::uint64_t at) const {
        need(at, 4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(data_[at + static_cast<std::uint64_t>(big_ ? 3 - i : i)]) << (8 * i);
        return v;
    }
    // The count is compared with the bytes left after `at`, not added to it, so huge values cannot
    // overflow into a passing test. An empty range right at the end is accepted.
    void need(std::uint64_t at, std::uint64_t count) const {
        if (at > data_.size() || count > data_.size() - at)
            malformed(std::to_string(count) + " bytes at offset " + std::to_string(at) + " lie beyond the " +
                      std::to_string(data_.size()) + " bytes of the structure.");
    }

    // The entries of the directory at `offset` and the offset of the next
    // one. `value_offsets` receives where each entry's value lies.
    std::vector<TiffTag> directory(std::uint32_t offset, std::uint32_t& next,
                                   std::vector<std::pair<std::uint16_t, std::uint32_t>>* value_offsets = nullptr) {
        // The offset is recorded before anything is read, so a directory that leads back to itself
        // or to an earlier one is refused on the second visit.
        if (!visited_.insert(offset).second)
            malformed("the directory at offset " + std::to_string(offset) + " is reached twice (a loop).");
        // Loops are caught above; this bounds chains of distinct directories. The 64th is still
        // read and the 65th throws.
        if (visited_.size() > 64) malformed("more than 64 directories.");
        const std::uint16_t n = u16(offset);
        // Covers the whole table in one check: n entries of 12 bytes and the 4-byte link behind
        // them. With n = 3 that is 40 bytes after the count. Reads of entry fields below therefore
        // stay within the data.
        need(std::uint64_t(offset) + 2, std::uint64_t(n) * 12 + 4);
        std::vector<TiffTag> out;
        for (std::uint16_t i = 0; i < n; ++i) {
            // Within an entry the id stands at 0, the type at 2, the count at 4, and the value or
            // its offset at 8.
            const std::uint64_t at = std::uint64_t(offset) + 2 + std::uint64_t(i) * 12;
            TiffTag tag;
            tag.id = u16(at);
            tag.type = static_cast<TiffDataTypes>(u16(at + 2));
            tag.count = u32(at + 4);
            const std::uint32_t size = tiff_type_size(tag.type);
            // An entry of a type no reader knows cannot be sized or kept.
            if (!size || !tag.count) continue;
            // The product is formed in 64 bits, since a 32-bit count times the type size can
            // exceed 32 bits and would then pass the range check as a small number.
            const std::uint64_t bytes = std::uint64_t(tag.count) * size;
            std::uint64_t where = at + 8;
            // A value of up to four bytes stands in the entry itself, a longer one where the entry
            // points. Two SHORTs (4 bytes) are read at at + 8; three SHORTs (6 bytes) are read at
            // the offset stored there.
            if (bytes > 4) where = u32(at + 8);
            // Must come before the copy: it keeps the iterators inside the span and limits the
            // allocation to what the file really holds, whatever count the entry claims.
            need(where, bytes);
            tag.data.assign(data_.begin() + static_cast<std::ptrdiff_t>(where),
                            data_.begin() + static_cast<std::ptrdiff_t>(where + bytes));
            // From here on the data is little-endian; IfdWriter::directory() swaps it back when it
            // writes a big-endian record.
            if (big_) swap_components(tag.data, tag.type);
            // For a value kept inside the entry this is the position of the entry's own value
            // field. Skipped entries leave no pair here.
            if (value_offsets) value_offsets->emplace_back(tag.id, static_cast<std::uint32_t>(where));
            out.push_back(std::move(tag));
        }
        next = u32(std::uint64_t(offset) + 2 + std::uint64_t(n) * 12);
        // put_tag() searches by bisection and needs ascending ids, which a file may not keep. The
        // stable sort leaves repeats of an id in file order, so find_tag() returns the one that
        // came first.
        std::stable_sort(out.begin(), out.end(), [](const TiffTag& a, const TiffTag& b) { return a.id < b.id; });
        return out;
    }

    std::size_t size() const { return data_.size(); }

private:
    // A view, not a copy: the bytes must outlive the reader.
    std::span<const std::uint8_t> data_;
    bool big_;
    // Offsets of directories already entered, kept for the life of the reader. Reading the same
    // directory twice on purpose takes a second reader.
    std::set<std::uint32_t> visited_;
};

// The offset a pointer entry holds, removed from its directory (with any
// repeats of it: the layout is the writer's own).
std::optional<std::uint32_t> take_pointer(std::vector<TiffTag>& tags, std::uint16_t id) {
    // Points into `tags`, so its value has to be read before erase_tag() moves the elements.
    const TiffTag* first = find_tag(tags, id);
    if (!first) return std::nullopt;
    std::optional<std::uint32_t> offset;
    // An entry of another type yields no offset but is still erased below, so an unusable pointer
    // does not survive into the record. The bytes are combined in little-endian order because the
    // reader has already normalised them.
    if ((first->type == TiffDataTypes::Long || first->type == TiffDataTypes::Ifd) && first->data.size() >= 4)
        offset = static_cast<std::uint32_t>(first->data[0] | first->data[1] << 8 | first->data[2] << 16 |
                                            static_cast<std::uint32_t>(first->data[3]) << 24);
    erase_tag(tags, id);
    return offset;
}

// A single LONG takes four bytes and fits in its entry. Replacing a placeholder 0 with the real
// offset therefore changes no directory size, which both serialisers depend on.
TiffTag long_entry(std::uint16_t id, std::uint32_t value) {
    return tiff_long_tag(id, std::span<const std::uint32_t>(&value, 1));
}

// Counts the standard fixes for tags whose values are arrays.
std::optional<std::uint32_t> fixed_count(ExifDirectory dir, std::uint16_t id) {
    // The directory decides first because small ids mean different things in different places. The
    // interoperability directory is checked as Exif, so an entry 0x0002 there is not held to the
    // three values of a GPS latitude.
    if (dir == ExifDirectory::Gps) {
        switch (id) {
            case 0x0000:  // GPSVersionID
                return 4;
            case 0x0002:  // GPSLatitude
            case 0x0004:  // GPSLongitude
            case 0x0007:  // GPSTimeStamp
            case 0x0014:  // GPSDestLatitude
            case 0x0016:  // GPSDestLongitude
                return 3;
        }
        // No value means that the count is free, not that the tag is unknown; check_entries() then
        // tests just the data length.
        return std::nullopt;
    }
    switch (id) {
        case 0x013E:  // WhitePoint
        case 0x0212:  // YCbCrSubSampling
        case 0xA214:  // SubjectLocation
            return 2;
        case 0x013F:  // PrimaryChromaticities
        case 0x0214:  // ReferenceBlackWhite
            return 6;
        case 0x0211:  // YCbCrCoefficients
            return 3;
        case 0xA432:  // LensSpecification
        case 0x9000:  // ExifVersion
        case 0xA000:  // FlashpixVersion
        case 0x9101:  // ComponentsConfiguration
            return 4;
    }
    return std::nullopt;
}

// A maker note written at `to` that was read at `from`: when it is a
// directory whose values all lie within the note (offsets from the TIFF
// header, as several makers write them), its value offsets and its next
// pointer move by the distance the note moved. Notes of any other layout
// (their own header, offsets of their own) are left as they are.
void move_maker_note(std::vector<std::uint8_t>& note, std::uint32_t from, std::uint64_t to, bool big) {
    // 18 bytes is the smallest directory with one entry: 2 for the count, 12 for the entry and 4
    // for the link.
    if (to == from || note.size() < 18) return;
    // These helpers do no bounds checks. The size tests on the note and on its entry count have to
    // run before they are used at other positions.
    auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(big ? note[at] << 8 | note[at + 1] : note[at + 1] << 8 | note[at]);
    };
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(note[at + (big ? 3 - i : i)]) << (8 * i);
        return v;
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) note[at + (big ? 3 - i : i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::size_t n = u16(0);
    // Once this passes, the entry table and its link lie within the note. In a note with a header
    // of its own the first two bytes are not a count, and often give a number that fails here.
    if (n == 0 || 2 + n * 12 + 4 > note.size()) return;
    // The range the note took up when it was read, in offsets from the TIFF header. Its stored
    // offsets still refer to that place.
    const std::uint64_t begin = from, end = std::uint64_t(from) + note.size();
    // Positions of the fields to patch. They are collected first and written last, so that a
    // return in between leaves the note untouched rather than half moved.
    std::vector<std::size_t> pointers;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t e = 2 + i * 12;
        const std::uint32_t size = tiff_type_size(static_cast<TiffDataTypes>(u16(e + 2)));
        if (!size) return;  // not a directory this code can read
        const std::uint64_t bytes = std::uint64_t(u32(e + 4)) * size;
        // The value is stored in the entry and moves with it, so there is no offset to change.
        if (bytes <= 4) continue;
        const std::uint32_t at = u32(e + 8);
        // One value outside the note means that the offsets count from somewhere else or refer to
        // data that does not move along, so the whole note is left alone.
        if (at < begin || at + bytes > end) return;
        pointers.push_back(e + 8);
    }
    const std::size_t next = 2 + n * 12;
    const std::uint32_t next_at = u32(next);
    // Zero ends the chain and must stay zero; adding the distance would turn it into a link.
    if (next_at) {
        if (next_at < begin || next_at >= end) return;
        pointers.push_back(next);
    }
    // Signed, because the note may also move towards the start of the file. Read at 1000 and
    // written at 1200 gives 200, and a stored offset of 1050 becomes 1250; moved to 900 instead,
    // it becomes 950.
    const std::int64_t delta = static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from);
    // Tests every new offset against the 32-bit range before the first is written, again so that
    // the change happens completely or not at all.
    for (std::size_t p : pointers) {
        const std::int64_t moved = static_cast<std::int64_t>(u32(p)) + delta;
        if (moved < 0 || moved > 0xffffffffLL) return;
    }
    for (std::size_t p : pointers) put32(p, static_cast<std::uint32_t>(static_cast<std::int64_t>(u32(p)) + delta));
}

// Appends TIFF data to `out` in one byte order and writes offsets as `base_` plus the position in
// the buffer. The caller plans the layout with size_of(), then calls directory() in exactly that
// order; the writer does not check that the planned and the real positions agree.
class IfdWriter {
public:
    // `base` is the file offset the first byte written will stand at.
    explicit IfdWriter(bool big_endian, std::uint64_t base = 0) : big_(big_endian), base_(base) {}

    void u16(std::uint16_t v) {
        if (big_)
            out.push_back(static_cast<std::uint8_t>(v >> 8)), out.push_back(static_cast<std::uint8_t>(v));
        else
            out.push_back(static_cast<std::uint8_t>(v)), out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    // Mirrors IfdReader::u32(): big-endian output starts with the byte of weight 24, little-endian
    // output with that of weight 0.
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * (big_ ? 3 - i : i))));
    }
    // Space for the count, the entries, the link and the values stored outside the entries. It
    // matches directory() on the condition that aligned_data_size() is 0 for values of up to four
    // bytes, since those take no room behind the table. Two such entries make 2 + 24 + 4 = 30
    // bytes.
    static std::uint64_t size_of(const std::vector<TiffTag>& tags) {
        std::uint64_t n = 2 + 12 * std::uint64_t(tags.size()) + 4;
        for (const TiffTag& t : tags) n += t.aligned_data_size();
        return n;
    }
    // The directory at the current end (which must be `offset`), then its
    // values.
    void directory(const std::vector<TiffTag>& tags, std::uint32_t next) {
        const std::uint64_t start = out.size();
        // Where the next long value will land, starting right behind the link. It runs ahead of
        // `out` while the entries are written, so each can name the place of a value that is not
        // there yet.
        std::uint64_t data_at = start + 2 + 12 * std::uint64_t(tags.size()) + 4;
        u16(static_cast<std::uint16_t>(tags.size()));
        std::vector<std::vector<std::uint8_t>> values;
        for (const TiffTag& t : tags) {
            // Works on a copy: the swap, the padding and the maker note's new offsets must not
            // show in the caller's record.
            std::vector<std::uint8_t> v = t.data;
            if (big_) swap_components(v, t.type);
            u16(t.id);
            u16(static_cast<std::uint16_t>(t.type));
            u32(t.count);
            if (v.size() <= 4) {
                // Short values are left-justified in the four-byte field and filled up with zeros.
                // After the swap above, a big-endian SHORT of 5 is written as 00 05 00 00.
                v.resize(4, 0);
                out.insert(out.end(), v.begin(), v.end());
            } else {
                // Offsets are moved only while the note is byte for byte what the parser read. For
                // an edited or replaced note, the position of the old one says nothing about its
                // offsets. The target is the place in the file, `base_` included.
                if (t.id == exif_tag::maker_note && maker_note_ && t.data == maker_note_->maker_note_read)
                    move_maker_note(v, maker_note_->maker_note_offset, base_ + data_at, big_);
                u32(static_cast<std::uint32_t>(base_ + data_at));
                data_at += t.aligned_data_size();
                // The padding has to equal what was added to `data_at`, or each later value would
                // lie beside the offset written for it.
                v.resize(t.aligned_data_size(), 0);
                // Held back because the rest of the entries and the link come first in the file.
                values.push_back(std::move(v));
            }
        }
        u32(next);
        for (const auto& v : values) out.insert(out.end(), v.begin(), v.end());
    }

    // The record whose maker note the directories written next may hold.
    void maker_note_of(const ExifRecord& record) {
        // Both are needed to recognise and move a note; a record built by hand without them writes
        // its note unchanged. The record is kept by address and must stay alive and unmodified
        // until the last directory() call.
        if (record.maker_note_offset && !record.maker_note_read.empty()) maker_note_ = &record;
    }

    std::vector<std::uint8_t> out;

private:
    bool big_;
    std::uint64_t base_;
    const ExifRecord* maker_note_ = nullptr;
};

// Runs before any byte is laid out, so a bad entry is reported as an argument error rather than
// written as a directory whose counts and data disagree.
void check_entries(const std::vector<TiffTag>& tags, ExifDirectory dir) {
    for (const TiffTag& t : tags) {
        if (!t.is_valid())
            throw ArgumentException("The EXIF tag " + std::to_string(t.id) + " holds " + std::to_string(t.data.size()) +
                                    " bytes, which is not " + std::to_string(t.count) + " values of its type.");
        if (auto n = fixed_count(dir, t.id); n && t.count != *n)
            throw ArgumentException("The EXIF tag " + std::to_string(t.id) + " takes " + std::to_string(*n) +
                                    " values, not " + std::to_string(t.count) + ".");
    }
}

}  // namespace

// Routes by id alone. Interoperability entries cannot be found this way: a low id such as 0x0001
// is answered with Gps. Ids that match no rule go to Exif, private tags included.
ExifDirectory exif_directory_of(std::uint16_t tag) {
    if (tag < 32) return ExifDirectory::Gps;
    if ((tag >= 0x0100 && tag <= 0x0214) || tag == 0x8298 || tag == 0x8769 || tag == 0x8825 || tag == 0x02BC ||
        tag == 0x83BB || tag == 0x8773 || (tag >= 0x9C9B && tag <= 0x9C9F))
        return ExifDirectory::Common;
    return ExifDirectory::Exif;
}

namespace {

// The tags of a TIFF page that describe it rather than lay out its
// pixels: what the EXIF standard lets IFD0 carry beside the image data.
bool is_descriptive_page_tag(std::uint16_t id) {
    switch (id) {
        case 0x010D:  // DocumentName
        case 0x010E:  // ImageDescription
        case 0x010F:  // Make
        case 0x0110:  // Model
        case 0x0112:  // Orientation
        case 0x011A:  // XResolution
        case 0x011B:  // YResolution
        case 0x0128:  // ResolutionUnit
        case 0x0131:  // Software
        case 0x0132:  // DateTime
        case 0x013B:  // Artist
        case 0x013E:  // WhitePoint
        case 0x013F:  // PrimaryChromaticities
        case 0x0211:  // YCbCrCoefficients
        case 0x0213:  // YCbCrPositioning
        case 0x0214:  // ReferenceBlackWhite
        case 0x8298:  // Copyright
            return true;
    }
    return false;
}

// Reads two bytes without a check; both callers have refused anything shorter than 8 bytes by
// then.
bool big_endian_mark(std::span<const std::uint8_t> tiff) {
    if (tiff[0] == 'M' && tiff[1] == 'M') return true;
    if (!(tiff[0] == 'I' && tiff[1] == 'I')) malformed("the byte-order mark is neither II nor MM.");
    return false;
}

// Completes a record whose `common` entries are already read, for EXIF blocks and TIFF pages
// alike. The pointers are taken out of the directories on the way, since their offsets hold for
// this file alone and the serialisers make new ones.
void read_sub_directories(IfdReader& reader, std::span<const std::uint8_t> tiff, ExifRecord& record) {
    std::uint32_t ignored = 0;
    const auto exif_at = take_pointer(record.common, exif_tag::exif_ifd);
    const auto gps_at = take_pointer(record.common, exif_tag::gps_ifd);
    std::optional<std::uint32_t> maker_note_at;
    if (exif_at) {
        // The place of each value is asked for here because the maker note's offset is needed
        // below, and a TiffTag does not carry it.
        std::vector<std::pair<std::uint16_t, std::uint32_t>> where;
        record.exif = reader.directory(*exif_at, ignored, &where);
        for (const auto& [id, at] : where)
            if (id == exif_tag::maker_note) maker_note_at = at;
        // The interoperability pointer belongs to the Exif directory, not to the first one, so it
        // can be looked up only after that has been read.
        if (auto interop_at = take_pointer(record.exif, exif_tag::interop_ifd))
            record.interop = reader.directory(*interop_at, ignored);
    }
    if (gps_at) record.gps = reader.directory(*gps_at, ignored);
    // The offset and an untouched copy of the bytes let the writer tell later whether the note is
    // still the one read, and how far it has moved.
    if (const TiffTag* note = find_tag(record.exif, exif_tag::maker_note); note && maker_note_at) {
        record.maker_note_offset = *maker_note_at;
        record.maker_note_read = note->data;
    }
    // A maker note that is a directory of the record's byte order, with
    // offsets from the TIFF header: read its entries where they are whole.
    if (const TiffTag* note = find_tag(record.exif, exif_tag::maker_note);
        note && maker_note_at && note->data.size() >= 18) {
        // A note in a maker's own format may fail the reader's checks, which must not cost the
        // other tags. The separate reader has its own record of visited offsets, and it spans the
        // whole structure because the note's offsets count from the TIFF header.
        try {
            IfdReader notes(tiff, record.big_endian);
            record.maker_note_entries = notes.directory(*maker_note_at, ignored);
        } catch (const ImageLoadException&) {
            record.maker_note_entries.clear();
        }
    }
}

}  // namespace

ExifRecord parse_exif(std::span<const std::uint8_t> tiff) {
    // The six-byte segment header is optional. It has to be cut off before anything is read, since
    // the offsets count from the byte-order mark behind it.
    if (tiff.size() >= 6 && std::memcmp(tiff.data(), kExifSegmentHeader, 6) == 0) tiff = tiff.subspan(6);
    // Two bytes of byte-order mark, two for the number 42 and four for the offset of the first
    // directory.
    if (tiff.size() < 8) malformed("the structure is shorter than a TIFF header.");
    ExifRecord record;
    record.big_endian = big_endian_mark(tiff);
    IfdReader reader(tiff, record.big_endian);
    // Read in the order the mark announced, so a mark that does not match the data fails here: 42
    // in the other order reads as 10752.
    if (reader.u16(2) != 42) malformed("the TIFF header does not hold 42.");
    std::uint32_t next = 0;
    // `next` receives the link to the thumbnail's directory, or 0 when there is none.
    record.common = reader.directory(reader.u32(4), next);
    read_sub_directories(reader, tiff, record);
    if (next) {
        std::uint32_t ignored = 0;
        std::vector<TiffTag> ifd1 = reader.directory(next, ignored);
        // Both entries are removed even if one is missing or of another type. They describe a
        // place in this file, and serialize_exif() adds fresh ones.
        const auto at = take_pointer(ifd1, exif_tag::jpeg_interchange_format);
        const auto length = take_pointer(ifd1, exif_tag::jpeg_interchange_format_length);
        if (at && length) {
            // The offset and length come straight from the file; without this test the copy could
            // run past the end of the span.
            reader.need(*at, *length);
            record.thumbnail.assign(tiff.begin() + *at, tiff.begin() + *at + *length);
        }
        // Kept even when no thumbnail bytes were found, so that the entries can still be looked
        // at.
        record.thumbnail_tags = std::move(ifd1);
    }
    return record;
}

ExifRecord parse_tiff_page_exif(std::span<const std::uint8_t> file, std::uint32_t ifd_offset) {
    if (file.size() < 8) malformed("the file is shorter than a TIFF header.");
    ExifRecord record;
    record.big_endian = big_endian_mark(file);
    IfdReader reader(file, record.big_endian);
    std::uint32_t next = 0;
    // The link to the following page lands in `next` and is not followed: the caller has chosen
    // one page by its offset.
    std::vector<TiffTag> page = reader.directory(ifd_offset, next);
    // The page's layout (sizes, strips, compression) belongs to its pixels,
    // not to its metadata: a copy of it elsewhere would describe nothing.
    for (TiffTag& t : page)
        if (is_descriptive_page_tag(t.id) || t.id == exif_tag::exif_ifd || t.id == exif_tag::gps_ifd)
            record.common.push_back(std::move(t));
    // The two pointers were let through the filter for this call, which takes them out again. The
    // kept tags are still sorted, as the page was.
    read_sub_directories(reader, file, record);
    return record;
}

// Lays out the Exif, interoperability and GPS directories as one block for a TIFF file, to stand
// at file offset `base`. The common tags are checked and written by neither this function nor its
// helpers; the caller gets the positions of the Exif and GPS directories to enter in its own page
// directory.
ExifDirectories serialize_exif_directories(const ExifRecord& record, std::uint64_t base) {
    check_entries(record.exif, ExifDirectory::Exif);
    check_entries(record.gps, ExifDirectory::Gps);
    check_entries(record.interop, ExifDirectory::Exif);
    if (base % 2) throw ArgumentException("EXIF directories start on a word boundary.");
    std::vector<TiffTag> exif = record.exif;
    erase_tag(exif, exif_tag::interop_ifd);
    // Interoperability data alone also calls for an Exif directory, as its pointer has no other
    // place to stand.
    const bool has_exif = !exif.empty() || !record.interop.empty();
    // A placeholder that gives the directory its final size. The real offset depends on that size
    // and is filled in once it is known.
    if (!record.interop.empty()) put_tag(exif, long_entry(exif_tag::interop_ifd, 0));
    // Each start is the previous start plus the previous size, and a directory that is absent adds
    // 0. With `base` 1000 and an Exif directory of 30 bytes, the next one starts at 1030.
    const std::uint64_t exif_at = base;
    const std::uint64_t interop_at = exif_at + (has_exif ? IfdWriter::size_of(exif) : 0);
    const std::uint64_t gps_at = interop_at + (record.interop.empty() ? 0 : IfdWriter::size_of(record.interop));
    const std::uint64_t end = gps_at + (record.gps.empty() ? 0 : IfdWriter::size_of(record.gps));
    // Checked before the narrowing casts below, which would otherwise cut large offsets down to
    // wrong ones.
    if (end > 0xffffffffu) throw ArgumentException("EXIF directories cannot end beyond 4 GiB in a TIFF file.");
    if (!record.interop.empty())
        put_tag(exif, long_entry(exif_tag::interop_ifd, static_cast<std::uint32_t>(interop_at)));
    ExifDirectories out;
    IfdWriter w(record.big_endian, base);
    w.maker_note_of(record);
    // The order of the directory() calls has to repeat the layout above, because the offsets have
    // been handed out already.
    if (has_exif) {
        w.directory(exif, 0);
        out.exif_at = static_cast<std::uint32_t>(exif_at);
    }
    if (!record.interop.empty()) w.directory(record.interop, 0);
    if (!record.gps.empty()) {
        w.directory(record.gps, 0);
        out.gps_at = static_cast<std::uint32_t>(gps_at);
    }
    out.bytes = std::move(w.out);
    return out;
}

std::vector<std::uint8_t> serialize_exif(const ExifRecord& record) {
    check_entries(record.common, ExifDirectory::Common);
    check_entries(record.exif, ExifDirectory::Exif);
    check_entries(record.gps, ExifDirectory::Gps);
    check_entries(record.interop, ExifDirectory::Exif);
    check_entries(record.thumbnail_tags, ExifDirectory::Common);

    // Sizes first: every pointer is known before anything is written.
    auto without = [](std::vector<TiffTag> tags, std::initializer_list<std::uint16_t> ids) {
        for (auto id : ids) erase_tag(tags, id);
        return tags;
    };
    std::vector<TiffTag> ifd0 = without(record.common, {exif_tag::exif_ifd, exif_tag::gps_ifd});
    std::vector<TiffTag> exif = without(record.exif, {exif_tag::interop_ifd});
    std::vector<TiffTag> ifd1 =
        without(record.thumbnail_tags, {exif_tag::jpeg_interchange_format, exif_tag::jpeg_interchange_format_length});
    const bool has_exif = !exif.empty() || !record.interop.empty();
    // Placeholders again: each pointer that will be needed must be in its directory before the
    // sizes are summed up, or every later offset would be short by 12 bytes per missing entry.
    if (has_exif) put_tag(ifd0, long_entry(exif_tag::exif_ifd, 0));
    if (!record.gps.empty()) put_tag(ifd0, long_entry(exif_tag::gps_ifd, 0));
    if (!record.interop.empty()) put_tag(exif, long_entry(exif_tag::interop_ifd, 0));
    if (!record.thumbnail.empty()) {
        put_tag(ifd1, long_entry(exif_tag::jpeg_interchange_format, 0));
        // The length is known already and final; the position beside it is still to come.
        put_tag(ifd1, long_entry(exif_tag::jpeg_interchange_format_length,
                                 static_cast<std::uint32_t>(record.thumbnail.size())));
    }
    // The first directory follows the eight-byte header directly.
    const std::uint64_t ifd0_at = 8;
    const std::uint64_t exif_at = ifd0_at + IfdWriter::size_of(ifd0);
    const std::uint64_t interop_at = exif_at + (has_exif ? IfdWriter::size_of(exif) : 0);
    const std::uint64_t gps_at = interop_at + (record.interop.empty() ? 0 : IfdWriter::size_of(record.interop));
    const std::uint64_t ifd1_at = gps_at + (record.gps.empty() ? 0 : IfdWriter::size_of(record.gps));
    // The second directory is written for the sake of the thumbnail; without thumbnail bytes its
    // other entries are not written either.
    const bool has_ifd1 = !record.thumbnail.empty();
    const std::uint64_t thumb_at = ifd1_at + (has_ifd1 ? IfdWriter::size_of(ifd1) : 0);
    const std::uint64_t end = thumb_at + record.thumbnail.size();
    if (end > 0xffffffffu) throw ArgumentException("EXIF data cannot exceed 4 GiB.");
    // Updates a pointer that has a placeholder and does nothing otherwise. The offsets of absent
    // directories are computed too, but must not end up in the file.
    auto set_pointer = [](std::vector<TiffTag>& tags, std::uint16_t id, std::uint64_t at) {
        if (find_tag(tags, id)) put_tag(tags, long_entry(id, static_cast<std::uint32_t>(at)));
    };
    set_pointer(ifd0, exif_tag::exif_ifd, exif_at);
    set_pointer(ifd0, exif_tag::gps_ifd, gps_at);
    set_pointer(exif, exif_tag::interop_ifd, interop_at);
    set_pointer(ifd1, exif_tag::jpeg_interchange_format, thumb_at);

    IfdWriter w(record.big_endian);
    w.maker_note_of(record);
    w.out.reserve(static_cast<std::size_t>(end));
    w.out.push_back(record.big_endian ? 'M' : 'I');
    w.out.push_back(record.big_endian ? 'M' : 'I');
    w.u16(42);
    w.u32(static_cast<std::uint32_t>(ifd0_at));
    // The link to the thumbnail's directory is the one nonzero link in the structure; the others
    // are reached through pointer entries.
    w.directory(ifd0, has_ifd1 ? static_cast<std::uint32_t>(ifd1_at) : 0);
    if (has_exif) w.directory(exif, 0);
    if (!record.interop.empty()) w.directory(record.interop, 0);
    if (!record.gps.empty()) w.directory(record.gps, 0);
    if (has_ifd1) w.directory(ifd1, 0);
    // The thumbnail comes last, at `thumb_at`, so no directory offset depends on its length.
    w.out.insert(w.out.end(), record.thumbnail.begin(), record.thumbnail.end());
    // `out` is a member of a local object, which a plain return would copy; the move hands the
    // buffer over.
    return std::move(w.out);
}

std::vector<std::uint8_t> exif_segment(const ExifRecord& record) {
    std::vector<std::uint8_t> tiff = serialize_exif(record);
    // The extra 2 in the test below stands for the segment's length field, which counts itself.
    // The returned bytes are the payload, without the marker and without that length.
    const std::size_t payload = tiff.size() + sizeof kExifSegmentHeader;
    if (payload + 2 > static_cast<std::size_t>(kMaxExifSegmentSize))
        throw ArgumentException("The EXIF data takes " + std::to_string(payload) +
                                " bytes, more than one APP1 segment holds (" + std::to_string(kMaxExifSegmentSize - 2) +
                                ").");
    std::vector<std::uint8_t> out(kExifSegmentHeader, kExifSegmentHeader + sizeof kExifSegmentHeader);
    out.insert(out.end(), tiff.begin(), tiff.end());
    return out;
}

// A linear search, so it also works on lists that are not sorted, and finds the first of several
// repeats. The pointer is valid until the vector is changed.
const TiffTag* find_tag(const std::vector<TiffTag>& tags, std::uint16_t id) {
    for (const TiffTag& t : tags)
        if (t.id == id) return &t;
    return nullptr;
}

void put_tag(std::vector<TiffTag>& tags, TiffTag tag) {
    // Needs the list in ascending order of id and keeps it so: putting 0x0110 into 0x010F, 0x0112
    // inserts it between them, while putting 0x0112 replaces the last entry.
    auto it = std::lower_bound(tags.begin(), tags.end(), tag.id,
                               [](const TiffTag& t, std::uint16_t id) { return t.id < id; });
    if (it != tags.end() && it->id == tag.id)
        *it = std::move(tag);
    else
        tags.insert(it, std::move(tag));
}

bool erase_tag(std::vector<TiffTag>& tags, std::uint16_t id) {
    // Removes every entry with the id, not just the first, so a repeat cannot come back to light
    // afterwards. The order of the rest is kept.
    auto it = std::remove_if(tags.begin(), tags.end(), [&](const TiffTag& t) { return t.id == id; });
    const bool found = it != tags.end();
    tags.erase(it, tags.end());
    return found;
}

std::vector<TiffTag>& directory_for(ExifRecord& record, std::uint16_t tag) {
    // New tags therefore never go to the interoperability or thumbnail lists; code that wants
    // those has to name them itself.
    switch (exif_directory_of(tag)) {
        case ExifDirectory::Gps:
            return record.gps;
        case ExifDirectory::Common:
            return record.common;
        default:
            return record.exif;
    }
}
const std::vector<TiffTag>& directory_for(const ExifRecord& record, std::uint16_t tag) {
    // The cast lets both overloads share one switch. The other one merely picks a reference and
    // changes nothing, and the result is const again here.
    return directory_for(const_cast<ExifRecord&>(record), tag);
}

void add_tags(ExifRecord& record, const std::vector<TiffTag>& tags) {
    // A tag replaces the one already present with its id, so among repeats in `tags` the last one
    // stays.
    for (const TiffTag& t : tags) put_tag(directory_for(record, t.id), t);
}

namespace {

// Reads a number from TiffTag::data, which is little-endian in memory for either file order. The
// caller ensures that sizeof(T) bytes are there. The bits are gathered unsigned and converted at
// the end, so FF FF FF FF loads as -1 for a signed 32-bit type.
template <class T>
T load_le(const std::uint8_t* p) {
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u = static_cast<std::make_unsigned_t<T>>(u | static_cast<std::make_unsigned_t<T>>(p[i]) << (8 * i));
    return static_cast<T>(u);
}

}  // namespace

std::optional<std::string> exif_ascii(const TiffTag* tag) {
    // UNDEFINED and BYTE are accepted beside ASCII because some text-like tags, such as the EXIF
    // version, are stored that way.
    if (!tag || (tag->type != TiffDataTypes::Ascii && tag->type != TiffDataTypes::Undefined &&
                 tag->type != TiffDataTypes::Byte))
        return std::nullopt;
    std::string text(tag->data.begin(), tag->data.end());
    // The text ends at the first NUL, whether it is the terminator, padding or a separator between
    // several strings. Data without a NUL is taken whole.
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

std::optional<std::uint32_t> exif_unsigned(const TiffTag* tag) {
    if (!tag || tag->data.empty()) return std::nullopt;
    // Gives the first value of the tag and ignores further ones. Signed, rational and floating
    // types give no value, and neither does data too short for its type.
    switch (tag->type) {
        case TiffDataTypes::Byte:
        case TiffDataTypes::Undefined:
            return tag->data[0];
        case TiffDataTypes::Short:
            if (tag->data.size() >= 2) return load_le<std::uint16_t>(tag->data.data());
            break;
        case TiffDataTypes::Long:
            if (tag->data.size() >= 4) return load_le<std::uint32_t>(tag->data.data());
            break;
        default:
            break;
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint16_t>> exif_shorts(const TiffTag* tag) {
    if (!tag) return std::nullopt;
    std::vector<std::uint16_t> out;
    // Bytes are widened so that callers can treat both widths alike. No value means a missing tag
    // or a wrong type; a tag of the right type without data gives an empty list.
    if (tag->type == TiffDataTypes::Short) {
        for (std::size_t at = 0; at + 2 <= tag->data.size(); at += 2)
            out.push_back(load_le<std::uint16_t>(tag->data.data() + at));
    } else if (tag->type == TiffDataTypes::Byte) {
        out.assign(tag->data.begin(), tag->data.end());
    } else {
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<TiffRational>> exif_rationals(const TiffTag* tag) {
    if (!tag || tag->type != TiffDataTypes::Rational) return std::nullopt;
    std::vector<TiffRational> out;
    // Each step takes one numerator and its denominator; an incomplete pair at the end is dropped.
    // A denominator of 0 is passed on as it stands, so callers must test before dividing.
    for (std::size_t at = 0; at + 8 <= tag->data.size(); at += 8)
        out.push_back(
            {load_le<std::uint32_t>(tag->data.data() + at), load_le<std::uint32_t>(tag->data.data() + at + 4)});
    return out;
}

std::optional<std::vector<TiffSRational>> exif_srationals(const TiffTag* tag) {
    if (!tag || tag->type != TiffDataTypes::SRational) return std::nullopt;
    std::vector<TiffSRational> out;
    // The same walk with signed halves, as used for values that may be negative.
    for (std::size_t at = 0; at + 8 <= tag->data.size(); at += 8)
        out.push_back({load_le<std::int32_t>(tag->data.data() + at), load_le<std::int32_t>(tag->data.data() + at + 4)});
    return out;
}

namespace {

// Picks the length by the size of the code point and spreads its bits six at a time over the
// following bytes. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, which
// is E2 82 AC.
void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6), out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12), out += static_cast<char>(0x80 | (c >> 6 & 0x3F)),
            out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18), out += static_cast<char>(0x80 | (c >> 12 & 0x3F)),
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F)), out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Expects valid UTF-8: the first byte alone decides the length, and following bytes are not
// tested. C3 A9 gives 3 << 6 | 0x29 = 0xE9. A sequence cut off by the end of the string yields the
// bits that were there.
std::vector<std::uint32_t> utf8_code_points(const std::string& s) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        std::uint32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < n && i + static_cast<std::size_t>(k) < s.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// A user comment starts with eight bytes naming its character code. The arrays are compared and
// copied at full length, filler zeros included.
const char kAsciiCode[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
const char kUnicodeCode[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};

}  // namespace

// The byte order has to be passed in because the tag's type is UNDEFINED: the reader swaps nothing
// there, and the UTF-16 units keep the order of the file.
std::string decode_user_comment(const TiffTag& tag, bool big_endian) {
    const auto& d = tag.data;
    if (d.size() < 8) return *exif_ascii(&tag);
    std::string out;
    if (std::memcmp(d.data(), kUnicodeCode, 8) == 0) {
        for (std::size_t at = 8; at + 2 <= d.size(); at += 2) {
            std::uint32_t c = big_endian ? (d[at] << 8 | d[at + 1]) : (d[at + 1] << 8 | d[at]);
            // Joins a surrogate pair into one code point and skips the second unit. D83D DE00
            // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The size test keeps the look ahead
            // inside the data.
            if (c >= 0xD800 && c < 0xDC00 && at + 4 <= d.size()) {
                const std::uint32_t lo = big_endian ? (d[at + 2] << 8 | d[at + 3]) : (d[at + 3] << 8 | d[at + 2]);
                if (lo >= 0xDC00 && lo < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00), at += 2;
            }
            if (c == 0) break;
            append_utf8(out, c);
        }
        return out;
    }
    // ASCII, JIS and undefined (all zeros) codes: the text as its bytes.
    out.assign(d.begin() + 8, d.end());
    // After the NUL cut, blanks at the end are removed as well, since comments are often padded to
    // a fixed length with them.
    if (auto nul = out.find('\0'); nul != std::string::npos) out.resize(nul);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

TiffTag encode_user_comment(const std::string& utf8, bool big_endian) {
    // Plain ASCII text keeps one byte per character and does not depend on the byte order; a
    // single other character switches the whole comment to UTF-16.
    const bool ascii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::vector<std::uint8_t> data;
    if (ascii) {
        data.assign(kAsciiCode, kAsciiCode + 8);
        data.insert(data.end(), utf8.begin(), utf8.end());
    } else {
        data.assign(kUnicodeCode, kUnicodeCode + 8);
        auto unit = [&](std::uint32_t u) {
            if (big_endian)
                data.push_back(static_cast<std::uint8_t>(u >> 8)), data.push_back(static_cast<std::uint8_t>(u));
            else
                data.push_back(static_cast<std::uint8_t>(u)), data.push_back(static_cast<std::uint8_t>(u >> 8));
        };
        for (std::uint32_t c : utf8_code_points(utf8)) {
            // Code points beyond 16 bits become two units, the reverse of the decoder: for U+1F600
            // the rest 0xF600 splits into 0x3D and 0x200, giving D83D and DE00.
            if (c >= 0x10000)
                unit(0xD800 + ((c - 0x10000) >> 10)), unit(0xDC00 + ((c - 0x10000) & 0x3FF));
            else
                unit(c);
        }
    }
    // For UNDEFINED the count is the number of bytes, character code included. It is taken before
    // `data` is moved, because the order in which arguments are evaluated is not fixed.
    const auto n = static_cast<std::uint32_t>(data.size());
    return make_tiff_tag(exif_tag::user_comment, TiffDataTypes::Undefined, n, std::move(data));
}

}  // namespace vemora::engine::formats
