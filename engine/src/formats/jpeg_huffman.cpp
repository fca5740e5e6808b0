/*
 * Turns quantized 8x8 blocks into the Huffman coded data of a baseline JPEG, with tables fitted to
 * the image. Blocks are first packed by pack_jpeg_block into a mask and their nonzero values;
 * count_jpeg_symbols then tallies the symbols, optimal_huffman_table builds a table from a tally,
 * and encode_jpeg_blocks writes the bits. Counting and writing run the same walk with different
 * sinks, so tables built from the counts of the same blocks and layout hold every symbol the
 * writer asks for.
 */
#include "jpeg_huffman.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <bit>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vemora::engine::formats::detail {

namespace {

// The natural index of each coefficient in zigzag order.
constexpr std::array<std::uint8_t, 64> zigzag_order() {
    // Built at compile time from the diagonals. On s = 2, an even one, y runs from 2 down to 0 and
    // gives the natural indexes 16, 9, 2; odd diagonals run the other way, so s = 1 gives 1, 8.
    std::array<std::uint8_t, 64> z{};
    int i = 0;
    for (int s = 0; s < 15; ++s) {  // the anti-diagonals x + y = s, alternating direction
        const int lo = s < 8 ? 0 : s - 7, hi = s < 8 ? s : 7;
        if (s % 2 == 0)
            for (int y = hi; y >= lo; --y) z[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(y * 8 + s - y);
        else
            for (int y = lo; y <= hi; ++y) z[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(y * 8 + s - y);
    }
    return z;
}
constexpr std::array<std::uint8_t, 64> kZigzag = zigzag_order();

// The zigzag index of each natural one.
constexpr std::array<std::uint8_t, 64> natural_to_zigzag() {
    std::array<std::uint8_t, 64> n{};
    for (std::size_t z = 0; z < 64; ++z) n[kZigzag[z]] = static_cast<std::uint8_t>(z);
    return n;
}
constexpr std::array<std::uint8_t, 64> kZigzagIndex = natural_to_zigzag();

// A bit for each coefficient that is not zero, in natural order.
std::uint64_t nonzero_mask(const std::int16_t* k) {
#if defined(__SSE2__)
    // Each round tests 16 coefficients. The comparison gives 0xFFFF or 0, which packing with
    // saturation keeps as 0xFF or 0, and the inverted byte mask then has a 1 for each value that
    // is not zero. The loads need no alignment.
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 16 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 16 * i + 8));
        // one byte per coefficient, 0xFF where it is zero
        const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        mask |= std::uint64_t(~static_cast<unsigned>(_mm_movemask_epi8(zeros)) & 0xFFFFu) << (16 * i);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 64; ++i) mask |= std::uint64_t(k[i] != 0) << i;
    return mask;
#endif
}

// Walks the symbols of the packed blocks in stream order:
// sink.symbol(dc, table, symbol, extra bits, their count) for each.
template <class Sink>
void walk_blocks(const std::int16_t* p, std::size_t mcus, const JpegMcuLayout& layout, Sink& sink) {
    const std::size_t per_mcu = layout.component.size();
    // The predictions start at zero in each call, as a decoder resets them at the start of a scan
    // and after a restart marker. One call must therefore cover exactly one such stretch.
    std::array<int, 4> last_dc{};
    for (std::size_t m = 0; m < mcus; ++m) {
        for (std::size_t b = 0; b < per_mcu; ++b) {
            sink.begin_block();
            std::uint64_t mask = 0;
            // The first four values of a packed block are its mask, lowest 16 bits first, as
            // pack_jpeg_block stores them. The cast to unsigned keeps a set top bit from spreading
            // into the higher parts.
            for (int i = 0; i < 4; ++i) mask |= std::uint64_t(static_cast<std::uint16_t>(*p++)) << (16 * i);
            int& prediction = last_dc[static_cast<std::size_t>(layout.component[b])];
            const int dc = *p++;
            const int diff = dc - prediction;
            prediction = dc;
            int bits = std::bit_width(static_cast<unsigned>(diff < 0 ? -diff : diff));
            if (bits > 11) throw JpegException("Cannot write JPEG: a DC difference is beyond the baseline range.");
            // The symbol is the number of bits of the difference, and the bits themselves follow.
            // A negative value is sent less one, of which the writer keeps the low bits: -3 has 2
            // bits, and the low 2 bits of -4 are 00.
            sink.symbol(true, layout.dc_table[b], bits, diff < 0 ? diff - 1 : diff, bits);
            const int ac = layout.ac_table[b];
            int last = 0;  // the zigzag index of the last coefficient coded
            // Visits the set bits from low to high, the order in which the values were packed. The
            // DC bit is masked out, since its value was read above.
            for (std::uint64_t rest = mask & ~std::uint64_t(1); rest; rest &= rest - 1) {
                const int z = std::countr_zero(rest);
                int run = z - last - 1;
                last = z;
                // A symbol holds a run of at most 15 zeros, so longer ones are shortened by 0xF0
                // symbols of 16 zeros each. If -5 stands at index 20 right after the DC, the run
                // of 19 becomes one 0xF0 and a run of 3, and the symbol is 0x33: run 3, size 3.
                for (; run > 15; run -= 16) sink.symbol(false, ac, 0xF0, 0, 0);
                const int v = *p++;
                bits = std::bit_width(static_cast<unsigned>(v < 0 ? -v : v));
                if (bits > 10) throw JpegException("Cannot write JPEG: a coefficient is beyond the baseline range.");
                sink.symbol(false, ac, run << 4 | bits, v < 0 ? v - 1 : v, bits);
            }
            // A block whose last coefficient is at index 63 is complete, so it gets no end symbol.
            if (last != 63) sink.symbol(false, ac, 0, 0, 0);  // end of block
        }
    }
}

