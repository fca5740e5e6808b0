// One description of a record's fields, run both ways. A record's layout
// is a specialisation of Layout whose `fields` names each field in the
// order the bytes hold them, over a direction IO:
//
//     template <>
//     struct detail::Layout<Guide> {
//         template <class IO>
//         static void fields(IO& io, Ref<IO, Guide> g) { io.i32(g.location); io.u8(g.direction); }
//     };
//
// layout::read fills the record from bytes through a LayoutReader,
// layout::write writes it back through a LayoutWriter, so that reading and
// writing cannot drift apart; a record nested in another is io.record(x).
#pragma once

#include "descriptor_reader.hpp"
#include "io.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/paths.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace vemora::engine::psd::detail {

// The record as a layout of direction IO takes it: to fill or to read from.
template <class IO, class T>
using Ref = std::conditional_t<IO::reading, T&, const T&>;

// The layout of a record T, given by a specialisation beside the record's
// reader (see above); `fields` may take arguments after the record.
template <class T>
struct Layout;

// Reads a record from a Source: a ByteReader over bytes in memory, or a
// StreamBytes straight from the document's stream (where a record can
// hold megabytes that are better not read twice).
template <class Source>
class BasicLayoutReader {
public:
    static constexpr bool reading = true;
    explicit BasicLayoutReader(Source& r) : r_(r) {}

    void u8(std::uint8_t& v) { v = r_.u8(); }
    void i16(std::int16_t& v) { v = r_.i16(); }
    void u16(std::uint16_t& v) { v = r_.u16(); }
    void u32(std::uint32_t& v) { v = r_.u32(); }
    void u64(std::uint64_t& v) { v = r_.u64(); }
    void i32(std::int32_t& v) { v = r_.i32(); }
    void f32(float& v) { v = r_.f32(); }
    void f64(double& v) { v = r_.f64(); }
    void flag(bool& v) { v = r_.u8() != 0; }
    template <class E>
    void u16_as(E& v) {
        v = static_cast<E>(r_.u16());
    }
    template <class E>
    void u32_as(E& v) {
        v = static_cast<E>(r_.u32());
    }
    // fx16.16, kept as its two halves.
    void fixed(FixedPoint& v) {
        const std::uint32_t raw = r_.u32();
        v = {static_cast<std::int32_t>(raw >> 16), static_cast<std::int32_t>(raw & 0xFFFF)};
    }
    void unicode(std::u16string& v) { v = r_.unicode(); }
    // `n` bytes as text (a signature, a key); the writer refuses a text
    // of another length, naming it (`what`: "legacy effect's key").
    void chars(std::string& v, std::size_t n, const char*) {
        const std::vector<std::uint8_t> b = r_.bytes(n);
        v.assign(b.begin(), b.end());
    }
    // A record nested in this one, by its own layout (`a`: what that
    // layout takes besides the record).
    template <class T, class... A>
    void record(T& v, const A&... a) {
        Layout<T>::fields(*this, v, a...);
    }
    // A length byte and that many bytes, padded so that the whole is a
    // multiple of `pad`, as text; the writer refuses one longer than 255
    // bytes, naming it (`what`: "placed layer's unique id").
    void pascal(std::string& v, std::size_t pad, const char*) {
        const std::vector<std::uint8_t> b = r_.pascal(pad);
        v.assign(b.begin(), b.end());
    }
    void pascal(std::vector<std::uint8_t>& v, std::size_t pad, const char*) { v = r_.pascal(pad); }
    void rect(Rect& v) { v = r_.rect(); }
    // A descriptor after its version word.
    void versioned(descriptor::Descriptor& v) { v = read_versioned_descriptor(r_); }
    // A descriptor body alone (its version a field of the record's own).
    void descriptor(descriptor::Descriptor& v) { v = read_descriptor(r_); }
    // A u32 byte count and the bytes.
    void sized_bytes(std::vector<std::uint8_t>& v) { v = r_.bytes(r_.u32()); }
    // `n` bytes, a count the record gives elsewhere; the reader refuses
    // them when they do not fit, the writer writes exactly `n` (zeros
    // after a shorter value).
    void bytes(std::vector<std::uint8_t>& v, std::uint64_t n, const char* what) {
        if (n > r_.remaining()) r_.overrun(std::string(what) + " of " + std::to_string(n) + " bytes does not fit");
        v = r_.bytes(static_cast<std::size_t>(n));
    }
    // What the bytes must hold (a known signature or version): the reader
    // refuses others with why(); the writer writes the record it has.
    template <class F>
    void require(bool holds, F&& why) {
        if (!holds) r_.fail(why());
    }
    // The bytes up to the end of the record.
    void rest(std::vector<std::uint8_t>& v) { v = r_.rest(); }
    void path_records(std::vector<PathRecord>& records, std::vector<std::uint8_t>& tail) {
        const std::vector<std::uint8_t> bytes = r_.rest();
        records = read_path_records(bytes, &tail);
    }
    // A field of fixed width by its C++ type (a record whose fields are
    // all so written lists them as io(b.x)); arrays field by field.
    void operator()(std::uint8_t& v) { u8(v); }
    void operator()(std::int16_t& v) { i16(v); }
    void operator()(std::uint16_t& v) { u16(v); }
    void operator()(std::int32_t& v) { i32(v); }
    void operator()(float& v) { f32(v); }
    void operator()(double& v) { f64(v); }
    template <class T, std::size_t N>
    void operator()(std::array<T, N>& values) {
        for (T& v : values) (*this)(v);
    }

