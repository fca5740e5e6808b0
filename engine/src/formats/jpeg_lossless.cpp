/*
 * Reads and writes lossless (SOF3) JPEG, where a sample is coded as its difference from a value
 * predicted from its neighbours. Encoding loads the image at the file's precision, picks a
 * predictor, counts difference categories to build a Huffman table per component, then walks the
 * samples a second time to write the codes. Decoding walks the marker segments, gathers frame,
 * tables and restart interval in a Reader, rebuilds one plane per component scan by scan, and
 * finally converts the planes to a raster. Both directions share the prediction rules, which have
 * to agree exactly, because a wrong prediction would spread to the samples predicted from it.
 * Tables and restart interval must be known before the scan that uses them, so the order of
 * segments matters on both sides.
 */
#include "jpeg_lossless.hpp"

#include "common.hpp"
#include "jpeg_huffman.hpp"
#include "jpeg_ls.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vemora::engine::formats::detail {

// Turns a resolution into the 16-bit density field of a JFIF header. 300 dots per inch with cm set
// gives 300 / 2.54 = 118.11, stored as 118.
std::uint16_t jfif_density(double dots_per_inch, bool cm) {
    const double d = dots_per_inch / (cm ? 2.54 : 1);
    // Written as a negated comparison so that NaN also ends here, along with zero, negatives and
    // fractions below 1; a density of 0 is thus not produced.
    if (!(d >= 1)) return 1;
    // The cap comes before rounding, so the result fits the 16 bits it is cast to.
    return static_cast<std::uint16_t>(std::lround(std::min(d, 65535.0)));
}

namespace {

constexpr int kSof3 = 0xC3, kDht = 0xC4, kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDri = 0xDD,
              kApp0 = 0xE0, kApp14 = 0xEE, kCom = 0xFE;
// Difference categories 0 to 16 (16: the difference 32768, without extra bits).
constexpr int kCategories = 17;

// The range C0 to CF holds the frame headers, but three of its codes mean something else: C4
// defines Huffman tables, C8 is reserved and CC sets arithmetic coding conditions.
bool is_frame_marker(int m) {
    return m >= 0xC0 && m <= 0xCF && m != kDht && m != 0xC8 && m != 0xCC;
}

// --------------------------------------------------------------- prediction

// T.81 table H.1, from the sample on the left (a), above (b) and above left (c).
inline int predict_value(int predictor, int a, int b, int c) {
    switch (predictor) {
        case 1: return a;
        case 2: return b;
        case 3: return c;
        case 4: return a + b - c;
        // Can leave the sample range on either side, for example 0 + 0 - 255. Nothing clamps it,
        // since differences are taken modulo 2^16 and the decoder masks the sum.
        case 5: return a + ((b - c) >> 1);
        // The shift rounds down for negative values too, which a division would not: a = 10, b =
        // 7, c = 8 gives 10 + (-1 >> 1) = 9, while dividing by 2 would give 10. Coder and decoder
        // need the same rounding.
        case 6: return b + ((a - c) >> 1);
        default: return (a + b) >> 1;
    }
}

// The prediction of the sample at x of `row` (samples `step` apart; `above`
// is the line before). The first line of the scan or of a restart interval
// predicts from the left, starting at `initial` where the interval starts;
// the first column of other lines from above.
inline int predicted(const std::uint16_t* row, const std::uint16_t* above, std::ptrdiff_t step, int x,
                     bool first_line, int restart_x, int predictor, int initial) {
    // The test is "at or before" the restart column, but callers reach a restart line from that
    // column on, so in practice it catches the first sample of the interval; those after it use
    // their left neighbour.
    if (first_line) return x <= restart_x ? initial : row[(x - 1) * step];
    // Column 0 has no left neighbour, so this case must come before the general one, which reads
    // at x - 1.
    if (x == 0) return above[0];
    return predict_value(predictor, row[(x - 1) * step], above[x * step], above[(x - 1) * step]);
}

// The difference of a sample from its prediction, modulo 2^16 as a signed
// value (-32768 codes as category 16).
inline int difference(int sample, int prediction) {
    // Sample 0 with prediction 65535 gives 1 rather than -65535: the mask wraps the distance, and
    // the decoder's addition wraps it back.
    int d = (sample - prediction) & 0xFFFF;
    return d >= 0x8000 ? d - 0x10000 : d;
}

// The category is the number of bits in the magnitude: 0 gives 0, -5 and 5 give 3, and -32768
// gives 16. It is the symbol that gets Huffman coded; the bits that tell values within a category
// apart follow the code.
inline int category(int diff) {
    return static_cast<int>(std::bit_width(static_cast<unsigned>(diff < 0 ? -diff : diff)));
}

// ----------------------------------------------------------------- Huffman

// A table as DHT stores it: the number of codes of each length 1 to 16 and
// the symbols in code order.
using HuffmanSpec = JpegHuffmanTable;

// The optimal table of lengths at most 16 for these frequencies, as the
// lossy encoder builds its own.
HuffmanSpec optimal_table(const std::array<std::uint64_t, kCategories>& frequencies) {
    // Entries from 17 up stay zero and so get no code. The symbols of the resulting table are
    // therefore below kCategories, which codes_of needs when it indexes its arrays by symbol.
    std::array<std::uint64_t, 256> counts{};
    std::copy(frequencies.begin(), frequencies.end(), counts.begin());
    return optimal_huffman_table(counts);
}

// Codes and lengths per symbol of a table (T.81 annex C).
struct HuffmanCodes {
    std::array<std::uint16_t, kCategories> code{};
    std::array<std::uint8_t, kCategories> length{};
};

// Assigns consecutive codes within a length and appends a zero bit when moving to the next. With
// one code each of lengths 1, 2 and 3 the steps are 0, then (0 + 1) << 1 = 10 in binary, then (2 +
// 1) << 1 = 110. The decoder derives the same numbers from the same lengths, so the file stores no
// codes.
HuffmanCodes codes_of(const HuffmanSpec& spec) {
    HuffmanCodes c;
    unsigned code = 0;
    std::size_t k = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < spec.bits[len]; ++i, ++k) {
            const std::uint8_t s = spec.values[k];
            c.code[s] = static_cast<std::uint16_t>(code++);
            c.length[s] = static_cast<std::uint8_t>(len);
        }
        code <<= 1;
    }
    return c;
}

