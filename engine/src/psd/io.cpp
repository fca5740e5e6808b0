/*
 * Turns big-endian data into values, with each Reader and ByteReader read checked against the
 * bytes left, and holds the buffered stream writer and the UTF-8/UTF-16 conversions. Small reads
 * in Reader go through take(), which checks the limit, calls fill() when the buffer lacks the
 * bytes, and advances pos_. Limits nest: push_limit() narrows limit_ and returns the old end,
 * which the caller hands to pop_limit() when the section is done. Failed reads leave as exceptions
 * whose text carries the offset. StreamWriter keeps small writes in memory, so flush() has to be
 * the last call; its destructor writes nothing.
 */
#include "io.hpp"

#include <algorithm>

namespace vemora::engine::psd::detail {

namespace {

std::string offset_error(std::int64_t offset, const std::string& what) {
    return "Cannot read the PSD document: " + what + " (at offset " + std::to_string(offset) + ").";
}

// A length byte and that many bytes, then the padding to a multiple of
// `pad` that the bytes left hold.
template <class Source>
std::vector<std::uint8_t> read_pascal(Source& r, std::size_t pad) {
    const std::size_t n = r.u8();
    std::vector<std::uint8_t> s = r.bytes(n);
    // The length byte counts towards the multiple: with pad 4 and n = 5 the total is 6, so two
    // padding bytes follow; an empty string with pad 2 takes one.
    std::size_t total = 1 + n;
    // Stopping at done() accepts a last string whose padding was left off, where reading on would
    // raise an overrun.
    while (pad > 1 && total % pad && !r.done()) {
        r.u8();
        ++total;
    }
    return s;
}

}  // namespace

void fail_at(std::int64_t offset, const std::string& what) {
    throw ImageLoadException(offset_error(offset, what));
}

void overrun_at(std::int64_t offset, const std::string& what) {
    throw ByteOverrun(offset_error(offset, what));
}

Reader::Reader(Stream& stream, std::int64_t size) : stream_(stream), size_(size), limit_(size) {}

std::int64_t Reader::push_limit(std::int64_t end, const char* what) {
    // Keeps pos_ <= limit_, which remaining() relies on. An end equal to pos_ is allowed and makes
    // an empty section.
    if (end < pos_ || end > limit_)
        fail(std::string(what) + " ends at " + std::to_string(end) + ", outside its enclosing area (which ends at " +
             std::to_string(limit_) + ")");
    std::int64_t old = limit_;
    limit_ = end;
    return old;
}

void Reader::seek(std::int64_t pos) {
    // The limit itself is a valid position: within() seeks there when its body is finished.
    if (pos < 0 || pos > limit_) fail("position " + std::to_string(pos) + " is outside the data");
    pos_ = pos;
}

void Reader::require(std::uint64_t n, const char* what) {
    // Compared unsigned, so a huge 64-bit length from the file cannot turn negative and pass.
    if (n > static_cast<std::uint64_t>(remaining()))
        fail(std::string(what) + " needs " + std::to_string(n) + " bytes but only " + std::to_string(remaining()) +
             " remain" + (limit_ == size_ ? " in the file" : " in its section"));
}

void Reader::skip(std::uint64_t n, const char* what) {
    require(n, what);
    pos_ += static_cast<std::int64_t>(n);
}

void Reader::fill(std::int64_t pos, std::size_t want) {
    constexpr std::size_t chunk = 64 * 1024;
    std::size_t n = std::max(want, chunk);
    // Read-ahead is cut at the end of the file, not at limit_, so the buffer still serves reads
    // after the current section.
    n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), size_ - pos));
    if (buf_.size() < n) buf_.resize(n);
    // read_at() may give fewer bytes than asked, and buf_ never shrinks, so buf_len_ alone says
    // how much of it is valid.
    buf_len_ = stream_.read_at(pos, buf_.data(), n);
    buf_pos_ = pos;
}

// The pointer leads into buf_ and holds only until a later take() refills it, so callers decode or
// copy at once.
const std::uint8_t* Reader::take(std::size_t n, const char* what) {
    require(n, what);
    // A seek can put pos_ before or past the buffered range. With bytes 0 to 65535 buffered,
    // take(4) at 65534 would end at 65538, so the buffer is refilled from 65534.
    if (pos_ < buf_pos_ || pos_ + static_cast<std::int64_t>(n) > buf_pos_ + static_cast<std::int64_t>(buf_len_)) {
        fill(pos_, n);
        if (buf_len_ < n) fail(std::string(what) + ": the file ends early");
    }
    const std::uint8_t* p = buf_.data() + (pos_ - buf_pos_);
    pos_ += static_cast<std::int64_t>(n);
    return p;
}

