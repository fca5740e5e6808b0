// Big-endian reading and writing for the PSD sections.
#pragma once

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/types.hpp"
#include "vemora/engine/stream.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace vemora::engine::psd::detail {

[[noreturn]] void fail_at(std::int64_t offset, const std::string& what);
// As fail_at(), for bytes that run past the end of their section (a
// ByteOverrun).
[[noreturn]] void overrun_at(std::int64_t offset, const std::string& what);

// Reads a source stream through a buffer, by absolute position (so that it
// never depends on, or moves, the stream's own position). Every read is
// checked against the current limit, the end of the enclosing section.
class Reader {
public:
    Reader(Stream& stream, std::int64_t size);

    std::int64_t pos() const { return pos_; }
    std::int64_t size() const { return size_; }
    std::int64_t limit() const { return limit_; }
    std::int64_t remaining() const { return limit_ - pos_; }
    // Sets a new limit (never beyond the current one); returns the old.
    std::int64_t push_limit(std::int64_t end, const char* what);
    void pop_limit(std::int64_t old) { limit_ = old; }
    void seek(std::int64_t pos);
    void skip(std::uint64_t n, const char* what);

    std::uint8_t u8(const char* what) { return take(1, what)[0]; }
    std::uint16_t u16(const char* what);
    std::uint32_t u32(const char* what);
    std::uint64_t u64(const char* what);
    std::int16_t i16(const char* what) { return static_cast<std::int16_t>(u16(what)); }
    std::int32_t i32(const char* what) { return static_cast<std::int32_t>(u32(what)); }
    double f64(const char* what);
    void read(void* dst, std::size_t n, const char* what);
    std::vector<std::uint8_t> bytes(std::uint64_t n, const char* what);
    // Looks at the next bytes without consuming them; false if fewer remain.
    bool peek(void* dst, std::size_t n);

    [[noreturn]] void fail(const std::string& what) const { fail_at(pos_, what); }
    void require(std::uint64_t n, const char* what);

private:
    const std::uint8_t* take(std::size_t n, const char* what);
    void fill(std::int64_t pos, std::size_t want);

    Stream& stream_;
    std::int64_t size_;
    std::int64_t pos_ = 0;
    std::int64_t limit_;
    std::vector<std::uint8_t> buf_;
    std::int64_t buf_pos_ = 0;
    std::size_t buf_len_ = 0;
};

// A read that ran past the end of its bytes: an ImageLoadException to its
// callers, and to a layout the sign that an item was cut short.
class ByteOverrun : public ImageLoadException {
public:
    using ImageLoadException::ImageLoadException;
};