// The decoding side of a table: a lookup of the first 8 bits, then the
// longer codes by length (T.81 F.2.2.3).
struct HuffmanDecoder {
    // Set once a table has been read into the slot; a scan that refers to a slot without it is
    // rejected.
    bool defined = false;
    std::array<std::uint8_t, 256> fast_length{};  // 0: longer than 8 bits
    std::array<std::uint8_t, 256> fast_symbol{};
    // The largest code of each length, or -1 where a length has none, so that no code compares as
    // small enough.
    std::array<int, 18> max_code{};
    // Position in `symbols` and numeric value of the first code of each length; a longer code is
    // turned into its symbol by its distance from the first one.
    std::array<int, 17> first_index{}, first_code{};
    std::vector<std::uint8_t> symbols;
};

// Builds the lookup from a table that may come from a file, so the code counts are checked before
// they are used as indices. Symbols are not checked here: a value above 16 is refused when
// decode_difference meets it.
HuffmanDecoder decoder_of(const HuffmanSpec& spec) {
    HuffmanDecoder d;
    d.symbols = spec.values;
    int code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len) {
        const int count = spec.bits[len];
        d.first_index[len] = k;
        d.first_code[len] = code;
        if (count) {
            // A length of `len` bits has 1 << len values, part of them used up by shorter codes.
            // Three codes of length 1 fail here as 0 + 3 > 2. Without the check the fill below
            // would index past the 256 entries.
            if (code + count > (1 << len))
                throw JpegLoadException("Cannot read JPEG: a Huffman table has more codes than its lengths allow.");
            for (int i = 0; i < count; ++i, ++k, ++code)
                if (len <= 8)
                    for (int fill = 0; fill < (1 << (8 - len)); ++fill) {
                        // A short code owns each 8-bit value that begins with it: the 6-bit code
                        // 101100 (44) fills entries 176 to 179, so one lookup finds it whatever
                        // the next two bits are.
                        const int at = code << (8 - len) | fill;
                        d.fast_length[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(len);
                        d.fast_symbol[static_cast<std::size_t>(at)] = spec.values[static_cast<std::size_t>(k)];
                    }
            d.max_code[len] = code - 1;
        } else {
            d.max_code[len] = -1;
        }
        code <<= 1;
    }
    d.max_code[17] = 0x7FFFFFFF;
    d.defined = true;
    return d;
}

// ------------------------------------------------------------------ writing

class ByteWriter {
public:
    explicit ByteWriter(Stream& out) : out_(out) {}
    void byte(int b) { buf_.push_back(static_cast<std::uint8_t>(b)); }
    // JPEG stores 16-bit numbers high byte first.
    void u16(int v) { byte(v >> 8), byte(v & 0xFF); }
    void bytes(const std::uint8_t* p, std::size_t n) { buf_.insert(buf_.end(), p, p + n); }
    void marker(int m) { byte(0xFF), byte(m); }
    void segment(int m, const std::uint8_t* p, std::size_t n) {
        marker(m);
        // The stored length counts its own two bytes, so the payload can be at most 65533 bytes.
        u16(static_cast<int>(n + 2));
        bytes(p, n);
    }
    // Entropy-coded bits, with a zero byte stuffed after each 0xFF.
    void bits(std::uint32_t value, int count) {
        // The value is masked to `count` bits, which lets callers pass a negative difference
        // converted to unsigned. Fewer than 8 bits are left over from the call before, so the
        // 64-bit accumulator has ample room for codes of up to 16 bits.
        acc_ = acc_ << count | (value & ((std::uint64_t{1} << count) - 1));
        nbits_ += count;
        while (nbits_ >= 8) {
            nbits_ -= 8;
            const auto b = static_cast<std::uint8_t>(acc_ >> nbits_);
            buf_.push_back(b);
            // A reader takes 0xFF followed by a nonzero byte as a marker; the zero marks it as
            // data.
            if (b == 0xFF) buf_.push_back(0);
        }
        acc_ &= (std::uint64_t{1} << nbits_) - 1;
        // Bounds the memory held during a long scan to about a mebibyte.
        if (buf_.size() >= (1u << 20)) flush();
    }
    // Pads the last byte of a scan or interval with one bits.
    void align() {
        // With 3 bits waiting, five one bits are added. Going through bits() means a final byte of
        // 0xFF still gets its stuffed zero. On a byte boundary nothing is written.
        if (nbits_) bits((1u << (8 - nbits_)) - 1, 8 - nbits_);
    }
    void flush() {
        out_.write(buf_.data(), buf_.size());
        buf_.clear();
    }

private:
    Stream& out_;
    std::vector<std::uint8_t> buf_;
    std::uint64_t acc_ = 0;
    int nbits_ = 0;
};

// Walks the samples of a w x h image of n interleaved components in coding
// order, giving each sample's difference from its prediction. Restart
// intervals count pixels.
template <class F>
void for_each_difference(const std::vector<std::uint16_t>& s, int w, int h, int n, int predictor, int initial,
                         int restart_interval, F&& f) {
    const std::size_t row = static_cast<std::size_t>(w) * static_cast<std::size_t>(n);
    int first_y = 0, restart_x = 0;
    std::size_t mcu = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* cur = s.data() + static_cast<std::size_t>(y) * row;
        // The top line has no line above, so the pointer stays on the line itself rather than
        // before the buffer; the first-line rule keeps it from being read.
        const std::uint16_t* above = y ? cur - row : cur;
        for (int x = 0; x < w; ++x, ++mcu) {
            if (restart_interval && mcu && mcu % static_cast<std::size_t>(restart_interval) == 0) {
                f(-1, 0);  // a restart
                first_y = y, restart_x = x;
            }
            for (int c = 0; c < n; ++c) {
                const int p = predicted(cur + c, above + c, n, x, y == first_y, restart_x, predictor, initial);
                f(c, difference(cur[static_cast<std::size_t>(x) * n + c], p));
            }
        }
    }
}

