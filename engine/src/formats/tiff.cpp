// TIFF options and the libtiff glue; the encoder and decoder are in
// tiff_encode.cpp and tiff_decode.cpp.
#include "tiff_io.hpp"
#include "vemora/engine/formats/tiff_tags.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

namespace vemora::engine::formats {

// Grows a power-of-ten denominator until `v * den` is whole to within 1e-9, so 0.25 passes 2.5 at
// 10 and ends as 25/100, not reduced. Zero, negative values and NaN all fail `v > 0` and give 0/1.
TiffRational TiffRational::from(double v) {
    if (!(v > 0)) return {0, 1};
    // The loop also stops at a denominator of 1000000, or when another factor of ten would take
    // the numerator to 4e9 or more, near the 32-bit limit; the fraction is then rounded.
    std::uint32_t den = 1;
    while (den < 1000000 && std::fabs(v * den - std::round(v * den)) > 1e-9 && v * den * 10 < 4e9) den *= 10;
    return {static_cast<std::uint32_t>(std::round(v * den)), den};
}

namespace {

// The convergents of the continued fraction of `value` (>= 0) until one
// lies within `epsilon`, or the next would not fit `limit`.
std::pair<std::uint64_t, std::uint64_t> approximate_fraction(double value, double epsilon, std::uint64_t limit) {
    if (!std::isfinite(value) || !std::isfinite(epsilon) || epsilon < 0)
        throw ArgumentOutOfRangeException("The value and epsilon must be finite and epsilon not negative.");
    if (value > static_cast<double>(limit))
        throw OverflowException("The value " + std::to_string(value) + " does not fit a TIFF rational.");
    // p1/q1 is the current convergent and p0/q0 the one before it, seeded with 1/0 and 0/1 as the
    // recurrence needs. For 3.1416 with epsilon 0.01 the first pass gives 3/1, off by 0.1416; the
    // next has x about 7.06 and gives (7*3+1)/(7*1+0) = 22/7, off by 0.0013, and stops.
    std::uint64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double x = value;
    for (int i = 0; i < 64; ++i) {
        const double a = std::floor(x);
        const auto ai = static_cast<std::uint64_t>(a);
        const std::uint64_t p2 = ai * p1 + p0, q2 = ai * q1 + q0;
        // Tested before the shift below, so the last convergent that still fits stays in p1/q1 and
        // is returned even if it misses epsilon.
        if (p2 > limit || q2 > limit) break;
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
        if (std::fabs(value - static_cast<double>(p1) / static_cast<double>(q1)) <= epsilon) break;
        const double frac = x - a;
        // A zero remainder means the convergents have reached the end of the fraction; going on
        // would divide by zero.
        if (frac <= 0) break;
        x = 1 / frac;
    }
    if (q1 == 0) return {static_cast<std::uint64_t>(std::llround(value)), 1};
    return {p1, q1};
}

}  // namespace

// Negative values are turned away here because approximate_fraction does not check the sign. NaN
// passes this comparison and is caught there by the finite check. The 32-bit limit makes both
// casts lossless.
TiffRational TiffRational::approximate(double value, double epsilon) {
    if (value < 0)
        throw ArgumentOutOfRangeException("A TIFF rational cannot hold the negative value " + std::to_string(value) +
                                          ".");
    auto [p, q] = approximate_fraction(value, epsilon, 0xffffffffu);
    return {static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(q)};
}

// Works on the magnitude and puts the sign on the numerator, so the denominator stays positive.
// The limit 0x7fffffff keeps `-n` from overflowing.
TiffSRational TiffSRational::approximate(double value, double epsilon) {
    auto [p, q] = approximate_fraction(std::fabs(value), epsilon, 0x7fffffffu);
    const auto n = static_cast<std::int32_t>(p);
    return {value < 0 ? -n : n, static_cast<std::int32_t>(q)};
}

// Turns a preset into compression, photometric and bit depths; other fields keep their TiffOptions
// defaults. The length of the bits list is the number of samples per pixel, so {8, 8, 8, 8} is
// four 8-bit channels, and only the photometric tells RGBA from CMYK.
TiffOptions TiffOptions::from_expected_format(TiffExpectedFormat f, TiffByteOrder order) {
    TiffOptions o;
    o.byte_order = order;
    auto set = [&](TiffCompressions c, TiffPhotometrics p, std::vector<std::uint16_t> bits) {
        o.compression = c;
        o.photometric = p;
        o.bits_per_sample = std::move(bits);
    };
    using C = TiffCompressions;
    using P = TiffPhotometrics;
    switch (f) {
        // Only the byte order is applied; compression, photometric and bits stay as TiffOptions
        // sets them.
        case TiffExpectedFormat::Default:
            break;
        case TiffExpectedFormat::TiffLzwBw:
            set(C::Lzw, P::MinIsBlack, {1});
            break;
        case TiffExpectedFormat::TiffLzwRgb:
            set(C::Lzw, P::Rgb, {8, 8, 8});
            break;
        case TiffExpectedFormat::TiffLzwRgba:
            set(C::Lzw, P::Rgb, {8, 8, 8, 8});
            break;
        case TiffExpectedFormat::TiffLzwCmyk:
            set(C::Lzw, P::Separated, {8, 8, 8, 8});
            break;
        // The CCITT presets are one bit per pixel with zero as white, unlike the other bilevel
        // presets, where zero is black.
        case TiffExpectedFormat::TiffCcittFax3:
            set(C::CcittFax3, P::MinIsWhite, {1});
            break;
        case TiffExpectedFormat::TiffCcittFax4:
            set(C::CcittFax4, P::MinIsWhite, {1});
            break;
        case TiffExpectedFormat::TiffDeflateBw:
            set(C::AdobeDeflate, P::MinIsBlack, {1});
            break;
        case TiffExpectedFormat::TiffDeflateRgb:
            set(C::AdobeDeflate, P::Rgb, {8, 8, 8});
            break;
        case TiffExpectedFormat::TiffDeflateRgba:
            set(C::AdobeDeflate, P::Rgb, {8, 8, 8, 8});
            break;
        case TiffExpectedFormat::TiffCcitRle:
            set(C::CcittRle, P::MinIsWhite, {1});
            break;
        case TiffExpectedFormat::TiffJpegRgb:
            set(C::Jpeg, P::Rgb, {8, 8, 8});
            break;
        case TiffExpectedFormat::TiffJpegYCbCr:
            set(C::Jpeg, P::Ycbcr, {8, 8, 8});
            break;
        case TiffExpectedFormat::TiffNoCompressionBw:
            set(C::None, P::MinIsBlack, {1});
            break;
        case TiffExpectedFormat::TiffNoCompressionRgb:
            set(C::None, P::Rgb, {8, 8, 8});
            break;
        case TiffExpectedFormat::TiffNoCompressionRgba:
            set(C::None, P::Rgb, {8, 8, 8, 8});
            break;
        // Reached only by a number cast to the enum, since the sixteen named presets are handled
        // above.
        default:
            throw ArgumentException("TIFF expected format " + std::to_string(static_cast<int>(f)) +
                                    " is not one of 0 to 15.");
    }
    return o;
}

namespace detail {

namespace {

// A stream may return fewer bytes than asked, while libtiff takes a short count as a failed read,
// so this loops until the buffer is full or the stream returns 0. At the end of the data the
// shorter total is returned.
tmsize_t io_read(thandle_t h, void* buf, tmsize_t n) {
    auto* io = static_cast<TiffIo*>(h);
    try {
        std::size_t got = 0;
        auto* out = static_cast<std::uint8_t*>(buf);
        while (got < static_cast<std::size_t>(n)) {
            std::size_t r = io->stream.read(out + got, static_cast<std::size_t>(n) - got);
            if (r == 0) break;
            got += r;
        }
        return static_cast<tmsize_t>(got);
    } catch (...) {
        // An exception must not unwind through libtiff's C frames. It is parked in the shared
        // error state and libtiff gets its own failure value; the write, seek and size callbacks
        // do the same.
        io->error.pending = std::current_exception();
        return -1;
    }
}

tmsize_t io_write(thandle_t h, void* buf, tmsize_t n) {
    auto* io = static_cast<TiffIo*>(h);
    try {
        io->stream.write(buf, static_cast<std::size_t>(n));
        return n;
    } catch (...) {
        io->error.pending = std::current_exception();
        return -1;
    }
}

toff_t io_seek(thandle_t h, toff_t off, int whence) {
    auto* io = static_cast<TiffIo*>(h);
    try {
        SeekOrigin origin = whence == SEEK_CUR   ? SeekOrigin::Current
                            : whence == SEEK_END ? SeekOrigin::End
                                                 : SeekOrigin::Begin;
        // libtiff passes offsets unsigned, so a backward relative seek arrives as a huge number;
        // the cast to a signed type restores the minus sign.
        return static_cast<toff_t>(io->stream.seek(static_cast<std::int64_t>(off), origin));
    } catch (...) {
        io->error.pending = std::current_exception();
        return static_cast<toff_t>(-1);
    }
}

// Closing the TIFF leaves the stream open, as the stream belongs to whoever built the TiffIo.
int io_close(thandle_t) {
    return 0;
}

toff_t io_size(thandle_t h) {
    auto* io = static_cast<TiffIo*>(h);
    try {
        return static_cast<toff_t>(io->stream.length());
    } catch (...) {
        io->error.pending = std::current_exception();
        return 0;
    }
}

// Returning 0 tells libtiff that memory mapping is not available, so it goes through io_read
// instead.
int io_map(thandle_t, void**, toff_t*) {
    return 0;
}
void io_unmap(thandle_t, void*, toff_t) {}

// Keeps the first message only, since later ones are often consequences of it, and cuts the text
// at 511 characters. Returning 1 marks the error as handled, so libtiff does not call its global
// handler as well.
int on_error(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* error = static_cast<detail::CallbackError*>(user);
    if (error->message.empty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        error->message = (module ? std::string(module) + ": " : std::string()) + buf;
    }
    return 1;
}

// Drops the warning; the 1 also keeps libtiff's global handler from printing it.
int on_warning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

}  // namespace

// Opens a TIFF over the stream in `io`, with handlers set for this handle alone, so files open at
// the same time do not mix their errors. libtiff keeps pointers to `io` and `io.error`, so `io`
// must outlive this object and stay at its address.
TiffFile::TiffFile(TiffIo& io, const char* mode, std::int64_t max_alloc) : io_(io) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) throw OutOfMemoryException("Cannot start libtiff.");
    TIFFOpenOptionsSetErrorHandlerExtR(opts, on_error, &io.error);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, on_warning, nullptr);
    // Zero or a negative limit leaves libtiff's own default in force.
    if (max_alloc > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(max_alloc));
    tif_ =
        TIFFClientOpenExt("stream", mode, &io, io_read, io_write, io_seek, io_close, io_size, io_map, io_unmap, opts);
    // libtiff has copied the settings by now, so the options are freed whether or not the open
    // succeeded, and before the raise below.
    TIFFOpenOptionsFree(opts);
    if (!tif_)
        io.error.raise<TiffImageException>(std::string("Cannot ") + (mode[0] == 'r' ? "read" : "write") + " TIFF");
}

