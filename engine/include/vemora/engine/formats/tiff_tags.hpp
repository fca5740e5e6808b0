// The byte level of TIFF directories: a reader of little-endian values at
// explicit positions, a writer at a stream's position, and the 12-byte
// directory entry with the data it points to. The encoder itself goes
// through libtiff; these serve callers that read or build entries by hand,
// and the explicit tag list of the TIFF options.
#pragma once

#include "vemora/engine/formats/tiff.hpp"
#include "vemora/engine/stream.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vemora::engine::formats {

// Reads little-endian values at explicit positions of a stream (the
// reader's own copy of bytes it was given, or a stream container's
// stream). A read that does not lie within the data throws
// ArgumentOutOfRangeException, unless throw_exceptions is off: then a
// scalar past the end reads as zero and an array holds only the values
// that lie within the data.
class TiffByteReader {
public:
    explicit TiffByteReader(std::vector<std::uint8_t> data);
    explicit TiffByteReader(std::shared_ptr<Stream> stream);

    std::int64_t length() const;
    bool throw_exceptions = true;

    // Up to out.size() bytes at `position` into `out`; the count copied.
    std::int64_t read_bytes(std::int64_t position, std::span<std::uint8_t> out) const;
    std::vector<std::uint8_t> read_bytes(std::int64_t position, std::int64_t count) const;

    template <class T>
    T read(std::int64_t position) const;
    template <class T>
    std::vector<T> read_array(std::int64_t position, std::int64_t count) const;

    // The data from `position` on, as a stream of its own.
    std::shared_ptr<Stream> slice(std::int64_t position) const;

private:
    // The bytes of `count` values of `size` bytes at `position` that lie
    // within the data (all of them, or the refusal, when throwing).
    std::vector<std::uint8_t> span_at(std::int64_t position, std::int64_t count, std::size_t size) const;
    std::shared_ptr<Stream> stream_;
};

// Writes little-endian values at the current position of a stream.
class TiffByteWriter {
public:
    explicit TiffByteWriter(std::shared_ptr<Stream> stream);

    std::int64_t position() const;
    void set_position(std::int64_t position);
    void write(std::span<const std::uint8_t> bytes);
    template <class T>
    void write(T value);
    template <class T>
    void write_array(std::span<const T> values);

private:
    std::shared_ptr<Stream> stream_;
};

// Entries as a directory orders them: by tag.
int compare(const TiffTag& a, const TiffTag& b);

// Entries of each kind (the value bytes of `values`).
TiffTag make_tiff_tag(std::uint16_t id, TiffDataTypes type, std::uint32_t count, std::vector<std::uint8_t> data);
TiffTag tiff_ascii_tag(std::uint16_t id, const std::string& text);
TiffTag tiff_short_tag(std::uint16_t id, std::span<const std::uint16_t> values);
TiffTag tiff_long_tag(std::uint16_t id, std::span<const std::uint32_t> values);
TiffTag tiff_rational_tag(std::uint16_t id, std::span<const TiffRational> values);
TiffTag tiff_byte_tag(std::uint16_t id, std::span<const std::uint8_t> values);

// The fields of options as directory entries, in tag order: what the
// encoder writes for them besides the layout it computes.
std::vector<TiffTag> tiff_tags_of(const TiffOptions& options);
// Sets the field of an entry; an entry of a tag the options have no field
// for is kept in extra_tags (replacing one of the same tag). Refuses
// (ArgumentException) entries of a wrong type or count, and of the tags
// libtiff writes itself.
void apply_tiff_tag(TiffOptions& options, const TiffTag& tag);
// Resets the field of a tag (or drops its extra entry); false when the
// options did not hold it.
bool remove_tiff_tag(TiffOptions& options, std::uint16_t id);

}  // namespace vemora::engine::formats
