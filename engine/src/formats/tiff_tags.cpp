// TIFF directory entries at the byte level, and the options' fields as
// entries.
#include "vemora/engine/formats/tiff_tags.hpp"
#include "tiff_io.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace vemora::engine::formats {

namespace {

// Reads and writes TIFF values byte by byte in little-endian order, whatever the host's own order,
// and builds directory entries from them. Reads go through span_at, which limits a request to the
// bytes the stream holds before allocating and then throws or shortens the result as
// throw_exceptions says. An entry is written in two parts: TiffTag::write gives the fixed record,
// and write_additional_data gives a value too long for it. The caller must place that second part
// at the offset handed to the first. The tag helpers at the end all pass through make_tiff_tag, so
// a count that disagrees with its bytes is refused there.
[[noreturn]] void out_of_range(std::int64_t position, std::int64_t count, std::int64_t length) {
    throw ArgumentOutOfRangeException("Cannot read " + std::to_string(count) + " bytes at " + std::to_string(position) +
                                      " of TIFF data of " + std::to_string(length) + " bytes.");
}

// Assembles the value in an unsigned integer of the same width, lowest byte first, then copies the
// bits into T. The copy lets float, double and signed types share this path without a numeric
// conversion. Bytes 34 12 read as uint16 give 0x1234.
template <class T>
T load_le(const std::uint8_t* p) {
    using U = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                 std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                    std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
    T v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// The inverse of load_le: the bits of v are taken unchanged and the lowest byte goes out first, so
// p must have room for sizeof(T) bytes.
template <class T>
void store_le(T v, std::uint8_t* p) {
    using U = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                 std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                    std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
    U u;
    std::memcpy(&u, &v, sizeof u);
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

template <class T>
std::vector<std::uint8_t> bytes_of(std::span<const T> values) {
    std::vector<std::uint8_t> out(values.size() * sizeof(T));
    for (std::size_t i = 0; i < values.size(); ++i) store_le(values[i], out.data() + i * sizeof(T));
    return out;
}

// Trailing bytes that do not fill a whole T are ignored: 5 bytes read as 16-bit values give 2
// values.
template <class T>
std::vector<T> values_of(const TiffTag& tag) {
    std::vector<T> out(tag.data.size() / sizeof(T));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = load_le<T>(tag.data.data() + i * sizeof(T));
    return out;
}

}  // namespace

// Gives the bytes per value, with a rational counted as one value of two 32-bit halves. A type
// outside the list yields 0, which TiffTag::read and is_valid use as the sign of an unknown type.
std::uint32_t tiff_type_size(TiffDataTypes type) {
    switch (type) {
        case TiffDataTypes::Byte:
        case TiffDataTypes::Ascii:
        case TiffDataTypes::SByte:
        case TiffDataTypes::Undefined:
            return 1;
        case TiffDataTypes::Short:
        case TiffDataTypes::SShort:
            return 2;
        case TiffDataTypes::Long:
        case TiffDataTypes::SLong:
        case TiffDataTypes::Float:
        case TiffDataTypes::Ifd:
            return 4;
        case TiffDataTypes::Rational:
        case TiffDataTypes::SRational:
        case TiffDataTypes::Double:
            return 8;
    }
    return 0;
}

// ------------------------------------------------------------------ reader

TiffByteReader::TiffByteReader(std::vector<std::uint8_t> data)
    : stream_(std::make_shared<MemoryStream>(std::move(data), false)) {}

TiffByteReader::TiffByteReader(std::shared_ptr<Stream> stream) : stream_(std::move(stream)) {
    // The member is tested, not the parameter, because the parameter has already been moved from.
    if (!stream_) throw ArgumentNullException("Value cannot be null. (Parameter 'streamContainer')");
}

std::int64_t TiffByteReader::length() const {
    return stream_->length();
}

// Reads up to count elements of size bytes each and returns whole elements only. With 10 bytes of
// data, position 4 and size 4, one element is available; asking for two throws, or returns 4 bytes
// when throw_exceptions is off. Negative arguments throw in both modes.
std::vector<std::uint8_t> TiffByteReader::span_at(std::int64_t position, std::int64_t count, std::size_t size) const {
    if (position < 0 || count < 0)
        throw ArgumentOutOfRangeException("The position and count cannot be negative (got " + std::to_string(position) +
                                          " and " + std::to_string(count) + ").");
    const std::int64_t length = stream_->length();
    // Dividing what is left, instead of multiplying count, keeps a huge count from overflowing. A
    // position at or past the end leaves nothing available, which still satisfies a request for
    // zero elements.
    const std::int64_t available = position >= length ? 0 : (length - position) / static_cast<std::int64_t>(size);
    const std::int64_t n = std::min(count, available);
    // The message reports bytes, but falls back to the element count when the product would not
    // fit 64 bits.
    if (n < count && throw_exceptions)
        out_of_range(position,
                     count > std::numeric_limits<std::int64_t>::max() / static_cast<std::int64_t>(size)
                         ? count
                         : count * static_cast<std::int64_t>(size),
                     length);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n) * size);
    if (!bytes.empty()) {
        const std::size_t got = stream_->read_at(position, bytes.data(), bytes.size());
        // The range was checked against the length, so a short read here means the stream did not
        // deliver, and that throws even when throw_exceptions is off.
        if (got != bytes.size()) out_of_range(position, static_cast<std::int64_t>(bytes.size()), length);
    }
    return bytes;
}