std::uint16_t Reader::u16(const char* what) {
    const std::uint8_t* p = take(2, what);
    return std::uint16_t((p[0] << 8) | p[1]);
}
std::uint32_t Reader::u32(const char* what) {
    const std::uint8_t* p = take(4, what);
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint64_t Reader::u64(const char* what) {
    std::uint64_t hi = u32(what);
    return (hi << 32) | u32(what);
}
double Reader::f64(const char* what) {
    std::uint64_t v = u64(what);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

void Reader::read(void* dst, std::size_t n, const char* what) {
    require(n, what);
    // Larger reads go straight into dst and leave the buffer alone; it stays usable because take()
    // compares absolute positions.
    if (n <= 4096) {
        std::memcpy(dst, take(n, what), n);
        return;
    }
    if (stream_.read_at(pos_, dst, n) != n) fail(std::string(what) + ": the file ends early");
    pos_ += static_cast<std::int64_t>(n);
}

std::vector<std::uint8_t> Reader::bytes(std::uint64_t n, const char* what) {
    // Checked before the allocation, so a damaged length fails here instead of asking for
    // gigabytes.
    require(n, what);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
    if (n) read(out.data(), out.size(), what);
    return out;
}

bool Reader::peek(void* dst, std::size_t n) {
    // False covers only the limit; a stream that ends before its stated size still throws from
    // take().
    if (static_cast<std::uint64_t>(remaining()) < n) return false;
    std::int64_t at = pos_;
    std::memcpy(dst, take(n, "data"), n);
    pos_ = at;
    return true;
}

namespace {

std::string byte_error(const std::string& what, const std::string& why, std::size_t pos, std::size_t size) {
    return "Cannot read " + what + ": " + why + " (at byte " + std::to_string(pos) + " of " + std::to_string(size) +
           ").";
}

}  // namespace

std::string ByteReader::what() const {
    return named_block_ ? "the '" + fourcc_string(block_) + "' block" : what_;
}

void ByteReader::fail(const std::string& why) const {
    throw ImageLoadException(byte_error(what(), why, pos_, data_.size()));
}

void ByteReader::overrun(const std::string& why) const {
    throw ByteOverrun(byte_error(what(), why, pos_, data_.size()));
}

std::u16string ByteReader::unicode() {
    const std::uint32_t n = u32();
    // Halving what remains avoids doubling n, which would wrap in 32 bits: 0x80000000 * 2 is 0.
    // With 5 bytes left, 2 characters are the most that fit.
    if (n > remaining() / 2) fail("a string of " + std::to_string(n) + " characters does not fit");
    std::u16string s(n, u'\0');
    for (auto& c : s) c = static_cast<char16_t>(u16());
    return s;
}

std::vector<std::uint8_t> ByteReader::pascal(std::size_t pad) {
    return read_pascal(*this, pad);
}

std::vector<std::uint8_t> StreamBytes::pascal(std::size_t pad) {
    return read_pascal(*this, pad);
}

// The offset is the file's, so the error says what the section has left.
void StreamBytes::overrun(const std::string& why) const {
    overrun_at(r_.pos(), what_ + ": " + why + "; " + std::to_string(r_.remaining()) + " bytes remain in its section");
}

void StreamWriter::write(const void* p, std::size_t n) {
    constexpr std::size_t cap = 1 << 20;
    written_ += n;
    // Waiting bytes go out before a large block is written directly, which keeps the order, and
    // buf_ never grows past cap.
    if (buf_.size() + n > cap) flush();
    if (n >= cap) {
        stream_.write(p, n);
        return;
    }
    const auto* b = static_cast<const std::uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
}

void StreamWriter::flush() {
    if (!buf_.empty()) stream_.write(buf_.data(), buf_.size());
    buf_.clear();
}

std::string utf16_to_utf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t c = s[i];
        // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A surrogate without its partner has no UTF-8 form, so it becomes U+FFFD.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        std::uint32_t c = 0xFFFD;
        // The lead byte's high bits give the length; 0 marks a byte that cannot start a sequence,
        // such as a continuation byte.
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            ++i;
        } else {
            // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three,
            // 0x07 for four.
            c = len == 1 ? b : b & (0x7F >> len);
            bool ok = true;
            for (std::size_t k = 1; k < len; ++k) {
                const auto t = static_cast<std::uint8_t>(s[i + k]);
                if ((t >> 6) != 2) ok = false;
                c = (c << 6) | (t & 0x3F);
            }
            if (!ok) c = 0xFFFD;
            // A broken sequence gives up only its lead byte, so E2 41 42 yields U+FFFD, 'A', 'B'
            // and no readable text is lost.
            i += ok ? len : 1;
        }
        if (c >= 0x10000) {
            // The reverse of the pairing above: 0x1F600 leaves 0xF600, which splits into D83D and
            // DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

}  // namespace vemora::engine::psd::detail