// Rejects settings before any sample is read. The limits are also what later arithmetic rests on:
// a point transform below the precision keeps the shift for the start value from going negative,
// and sizes up to 65535 fit the header's 16-bit fields.
void check_coding(const JpegOptions& o, const LosslessJpegCoding& coding, int w, int h) {
    const int p = o.bits_per_channel;
    if (p < 2 || p > 16)
        throw NotSupportedException("Lossless JPEG stores 2 to 16 bits per channel (JpegOptions.bits_per_channel " +
                                    std::to_string(p) + ").");
    if (coding.predictor < 0 || coding.predictor > 7)
        throw ArgumentOutOfRangeException("The lossless JPEG predictor must be 1 to 7, or 0 to choose one (got " +
                                          std::to_string(coding.predictor) + ").");
    if (coding.point_transform < 0 || coding.point_transform >= p)
        throw ArgumentOutOfRangeException("The lossless JPEG point transform must be 0 to " + std::to_string(p - 1) +
                                          " for " + std::to_string(p) + " bits (got " +
                                          std::to_string(coding.point_transform) + ").");
    if (coding.restart_interval < 0 || coding.restart_interval > 0xFFFF)
        throw ArgumentOutOfRangeException("The lossless JPEG restart interval must be 0 to 65535 (got " +
                                          std::to_string(coding.restart_interval) + ").");
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
        throw ArgumentException("Lossless JPEG images are 1 to 65535 pixels wide and high (got " + dims(w, h) + ").");
}

}  // namespace

// Finds which coding process a file uses by hopping over segments without reading their contents.
// It returns 0 when there is no start marker, when a scan or the end comes first, or when a byte
// other than 0xFF stands where a marker should.
int first_frame_marker(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != kSoi) return 0;
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) return 0;
        const std::uint8_t m = bytes[at + 1];
        if (m == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // F7 lies outside the usual frame range: it is the frame header of JPEG-LS.
        if (m == 0xF7 || is_frame_marker(m)) return m;
        if (m == kSos) return 0;
        // The length includes its own two bytes but not the marker's, hence the extra 2. Even a
        // stored length of 0 moves forward, so the loop ends.
        at += 2 + (std::size_t(bytes[at + 2]) << 8 | bytes[at + 3]);
    }
    return 0;
}