// The sink of the first pass: it counts symbols by table and ignores the extra bits, which are not
// Huffman coded.
struct Counter {
    JpegSymbolCounts& counts;
    void begin_block() {}
    void symbol(bool dc, int table, int symbol, int, int) {
        auto& t = dc ? counts.dc : counts.ac;
        ++t[static_cast<std::size_t>(table)][static_cast<std::size_t>(symbol)];
    }
};

// The codes of a table, indexed by symbol. Codes of one length are consecutive, and the next one
// is doubled on the way to a longer length: three codes of length 2 are 00, 01, 10, and the first
// of length 3 is 110. A size of 0 marks a symbol the table lacks.
struct Codes {
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> size{};
    explicit Codes(const JpegHuffmanTable& t) {
        unsigned next = 0;
        std::size_t k = 0;
        for (int len = 1; len <= 16; ++len, next <<= 1)
            for (int i = 0; i < t.bits[static_cast<std::size_t>(len)] && k < t.values.size(); ++i, ++k, ++next) {
                code[t.values[k]] = static_cast<std::uint16_t>(next);
                size[t.values[k]] = static_cast<std::uint8_t>(len);
            }
    }
};

// The sink of the second pass. Bits gather in `bits` and leave four bytes at a time. The two code
// arrays are held by reference and must outlive the writer.
struct Writer {
    std::vector<std::uint8_t> out;
    std::size_t size = 0;  // bytes of `out` written
    const std::array<Codes, 4>& dc;
    const std::array<Codes, 4>& ac;
    std::uint64_t bits = 0;
    int count = 0;  // bits waiting in the low end of `bits`, fewer than 32

    Writer(const std::array<Codes, 4>& dc_codes, const std::array<Codes, 4>& ac_codes) : dc(dc_codes), ac(ac_codes) {}