// With throw_exceptions off the result may be smaller than out; the bytes of out past the returned
// count are left as they were.
std::int64_t TiffByteReader::read_bytes(std::int64_t position, std::span<std::uint8_t> out) const {
    auto bytes = span_at(position, static_cast<std::int64_t>(out.size()), 1);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return static_cast<std::int64_t>(bytes.size());
}

std::vector<std::uint8_t> TiffByteReader::read_bytes(std::int64_t position, std::int64_t count) const {
    return span_at(position, count, 1);
}

// A reader that does not throw yields a zero value when fewer than sizeof(T) bytes remain.
template <class T>
T TiffByteReader::read(std::int64_t position) const {
    auto bytes = span_at(position, 1, sizeof(T));
    return bytes.empty() ? T{} : load_le<T>(bytes.data());
}

template <class T>
std::vector<T> TiffByteReader::read_array(std::int64_t position, std::int64_t count) const {
    auto bytes = span_at(position, count, sizeof(T));
    std::vector<T> out(bytes.size() / sizeof(T));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = load_le<T>(bytes.data() + i * sizeof(T));
    return out;
}

// Rationals are two values of their integer type.
template <>
TiffRational TiffByteReader::read<TiffRational>(std::int64_t position) const {
    auto v = read_array<std::uint32_t>(position, 2);
    // When a reader that does not throw finds only one of the two halves, the whole rational
    // becomes 0/0 instead of pairing a real numerator with nothing.
    return v.size() == 2 ? TiffRational{v[0], v[1]} : TiffRational{0, 0};
}
template <>
TiffSRational TiffByteReader::read<TiffSRational>(std::int64_t position) const {
    auto v = read_array<std::int32_t>(position, 2);
    return v.size() == 2 ? TiffSRational{v[0], v[1]} : TiffSRational{0, 0};
}
template <>
std::vector<TiffRational> TiffByteReader::read_array<TiffRational>(std::int64_t position, std::int64_t count) const {
    // Doubling a count above half the 64-bit range would overflow, so -1 is passed instead and
    // span_at rejects it as negative, whatever throw_exceptions says.
    auto v = read_array<std::uint32_t>(position, count > std::numeric_limits<std::int64_t>::max() / 2 ? -1 : 2 * count);
    // An unpaired last half, possible when the read was shortened, is dropped by the division.
    std::vector<TiffRational> out(v.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = {v[2 * i], v[2 * i + 1]};
    return out;
}
template <>
std::vector<TiffSRational> TiffByteReader::read_array<TiffSRational>(std::int64_t position, std::int64_t count) const {
    auto v = read_array<std::int32_t>(position, count > std::numeric_limits<std::int64_t>::max() / 2 ? -1 : 2 * count);
    std::vector<TiffSRational> out(v.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = {v[2 * i], v[2 * i + 1]};
    return out;
}

// The member templates are defined in this source file, so other translation units can link only
// to the types instantiated here. The rational reads need no entry, because a full specialization
// is already a definition.
#define VEMORA_TIFF_READS(T)                                \
    template T TiffByteReader::read<T>(std::int64_t) const; \
    template std::vector<T> TiffByteReader::read_array<T>(std::int64_t, std::int64_t) const;
VEMORA_TIFF_READS(std::int8_t)
VEMORA_TIFF_READS(std::uint8_t)
VEMORA_TIFF_READS(std::int16_t)
VEMORA_TIFF_READS(std::uint16_t)
VEMORA_TIFF_READS(std::int32_t)
VEMORA_TIFF_READS(std::uint32_t)
VEMORA_TIFF_READS(float)
VEMORA_TIFF_READS(double)
#undef VEMORA_TIFF_READS

std::shared_ptr<Stream> TiffByteReader::slice(std::int64_t position) const {
    const std::int64_t length = stream_->length();
    // A position equal to the length is accepted and gives an empty stream. The slice holds a copy
    // of the remaining bytes, so it does not follow later changes to the source stream.
    if (position < 0 || position > length) out_of_range(position, 0, length);
    return std::make_shared<MemoryStream>(span_at(position, length - position, 1));
}

// ------------------------------------------------------------------ writer

TiffByteWriter::TiffByteWriter(std::shared_ptr<Stream> stream) : stream_(std::move(stream)) {
    if (!stream_) throw ArgumentNullException("Value cannot be null. (Parameter 'writer')");
}

std::int64_t TiffByteWriter::position() const {
    return stream_->position();
}

void TiffByteWriter::set_position(std::int64_t position) {
    if (position < 0)
        throw ArgumentOutOfRangeException("The position cannot be negative (got " + std::to_string(position) + ").");
    stream_->seek(position, SeekOrigin::Begin);
}

void TiffByteWriter::write(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) stream_->write(bytes.data(), bytes.size());
}

template <class T>
void TiffByteWriter::write(T value) {
    std::uint8_t b[sizeof(T)];
    store_le(value, b);
    stream_->write(b, sizeof b);
}
template <>
void TiffByteWriter::write<TiffRational>(TiffRational value) {
    // The comma operator fixes the order, numerator first, which is the order the reader expects.
    write(value.numerator), write(value.denominator);
}
template <>
void TiffByteWriter::write<TiffSRational>(TiffSRational value) {
    write(value.numerator), write(value.denominator);
}

template <class T>
void TiffByteWriter::write_array(std::span<const T> values) {
    // Numbers are encoded into one buffer and sent in a single stream write. The span conversion
    // selects the byte overload of write. Rationals are not arithmetic types, so they go one at a
    // time through their specializations.
    if constexpr (std::is_arithmetic_v<T>) {
        write(std::span<const std::uint8_t>(bytes_of(values)));
    } else {
        for (const T& v : values) write(v);
    }
}

#define VEMORA_TIFF_WRITES(T)                  \
    template void TiffByteWriter::write<T>(T); \
    template void TiffByteWriter::write_array<T>(std::span<const T>);
VEMORA_TIFF_WRITES(std::int8_t)
VEMORA_TIFF_WRITES(std::uint8_t)
VEMORA_TIFF_WRITES(std::int16_t)
VEMORA_TIFF_WRITES(std::uint16_t)
VEMORA_TIFF_WRITES(std::int32_t)
VEMORA_TIFF_WRITES(std::uint32_t)
VEMORA_TIFF_WRITES(float)
VEMORA_TIFF_WRITES(double)
#undef VEMORA_TIFF_WRITES
template void TiffByteWriter::write_array<TiffRational>(std::span<const TiffRational>);
template void TiffByteWriter::write_array<TiffSRational>(std::span<const TiffSRational>);

// ------------------------------------------------------------------- entries

std::uint32_t TiffTag::data_size() const {
    // The product is formed in 64 bits so that it cannot wrap: 0x20000000 doubles make exactly
    // 2^32 bytes, which throws instead of becoming 0.
    const std::uint64_t size = std::uint64_t(count) * tiff_type_size(type);
    if (size > 0xffffffffu) throw OverflowException("The TIFF tag " + std::to_string(id) + " holds more than 4 GiB.");
    return static_cast<std::uint32_t>(size);
}

// Gives the room the value takes outside the entry: 0 when it fits the 4-byte field, otherwise the
// size rounded up to even, so 5 bytes take 6.
std::uint32_t TiffTag::aligned_data_size() const {
    const std::uint32_t size = data_size();
    if (size <= 4) return 0;
    // Rounding this one size up would wrap to 0, which callers read as "nothing stored outside".
    if (size == 0xffffffffu) throw OverflowException("The TIFF tag " + std::to_string(id) + " holds 4 GiB.");
    return size + (size & 1);
}

// Checks without throwing that the type is known, the count is not zero and the data has exactly
// the size they imply.
bool TiffTag::is_valid() const {
    return tiff_type_size(type) != 0 && count > 0 && std::uint64_t(count) * tiff_type_size(type) == data.size();
}

// Reads a 12-byte entry: id at 0, type at 2, count at 4, and the value or its offset at 8. Two
// Shorts fill 4 bytes and are read in place; three need 6, so the field is taken as a position in
// the reader's data.
TiffTag TiffTag::read(const TiffByteReader& reader, std::int64_t position) {
    TiffTag tag;
    tag.id = reader.read<std::uint16_t>(position);
    const auto type = reader.read<std::uint16_t>(position + 2);
    tag.count = reader.read<std::uint32_t>(position + 4);
    tag.type = static_cast<TiffDataTypes>(type);
    const std::uint32_t size = tiff_type_size(tag.type);
    // Without a type size the length of the value cannot be known, so this throws even for a
    // reader that does not throw on short data.
    if (!size)
        throw TiffImageException("The TIFF tag " + std::to_string(tag.id) + " at " + std::to_string(position) +
                                 " has the unknown field type " + std::to_string(type) + ".");
    const std::uint64_t bytes = std::uint64_t(tag.count) * size;
    // The reader bounds the read by its data, so a count no file could hold
    // fails before anything is allocated.
    if (bytes <= 4) {
        tag.data = reader.read_bytes(position + 8, static_cast<std::int64_t>(bytes));
    } else {
        const std::uint32_t offset = reader.read<std::uint32_t>(position + 8);
        tag.data = reader.read_bytes(offset, static_cast<std::int64_t>(bytes));
    }
    // A reader that does not throw gives what lies within its data.
    tag.data.resize(std::min<std::size_t>(tag.data.size(), bytes));
    // The count stays as read even if the data came out shorter or the count is zero; is_valid
    // tells such entries apart.
    return tag;
}

void TiffTag::write(TiffByteWriter& writer, std::int64_t additional_data_offset) const {
    const std::uint32_t size = data_size();
    if (data.size() != size)
        throw InvalidOperationException("The TIFF tag " + std::to_string(id) + " holds " + std::to_string(data.size()) +
                                        " bytes; its count needs " + std::to_string(size) + ".");
    writer.write(id);
    writer.write(static_cast<std::uint16_t>(type));
    writer.write(count);
    if (size <= 4) {
        // A short value sits at the start of the field with zeros after it, so a single Short 7 is
        // written as 07 00 00 00.
        std::uint8_t value[4] = {0, 0, 0, 0};
        std::copy(data.begin(), data.end(), value);
        writer.write(std::span<const std::uint8_t>(value, 4));
    } else {
        // The offset field is 32 bits wide, so a larger position would be cut silently by the cast
        // below.
        if (additional_data_offset < 0 || additional_data_offset > 0xffffffffLL)
            throw ArgumentOutOfRangeException("The additional data offset " + std::to_string(additional_data_offset) +
                                              " does not fit a TIFF offset.");
        writer.write(static_cast<std::uint32_t>(additional_data_offset));
    }
}

// Writes at the writer's current position, which must be the offset given to write for this tag.
// The result includes the padding byte, so a caller can add it to that offset to place the next
// value.
std::int64_t TiffTag::write_additional_data(TiffByteWriter& writer) const {
    const std::uint32_t aligned = aligned_data_size();
    if (!aligned) return 0;
    if (data.size() != data_size())
        throw InvalidOperationException("The TIFF tag " + std::to_string(id) + " holds " + std::to_string(data.size()) +
                                        " bytes; its count needs " + std::to_string(data_size()) + ".");
    writer.write(std::span<const std::uint8_t>(data));
    if (aligned > data.size()) writer.write(std::uint8_t{0});
    return aligned;
}

// Orders by id alone; two entries with the same id compare equal whatever they hold.
int compare(const TiffTag& a, const TiffTag& b) {
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

// A count of zero is invalid too, so the helpers below throw when given an empty span.
TiffTag make_tiff_tag(std::uint16_t id, TiffDataTypes type, std::uint32_t count, std::vector<std::uint8_t> data) {
    TiffTag tag{id, type, count, std::move(data)};
    if (!tag.is_valid())
        throw ArgumentException("The TIFF tag " + std::to_string(id) + " of type " +
                                std::to_string(static_cast<int>(type)) + " needs " +
                                std::to_string(std::uint64_t(count) * tiff_type_size(type)) + " bytes for " +
                                std::to_string(count) + " values.");
    return tag;
}

TiffTag tiff_ascii_tag(std::uint16_t id, const std::string& text) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    // The terminator is added only when missing and is part of the count: "ab" gives 3, and empty
    // text becomes a single NUL with count 1.
    if (data.empty() || data.back() != 0) data.push_back(0);
    // The size is taken before the call because the order in which arguments are evaluated is
    // unspecified, and the move could otherwise empty the vector first.
    const auto n = static_cast<std::uint32_t>(data.size());
    return make_tiff_tag(id, TiffDataTypes::Ascii, n, std::move(data));
}
TiffTag tiff_short_tag(std::uint16_t id, std::span<const std::uint16_t> values) {
    return make_tiff_tag(id, TiffDataTypes::Short, static_cast<std::uint32_t>(values.size()), bytes_of(values));
}
TiffTag tiff_long_tag(std::uint16_t id, std::span<const std::uint32_t> values) {
    return make_tiff_tag(id, TiffDataTypes::Long, static_cast<std::uint32_t>(values.size()), bytes_of(values));
}
// The count is in rationals, not in 32-bit halves: two rationals give four integers, 16 bytes and
// a count of 2.
TiffTag tiff_rational_tag(std::uint16_t id, std::span<const TiffRational> values) {
    std::vector<std::uint32_t> pairs;
    for (const TiffRational& r : values) pairs.push_back(r.numerator), pairs.push_back(r.denominator);
    return make_tiff_tag(id, TiffDataTypes::Rational, static_cast<std::uint32_t>(values.size()),
                         bytes_of(std::span<const std::uint32_t>(pairs)));
}
TiffTag tiff_byte_tag(std::uint16_t id, std::span<const std::uint8_t> values) {
    return make_tiff_tag(id, TiffDataTypes::Byte, static_cast<std::uint32_t>(values.size()),
                         std::vector<std::uint8_t>(values.begin(), values.end()));
}

// The tag's type is not consulted, so callers must check it first. A Long of 70000 read this way
// comes out as the two values 4464 and 1.
std::vector<std::uint16_t> tiff_short_values(const TiffTag& tag) {
    return values_of<std::uint16_t>(tag);
}
// Shorts are not widened here: three of them, 6 bytes, would give one merged value and lose the
// last two bytes.
std::vector<std::uint32_t> tiff_long_values(const TiffTag& tag) {
    return values_of<std::uint32_t>(tag);
}

}  // namespace vemora::engine::formats