    // A constant the writer puts in (a signature); the reader passes over
    // it, or, given `refuse`, calls it for another word.
    void constant(std::uint32_t) { r_.skip(4); }
    template <class F>
    void constant(std::uint32_t v, F&& refuse) {
        if (r_.u32() != v) refuse();
    }
    // Zero bytes after a field; a reader takes what there is of them.
    void zeros(std::size_t n) { r_.skip(std::min(n, r_.remaining())); }

    // Whether an optional part follows: the writer says so from the record,
    // the reader from the bytes left.
    bool present(bool, std::size_t size) const { return r_.remaining() >= size; }
    template <class T, class F>
    void optional(std::optional<T>& v, std::type_identity_t<T> fallback, F&& field) {
        T value = fallback;
        field(*this, value);
        v = value;
    }

    // A byte count of type N and a record nested in that many bytes, then
    // zeros up to a multiple of `pad` from the record's start (1: none).
    // The reader refuses a count that does not fit, naming `what` ("a
    // pattern"), and reads the record with a reader bounded by its bytes;
    // the writer counts what the record wrote.
    template <class N, class F>
    void sized(std::size_t pad, const char* what, F&& body) {
        const std::uint64_t n = nested<N>(what, body);
        if (pad > 1) zeros((pad - n % pad) % pad);
    }
    // As sized(), with the zeros after the record as the bytes hold them:
    // the reader takes those there are, up to the multiple of `pad`,
    // counts them in `padding` and sets `kept`; the writer writes
    // `padding` zeros back while `kept` holds, and the full padding once
    // an edit has cleared it.
    template <class N, class F>
    void sized_keeping_padding(std::size_t pad, const char* what, std::size_t& padding, bool& kept, F&& body) {
        const std::uint64_t n = nested<N>(what, body);
        const std::uint64_t due = (pad - n % pad) % pad;
        for (padding = 0; padding < due && !r_.done() && r_.ahead()[0] == 0; ++padding) r_.skip(1);
        kept = true;
    }