// The name belongs to libtiff and must not be freed. An unregistered code gives "unknown".
const char* compression_name(TiffCompressions c) {
    const TIFFCodec* codec = TIFFFindCODEC(static_cast<std::uint16_t>(c));
    return codec ? codec->name : "unknown";
}

// The XP tags' UTF-16LE as UTF-8: pairs of surrogates make one character
// beyond the first 64K, a lone one U+FFFD.
std::string from_ucs2(const std::uint8_t* p, std::uint32_t n) {
    std::string out;
    // Reading past the end gives 0, which is no low surrogate, so the lookahead below needs no
    // bounds check and a high surrogate at the very end becomes U+FFFD.
    auto unit = [&](std::uint32_t i) -> std::uint32_t { return i + 1 < n ? p[i] | p[i + 1] << 8 : 0; };
    for (std::uint32_t i = 0; i + 1 < n; i += 2) {
        std::uint32_t u = unit(i);
        if (!u) break;
        if (u >= 0xd800 && u < 0xdc00 && unit(i + 2) >= 0xdc00 && unit(i + 2) < 0xe000) {
            // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as F0
            // 9F 98 80. The extra step of `i` keeps the low half from being read again as a lone
            // surrogate.
            u = 0x10000 + ((u - 0xd800) << 10) + (unit(i + 2) - 0xdc00);
            i += 2;
        } else if (u >= 0xd800 && u < 0xe000) {
            u = 0xfffd;
        }
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xc0 | u >> 6), out += static_cast<char>(0x80 | (u & 0x3f));
        } else if (u < 0x10000) {
            out += static_cast<char>(0xe0 | u >> 12), out += static_cast<char>(0x80 | ((u >> 6) & 0x3f)),
                out += static_cast<char>(0x80 | (u & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | u >> 18), out += static_cast<char>(0x80 | ((u >> 12) & 0x3f)),
                out += static_cast<char>(0x80 | ((u >> 6) & 0x3f)), out += static_cast<char>(0x80 | (u & 0x3f));
        }
    }
    return out;
}