    // A block takes at most 64 symbols of 16 + 11 bits: room for them, every
    // byte stuffed.
    void begin_block() {
        // 64 * 27 bits are 216 bytes, 432 when all are stuffed, and with the margin 448. Since the
        // room is made once per block, put can store without a check of its own.
        constexpr std::size_t kMost = 64 * 27 / 8 * 2 + 16;
        if (out.size() - size < kMost) out.resize(std::max(out.size() * 2, size + kMost));
    }
    // With at most 31 bits waiting and 27 added, 58 are in use, so no waiting bit is shifted out
    // of the 64. Bits already written may remain above `count`; they are cut off by the casts.
    void put(std::uint32_t value, int n) {  // n <= 27
        bits = bits << n | value;
        count += n;
        if (count < 32) return;
        count -= 32;
        const auto word = static_cast<std::uint32_t>(bits >> count);
        std::uint8_t* p = out.data() + size;
        // A byte 0xFF is followed by a stuffed zero, so no marker is seen.
        if (((~word - 0x01010101u) & word & 0x80808080u) == 0) {
            p[0] = static_cast<std::uint8_t>(word >> 24);
            p[1] = static_cast<std::uint8_t>(word >> 16);
            p[2] = static_cast<std::uint8_t>(word >> 8);
            p[3] = static_cast<std::uint8_t>(word);
            size += 4;
            return;
        }
        for (int shift = 24; shift >= 0; shift -= 8) {
            const auto byte = static_cast<std::uint8_t>(word >> shift);
            out[size++] = byte;
            if (byte == 0xFF) out[size++] = 0;
        }
    }
    void symbol(bool is_dc, int table, int symbol, int extra, int extra_bits) {
        const Codes& c = (is_dc ? dc : ac)[static_cast<std::size_t>(table)];
        const int n = c.size[static_cast<std::size_t>(symbol)];
        if (n == 0) throw JpegException("Cannot write JPEG: a Huffman table lacks a symbol it was made for.");
        const std::uint32_t code = c.code[static_cast<std::size_t>(symbol)];
        // The code goes first and the extra bits behind it. The mask is needed because a negative
        // `extra` has all its upper bits set, which would spoil the code.
        put(code << extra_bits | (static_cast<std::uint32_t>(extra) & ((1u << extra_bits) - 1)), n + extra_bits);
    }
    std::vector<std::uint8_t> finish() {
        begin_block();
        // The last byte is filled up with ones, as JPEG asks. With 3 bits waiting, five ones are
        // added; if this makes 32 bits, put writes them and the loop below finds nothing left.
        if (count % 8) put((1u << (8 - count % 8)) - 1, 8 - count % 8);
        for (; count; count -= 8) {
            const auto byte = static_cast<std::uint8_t>(bits >> (count - 8));
            out[size++] = byte;
            if (byte == 0xFF) out[size++] = 0;
        }
        out.resize(size);
        return std::move(out);
    }
};

}  // namespace

// Writes four mask values and then the nonzero coefficients in zigzag order, and returns how many
// values that makes. `out` needs room for 68. The DC bit is set from the start, so the DC is
// stored even when it is zero, and a block takes at least 5 values.
std::size_t pack_jpeg_block(const std::int16_t* natural, std::int16_t* out) {
    std::uint64_t zigzag = 1;
    for (std::uint64_t m = nonzero_mask(natural); m; m &= m - 1)
        zigzag |= std::uint64_t(1) << kZigzagIndex[static_cast<std::size_t>(std::countr_zero(m))];
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(zigzag >> (16 * i)));
    std::size_t n = 4;
    for (std::uint64_t m = zigzag; m; m &= m - 1) out[n++] = natural[kZigzag[static_cast<std::size_t>(std::countr_zero(m))]];
    return n;
}

// Adds up tallies taken by separate calls, in whatever order, so one set of tables can serve them
// all.
JpegSymbolCounts& JpegSymbolCounts::operator+=(const JpegSymbolCounts& other) {
    for (std::size_t t = 0; t < 4; ++t)
        for (std::size_t s = 0; s < 256; ++s) {
            dc[t][s] += other.dc[t][s];
            ac[t][s] += other.ac[t][s];
        }
    return *this;
}