// Holds the whole image as 16-bit samples because it is walked more than once: to compare
// predictors if none was given, to count categories, and to write.
void encode_lossless_jpeg(RowSource& rows, Stream& out, const JpegOptions& o, int n,
                          const LosslessJpegCoding& coding) {
    const int w = rows.width(), h = rows.height();
    check_coding(o, coding, w, h);
    const int precision = o.bits_per_channel, pt = coding.point_transform;
    const JpegSegments segments = jpeg_segments(o, n);
    const bool wide = rows.format().type == SampleType::UInt16;

    // The samples at the file's precision, point transform applied.
    const std::uint64_t top = (std::uint64_t{1} << precision) - 1, source_top = wide ? 65535 : 255;
    const std::size_t row = static_cast<std::size_t>(w) * static_cast<std::size_t>(n);
    std::vector<std::uint16_t> s(row * static_cast<std::size_t>(h));
    {
        // Rows are fetched 64 at a time, so the source format needs just a small buffer beside the
        // full-size sample array.
        std::vector<std::uint8_t> band(row * (wide ? 2 : 1) * 64);
        const std::size_t pitch = row * (wide ? 2 : 1);
        for (int y0 = 0; y0 < h; y0 += 64) {
            const int count = std::min(64, h - y0);
            rows.read_rows(y0, count, band.data(), pitch);
            for (int dy = 0; dy < count; ++dy) {
                std::uint16_t* dst = s.data() + static_cast<std::size_t>(y0 + dy) * row;
                const std::uint8_t* src = band.data() + static_cast<std::size_t>(dy) * pitch;
                for (std::size_t i = 0; i < row; ++i) {
                    std::uint64_t v;
                    if (wide) {
                        std::uint16_t t;
                        // Copied bytewise because the band is a byte buffer, not an array of
                        // 16-bit values.
                        std::memcpy(&t, src + 2 * i, 2);
                        v = t;
                    } else {
                        v = src[i];
                    }
                    // Scales with rounding to nearest. An 8-bit 128 stored at 4 bits becomes (128
                    // * 15 * 2 + 255) / 510 = 8. When source and file have the same range the
                    // result equals v, so nothing is lost at 8 bits from 8-bit or 16 from 16-bit
                    // sources.
                    v = (v * top * 2 + source_top) / (source_top * 2);
                    if (n == 4) v = top - v;  // Adobe CMYK is stored inverted
                    // The point transform drops the low bits for good; the decoder shifts back and
                    // leaves zeros there. It follows the inversion, which works on the full
                    // precision.
                    dst[i] = static_cast<std::uint16_t>(v >> pt);
                }
            }
        }
    }
    // Half the range of the transformed samples, used where no neighbour exists: 128 for 8 bits
    // without a point transform. read_scan computes the same value from the headers.
    const int initial = 1 << (precision - pt - 1);

    // The predictor whose differences code smallest, with a table per component.
    using Histograms = std::array<std::array<std::uint64_t, kCategories>, 4>;
    auto histograms = [&](int predictor) {
        Histograms hist{};
        for_each_difference(s, w, h, n, predictor, initial, coding.restart_interval, [&](int c, int d) {
            // Restart notices carry component -1 and are not symbols.
            if (c >= 0) ++hist[static_cast<std::size_t>(c)][static_cast<std::size_t>(category(d))];
        });
        return hist;
    };
    // Size in bits of the coded samples: for each category, its count times the code length plus
    // the extra bits. Category 16 has no extra bits. The size of the tables themselves is left
    // out.
    auto cost = [&](const Histograms& hist) {
        std::uint64_t bits = 0;
        for (int c = 0; c < n; ++c) {
            const HuffmanCodes codes = codes_of(optimal_table(hist[static_cast<std::size_t>(c)]));
            for (int k = 0; k < kCategories; ++k)
                bits += hist[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)] *
                        (codes.length[static_cast<std::size_t>(k)] + static_cast<unsigned>(k == 16 ? 0 : k));
        }
        return bits;
    };
    int predictor = coding.predictor;
    if (!predictor) {
        // Compared on about a million samples: lines spread over the image,
        // each predicted from the one above it.
        const int step = std::max<int>(1, static_cast<int>(std::uint64_t(h) * row / (1u << 20)));
        std::uint64_t best = 0;
        for (int k = 1; k <= 7; ++k) {
            Histograms hist{};
            for (int y = h > 1 ? 1 : 0; y < h; y += step) {
                const std::uint16_t* cur = s.data() + static_cast<std::size_t>(y) * row;
                const std::uint16_t* above = y ? cur - row : cur;
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < n; ++c) {
                        const int p = predicted(cur + c, above + c, n, x, y == 0, 0, k, initial);
                        ++hist[static_cast<std::size_t>(c)][static_cast<std::size_t>(
                            category(difference(cur[static_cast<std::size_t>(x) * n + c], p)))];
                    }
            }
            const std::uint64_t bits = cost(hist);
            // A predictor still at 0 means nothing has been tried yet. The strict comparison lets
            // the lower number win a tie.
            if (!predictor || bits < best) predictor = k, best = bits;
        }
    }
    // Counted again over the whole image, restarts included: tables made from the sampled lines
    // could lack a code for a category that occurs elsewhere.
    const Histograms hist = histograms(predictor);
    std::vector<HuffmanSpec> specs;
    std::vector<HuffmanCodes> codes;
    for (int c = 0; c < n; ++c) {
        specs.push_back(optimal_table(hist[static_cast<std::size_t>(c)]));
        codes.push_back(codes_of(specs.back()));
    }

    ByteWriter wr(out);
    wr.marker(kSoi);
    // Gray files carry a JFIF header, others an Adobe one. The default bytes are version 1.1, no
    // unit, density 1 by 1 and no thumbnail; positions 5 to 11 are overwritten below. An explicit
    // JFIF record takes precedence over the resolution settings.
    if (n == 1) {
        std::vector<std::uint8_t> jfif = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
        int units = 0, xd = 1, yd = 1;
        if (o.jfif) {
            units = static_cast<int>(o.jfif->density_units);
            // The record keeps densities as signed 16-bit values; the cast restores those above
            // 32767, such as -1 for 65535, before they are split into bytes.
            xd = static_cast<std::uint16_t>(o.jfif->x_density), yd = static_cast<std::uint16_t>(o.jfif->y_density);
            jfif[5] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(o.jfif->version) >> 8);
            jfif[6] = static_cast<std::uint8_t>(o.jfif->version);
        } else if (!o.resolution_settings.empty()) {
            const bool cm = o.resolution_unit == ResolutionUnit::Cm;
            units = cm ? 2 : 1;
            xd = jfif_density(o.resolution_settings.horizontal_resolution, cm);
            yd = jfif_density(o.resolution_settings.vertical_resolution, cm);
        }
        jfif[7] = static_cast<std::uint8_t>(units);
        jfif[8] = static_cast<std::uint8_t>(xd >> 8), jfif[9] = static_cast<std::uint8_t>(xd);
        jfif[10] = static_cast<std::uint8_t>(yd >> 8), jfif[11] = static_cast<std::uint8_t>(yd);
        wr.segment(kApp0, jfif.data(), jfif.size());
    } else {
        // Version 100, no flags, no colour transform: RGB or CMYK as stored.
        static const std::uint8_t adobe[] = {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0};
        // The decoder below treats four-component samples as inverted when this segment is
        // present, so it is what makes the inversion applied while loading come undone.
        wr.segment(kApp14, adobe, sizeof adobe);
    }
    for (const std::string& c : segments.comments)
        wr.segment(kCom, reinterpret_cast<const std::uint8_t*>(c.data()), c.size());
    for (const auto& [id, payload] : segments.app) wr.segment(0xE0 + id, payload.data(), payload.size());

    static const char kRgbIds[] = "RGB", kCmykIds[] = "CMYK";
    // RGB and CMYK components are identified by their letters, a gray one by the number 1. Frame
    // and scan headers must use the same identifiers, as the decoder matches them up.
    auto id_of = [&](int c) { return n == 3 ? kRgbIds[c] : n == 4 ? kCmykIds[c] : c + 1; };
    wr.marker(kSof3);
    wr.u16(8 + 3 * n);
    wr.byte(precision);
    wr.u16(h);
    wr.u16(w);
    wr.byte(n);
    // Sampling 1 x 1, then quantisation table 0, a field without effect in lossless coding.
    for (int c = 0; c < n; ++c) wr.byte(id_of(c)), wr.byte(0x11), wr.byte(0);
    // The segment length has to be written before its contents: 2 for itself, then for each table
    // one byte of class and slot, 16 counts and the symbols.
    std::size_t dht = 2;
    for (const auto& spec : specs) dht += 17 + spec.values.size();
    wr.marker(kDht);
    wr.u16(static_cast<int>(dht));
    for (int c = 0; c < n; ++c) {
        wr.byte(c);  // class 0 (the DC class lossless coding uses), table c
        wr.bytes(specs[static_cast<std::size_t>(c)].bits.data() + 1, 16);
        wr.bytes(specs[static_cast<std::size_t>(c)].values.data(), specs[static_cast<std::size_t>(c)].values.size());
    }
    // Has to precede the scan header, since a decoder needs the interval before it starts on the
    // coded data.
    if (coding.restart_interval) {
        wr.marker(kDri);
        wr.u16(4);
        wr.u16(coding.restart_interval);
    }
    wr.marker(kSos);
    wr.u16(6 + 2 * n);
    wr.byte(n);
    // The table number sits in the upper four bits; component c uses the table of the same number,
    // as written above.
    for (int c = 0; c < n; ++c) wr.byte(id_of(c)), wr.byte(c << 4);
    // Lossless scans reuse the fields of the lossy header: the start of the spectral selection
    // holds the predictor, its end is 0, and the low half of the last byte holds the point
    // transform.
    wr.byte(predictor);
    wr.byte(0);
    wr.byte(pt);
    int restarts = 0;
    for_each_difference(s, w, h, n, predictor, initial, coding.restart_interval, [&](int c, int d) {
        if (c < 0) {
            // The interval must end on a whole byte, because the marker bypasses the bit
            // accumulator. Marker numbers run from D0 to D7 and then repeat, so the ninth restart
            // is D0 again.
            wr.align();
            wr.marker(0xD0 + (restarts++ & 7));
            return;
        }
        const int k = category(d);
        const HuffmanCodes& t = codes[static_cast<std::size_t>(c)];
        wr.bits(t.code[static_cast<std::size_t>(k)], t.length[static_cast<std::size_t>(k)]);
        // Negative values are sent as the low k bits of d - 1. For d = -3, k is 2 and -4 leaves
        // 00; for d = 3 the bits are 11. A leading zero bit thus marks a negative value, which
        // decode_difference relies on.
        if (k && k < 16) wr.bits(static_cast<std::uint32_t>(d < 0 ? d - 1 : d), k);
    });
    wr.align();
    wr.marker(kEoi);
    wr.flush();
}

// ------------------------------------------------------------------ reading

namespace {

// The entropy-coded bits of a scan. At a marker or the end of the data it
// hands out zero bits and counts them, so that the caller can tell decoded
// samples from made-up ones.
class BitReader {
public:
    BitReader(std::span<const std::uint8_t> data, std::size_t at) : data_(data), pos_(at) {}