    // A count of type N, then that many items of at least min_size bytes
    // and `uncounted` more that the count leaves out.
    template <class N, class T, class F>
    void counted(std::vector<T>& items, std::size_t min_size, const char* what, F&& each, std::size_t uncounted = 0) {
        const N n = sizeof(N) == 2 ? static_cast<N>(r_.u16()) : static_cast<N>(r_.u32());
        if (n > r_.remaining() / min_size) r_.overrun(std::to_string(n) + " " + what + " do not fit");
        items.clear();
        for (std::uint64_t i = 0; i < std::uint64_t(n) + uncounted; ++i) {
            T item{};
            each(*this, item);
            items.push_back(std::move(item));
        }
    }
    // `n` items of at least min_size bytes, a count the record gives
    // elsewhere: the reader refuses a count that does not fit, the writer
    // writes the items there are.
    template <class T, class F>
    void listed(std::vector<T>& items, std::uint64_t n, std::size_t min_size, const char* what, F&& each) {
        if (n > r_.remaining() / min_size) r_.overrun(std::to_string(n) + " " + what + " do not fit");
        items.clear();
        for (std::uint64_t i = 0; i < n; ++i) {
            T item{};
            each(*this, item);
            items.push_back(std::move(item));
        }
    }
    // Items back to back while at least min_size bytes remain, `most` of
    // them at most.
    template <class T, class F>
    void repeated(std::vector<T>& items, std::size_t min_size, F&& each, std::size_t most = SIZE_MAX) {
        items.clear();
        while (r_.remaining() >= min_size && items.size() < most) {
            T item{};
            each(*this, item);
            items.push_back(std::move(item));
        }
    }
    // Items back to back while at least min_size bytes remain, up to the
    // first that would run past them: that one and what follows are left
    // to the fields after (a rest() keeps them as they are). Whether an
    // item was so cut short.
    template <class T, class F>
    bool fitting(std::vector<T>& items, std::size_t min_size, F&& each) {
        items.clear();
        while (r_.remaining() >= min_size) {
            const std::size_t at = r_.pos();
            T item{};
            try {
                each(*this, item);
            } catch (const ByteOverrun&) {
                r_.rewind(at);
                return true;
            }
            items.push_back(std::move(item));
        }
        return false;
    }

    // A section a four-character marker opens, when the record has one
    // (`has`): the reader takes it when at least min_size bytes remain
    // and they start with the marker, and leaves the bytes as they are
    // otherwise. Whether the section is there.
    template <class F>
    bool marked(std::uint32_t marker, bool, std::size_t min_size, F&& body) {
        const std::span<const std::uint8_t> a = r_.ahead();
        if (a.size() < min_size || a.size() < 4) return false;
        const std::uint32_t word =
            (std::uint32_t(a[0]) << 24) | (std::uint32_t(a[1]) << 16) | (std::uint32_t(a[2]) << 8) | a[3];
        if (word != marker) return false;
        r_.skip(4);
        body(*this);
        return true;
    }

private:
    // A byte count of type N and the record `body` reads from that many
    // bytes alone; the count.
    template <class N, class F>
    std::uint64_t nested(const char* what, F&& body) {
        const std::uint64_t n = sizeof(N) == 8 ? r_.u64() : r_.u32();
        if (n > r_.remaining()) r_.overrun(std::string(what) + " of " + std::to_string(n) + " bytes does not fit");
        within(r_, static_cast<std::size_t>(n), what, [&](auto& inner) {
            BasicLayoutReader<std::remove_reference_t<decltype(inner)>> io(inner);
            body(io);
        });
        return n;
    }

    Source& r_;
};

using LayoutReader = BasicLayoutReader<ByteReader>;

// Writes a record to a Sink: a ByteWriter, or a ByteCounter that only
// counts the bytes the record takes.
template <class Sink>
class BasicLayoutWriter {
public:
    static constexpr bool reading = false;
    explicit BasicLayoutWriter(Sink& w) : w_(w) {}