// The XP tags hold UTF-16LE; plain ASCII and Latin-1 map one to one,
// other UTF-8 is decoded.
std::vector<std::uint8_t> ucs2(const std::string& s) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = c;
        // The top bits of the lead byte give the sequence length; a byte that is no lead counts as
        // 1.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence that would run past the end of the string is not decoded; its lead byte
        // becomes a character by itself.
        if (n > 1 && i + static_cast<std::size_t>(n) <= s.size()) {
            // The mask strips the length bits: for C3 A9, n is 2, C3 & 0x1F is 3, and 3 << 6 |
            // 0x29 gives E9, stored as E9 00.
            cp = c & (0x7f >> n);
            for (int k = 1; k < n; ++k)
                cp = cp << 6 | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3f);
        } else {
            n = 1;
        }
        i += static_cast<std::size_t>(n);
        auto unit = [&](std::uint32_t u) { out.push_back(std::uint8_t(u)), out.push_back(std::uint8_t(u >> 8)); };
        if (cp >= 0x10000) {
            // The reverse of the pairing in from_ucs2: 0x1F600 less 0x10000 is 0xF600, which
            // splits into D83D and DE00.
            cp -= 0x10000;
            unit(0xd800 + (cp >> 10)), unit(0xdc00 + (cp & 0x3ff));
        } else {
            unit(cp);
        }
    }
    // The two-byte terminator is added even to an empty string, and from_ucs2 stops at it.
    out.push_back(0), out.push_back(0);
    return out;
}