    // Looks at the next 16 bits without using them up; the caller then skips the length of the
    // code it found. Near the end the tail of these bits may be made up, which is harmless as long
    // as it is not consumed.
    int peek16() {
        fill();
        return static_cast<int>(acc_ >> (nbits_ - 16)) & 0xFFFF;
    }
    void skip(int n) { nbits_ -= n; }
    int take(int n) {
        if (!n) return 0;
        fill();
        nbits_ -= n;
        return static_cast<int>(acc_ >> nbits_) & ((1 << n) - 1);
    }
    // Bits handed out that the data did not have.
    bool overrun() const { return made_up_ > nbits_; }
    // Drops the rest of the interval's last byte and reads the restart
    // marker; false when it is not there.
    bool restart(int index) {
        // Clears the padding and the made-up bits together, so an interval that ended properly
        // does not count as an overrun in the next one. Extra 0xFF bytes before the marker are
        // then stepped over.
        acc_ = 0, nbits_ = 0, made_up_ = 0;
        while (pos_ + 1 < data_.size() && data_[pos_] == 0xFF && data_[pos_ + 1] == 0xFF) ++pos_;
        if (pos_ + 1 >= data_.size() || data_[pos_] != 0xFF || data_[pos_ + 1] != 0xD0 + (index & 7)) return false;
        pos_ += 2;
        // Reading stays stopped at a marker until this is reset.
        at_marker_ = false;
        return true;
    }
    // Where the next marker after the scan's data starts.
    std::size_t end() const {
        std::size_t p = pos_;
        while (p + 1 < data_.size() && !(data_[p] == 0xFF && data_[p + 1] != 0 && data_[p + 1] != 0xFF &&
                                          !(data_[p + 1] >= 0xD0 && data_[p + 1] <= 0xD7)))
            ++p;
        return std::min(p, data_.size());
    }

private:
    void fill() {
        // Tops up to at least 49 bits, which covers a 16-bit peek or a read of extra bits. At most
        // 48 are present when a byte is added, so the accumulator does not overflow.
        while (nbits_ <= 48) {
            int b = 0;
            if (!at_marker_ && pos_ < data_.size()) {
                b = data_[pos_];
                if (b != 0xFF) {
                    ++pos_;
                } else if (pos_ + 1 < data_.size() && data_[pos_ + 1] == 0) {
                    pos_ += 2;
                } else {
                    // The position stays on the 0xFF so that the marker can be examined later. A
                    // lone 0xFF at the very end is treated the same way.
                    at_marker_ = true;
                    b = 0;
                    made_up_ += 8;
                }
            } else {
                made_up_ += 8;
            }
            acc_ = acc_ << 8 | static_cast<std::uint64_t>(b);
            nbits_ += 8;
        }
    }
    std::span<const std::uint8_t> data_;
    std::size_t pos_;
    std::uint64_t acc_ = 0;
    int nbits_ = 0;
    int made_up_ = 0;
    bool at_marker_ = false;
};

// Tries the table for codes of up to 8 bits, then compares longer prefixes with the largest code
// of their length. Because codes grow in numeric order with length, the first length whose limit
// is not exceeded is the right one.
int decode_symbol(BitReader& r, const HuffmanDecoder& t) {
    const int bits = r.peek16();
    const int len = t.fast_length[static_cast<std::size_t>(bits >> 8)];
    if (len) {
        r.skip(len);
        return t.fast_symbol[static_cast<std::size_t>(bits >> 8)];
    }
    for (int l = 9; l <= 16; ++l) {
        const int code = bits >> (16 - l);
        if (code <= t.max_code[l]) {
            r.skip(l);
            // If the 9-bit codes start at 500 and at index 20, the code 503 is symbol 23 of the
            // list.
            const std::size_t k = static_cast<std::size_t>(t.first_index[l] + code - t.first_code[l]);
            if (k >= t.symbols.size()) break;
            return t.symbols[k];
        }
    }
    throw JpegLoadException("Cannot read JPEG: the lossless data has a code its Huffman table does not define.");
}

int decode_difference(BitReader& r, const HuffmanDecoder& t) {
    const int k = decode_symbol(r, t);
    if (k == 0) return 0;
    // Plus and minus 32768 are the same modulo 2^16, so one code without extra bits serves both.
    if (k == 16) return 32768;
    // Tables from a file may hold symbols up to 255; this has to be refused before k is used as a
    // bit count.
    if (k > 16) throw JpegLoadException("Cannot read JPEG: a lossless difference of category " + std::to_string(k) +
                                        " (at most 16).");
    const int v = r.take(k);
    // With k = 2 the bits 00 and 01 become -3 and -2, while 10 and 11 stay 2 and 3. The smaller
    // magnitudes have categories of their own.
    return v < (1 << (k - 1)) ? v - ((1 << k) - 1) : v;
}

struct Component {
    // Sampling factors relative to the largest in the frame: h = 1 beside an hmax of 2 means half
    // as many columns as the image has.
    int id = 0, h = 1, v = 1;
    // The samples as the scan coded them, `stride` per line.
    std::vector<std::uint16_t> plane;
    int stride = 0, lines = 0;
    // Counts complete lines alone, so a line broken off partway is left out of the image.
    int good_lines = 0;  // decoded from the data
    // Stays false for a component no scan has named, which then contributes no rows.
    bool coded = false;
};

struct Frame {
    int precision = 0, width = 0, height = 0, hmax = 1, vmax = 1;
    std::vector<Component> components;
};

// State carried from segment to segment. Tables and the restart interval keep their values until
// redefined, so later scans can reuse them. It is filled as an aggregate by decode_lossless_jpeg,
// so the order of the members matters.
struct Reader {
    std::span<const std::uint8_t> bytes;
    const DecodeLimits& limits;
    std::optional<Frame> frame;
    std::array<HuffmanDecoder, 4> tables;
    int restart_interval = 0;
    std::vector<std::string> warnings;

    // `at` is the position of the marker's 0xFF. The result includes the two length bytes, and
    // since it is at least 2 the caller can subtract them without wrapping; the whole segment is
    // known to lie inside the file.
    std::size_t segment_length(std::size_t at) const {
        if (at + 4 > bytes.size()) throw JpegLoadException("Cannot read JPEG: the file ends inside a marker segment.");
        const std::size_t len = std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        if (len < 2 || at + 2 + len > bytes.size())
            throw JpegLoadException("Cannot read JPEG: a marker segment runs past the end of the file.");
        return len;
    }