    void u8(std::uint8_t v) { w_.u8(v); }
    void i16(std::int16_t v) { w_.i16(v); }
    void u16(std::uint16_t v) { w_.u16(v); }
    void u32(std::uint32_t v) { w_.u32(v); }
    void u64(std::uint64_t v) { w_.u64(v); }
    void i32(std::int32_t v) { w_.i32(v); }
    void f32(float v) { w_.f32(v); }
    void f64(double v) { w_.f64(v); }
    void flag(bool v) { w_.u8(v ? 1 : 0); }
    template <class E>
    void u16_as(E v) {
        w_.u16(static_cast<std::uint16_t>(v));
    }
    template <class E>
    void u32_as(E v) {
        w_.u32(static_cast<std::uint32_t>(v));
    }
    void fixed(FixedPoint v) {
        w_.u32((static_cast<std::uint32_t>(v.integer) << 16) | (static_cast<std::uint32_t>(v.fraction) & 0xFFFF));
    }
    void unicode(const std::u16string& v) { w_.unicode(v); }
    void chars(const std::string& v, std::size_t n, const char* what) {
        if (v.size() != n)
            throw ArgumentException(std::string("A ") + what + " takes " + std::to_string(n) + " bytes, not " +
                                    std::to_string(v.size()) + ".");
        w_.bytes(std::span(reinterpret_cast<const std::uint8_t*>(v.data()), v.size()));
    }
    template <class T, class... A>
    void record(const T& v, const A&... a) {
        Layout<T>::fields(*this, v, a...);
    }
    void pascal(const std::string& v, std::size_t pad, const char* what) {
        pascal(std::span(reinterpret_cast<const std::uint8_t*>(v.data()), v.size()), pad, what);
    }
    void pascal(std::span<const std::uint8_t> v, std::size_t pad, const char* what) {
        if (v.size() > 255)
            throw ArgumentException(std::string("A ") + what + " takes at most 255 bytes, not " +
                                    std::to_string(v.size()) + ".");
        w_.pascal(v, pad);
    }
    void rect(const Rect& v) { w_.rect(v); }
    void versioned(const descriptor::Descriptor& v) { w_.bytes(descriptor::write_versioned(v)); }
    void descriptor(const descriptor::Descriptor& v) { descriptor::write(v, w_.bytes()); }
    void bytes(const std::vector<std::uint8_t>& v, std::uint64_t n, const char*) {
        const std::size_t size = static_cast<std::size_t>(n);
        w_.bytes(std::span(v).first(std::min(size, v.size())));
        if (size > v.size()) w_.zeros(size - v.size());
    }
    template <class F>
    void require(bool, F&&) {}
    void sized_bytes(const std::vector<std::uint8_t>& v) {
        fits<std::uint32_t>(v.size());
        w_.u32(static_cast<std::uint32_t>(v.size()));
        w_.bytes(v);
    }
    void rest(const std::vector<std::uint8_t>& v) { w_.bytes(v); }
    void path_records(const std::vector<PathRecord>& records, const std::vector<std::uint8_t>& tail) {
        write_path_records(records, w_.bytes());
        w_.bytes(tail);
    }
    void operator()(std::uint8_t v) { u8(v); }
    void operator()(std::int16_t v) { i16(v); }
    void operator()(std::uint16_t v) { u16(v); }
    void operator()(std::int32_t v) { i32(v); }
    void operator()(float v) { f32(v); }
    void operator()(double v) { f64(v); }
    template <class T, std::size_t N>
    void operator()(const std::array<T, N>& values) {
        for (const T& v : values) (*this)(v);
    }

    void constant(std::uint32_t v) { w_.u32(v); }
    template <class F>
    void constant(std::uint32_t v, F&&) {
        w_.u32(v);
    }
    void zeros(std::size_t n) { w_.zeros(n); }

    bool present(bool has, std::size_t) const { return has; }
    template <class T, class F>
    void optional(const std::optional<T>& v, std::type_identity_t<T> fallback, F&& field) {
        const T value = v.value_or(fallback);
        field(*this, value);
    }

    template <class N, class F>
    void sized(std::size_t pad, const char*, F&& body) {
        const std::size_t start = nested<N>(body);
        if (pad > 1) w_.pad_to(pad, start);
    }
    template <class N, class F>
    void sized_keeping_padding(std::size_t pad, const char*, std::size_t padding, bool kept, F&& body) {
        const std::size_t start = nested<N>(body);
        if (kept)
            w_.zeros(padding);
        else
            w_.pad_to(pad, start);
    }