// Reads an in-memory block; errors name the block and the offset inside it.
class ByteReader {
public:
    ByteReader(std::span<const std::uint8_t> data, std::string what) : data_(data), what_(std::move(what)) {}
    // One that names the tagged block `block` ("the 'lyid' block"), the
    // name made only for an error: many small blocks are read often.
    ByteReader(std::span<const std::uint8_t> data, FourCC block) : data_(data), block_(block), named_block_(true) {}
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool done() const { return pos_ >= data_.size(); }
    std::uint8_t u8() { return take(1)[0]; }
    std::uint16_t u16() {
        auto p = take(2);
        return std::uint16_t((p[0] << 8) | p[1]);
    }
    std::uint32_t u32() {
        auto p = take(4);
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    }
    std::uint64_t u64() {
        std::uint64_t hi = u32();
        return (hi << 32) | u32();
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    float f32() {
        std::uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    double f64() {
        std::uint64_t v = u64();
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    std::vector<std::uint8_t> bytes(std::size_t n) {
        auto p = take(n);
        return {p, p + n};
    }
    std::vector<std::uint8_t> rest() { return bytes(remaining()); }
    Rect rect() {  // top, left, bottom, right
        Rect r;
        r.top = i32();
        r.left = i32();
        r.bottom = i32();
        r.right = i32();
        return r;
    }
    std::u16string unicode();  // u32 count + UTF-16BE
    std::vector<std::uint8_t> pascal(
        std::size_t pad);  // u8 length + bytes, padded so that the whole is a multiple of pad
    void skip(std::size_t n) { take(n); }
    // Back to a position read before.
    void rewind(std::size_t pos) { pos_ = std::min(pos, data_.size()); }
    // The bytes from here to the end, without moving.
    std::span<const std::uint8_t> ahead() const { return data_.subspan(pos_); }
    [[noreturn]] void fail(const std::string& why) const;
    // As fail(), for bytes that run past the end (a ByteOverrun).
    [[noreturn]] void overrun(const std::string& why) const;

private:
    const std::uint8_t* take(std::size_t n) {
        if (n > remaining()) overrun("needs " + std::to_string(n) + " bytes, " + std::to_string(remaining()) + " left");
        const std::uint8_t* p = data_.data() + pos_;
        pos_ += n;
        return p;
    }
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    std::string what_;
    FourCC block_ = 0;
    bool named_block_ = false;
    std::string what() const;
};

// Reads a block straight from a Reader with a ByteReader's calls, for a
// layout over a section too large to copy first (image resources hold
// profiles and thumbnails of megabytes); errors name `what` and the
// offset in the file.
class StreamBytes {
public:
    StreamBytes(Reader& r, std::string what) : r_(r), what_(std::move(what)) {}
    std::size_t remaining() const { return static_cast<std::size_t>(r_.remaining()); }
    bool done() const { return r_.remaining() <= 0; }
    std::uint8_t u8() { return r_.u8(what_.c_str()); }
    std::uint16_t u16() { return r_.u16(what_.c_str()); }
    std::uint32_t u32() { return r_.u32(what_.c_str()); }
    std::uint64_t u64() { return r_.u64(what_.c_str()); }
    std::int16_t i16() { return r_.i16(what_.c_str()); }
    std::int32_t i32() { return r_.i32(what_.c_str()); }
    double f64() { return r_.f64(what_.c_str()); }
    std::vector<std::uint8_t> bytes(std::size_t n) { return r_.bytes(n, what_.c_str()); }
    std::vector<std::uint8_t> rest() { return bytes(remaining()); }
    std::vector<std::uint8_t> pascal(std::size_t pad);
    void skip(std::size_t n) { r_.skip(n, what_.c_str()); }
    [[noreturn]] void fail(const std::string& why) const { r_.fail(what_ + ": " + why); }
    [[noreturn]] void overrun(const std::string& why) const;

private:
    template <class F>
    friend void within(StreamBytes& s, std::size_t n, const char* what, F&& body) {
        // The next n bytes alone, then on past them whatever the body read.
        const std::int64_t end = s.r_.pos() + static_cast<std::int64_t>(n);
        const std::int64_t outer = s.r_.push_limit(end, what);
        body(s);
        s.r_.seek(end);
        s.r_.pop_limit(outer);
    }

    Reader& r_;
    std::string what_;
};

// The next n bytes of a ByteReader as a reader of their own, named `what`,
// for `body`; the reader goes on past them.
template <class F>
void within(ByteReader& r, std::size_t n, const char* what, F&& body) {
    ByteReader inner(r.ahead().first(n), what);
    r.skip(n);
    body(inner);
}

// Where a writer's bytes go: kept, or only counted (for the size of a
// record without its bytes). A writer is the same code over either, so a
// count cannot drift from what is written.
class ByteStore {
public:
    std::vector<std::uint8_t>& bytes() { return out_; }
    std::size_t size() const { return out_.size(); }
    void put(std::uint8_t v) { out_.push_back(v); }
    void put(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
    void set(std::size_t at, std::uint8_t v) { out_[at] = v; }

private:
    std::vector<std::uint8_t> out_;
};

class ByteTally {
public:
    std::size_t size() const { return n_; }
    void put(std::uint8_t) { ++n_; }
    void put(std::span<const std::uint8_t> b) { n_ += b.size(); }
    void zeros(std::size_t n) { n_ += n; }
    void set(std::size_t, std::uint8_t) {}

private:
    std::size_t n_ = 0;
};

template <class Store>
class BasicByteWriter {
public:
    std::vector<std::uint8_t>& bytes()
        requires std::is_same_v<Store, ByteStore>
    {
        return out_.bytes();
    }
    std::size_t size() const { return out_.size(); }
    void u8(std::uint8_t v) { out_.put(v); }
    void u16(std::uint16_t v) {
        u8(std::uint8_t(v >> 8));
        u8(std::uint8_t(v));
    }
    void u32(std::uint32_t v) {
        u16(std::uint16_t(v >> 16));
        u16(std::uint16_t(v));
    }
    void u64(std::uint64_t v) {
        u32(std::uint32_t(v >> 32));
        u32(std::uint32_t(v));
    }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void f64(double d) {
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        u64(v);
    }
    void length(std::uint64_t v, bool wide) { wide ? u64(v) : u32(static_cast<std::uint32_t>(v)); }
    void bytes(std::span<const std::uint8_t> b) { out_.put(b); }
    void rect(const Rect& r) {  // top, left, bottom, right
        i32(r.top);
        i32(r.left);
        i32(r.bottom);
        i32(r.right);
    }
    void zeros(std::size_t n) { out_.zeros(n); }
    void unicode(const std::u16string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        for (char16_t c : s) u16(static_cast<std::uint16_t>(c));
    }
    void pascal(std::span<const std::uint8_t> s, std::size_t pad) {
        const std::size_t n = std::min<std::size_t>(s.size(), 255);
        u8(static_cast<std::uint8_t>(n));
        bytes(s.first(n));
        const std::size_t total = 1 + n;
        if (pad > 1) zeros((pad - total % pad) % pad);
    }
    void pad_to(std::size_t multiple, std::size_t from = 0) { zeros((multiple - (size() - from) % multiple) % multiple); }
    // Writes a placeholder length and returns its position, for patch().
    std::size_t placeholder(bool wide) {
        std::size_t at = size();
        length(0, wide);
        return at;
    }
    void patch(std::size_t at, std::uint64_t v, bool wide) {
        const int n = wide ? 8 : 4;
        for (int i = 0; i < n; ++i) out_.set(at + i, static_cast<std::uint8_t>(v >> (8 * (n - 1 - i))));
    }

private:
    Store out_;
};

using ByteWriter = BasicByteWriter<ByteStore>;
using ByteCounter = BasicByteWriter<ByteTally>;

// A writer to a stream with a buffer.
class StreamWriter {
public:
    explicit StreamWriter(Stream& s) : stream_(s) {}
    ~StreamWriter() = default;
    void write(const void* p, std::size_t n);
    void write(std::span<const std::uint8_t> b) { write(b.data(), b.size()); }
    void flush();
    std::uint64_t written() const { return written_; }

private:
    Stream& stream_;
    std::vector<std::uint8_t> buf_;
    std::uint64_t written_ = 0;
};

std::string utf16_to_utf8(const std::u16string& s);
std::u16string utf8_to_utf16(std::string_view s);

}  // namespace vemora::engine::psd::detail