    void read_frame(const std::uint8_t* p, std::size_t len) {
        if (frame) throw JpegLoadException("Cannot read JPEG: the file has more than one frame header.");
        if (len < 6) throw JpegLoadException("Cannot read JPEG: the frame header is too short.");
        Frame f;
        f.precision = p[0];
        f.height = p[1] << 8 | p[2];
        f.width = p[3] << 8 | p[4];
        const int n = p[5];
        if (f.precision < 2 || f.precision > 16)
            throw JpegLoadException("Cannot read JPEG: lossless samples have 2 to 16 bits, not " +
                                    std::to_string(f.precision) + ".");
        if (f.height == 0)
            throw JpegLoadException("Cannot read JPEG: an image height given after the data (DNL) is not supported.");
        if (n != 1 && n != 3 && n != 4)
            throw JpegLoadException("Cannot read JPEG: lossless images with " + std::to_string(n) +
                                    " components are not supported (only 1, 3 or 4).");
        if (len != 6 + std::size_t(3) * n) throw JpegLoadException("Cannot read JPEG: the frame header is damaged.");
        // Size and expansion limits are applied here, before read_scan allocates planes from these
        // numbers.
        check_dimensions<JpegLoadException>("JPEG", f.width, f.height, limits);
        check_expansion<JpegLoadException>("JPEG", std::uint64_t(f.width) * f.height * n, bytes.size(), 8);
        for (int i = 0; i < n; ++i) {
            Component c;
            c.id = p[6 + 3 * i];
            c.h = p[7 + 3 * i] >> 4, c.v = p[7 + 3 * i] & 15;
            if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
                throw JpegLoadException("Cannot read JPEG: sampling factors are 1 to 4.");
            // Scans refer to components by identifier, so a duplicate would make the lookup
            // ambiguous.
            for (const Component& other : f.components)
                if (other.id == c.id) throw JpegLoadException("Cannot read JPEG: two components have one identifier.");
            f.hmax = std::max(f.hmax, c.h), f.vmax = std::max(f.vmax, c.v);
            f.components.push_back(std::move(c));
        }
        // Stored only once the whole header has passed, so other methods do not see a half-checked
        // frame.
        frame = std::move(f);
    }

    void read_tables(const std::uint8_t* p, std::size_t len) {
        std::size_t at = 0;
        // One segment may hold several tables back to back; each is one byte of class and slot, 16
        // counts and as many symbols as the counts add up to.
        while (at < len) {
            if (at + 17 > len) throw JpegLoadException("Cannot read JPEG: a Huffman table is cut short.");
            const int cls = p[at] >> 4, id = p[at] & 15;
            if (cls > 1 || id > 3) throw JpegLoadException("Cannot read JPEG: a Huffman table has a bad class or slot.");
            HuffmanSpec spec;
            std::size_t total = 0;
            for (int l = 1; l <= 16; ++l) total += spec.bits[l] = p[at + l];
            at += 17;
            if (total > 256 || at + total > len)
                throw JpegLoadException("Cannot read JPEG: a Huffman table is cut short.");
            spec.values.assign(p + at, p + at + total);
            // Tables of the second class are checked and stepped over as well, otherwise the next
            // table would be read from the wrong place.
            at += total;
            // Lossless scans use the first class only.
            if (cls == 0) tables[static_cast<std::size_t>(id)] = decoder_of(spec);
        }
    }