    // A list short of the uncounted items gets default ones; one longer
    // than its count can say is refused, never cut.
    template <class N, class T, class F>
    void counted(const std::vector<T>& items, std::size_t, const char* what, F&& each, std::size_t uncounted = 0) {
        const std::size_t n = std::max(items.size(), uncounted) - uncounted;
        if (n > std::numeric_limits<N>::max())
            throw ArgumentException("A record holds at most " + std::to_string(std::numeric_limits<N>::max()) + " " +
                                    what + ".");
        if constexpr (sizeof(N) == 2)
            w_.u16(static_cast<std::uint16_t>(n));
        else
            w_.u32(static_cast<std::uint32_t>(n));
        for (const T& item : items) each(*this, item);
        const T blank{};
        for (std::size_t i = items.size(); i < uncounted; ++i) each(*this, blank);
    }
    template <class T, class F>
    void listed(const std::vector<T>& items, std::uint64_t, std::size_t, const char*, F&& each) {
        for (const T& item : items) each(*this, item);
    }
    template <class T, class F>
    void repeated(const std::vector<T>& items, std::size_t, F&& each, std::size_t = SIZE_MAX) {
        for (const T& item : items) each(*this, item);
    }
    template <class T, class F>
    bool fitting(const std::vector<T>& items, std::size_t, F&& each) {
        for (const T& item : items) each(*this, item);
        return false;
    }

    template <class F>
    bool marked(std::uint32_t marker, bool has, std::size_t, F&& body) {
        if (!has) return false;
        w_.u32(marker);
        body(*this);
        return true;
    }

private:
    // A placeholder count of type N, the record `body` writes, and the
    // count patched in; where the record starts.
    template <class N, class F>
    std::size_t nested(F&& body) {
        constexpr bool wide = sizeof(N) == 8;
        const std::size_t at = w_.placeholder(wide);
        const std::size_t start = w_.size();
        body(*this);
        const std::uint64_t n = w_.size() - start;
        fits<N>(n);
        w_.patch(at, n, wide);
        return start;
    }
    // A byte count its length word of type N can say; refused otherwise,
    // never cut.
    template <class N>
    static void fits(std::uint64_t n) {
        if (n > std::numeric_limits<N>::max())
            throw ArgumentException("A record of " + std::to_string(n) + " bytes does not fit its length word.");
    }

    Sink& w_;
};

using LayoutWriter = BasicLayoutWriter<ByteWriter>;

}  // namespace vemora::engine::psd::detail

// Reading and writing a record by its layout.
namespace vemora::engine::psd::layout {

// Fills `record` from the reader's next bytes (a ByteReader's or a
// StreamBytes').
template <class T, class Source, class... A>
void read_into(Source& r, T& record, const A&... a) {
    detail::BasicLayoutReader<Source> io(r);
    io.record(record, a...);
}

// The record the bytes hold; `what` names it in errors ("the 'lrFX'
// layer resource").
template <class T, class... A>
T read(std::span<const std::uint8_t> bytes, std::string what, const A&... a) {
    detail::ByteReader r(bytes, std::move(what));
    T record{};
    read_into(r, record, a...);
    return record;
}

// Writes `record` after what the writer holds.
template <class T, class... A>
void write_to(detail::ByteWriter& w, const T& record, const A&... a) {
    detail::LayoutWriter io(w);
    io.record(record, a...);
}

// The bytes of `record`.
template <class T, class... A>
std::vector<std::uint8_t> write(const T& record, const A&... a) {
    detail::ByteWriter w;
    write_to(w, record, a...);
    return std::move(w.bytes());
}

// How many bytes write() gives `record`, refusing what it refuses,
// without writing them.
template <class T, class... A>
std::size_t size(const T& record, const A&... a) {
    detail::ByteCounter c;
    detail::BasicLayoutWriter<detail::ByteCounter> io(c);
    io.record(record, a...);
    return c.size();
}

}  // namespace vemora::engine::psd::layout