// Builds a Huffman code, limits it to 16 bits and lists the symbols from short codes to long. A
// single symbol is paired with the reserved code point: both get length 1, the reserved one is
// dropped, and the symbol keeps the code 0.
JpegHuffmanTable optimal_huffman_table(const std::array<std::uint64_t, 256>& counts) {
    JpegHuffmanTable table;
    constexpr int kMaxLength = 256;  // before limiting to 16: a tree of 257 leaves is at most 256 deep
    std::array<std::uint64_t, 257> freq{};
    std::copy(counts.begin(), counts.end(), freq.begin());
    // Nothing counted gives an empty table. The search for the longest code below relies on there
    // being at least one.
    if (std::all_of(counts.begin(), counts.end(), [](std::uint64_t c) { return c == 0; })) return table;
    // JPEG does not allow a code of ones only. This extra entry takes that place: with the lowest
    // count and, on ties, the highest index, it is merged first and ends among the deepest leaves.
    freq[256] = 1;  // the reserved code point
    std::array<int, 257> size{}, others;
    others.fill(-1);
    // Merge the two least frequent trees until one is left; the code size
    // of a symbol is the depth of its leaf.
    for (;;) {
        int c1 = -1, c2 = -1;
        std::uint64_t v = std::numeric_limits<std::uint64_t>::max();
        for (int i = 0; i <= 256; ++i)
            if (freq[static_cast<std::size_t>(i)] && freq[static_cast<std::size_t>(i)] <= v)
                v = freq[static_cast<std::size_t>(i)], c1 = i;
        v = std::numeric_limits<std::uint64_t>::max();
        for (int i = 0; i <= 256; ++i)
            if (freq[static_cast<std::size_t>(i)] && freq[static_cast<std::size_t>(i)] <= v && i != c1)
                v = freq[static_cast<std::size_t>(i)], c2 = i;
        if (c2 < 0) break;
        freq[static_cast<std::size_t>(c1)] += freq[static_cast<std::size_t>(c2)];
        freq[static_cast<std::size_t>(c2)] = 0;
        // `others` links the symbols of a tree into a chain. Merging makes every leaf one level
        // deeper, so both chains are walked to their ends, and the second is hung on the end of
        // the first.
        for (++size[static_cast<std::size_t>(c1)]; others[static_cast<std::size_t>(c1)] >= 0;)
            c1 = others[static_cast<std::size_t>(c1)], ++size[static_cast<std::size_t>(c1)];
        others[static_cast<std::size_t>(c1)] = c2;
        for (++size[static_cast<std::size_t>(c2)]; others[static_cast<std::size_t>(c2)] >= 0;)
            c2 = others[static_cast<std::size_t>(c2)], ++size[static_cast<std::size_t>(c2)];
    }
    std::array<int, kMaxLength + 1> bits{};
    for (int s : size)
        if (s) {
            ++bits[static_cast<std::size_t>(s)];
        }
    // Limit the lengths to 16: a pair of longest codes becomes one shorter
    // code and a code one deeper than the longest short enough one.
    for (int i = kMaxLength; i > 16; --i)
        while (bits[static_cast<std::size_t>(i)] > 0) {
            // Two codes of length 17 and one of 15 become three of length 16: the count of codes
            // stays the same, and so does the code space they fill, 2/2^17 + 1/2^15 = 3/2^16.
            int j = i - 2;
            while (bits[static_cast<std::size_t>(j)] == 0) --j;
            bits[static_cast<std::size_t>(i)] -= 2;
            ++bits[static_cast<std::size_t>(i - 1)];
            bits[static_cast<std::size_t>(j + 1)] += 2;
            --bits[static_cast<std::size_t>(j)];
        }
    int longest = 16;
    while (bits[static_cast<std::size_t>(longest)] == 0) --longest;
    --bits[static_cast<std::size_t>(longest)];  // the reserved code point's code goes
    for (int i = 1; i <= 16; ++i) table.bits[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits[static_cast<std::size_t>(i)]);
    // Sorted by the depths before limiting, hence the range up to kMaxLength: limiting changed
    // only the counts per length, and the order still gives the more frequent symbols the shorter
    // codes. The reserved entry 256 is left out.
    for (int len = 1; len <= kMaxLength; ++len)
        for (int s = 0; s < 256; ++s)
            if (size[static_cast<std::size_t>(s)] == len) table.values.push_back(static_cast<std::uint8_t>(s));
    return table;
}

void count_jpeg_symbols(const std::int16_t* packed, std::size_t mcus, const JpegMcuLayout& layout,
                        JpegSymbolCounts& counts) {
    Counter counter{counts};
    walk_blocks(packed, mcus, layout, counter);
}

std::vector<std::uint8_t> encode_jpeg_blocks(const std::int16_t* packed, std::size_t mcus, const JpegMcuLayout& layout,
                                             const std::array<JpegHuffmanTable, 4>& dc,
                                             const std::array<JpegHuffmanTable, 4>& ac) {
    // All four tables of each kind are expanded; one left empty does no harm unless the layout
    // refers to it, in which case the writer throws at the first symbol.
    const std::array<Codes, 4> dc_codes{Codes(dc[0]), Codes(dc[1]), Codes(dc[2]), Codes(dc[3])};
    const std::array<Codes, 4> ac_codes{Codes(ac[0]), Codes(ac[1]), Codes(ac[2]), Codes(ac[3])};
    Writer writer(dc_codes, ac_codes);
    walk_blocks(packed, mcus, layout, writer);
    return writer.finish();
}

}  // namespace vemora::engine::formats::detail