// Asks a throwaway TIFF in memory whether libtiff knows the tag. No XP or extra tags are
// registered on it, so the answer covers just the fields libtiff brings itself. `f` is declared
// last so that it is destroyed before the `io` and `scratch` it uses.
bool libtiff_writes(std::uint16_t tag) {
    MemoryStream scratch;
    TiffIo io{scratch, {}};
    TiffFile f(io, "wl", 0);
    return TIFFFindField(f.get(), tag, TIFF_ANY) != nullptr;
}

namespace {

// libtiff keeps the names of the fields it is told about; these live as
// long as the process.
const char* field_name(std::uint16_t tag) {
    static std::mutex lock;
    static std::map<std::uint16_t, std::string> names;
    // The map is shared by the whole process, so threads writing different files meet here. Map
    // nodes do not move on insertion, which keeps earlier `c_str()` pointers valid after the lock
    // is released.
    std::lock_guard<std::mutex> hold(lock);
    auto [it, added] = names.try_emplace(tag, "Tag" + std::to_string(tag));
    return it->second.c_str();
}

// Unpacks the tag's bytes into a typed, aligned array, the form in which libtiff expects numeric
// values.
template <class V>
std::vector<V> native_values(const TiffTag& tag) {
    TiffByteReader reader(tag.data);
    return reader.read_array<V>(0, tag.count);
}

// Rationals go to libtiff as floats, which it turns back into fractions.
template <class R>
std::vector<float> rational_floats(const TiffTag& tag) {
    TiffByteReader reader(tag.data);
    std::vector<float> out;
    // A zero denominator becomes 0 here, avoiding a division by zero.
    for (const R& r : reader.read_array<R>(0, tag.count))
        out.push_back(r.denominator ? static_cast<float>(r.value()) : 0.0f);
    return out;
}

}  // namespace