    // Decodes the scan whose header is at p; returns where its data ends.
    std::size_t read_scan(const std::uint8_t* p, std::size_t len, std::size_t data_at) {
        if (!frame) throw JpegLoadException("Cannot read JPEG: a scan comes before the frame header.");
        Frame& f = *frame;
        if (len < 1) throw JpegLoadException("Cannot read JPEG: the scan header is too short.");
        const int ns = p[0];
        // One byte for the count, two per component and three at the end, which fixes the offsets
        // used for predictor and point transform below.
        if (ns < 1 || ns > 4 || len != 4 + std::size_t(2) * ns)
            throw JpegLoadException("Cannot read JPEG: the scan header is damaged.");
        std::vector<Component*> comps;
        std::vector<const HuffmanDecoder*> dec;
        for (int i = 0; i < ns; ++i) {
            Component* c = nullptr;
            for (Component& k : f.components)
                if (k.id == p[1 + 2 * i]) c = &k;
            // Also refuses a component named twice in the same scan.
            if (!c || std::find(comps.begin(), comps.end(), c) != comps.end())
                throw JpegLoadException("Cannot read JPEG: a scan names a component the frame does not have.");
            const int slot = p[2 + 2 * i] >> 4;
            if (slot > 3 || !tables[static_cast<std::size_t>(slot)].defined)
                throw JpegLoadException("Cannot read JPEG: a scan uses a Huffman table that is not defined.");
            comps.push_back(c);
            dec.push_back(&tables[static_cast<std::size_t>(slot)]);
        }
        const int predictor = p[1 + 2 * ns], pt = p[3 + 2 * ns] & 15;
        if (predictor < 1 || predictor > 7)
            throw JpegLoadException("Cannot read JPEG: lossless predictor " + std::to_string(predictor) +
                                    " (only 1 to 7).");
        if (pt >= f.precision)
            throw JpegLoadException("Cannot read JPEG: point transform " + std::to_string(pt) + " for " +
                                    std::to_string(f.precision) + "-bit samples.");
        const int initial = 1 << (f.precision - pt - 1);
        // Limits samples to the bits left after the point transform; adding a difference wraps
        // within this range.
        const int mask = (1 << (f.precision - pt)) - 1;
        const bool interleaved = ns > 1;
        // Non-interleaved scans code each sample of the component's own
        // size; interleaved ones whole units of h x v samples.
        int mcus_x, mcus_y;
        if (interleaved) {
            // Rounds up to whole units: 5 pixels with hmax 2 give 3 units, so a component with h =
            // 2 has lines of 6 samples and one with h = 1 lines of 3. The surplus column is
            // decoded, as prediction runs through it, but not shown.
            mcus_x = (f.width + f.hmax - 1) / f.hmax, mcus_y = (f.height + f.vmax - 1) / f.vmax;
        } else {
            const Component& c = *comps[0];
            // Scanned alone, a component has no padding to whole units: with h = 2 of 2 and 5
            // pixels it has 5 samples per line, with h = 1 of 2 it has 3.
            mcus_x = static_cast<int>((std::int64_t(f.width) * c.h + f.hmax - 1) / f.hmax);
            mcus_y = static_cast<int>((std::int64_t(f.height) * c.v + f.vmax - 1) / f.vmax);
        }
        std::vector<int> hs, vs;
        for (Component* c : comps) {
            const int h = interleaved ? c->h : 1, v = interleaved ? c->v : 1;
            hs.push_back(h), vs.push_back(v);
            c->stride = mcus_x * h, c->lines = mcus_y * v;
            // Samples that do not get decoded stay zero. A second scan of the same component
            // starts its plane and line count over.
            c->plane.assign(std::size_t(c->stride) * static_cast<std::size_t>(c->lines), 0);
            c->good_lines = 0;
            c->coded = true;
        }
        BitReader r(bytes, data_at);
        // The samples at their precision again, also those a damaged scan kept.
        auto widen = [&] {
            for (Component* c : comps)
                for (auto& s : c->plane) s = static_cast<std::uint16_t>(s << pt);
        };
        int restart_row = 0, restart_col = 0, restarts = 0;
        std::size_t mcu = 0;
        // Called after a complete row of units; the factor turns units into lines of the
        // component.
        auto finish_rows = [&](int mcu_rows) {
            for (std::size_t i = 0; i < comps.size(); ++i) comps[i]->good_lines = mcu_rows * vs[i];
        };
        try {
            for (int my = 0; my < mcus_y; ++my) {
                for (int mx = 0; mx < mcus_x; ++mx, ++mcu) {
                    if (restart_interval && mcu && mcu % static_cast<std::size_t>(restart_interval) == 0) {
                        if (!r.restart(restarts++))
                            throw JpegLoadException("Cannot read JPEG: a restart marker is missing.");
                        // The position is kept in units; below, it is multiplied by each
                        // component's factors to find the line and column where prediction starts
                        // afresh.
                        restart_row = my, restart_col = mx;
                    }
                    for (std::size_t i = 0; i < comps.size(); ++i) {
                        Component& c = *comps[i];
                        for (int v = 0; v < vs[i]; ++v) {
                            const int y = my * vs[i] + v;
                            std::uint16_t* row = c.plane.data() + std::size_t(y) * static_cast<std::size_t>(c.stride);
                            const std::uint16_t* above = y ? row - c.stride : row;
                            for (int h = 0; h < hs[i]; ++h) {
                                const int x = mx * hs[i] + h;
                                const int pr = predicted(row, above, 1, x, y == restart_row * vs[i],
                                                         restart_col * hs[i], predictor, initial);
                                // The sum may be negative or too large and is wrapped by the mask:
                                // at 8 bits, 250 + 10 is stored as 4, and 3 - 5 as 254.
                                row[x] = static_cast<std::uint16_t>((pr + decode_difference(r, *dec[i])) & mask);
                            }
                        }
                    }
                    // Checked after each unit, so invented zero bits cannot go on filling the
                    // image; the line in progress is not yet counted as good.
                    if (r.overrun()) throw JpegLoadException("Cannot read JPEG: the file ends before its image data does.");
                }
                finish_rows(my + 1);
            }
        } catch (const JpegLoadException& e) {
            // In recovery mode the error becomes a warning and the lines finished so far are kept;
            // the scan's end is still looked up so that later segments can be read.
            if (!limits.recover) throw;
            warnings.push_back(e.what());
        }
        widen();
        return r.end();
    }
};

// YCbCr (full range, at `top` = 2^P - 1) to RGB, in place.
void ycc_to_rgb(int& a, int& b, int& c, int top) {
    const double centre = (top + 1) / 2.0;
    const double y = a, cb = b - centre, cr = c - centre;
    auto clamp = [&](double v) { return static_cast<int>(std::clamp(std::lround(v), 0L, static_cast<long>(top))); };
    a = clamp(y + 1.402 * cr);
    b = clamp(y - 0.344136 * cb - 0.714136 * cr);
    c = clamp(y + 1.772 * cb);
}

}  // namespace

