#include "deflate_scan.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace vemora::engine::formats::detail {

namespace {

[[noreturn]] void malformed(const char* what) {
    throw DeflateCompressorException(std::string("Deflate stream is malformed: ") + what + ".");
}

// Bits least significant first, as deflate packs them. Past the end it
// reads zeros, so a stream cut short fails when what it consumed is
// compared with the input (at every refill near the end, and after every
// header and block), never by reading outside the input.
class Bits {
public:
    explicit Bits(std::span<const std::uint8_t> s) : data_(s.data()), size_(s.size()) {}

    // At least 56 bits in the buffer afterwards.
    void refill() {
        if (pos_ + 8 <= size_) {
            std::uint64_t word;
            std::memcpy(&word, data_ + pos_, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            word = __builtin_bswap64(word);
#endif
            buf_ |= word << count_;
            const unsigned take = (63 - count_) >> 3;
            pos_ += take;
            count_ += take * 8;
            return;
        }
        // Zeros past the end may decode as symbols forever: stop there.
        check();
        while (count_ <= 56) {
            const std::uint64_t byte = pos_ < size_ ? data_[pos_] : 0;
            ++pos_;
            buf_ |= byte << count_;
            count_ += 8;
        }
    }
    std::uint32_t peek(unsigned n) const {
        return static_cast<std::uint32_t>(buf_ & ((std::uint64_t(1) << n) - 1));
    }
    void drop(unsigned n) {
        buf_ >>= n;
        count_ -= n;
    }
    std::uint32_t take(unsigned n) {
        const std::uint32_t v = peek(n);
        drop(n);
        return v;
    }
    // Bits consumed from the start.
    std::uint64_t position() const {
        return std::uint64_t(pos_) * 8 - count_;
    }
    void check() const {
        if (position() > std::uint64_t(size_) * 8) malformed("it ends inside a block");
    }
    void align() {
        drop(count_ & 7);
    }
    // Skips n whole bytes after align().
    void skip_bytes(std::uint64_t n) {
        const std::uint64_t at = position() / 8;
        if (n > size_ || at > size_ - n) malformed("a stored block runs past the end");
        pos_ = static_cast<std::size_t>(at + n);
        buf_ = 0;
        count_ = 0;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint64_t buf_ = 0;
    unsigned count_ = 0;
};

// A canonical Huffman code as a table indexed by the next `root` input
// bits, and, for the longer codes, subtables indexed by the bits after
// those (the primary table stays small enough for the first-level cache).
// An entry holds symbol << 8 | length; a subtable's entry in the primary
// table holds offset << 8 | its index bits << 4 (length 0); 0 where no
// code starts.
struct Code {
    static constexpr unsigned kRoot = 11;
    unsigned root = 1;
    std::vector<std::uint32_t> table;
    // For a literal/length code: per value of the next `root` bits, the
    // literals whose codes lie wholly in them, as bits << 8 | count (0 where
    // the first code is no short literal). A scan needs only how many
    // literals there are, and most of a block is literals: this takes
    // several per lookup.
    std::vector<std::uint32_t> literal_runs;

    // Follows the rules inflaters apply: an over-subscribed code is refused;
    // an incomplete one only when it has a single code of one bit, or, with
    // `allow_empty`, no codes at all.
    void build(const std::uint8_t* lengths, unsigned n, bool allow_empty) {
        unsigned count[16] = {};
        for (unsigned s = 0; s < n; ++s) ++count[lengths[s]];
        count[0] = 0;
        unsigned max = 15;
        while (max > 0 && count[max] == 0) --max;
        if (max == 0) {
            if (!allow_empty) malformed("a code has no symbols");
            root = 1;
            table.assign(2, 0);
            return;
        }
        int left = 1;
        for (unsigned len = 1; len <= 15; ++len) {
            left = (left << 1) - static_cast<int>(count[len]);
            if (left < 0) malformed("a code is over-subscribed");
        }
        if (left > 0 && max != 1) malformed("a code is incomplete");
        unsigned next[16] = {};
        for (unsigned len = 1, code = 0; len <= 15; ++len) {
            code = (code + count[len - 1]) << 1;
            next[len] = code;
        }
        root = std::min(max, kRoot);
        const unsigned primary = 1u << root, mask = primary - 1;
        // Reversed codes (deflate sends them most significant bit first).
        std::uint16_t reversed[288];
        std::uint8_t sub_bits[1u << kRoot] = {};
        for (unsigned s = 0; s < n; ++s) {
            const unsigned len = lengths[s];
            if (len == 0) continue;
            const unsigned code = next[len]++;
            unsigned r = 0;
            for (unsigned b = 0; b < len; ++b) r |= ((code >> b) & 1u) << (len - 1 - b);
            reversed[s] = static_cast<std::uint16_t>(r);
            if (len > root) {
                std::uint8_t& sb = sub_bits[r & mask];
                sb = static_cast<std::uint8_t>(std::max<unsigned>(sb, len - root));
            }
        }
        std::size_t size = primary;
        std::uint32_t offsets[1u << kRoot];
        for (unsigned p = 0; p < primary; ++p)
            if (sub_bits[p]) {
                offsets[p] = static_cast<std::uint32_t>(size);
                size += std::size_t(1) << sub_bits[p];
            }
        table.assign(size, 0);
        for (unsigned p = 0; p < primary; ++p)
            if (sub_bits[p]) table[p] = offsets[p] << 8 | unsigned(sub_bits[p]) << 4;
        for (unsigned s = 0; s < n; ++s) {
            const unsigned len = lengths[s];
            if (len == 0) continue;
            const std::uint32_t entry = s << 8 | len;
            const unsigned r = reversed[s];
            if (len <= root) {
                for (unsigned at = r; at < primary; at += 1u << len) table[at] = entry;
            } else {
                const unsigned p = r & mask, width = 1u << sub_bits[p];
                for (unsigned at = r >> root; at < width; at += 1u << (len - root)) table[offsets[p] + at] = entry;
            }
        }
    }

    void build_literal_runs() {
        literal_runs.assign(std::size_t(1) << root, 0);
        for (unsigned i = 0; i < (1u << root); ++i) {
            unsigned used = 0, count = 0;
            for (;;) {
                const std::uint32_t e = table[i >> used];
                const unsigned len = e & 15;
                if (len == 0 || len > root - used || (e >> 8) >= 256) break;
                used += len;
                ++count;
            }
            if (count) literal_runs[i] = used << 8 | count;
        }
    }

    unsigned decode(Bits& in) const {
        std::uint32_t e = table[in.peek(root)];
        if ((e & 15) == 0) {
            if (e == 0) malformed("an invalid code");
            e = table[(e >> 8) + (in.peek(root + ((e >> 4) & 15)) >> root)];
            if (e == 0) malformed("an invalid code");
        }
        in.drop(e & 15);
        return e >> 8;
    }
};

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint32_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Symbols of one compressed block up to its end-of-block code; adds what
// they inflate to to `out`.
void skip_symbols(Bits& stream, const Code& lit, const Code& dist, std::uint64_t& total) {
    // Locals, so that the compiler keeps them in registers.
    Bits in = stream;
    std::uint64_t out = total;
    const std::uint32_t* runs = lit.literal_runs.data();
    const unsigned root = lit.root;
    for (;;) {
        // One refill serves four runs of literals (of up to 11 bits each),
        // or a code of up to 15 bits; another a length's extra bits (5), a
        // distance code (15) and its extra bits (13).
        in.refill();
        std::uint32_t run = runs[in.peek(root)];
        if (run) {
            for (int k = 0; k < 4 && run; ++k) {
                in.drop(run >> 8);
                out += run & 0xFF;
                run = runs[in.peek(root)];
            }
            continue;
        }
        const unsigned s = lit.decode(in);
        if (s < 256) {
            ++out;
            continue;
        }
        if (s == 256) break;
        if (s > 285) malformed("an invalid length code");
        in.refill();
        const std::uint32_t length = kLengthBase[s - 257] + in.take(kLengthExtra[s - 257]);
        const unsigned d = dist.decode(in);
        if (d > 29) malformed("an invalid distance code");
        const std::uint32_t distance = kDistBase[d] + in.take(kDistExtra[d]);
        if (distance > out) malformed("a distance reaches before the start");
        out += length;
    }
    in.check();
    stream = in;
    total = out;
}

const Code& fixed_literals() {
    static const Code code = [] {
        std::uint8_t lengths[288];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        Code c;
        c.build(lengths, 288, false);
        c.build_literal_runs();
        return c;
    }();
    return code;
}

const Code& fixed_distances() {
    static const Code code = [] {
        // 32 codes make the code complete; the last two are refused when read.
        std::uint8_t lengths[32];
        std::memset(lengths, 5, 32);
        Code c;
        c.build(lengths, 32, false);
        return c;
    }();
    return code;
}

// The code lengths of a dynamic block into `lit` and `dist`.
void read_dynamic(Bits& in, Code& lengths_code, Code& lit, Code& dist) {
    in.refill();
    const unsigned hlit = in.take(5) + 257, hdist = in.take(5) + 1, hclen = in.take(4) + 4;
    if (hlit > 286 || hdist > 30) malformed("too many length or distance codes");
    static constexpr std::uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::uint8_t cl[19] = {};
    for (unsigned i = 0; i < hclen; ++i) {
        if (i % 16 == 0) in.refill();
        cl[order[i]] = static_cast<std::uint8_t>(in.take(3));
    }
    lengths_code.build(cl, 19, false);
    std::uint8_t lengths[286 + 30] = {};
    for (unsigned i = 0; i < hlit + hdist;) {
        in.refill();
        const unsigned s = lengths_code.decode(in);
        if (s < 16) {
            lengths[i++] = static_cast<std::uint8_t>(s);
            continue;
        }
        unsigned repeat;
        std::uint8_t value = 0;
        if (s == 16) {
            if (i == 0) malformed("a repeat with nothing before it");
            value = lengths[i - 1];
            repeat = 3 + in.take(2);
        } else if (s == 17) {
            repeat = 3 + in.take(3);
        } else {
            repeat = 11 + in.take(7);
        }
        if (i + repeat > hlit + hdist) malformed("code lengths run past their count");
        std::memset(lengths + i, value, repeat);
        i += repeat;
    }
    in.check();
    if (lengths[256] == 0) malformed("a block without an end-of-block code");
    lit.build(lengths, hlit, false);
    lit.build_literal_runs();
    dist.build(lengths + hlit, hdist, true);
}

}  // namespace

DeflateBlocks scan_deflate_blocks(std::span<const std::uint8_t> stream) {
    Bits in(stream);
    DeflateBlocks r;
    // The tables of the code-length, literal/length and distance codes,
    // kept across the blocks of the scan.
    std::array<Code, 3> dynamic;
    for (;;) {
        const std::uint64_t header = in.position();
        in.refill();
        const bool final = in.take(1) != 0;
        const unsigned type = in.take(2);
        if (type == 0) {
            in.align();
            in.refill();
            const std::uint32_t len = in.take(16), nlen = in.take(16);
            if ((len ^ 0xFFFFu) != nlen) malformed("a stored block's length does not match its complement");
            in.check();
            in.skip_bytes(len);
            r.output += len;
        } else if (type == 1) {
            skip_symbols(in, fixed_literals(), fixed_distances(), r.output);
        } else if (type == 2) {
            read_dynamic(in, dynamic[2], dynamic[0], dynamic[1]);
            skip_symbols(in, dynamic[0], dynamic[1], r.output);
        } else {
            malformed("a block of the reserved type");
        }
        if (final) {
            r.last_block = header;
            r.end = in.position();
            in.check();
            return r;
        }
    }
}

}  // namespace vemora::engine::formats::detail