// Declares each tag to libtiff, then sets its values. A failure throws at once, with the tags
// before it already set on `tif`.
void write_extra_tags(TIFF* tif, const std::vector<TiffTag>& tags) {
    for (const TiffTag& tag : tags) {
        // Must run before the declaration below, which would make each tag known. For the same
        // reason an id that occurs twice in `tags` is refused the second time.
        if (TIFFFindField(tif, tag.id, TIFF_ANY))
            throw ArgumentException("The TIFF tag " + std::to_string(tag.id) +
                                    " is one the encoder writes from its own data; it cannot be set as an entry.");
        if (!tag.is_valid() || tag.type == TiffDataTypes::Ifd)
            throw ArgumentException("The TIFF tag " + std::to_string(tag.id) + " cannot be written as it is.");
        // TIFF_VARIABLE2 with the pass-count flag makes TIFFSetField expect a 32-bit count and
        // then a pointer, which is how `set` calls it. The declared type also fixes what the
        // pointer must refer to, so it has to agree with the switch below.
        const TIFFFieldInfo info[] = {{tag.id, TIFF_VARIABLE2, TIFF_VARIABLE2, static_cast<TIFFDataType>(tag.type),
                                       FIELD_CUSTOM, 1, 1, const_cast<char*>(field_name(tag.id))}};
        if (TIFFMergeFieldInfo(tif, info, 1) != 0)
            throw TiffImageException("TIFF tag " + std::to_string(tag.id) + " could not be declared.");
        // TIFFSetField copies the array before it returns, so the temporary vectors passed in
        // below live long enough.
        auto set = [&](const void* values) {
            if (!TIFFSetField(tif, tag.id, tag.count, values))
                throw TiffImageException("TIFF tag " + std::to_string(tag.id) + " was refused.");
        };
        using T = TiffDataTypes;
        switch (tag.type) {
            case T::Short:
                set(native_values<std::uint16_t>(tag).data());
                break;
            case T::SShort:
                set(native_values<std::int16_t>(tag).data());
                break;
            case T::Long:
                set(native_values<std::uint32_t>(tag).data());
                break;
            case T::SLong:
                set(native_values<std::int32_t>(tag).data());
                break;
            case T::Float:
                set(native_values<float>(tag).data());
                break;
            case T::Double:
                set(native_values<double>(tag).data());
                break;
            case T::Rational:
                set(rational_floats<TiffRational>(tag).data());
                break;
            case T::SRational:
                set(rational_floats<TiffSRational>(tag).data());
                break;
            default:  // bytes and text as they are
                set(tag.data.data());
                break;
        }
    }
}

// The -3 is TIFF_VARIABLE2, so these tags too are set with a 32-bit count and a pointer, the count
// being in bytes.
void register_xp_tags(TIFF* tif) {
    static const TIFFFieldInfo info[] = {
        {40091, -3, -3, TIFF_BYTE, FIELD_CUSTOM, 1, 1, const_cast<char*>("XPTitle")},
        {40092, -3, -3, TIFF_BYTE, FIELD_CUSTOM, 1, 1, const_cast<char*>("XPComment")},
        {40093, -3, -3, TIFF_BYTE, FIELD_CUSTOM, 1, 1, const_cast<char*>("XPAuthor")},
        {40094, -3, -3, TIFF_BYTE, FIELD_CUSTOM, 1, 1, const_cast<char*>("XPKeywords")},
        {40095, -3, -3, TIFF_BYTE, FIELD_CUSTOM, 1, 1, const_cast<char*>("XPSubject")},
    };
    // One lookup stands for the group because all five are merged in one call; calling this again
    // on the same handle adds nothing.
    if (!TIFFFindField(tif, kXpTags[0], TIFF_BYTE)) TIFFMergeFieldInfo(tif, info, 5);
}

// Lowest value and width of L*, a* and b* in the ITU encoding: 0 to 100, -85 to 85 and -75 to 125.
constexpr double kItuLow[3] = {0, -85, -75}, kItuRange[3] = {100, 170, 200};

std::uint32_t itu_from_lab(std::uint32_t v, int k, std::uint32_t full) {
    const double ab = (static_cast<double>(v) - (full + 1) / 2) * 256.0 / (full + 1);
    const double u = (ab - kItuLow[k]) / kItuRange[k] * full;
    return static_cast<std::uint32_t>(std::clamp(std::lround(u), 0L, static_cast<long>(full)));
}

// The inverse of itu_from_lab up to rounding and clamping: 96 with `k` 2 and `full` 255 is b*
// 0.29, which goes back to 128. A value clamped on the way in comes back as the edge of the ITU
// range.
std::uint32_t lab_from_itu(std::uint32_t v, int k, std::uint32_t full) {
    const double ab = kItuLow[k] + static_cast<double>(v) / full * kItuRange[k];
    const double u = ab * (full + 1) / 256.0 + (full + 1) / 2;
    return static_cast<std::uint32_t>(std::clamp(std::lround(u), 0L, static_cast<long>(full)));
}

}  // namespace detail

}  // namespace vemora::engine::formats