// Collects segments up to the end marker, works out how many rows are complete, then turns planes
// into pixels. Parsing starts behind the two bytes of the start marker, which are not checked
// here.
DecodedImage<JpegOptions> decode_lossless_jpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    DecodedImage<JpegOptions> result;
    JpegOptions& o = result.options;
    o.compression_type = JpegCompressionMode::Lossless;
    Reader rd{bytes, limits, {}, {}, 0, {}};
    JpegAppReader app;
    // -1 means there was no Adobe segment, which differs from a segment saying 0, no transform.
    int adobe_transform = -1;
    bool jfif = false;
    std::size_t at = 2;
    while (at < bytes.size()) {
        if (bytes[at] != 0xFF) {  // stray bytes between segments
            ++at;
            continue;
        }
        if (at + 1 >= bytes.size()) break;
        const int m = bytes[at + 1];
        // These markers have no length field, so they must be caught before segment_length. For a
        // fill byte the position moves by one, since the second 0xFF may begin the real marker.
        if (m == 0xFF || m == 0x01 || (m >= 0xD0 && m <= 0xD7) || m == kSoi) {
            at += m == 0xFF ? 1 : 2;
            continue;
        }
        if (m == kEoi) break;
        const std::size_t len = rd.segment_length(at);
        const std::uint8_t* p = bytes.data() + at + 4;
        const std::size_t n = len - 2;
        if (m == kSof3) {
            rd.read_frame(p, n);
        } else if (is_frame_marker(m)) {
            throw JpegLoadException("Cannot read JPEG: a lossless file with a frame header of another process.");
        } else if (m == kDht) {
            rd.read_tables(p, n);
        } else if (m == kDri) {
            if (n != 2) throw JpegLoadException("Cannot read JPEG: the restart interval segment is damaged.");
            rd.restart_interval = p[0] << 8 | p[1];
        } else if (m == kSos) {
            // Continues at the marker behind the coded data, so files with a scan per component go
            // round this loop several times.
            at = rd.read_scan(p, n, at + 2 + len);
            continue;
        } else if (m == kApp0 && n >= 14 && std::memcmp(p, "JFIF\0", 5) == 0) {
            jfif = true;
            JfifData j;
            const int units = p[7], xd = p[8] << 8 | p[9], yd = p[10] << 8 | p[11];
            j.density_units = static_cast<JfifDensityUnits>(std::min(units, 2));
            j.version = static_cast<std::int16_t>(p[5] << 8 | p[6]);
            j.x_density = static_cast<std::int16_t>(xd), j.y_density = static_cast<std::int16_t>(yd);
            // Unit 0 gives just a pixel aspect ratio, so no resolution is set from it. Densities
            // per cm become dots per inch: 118 gives 299.72.
            if (xd && yd && (units == 1 || units == 2)) {
                const double k = units == 2 ? 2.54 : 1;
                result.resolution = {xd * k, yd * k};
                o.resolution_unit = units == 2 ? ResolutionUnit::Cm : ResolutionUnit::Inch;
            }
            o.jfif = std::move(j);
        } else if (m == kApp14 && n >= 12 && std::memcmp(p, "Adobe", 5) == 0) {
            adobe_transform = p[11];
        } else if (m > kApp0 && m <= 0xEF) {
            app.application(m - kApp0, p, n, result.metadata);
        } else if (m == kCom) {
            result.metadata.comments.emplace_back(reinterpret_cast<const char*>(p), n);
        }
        at += 2 + len;
    }
    if (!rd.frame) throw JpegLoadException("Cannot read JPEG: the file has no frame header.");
    const Frame& f = *rd.frame;
    const int n = static_cast<int>(f.components.size());

    // Rows whose every component decoded.
    int good = f.height;
    for (const Component& c : f.components) {
        const int rows = c.coded ? static_cast<int>(std::min<std::int64_t>(
                                       f.height, std::int64_t(c.good_lines) * f.vmax / c.v))
                                 : 0;
        good = std::min(good, rows);
    }
    if (good < f.height) {
        // Reached without recovery when a component was not coded by any scan, as a scan that
        // breaks off has thrown already.
        if (!limits.recover)
            throw JpegLoadException("Cannot read JPEG: the file ends before its image data does.");
        result.warnings = rd.warnings;
        result.warnings.push_back("The image data ends after row " + std::to_string(good) + " of " +
                                  std::to_string(f.height) + "; the rows below are background.");
    }

    using M = JpegCompressionColorMode;
    PixelFormat format{ColorModel::Gray, false, f.precision > 8 ? SampleType::UInt16 : SampleType::UInt8};
    if (n == 1) {
        o.color_type = M::Grayscale;
    } else if (n == 3) {
        format.model = ColorModel::RGB;
        // An Adobe segment decides when present; otherwise a JFIF header implies YCbCr, and with
        // neither the samples are taken as RGB.
        const bool ycc = adobe_transform >= 0 ? adobe_transform == 1 : jfif;
        o.color_type = ycc ? M::YCbCr : M::Rgb;
    } else {
        format.model = ColorModel::CMYK;
        o.color_type = adobe_transform == 2 ? M::Ycck : M::Cmyk;
    }
    const bool ycc = o.color_type == M::YCbCr || o.color_type == M::Ycck;
    // Without an Adobe segment four-component samples are taken as they are.
    const bool inverted = n == 4 && adobe_transform >= 0;
    const int top = (1 << f.precision) - 1;
    const int out_top = f.precision > 8 ? 65535 : 255;
    result.raster = Raster(f.width, f.height, format);
    std::vector<const std::uint16_t*> lines(static_cast<std::size_t>(n));
    std::vector<std::vector<int>> columns(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Component& c = f.components[static_cast<std::size_t>(i)];
        auto& cols = columns[static_cast<std::size_t>(i)];
        cols.resize(static_cast<std::size_t>(f.width));
        // Repeats samples of a component with fewer columns: h = 1 of 2 maps columns 0 to 4 to 0,
        // 0, 1, 1, 2. Worked out once, since it is the same for each row.
        for (int x = 0; x < f.width; ++x) cols[static_cast<std::size_t>(x)] = x * c.h / f.hmax;
        o.horizontal_sampling.push_back(static_cast<std::uint8_t>(c.h));
        o.vertical_sampling.push_back(static_cast<std::uint8_t>(c.v));
    }
    std::array<int, 4> px{};
    for (int y = 0; y < good; ++y) {
        std::uint8_t* out8 = result.raster.row(y);
        std::uint16_t* out16 = result.raster.row_as<std::uint16_t>(y);
        for (int i = 0; i < n; ++i) {
            const Component& c = f.components[static_cast<std::size_t>(i)];
            lines[static_cast<std::size_t>(i)] =
                c.plane.data() + std::size_t(y * c.v / f.vmax) * static_cast<std::size_t>(c.stride);
        }
        for (int x = 0; x < f.width; ++x) {
            for (int i = 0; i < n; ++i)
                px[static_cast<std::size_t>(i)] =
                    std::min<int>(top, lines[static_cast<std::size_t>(i)][columns[static_cast<std::size_t>(i)]
                                                                                 [static_cast<std::size_t>(x)]]);
            if (ycc) {
                ycc_to_rgb(px[0], px[1], px[2], top);
                // YCCK: the colour transform of CMY, which is stored inverted.
                if (n == 4)
                    for (int i = 0; i < 3; ++i) px[static_cast<std::size_t>(i)] = top - px[static_cast<std::size_t>(i)];
            }
            for (int i = 0; i < n; ++i) {
                int v = px[static_cast<std::size_t>(i)];
                // In YCCK files this cancels the inversion just made for the first three channels,
                // so those end up as the transform gave them, while K is inverted once.
                if (inverted) v = top - v;
                // Stretches to the full range of the output type, rounding to nearest: a 12-bit
                // 2048 becomes 32776 and 4095 becomes 65535. At 8 and 16 bits the value stays
                // unchanged.
                const auto scaled = static_cast<std::uint32_t>((std::uint64_t(v) * out_top * 2 + top) / (2 * top));
                const std::size_t k = static_cast<std::size_t>(x) * n + static_cast<std::size_t>(i);
                if (f.precision > 8)
                    out16[k] = static_cast<std::uint16_t>(scaled);
                else
                    out8[k] = static_cast<std::uint8_t>(scaled);
            }
        }
    }
    // Rows from `good` down were skipped above and get the caller's fill here; for a complete
    // image the range is empty.
    fill_rows(result.raster, good, f.height, limits.fill);
    o.bits_per_channel = static_cast<std::uint8_t>(f.precision);
    // Several comment segments are joined without a separator.
    for (const auto& c : result.metadata.comments) o.comment += c;
    o.resolution_settings = result.resolution;
    // Comes after the segment loop, when the application segments have been handed over and the
    // rest of the result is in place.
    app.finish(result);
    return result;
}

}  // namespace vemora::engine::formats::detail
