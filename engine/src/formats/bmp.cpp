/*
 * Writes and reads BMP images whole, with two entry points that share the little-endian helpers,
 * the row stride and the channel masks. The encoder checks the options, picks masks or builds a
 * palette, then writes header, palette and pixel rows from bottom to top. RLE output and embedded
 * JPEG or PNG data are built in memory first, because the header states their size. The decoder
 * loads the remaining stream, reads the header, checks its claims against the bytes present and
 * only then allocates the raster. From there the data goes through the JPEG or PNG decoder,
 * through RLE expansion into palette indices, or row by row through palette, BGR bytes or masks.
 */
#include "vemora/engine/formats/bmp.hpp"

#include "common.hpp"
#include "vemora/engine/formats/jpeg.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/imaging/quantize.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vemora::engine::formats {

namespace {

constexpr std::uint32_t kFileHeader = 14;
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kV5Header = 124;

// The bytes are pushed one at a time, low byte first, so the output is the same whatever the byte
// order of the host.
void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
std::uint16_t get16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
std::uint32_t get32(const std::uint8_t* p) {
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
    // shifted by 24 would not fit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// In 64 bits: a claimed width times 32 bits overflows 32.
std::uint64_t row_stride(int width, int bpp) {
    // Rounds the row up to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31)
    // / 32 gives 4 words, so 16 bytes of which the last is padding.
    return ((static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bpp) + 31) / 32) * 4;
}

// --------------------------------------------------------------- encoding

struct Masks {
    // Bits of a pixel value that hold each channel; a mask of 0 means the channel is not stored.
    std::uint32_t r = 0, g = 0, b = 0, a = 0;
};

// One row of palette indices in RLE8 or RLE4 (without the end-of-line code).
void rle_row(const std::uint8_t* idx, int w, bool four, std::vector<std::uint8_t>& out) {
    int x = 0;
    while (x < w) {
        int run = 1;
        while (x + run < w && run < 255 && idx[x + run] == idx[x]) ++run;
        // A run costs two bytes, so it pays from three equal pixels on. The last one or two pixels
        // of a row also go out as runs, since a literal stretch needs at least three.
        if (run >= 3 || w - x < 3) {
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(four ? static_cast<std::uint8_t>(idx[x] << 4 | idx[x]) : idx[x]);
            x += run;
            continue;
        }
        // A literal stretch until three equal pixels start, at most 255.
        int n = 0;
        while (x + n < w && n < 255) {
            // The break cannot happen at n = 0, because a run of three was already ruled out
            // there; n is therefore at least 1 and the outer loop always moves on.
            if (x + n + 2 < w && idx[x + n] == idx[x + n + 1] && idx[x + n] == idx[x + n + 2]) break;
            ++n;
        }
        // Even literal runs in RLE4: some readers drop the last pixel of odd ones.
        if (four && (n & 1) && n >= 3) --n;
        // After a zero byte the counts 0, 1 and 2 mean end of line, end of bitmap and delta, so a
        // literal of one or two pixels is written as runs of length 1. This also catches an RLE4
        // stretch of 3 that was just cut to 2.
        if (n < 3) {
            for (int i = 0; i < n; ++i) {
                out.push_back(1);
                out.push_back(four ? static_cast<std::uint8_t>(idx[x + i] << 4) : idx[x + i]);
            }
        } else {
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(n));
            std::size_t start = out.size();
            if (four) {
                for (int i = 0; i < n; i += 2)
                    out.push_back(static_cast<std::uint8_t>(idx[x + i] << 4 | (i + 1 < n ? idx[x + i + 1] : 0)));
            } else {
                out.insert(out.end(), idx + x, idx + x + n);
            }
            if ((out.size() - start) & 1) out.push_back(0);  // runs end on a 16-bit boundary
        }
        x += n;
    }
}

// Builds the file header and the info header together. With masks it becomes the 124-byte V5
// header, without them the plain 40-byte one; the palette and pixels are left to the caller, who
// must write exactly `colors` entries and `image_size` bytes for the offsets to hold.
std::vector<std::uint8_t> header(int w, int h, int bpp, BitmapCompression comp, std::uint32_t image_size,
                                 std::uint32_t colors, const Masks* masks, const ResolutionSetting& res) {
    std::vector<std::uint8_t> b;
    const std::uint32_t dib = masks ? kV5Header : kInfoHeader;
    // Pixels follow both headers and the four-byte palette entries: 256 colours give 14 + 40 +
    // 1024 = 1078.
    const std::uint32_t data_offset = kFileHeader + dib + colors * 4;
    b.push_back('B'), b.push_back('M');
    put32(b, data_offset + image_size);
    put32(b, 0);
    put32(b, data_offset);
    put32(b, dib);
    put32(b, static_cast<std::uint32_t>(w));
    // The height goes in as a positive number, which marks the rows as stored bottom to top.
    put32(b, static_cast<std::uint32_t>(h));
    put16(b, 1);
    put16(b, static_cast<std::uint32_t>(bpp));
    put32(b, static_cast<std::uint32_t>(comp));
    put32(b, image_size);
    put32(b, res.empty() ? 0u : detail::dots_per_metre(res.horizontal_resolution));
    put32(b, res.empty() ? 0u : detail::dots_per_metre(res.vertical_resolution));
    put32(b, colors);
    put32(b, 0);
    if (masks) {
        put32(b, masks->r), put32(b, masks->g), put32(b, masks->b), put32(b, masks->a);
        put32(b, 0x73524742);             // 'sRGB'
        // These fields must add up to the declared size: 40 bytes so far, 16 of masks, 4 of colour
        // space, 48 here, 4 of intent and 12 of zeros make 124.
        b.resize(b.size() + 36 + 12, 0);  // endpoints, gamma
        put32(b, 4);                      // intent: perceptual
        put32(b, 0), put32(b, 0), put32(b, 0);
    }
    return b;
}

// Wraps a complete JPEG or PNG stream in BMP headers. The inner image is encoded to memory first
// since its length goes into the header, and the bit depth is written as 0 because the embedded
// stream carries its own.
void encode_embedded(RowSource& source, Stream& out, const BmpOptions& o) {
    MemoryStream inner;
    if (o.compression == BitmapCompression::Jpeg)
        encode(source, inner, JpegOptions{});
    else
        encode(source, inner, PngOptions{});
    auto data = inner.take_bytes();
    auto h = header(source.width(), source.height(), 0, o.compression, static_cast<std::uint32_t>(data.size()), 0,
                    nullptr, o.resolution_settings);
    out.write(h.data(), h.size());
    out.write(data.data(), data.size());
}

}  // namespace

// Options are checked before anything is written, so a rejected combination leaves the stream
// untouched. Nearly all of the remaining work hangs on three cases: indexed (8 bits or fewer), RLE
// and bit fields.
void encode(RowSource& source, Stream& out, const BmpOptions& o) {
    const int w = source.width(), h = source.height();
    if (w <= 0 || h <= 0) throw ArgumentException("BMP cannot store an image without pixels.");
    const int bpp = o.bits_per_pixel;
    const auto comp = o.compression;
    // Metadata that cannot be stored is refused, not silently dropped.
    if (!o.xmp_data.empty()) throw NotSupportedException("BMP has no place for XMP metadata.");
    if (comp == BitmapCompression::Jpeg || comp == BitmapCompression::Png) return encode_embedded(source, out, o);
    if (comp == BitmapCompression::Dxt1) throw NotSupportedException("BMP DXT1 compression is not supported.");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        throw ArgumentException("BMP bits per pixel must be 1, 4, 8, 16, 24 or 32 (got " + std::to_string(bpp) + ").");
    const bool rle = comp == BitmapCompression::Rle8 || comp == BitmapCompression::Rle4;
    if ((comp == BitmapCompression::Rle8 && bpp != 8) || (comp == BitmapCompression::Rle4 && bpp != 4))
        throw ArgumentException(std::string("BMP ") +
                                (comp == BitmapCompression::Rle8 ? "RLE8 needs 8" : "RLE4 needs 4") +
                                " bits per pixel (got " + std::to_string(bpp) + ").");
    const bool fields = comp == BitmapCompression::Bitfields || comp == BitmapCompression::AlphaBitfields;
    if (fields && bpp != 16 && bpp != 32)
        throw ArgumentException("BMP bit fields need 16 or 32 bits per pixel (got " + std::to_string(bpp) + ").");
    // Catches numeric values of the enum that none of the cases above handled.
    if (!rle && !fields && comp != BitmapCompression::Rgb)
        throw ArgumentException("BMP compression " + std::to_string(static_cast<std::uint32_t>(comp)) +
                                " is not a BMP compression.");

    const bool indexed = bpp <= 8;
    const bool alpha = source.format().alpha;
    Masks masks;
    // Plain 16-bit and 32-bit images use masks too, for packing the pixels, but theirs are not
    // written to the file: a reader assumes 5-5-5 and 8-8-8 for them.
    if (bpp == 16) {
        if (comp == BitmapCompression::AlphaBitfields)
            masks = {0x0f00, 0x00f0, 0x000f, 0xf000};
        else if (comp == BitmapCompression::Bitfields)
            masks = {0xf800, 0x07e0, 0x001f, 0};
        else
            masks = {0x7c00, 0x03e0, 0x001f, 0};
    } else if (bpp == 32) {
        // Plain 32-bit output gets no alpha mask, so its fourth byte stays 0. With bit fields the
        // alpha mask is set when asked for or when the source has alpha.
        masks = {0x00ff0000, 0x0000ff00, 0x000000ff,
                 comp == BitmapCompression::AlphaBitfields || (fields && alpha) ? 0xff000000u : 0u};
    }

    // Indexed images need their palette before the first row.
    imaging::IndexedImage indexed_image;
    std::vector<Rgba> palette;
    if (indexed) {
        const int max_colors = 1 << bpp;
        imaging::ConvertedRowSource rgba(source, PixelFormat::rgba8());
        // Building and remapping a palette needs all pixels at once, so indexed output holds the
        // whole image in memory, unlike the direct-colour path, which reads row by row.
        Raster image = read_all(rgba);
        palette = o.palette;
        if (palette.size() > static_cast<std::size_t>(max_colors))
            throw ArgumentException("BMP palette of " + std::to_string(palette.size()) + " colours does not fit " +
                                    std::to_string(bpp) + " bits.");
        if (palette.empty())
            palette = source.format().model == ColorModel::Gray ? imaging::gray_palette(bpp)
                                                                : imaging::build_palette(image, max_colors);
        // Done before the remap, so that the colours matched against are the ones the file will
        // hold.
        for (Rgba& c : palette) c.a = 255;  // BMP palettes have no alpha
        indexed_image = imaging::remap(image, palette, imaging::DitheringMethod::ThresholdDithering);
    }

    const std::size_t stride = row_stride(w, bpp);
    std::vector<std::uint8_t> row(stride);
    // Read only for direct colour; indexed rows come from the indices made above, as the source
    // has already been read through.
    imaging::ConvertedRowSource rgba_rows(source, indexed ? source.format() : PixelFormat::rgba8());
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * 4);
    // The file's row for image row y (BMP stores rows bottom to top).
    auto make_row = [&](int y) {
        // The row buffer is reused and indexed pixels are OR-ed into it, so bits of the previous
        // row would mix in without this. It also keeps the padding bytes at zero.
        std::fill(row.begin(), row.end(), 0);
        if (indexed) {
            const std::uint8_t* idx =
                indexed_image.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
            // The leftmost pixel takes the highest bits of a byte. At 1 bit, x = 10 lands in byte
            // 1 shifted by 8 - 1 - 2 = 5; at 4 bits, x = 3 lands in byte 1 shifted by 0.
            for (int x = 0; x < w; ++x)
                row[static_cast<std::size_t>(x * bpp / 8)] |=
                    static_cast<std::uint8_t>(idx[x] << (8 - bpp - (x * bpp) % 8));
            return;
        }
        rgba_rows.read_rows(y, 1, px.data(), px.size());
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &px[static_cast<std::size_t>(x) * 4];
            if (bpp == 24) {
                std::uint8_t* d = &row[static_cast<std::size_t>(x) * 3];
                d[0] = p[2], d[1] = p[1], d[2] = p[0];
                continue;
            }
            // Scales an 8-bit value to the width of the mask with rounding and moves it into
            // place. For mask 0x07e0 (6 bits, shift 5), 128 becomes (128 * 63 + 127) / 255 = 32,
            // stored as 0x0400.
            auto field = [](std::uint32_t mask, std::uint8_t v) {
                if (!mask) return 0u;
                int shift = std::countr_zero(mask), bits = std::popcount(mask);
                return (static_cast<std::uint32_t>((v * ((1u << bits) - 1) + 127) / 255) << shift) & mask;
            };
            std::uint32_t v = field(masks.r, p[0]) | field(masks.g, p[1]) | field(masks.b, p[2]) | field(masks.a, p[3]);
            for (int i = 0; i < bpp / 8; ++i)
                row[static_cast<std::size_t>(x * (bpp / 8) + i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };

    std::vector<std::uint8_t> pal_bytes;
    // Palette entries are stored blue first, with a fourth byte of zero.
    for (const Rgba& c : palette) pal_bytes.insert(pal_bytes.end(), {c.b, c.g, c.r, 0});
    const bool write_masks = fields;
    if (rle) {
        // Compressed rows differ in size: build them, then write bottom to top.
        std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            rle_row(indexed_image.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w,
                    comp == BitmapCompression::Rle4, rows[static_cast<std::size_t>(y)]);
        std::vector<std::uint8_t> data;
        for (int y = h - 1; y >= 0; --y) {
            data.insert(data.end(), rows[static_cast<std::size_t>(y)].begin(), rows[static_cast<std::size_t>(y)].end());
            // Each row ends with a zero byte and a code: 0 for end of line, or 1 for end of bitmap
            // after image row 0, which is the last one in the file.
            data.push_back(0);
            data.push_back(y == 0 ? 1 : 0);
        }
        auto hd = header(w, h, bpp, comp, static_cast<std::uint32_t>(data.size()),
                         static_cast<std::uint32_t>(palette.size()), nullptr, o.resolution_settings);
        out.write(hd.data(), hd.size());
        out.write(pal_bytes.data(), pal_bytes.size());
        out.write(data.data(), data.size());
        return;
    }
    // Computed in 64 bits so that the check below sees the true size before it is narrowed for the
    // header.
    const std::uint64_t image_size = std::uint64_t(stride) * static_cast<std::uint64_t>(h);
    if (image_size > 0xffffffffu - 1024)
        throw ArgumentException("Image is too large for BMP (" + detail::dims(w, h) + ").");
    auto hd = header(w, h, bpp, comp, static_cast<std::uint32_t>(image_size),
                     static_cast<std::uint32_t>(palette.size()), write_masks ? &masks : nullptr, o.resolution_settings);
    out.write(hd.data(), hd.size());
    out.write(pal_bytes.data(), pal_bytes.size());
    // Taken from the stream and not assumed, so the seeks below also fit a BMP that starts in the
    // middle of a stream.
    const std::int64_t data_start = out.position();
    if (out.can_seek()) {
        // Rows go where they belong, so the source is read top to bottom once.
        for (int y = 0; y < h; ++y) {
            make_row(y);
            // With 3 rows, image row 0 goes 2 strides after the start of the pixels and row 2 goes
            // right at the start.
            out.seek(data_start + static_cast<std::int64_t>(h - 1 - y) * stride, SeekOrigin::Begin);
            out.write(row.data(), stride);
        }
        // The row written last lies first in the file, so the position is moved to the end of the
        // pixels for whatever the caller writes next.
        out.seek(data_start + static_cast<std::int64_t>(image_size), SeekOrigin::Begin);
    } else {
        // Without seeking, the pixel data is put in file order in memory and written in one piece.
        std::vector<std::uint8_t> all(image_size);
        for (int y = 0; y < h; ++y) {
            make_row(y);
            std::memcpy(all.data() + static_cast<std::size_t>(h - 1 - y) * stride, row.data(), stride);
        }
        out.write(all.data(), all.size());
    }
}

// --------------------------------------------------------------- decoding

namespace {

// Never returns, so the checks that call it need no return of their own and the code after them
// can rely on what they tested.
[[noreturn]] void bad(const std::string& what) {
    throw BmpImageException("Cannot read BMP: " + what + ".");
}

// Pixels per byte of RLE data at most: far beyond what runs give (127 per
// byte), for images mostly left blank by end-of-line and delta codes.
constexpr std::uint64_t kMaxRleExpansion = 4096;
// A cut file being recovered holds at least this share of its pixel data:
// less is a header with a claim, not an image.
constexpr std::uint64_t kMaxTruncation = 64;

// Expands indexed rows (any depth) or RLE data into palette indices.
void decode_rle(const std::uint8_t* p, std::size_t n, bool four, int w, int h, bool top_down,
                std::vector<std::uint8_t>& idx) {
    // `idx` must already hold w * h entries; pixels that the codes skip keep the value the caller
    // put there.
    int x = 0, y = 0;  // y counts file rows (bottom first unless top-down)
    std::size_t i = 0;
    // Pixels outside the image are dropped while x still counts on, so an overlong run does not
    // wrap into the next row.
    auto put = [&](std::uint8_t v) {
        if (x < w && y < h)
            idx[static_cast<std::size_t>(top_down ? y : h - 1 - y) * static_cast<std::size_t>(w) +
                static_cast<std::size_t>(x)] = v;
        ++x;
    };
    // Data that ends without an end-of-bitmap code is accepted, as is anything left over after the
    // last row.
    while (i + 1 < n && y < h) {
        const std::uint8_t count = p[i], value = p[i + 1];
        i += 2;
        if (count) {
            // In RLE4 the two halves of the value alternate, high half first: count 5 with value
            // 0x12 gives 1, 2, 1, 2, 1.
            for (int k = 0; k < count; ++k)
                put(four ? static_cast<std::uint8_t>(k & 1 ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (i + 1 >= n) bad("RLE delta runs past the data");
            // A delta moves right and towards later file rows without writing. It may leave the
            // image; `put` and the loop condition check for that.
            x += p[i], y += p[i + 1];
            i += 2;
        } else {
            // Five RLE4 pixels take (5 + 1) / 2 = 3 bytes, and the step below skips one more to
            // return to a 16-bit boundary.
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            if (i + bytes > n) bad("RLE run past the end of the data");
            for (int k = 0; k < value; ++k)
                put(four ? static_cast<std::uint8_t>(k & 1 ? p[i + static_cast<std::size_t>(k / 2)] & 15
                                                           : p[i + static_cast<std::size_t>(k / 2)] >> 4)
                         : p[i + static_cast<std::size_t>(k)]);
            i += bytes + (bytes & 1);
        }
    }
}

}  // namespace

// Reads everything left in the stream, then works on that buffer. Broken input ends in an
// exception, except that a cut file can give a partial image with a warning when `limits.recover`
// is set.
DecodedImage<BmpOptions> decode_bmp(Stream& in, const DecodeLimits& limits) {
    const std::vector<std::uint8_t> file = detail::read_rest(in);
    const std::size_t size = file.size();
    // The 26 bytes asked for cover the file header and the smallest info header, so the fixed
    // reads below stay inside the buffer.
    if (size < kFileHeader + 12 || file[0] != 'B' || file[1] != 'M') bad("not a BMP file");
    const std::uint32_t data_offset = get32(&file[10]);
    const std::uint32_t dib = get32(&file[14]);
    // Added in 64 bits, as a header size near the 32-bit maximum would wrap around and pass.
    if (dib < 12 || kFileHeader + std::uint64_t(dib) > size) bad("truncated header");
    const std::uint8_t* hp = &file[kFileHeader];
    // Wider than the fields in the file, so the most negative 32-bit height can still be negated
    // below.
    std::int64_t width, height;
    int bpp;
    std::uint32_t comp = 0, colors = 0;
    Masks masks;
    DecodedImage<BmpOptions> result;
    if (dib == 12) {
        // The 12-byte header has 16-bit sizes and neither compression nor colour count, so both
        // stay 0, meaning plain rows and a full palette.
        width = get16(hp + 4), height = static_cast<std::int16_t>(get16(hp + 6)), bpp = get16(hp + 10);
    } else {
        if (dib < 40) bad("unknown header size " + std::to_string(dib));
        width = static_cast<std::int32_t>(get32(hp + 4)), height = static_cast<std::int32_t>(get32(hp + 8));
        bpp = get16(hp + 14), comp = get32(hp + 16), colors = get32(hp + 32);
        const std::uint32_t xppm = get32(hp + 24), yppm = get32(hp + 28);
        // Pixels per metre to pixels per inch: 2835 gives about 72. If either value is 0, the
        // resolution stays unset.
        if (xppm && yppm) result.resolution = {xppm * 0.0254, yppm * 0.0254};
        // With a 64-byte header these two codes have other meanings than bit fields and JPEG, so
        // they must be refused before the code below acts on them.
        if (dib == 64 && comp >= 3 && comp <= 4) bad("OS/2 Huffman and RLE24 compression are not supported");
        if (comp == 3 || comp == 6) {
            const std::uint8_t* m = hp + 40;  // masks in the header (V2 and later) or right after it
            const std::size_t need = comp == 6 ? 16 : 12;
            // Checked against the file and not the header, because after a 40-byte header the
            // masks lie behind it.
            if (kFileHeader + 40 + need > size) bad("truncated bit-field masks");
            masks.r = get32(m), masks.g = get32(m + 4), masks.b = get32(m + 8);
            // Three masks behind a short header are followed directly by other data, so a fourth
            // is read only if the compression promises it or the header is long enough to contain
            // it.
            if (comp == 6 || dib >= 56) masks.a = get32(m + 12);
        }
    }
    result.options.bits_per_pixel = bpp;
    result.options.compression = static_cast<BitmapCompression>(comp);
    result.options.resolution_settings = result.resolution;
    // A negative height marks rows stored top to bottom.
    const bool top_down = height < 0;
    if (top_down) height = -height;
    if (width <= 0) bad("width " + std::to_string(width) + " is not positive");
    // Runs on the 64-bit values, before they are narrowed to int.
    detail::check_dimensions<BmpImageException>("BMP", static_cast<std::uint64_t>(width),
                                                static_cast<std::uint64_t>(height), limits);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (data_offset > size) bad("pixel data offset past the end of the file");
    const std::uint8_t* data = file.data() + data_offset;
    const std::size_t data_size = size - data_offset;

    // The pixel data is a complete JPEG or PNG file. The raster takes its size and format from
    // that stream, not from the BMP header, and the bit depth is not checked.
    if (comp == 4 || comp == 5) {
        MemoryStream inner(std::span<const std::uint8_t>(data, data_size), nullptr);
        result.raster = comp == 4 ? decode_jpeg(inner, limits).raster : decode_png(inner, limits).raster;
        return result;
    }
    if (comp == static_cast<std::uint32_t>(BitmapCompression::Dxt1))
        throw NotSupportedException("BMP DXT1 compression is not supported.");
    if (comp > 6) bad("unknown compression " + std::to_string(comp));
    if (comp == 3 || comp == 6) {
        if (bpp != 16 && bpp != 32) bad("bit fields with " + std::to_string(bpp) + " bits per pixel");
    } else if (bpp == 16) {
        masks = {0x7c00, 0x03e0, 0x001f, 0};
    } else if (bpp == 32) {
        masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0};
    }
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        bad(std::to_string(bpp) + " bits per pixel are not supported");
    if ((comp == 1 && bpp != 8) || (comp == 2 && bpp != 4)) bad("RLE compression does not match the bit depth");

    const bool indexed = bpp <= 8;
    std::vector<Rgba> palette;
    if (indexed) {
        // Palette entries after the 12-byte header are three bytes, without the filler byte.
        const std::size_t entry = dib == 12 ? 3 : 4;
        std::size_t count = colors ? colors : (std::size_t(1) << bpp);
        // An index has at most 8 bits, so entries beyond 256 could never be used; a colour count
        // of 0 means the full 2^bpp.
        count = std::min<std::size_t>(count, 256);
        const std::size_t pal_at = kFileHeader + dib + ((comp == 3) ? 12 : comp == 6 ? 16 : 0);
        if (pal_at + count * entry > size) bad("truncated palette");
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* e = &file[pal_at + i * entry];
            palette.push_back(Rgba{e[2], e[1], e[0], 255});
        }
        if (palette.empty()) bad("empty palette");
    }
    // The pixels must come from the data there is, before their memory is
    // taken: rows of a known stride, or RLE codes, of which two bytes cover
    // at most 255 pixels of a run or the rest of a row. Rows left blank by
    // end-of-line, delta and end-of-bitmap codes are allowed up to a bound.
    const std::uint64_t stride = row_stride(w, bpp);
    if (comp == 1 || comp == 2)
        detail::check_expansion<BmpImageException>("BMP", std::uint64_t(w) * std::uint64_t(h), data_size,
                                                   kMaxRleExpansion);
    // Rows the file holds whole; tolerant decoding keeps those of a cut file
    // that holds one at least, and enough to be more than a header with a
    // claim.
    const std::uint64_t stored_rows = std::min<std::uint64_t>(data_size / stride, static_cast<std::uint64_t>(h));
    // RLE data is left out because its length says nothing about the number of rows.
    if (comp != 1 && comp != 2 && stored_rows < static_cast<std::uint64_t>(h)) {
        if (!limits.recover || stored_rows == 0) bad("pixel data is truncated");
        detail::check_expansion<BmpImageException>("BMP", std::uint64_t(stride) * static_cast<std::uint64_t>(h),
                                                   data_size, kMaxTruncation);
    }
    const bool alpha = masks.a != 0;
    // A palette of nothing but greys gives a one-channel raster, so a grayscale image does not
    // come back as RGB.
    const bool gray =
        indexed && std::all_of(palette.begin(), palette.end(), [](const Rgba& c) { return c.r == c.g && c.g == c.b; });
    result.raster = Raster(w, h,
                           gray ? PixelFormat{ColorModel::Gray, false, SampleType::UInt8}
                                : PixelFormat{ColorModel::RGB, alpha, SampleType::UInt8});
    const int out_px = result.raster.format().channels();
    auto put_index = [&](std::uint8_t* d, std::uint8_t v) {
        // An index beyond a short palette takes its last colour: with 2 entries, index 5 reads
        // entry 1.
        const Rgba& c = palette[std::min<std::size_t>(v, palette.size() - 1)];
        if (gray)
            d[0] = c.r;
        else
            d[0] = c.r, d[1] = c.g, d[2] = c.b;
    };
    if (comp == 1 || comp == 2) {
        // Filled with 0, so pixels that the codes leave blank show the first palette colour.
        std::vector<std::uint8_t> idx(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        decode_rle(data, data_size, comp == 2, w, h, top_down, idx);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                put_index(result.raster.row(y) + x * out_px,
                          idx[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)]);
        return result;
    }
    // Takes a masked field down to its low bits and stretches it to 0..255: for mask 0x7c00 a
    // field of 16 gives 16 * 255 / 31 = 131. The product is 64-bit because a field may be up to 32
    // bits wide, and a full 32-bit mask gets its maximum directly, since shifting by 32 is
    // undefined.
    auto channel = [](std::uint32_t v, std::uint32_t mask) -> std::uint8_t {
        if (!mask) return 0;
        const int shift = std::countr_zero(mask), bits = std::popcount(mask);
        const std::uint32_t max = bits >= 32 ? 0xffffffffu : (1u << bits) - 1;
        return static_cast<std::uint8_t>(std::uint64_t((v & mask) >> shift) * 255u / max);
    };
    for (int y = 0; y < h; ++y) {
        // Maps the image row to its place in the file. If 62 of 100 bottom-up rows are stored,
        // image rows 0 to 37 map to 99 down to 62 and are filled, and row 38 is the first with
        // data.
        const std::uint64_t stored = static_cast<std::uint64_t>(top_down ? y : h - 1 - y);
        if (stored >= stored_rows) {
            detail::fill_rows(result.raster, y, y + 1, limits.fill);
            continue;
        }
        const std::uint8_t* s = data + static_cast<std::size_t>(stored) * stride;
        std::uint8_t* d = result.raster.row(y);
        for (int x = 0; x < w; ++x, d += out_px) {
            if (indexed) {
                const int bit = x * bpp;
                // Mirrors the packing in the encoder: at 2 bits, x = 5 starts at bit 10, so byte 1
                // is shifted by 8 - 2 - 2 = 4 and masked with 3.
                put_index(d, static_cast<std::uint8_t>((s[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1)));
            } else if (bpp == 24) {
                // The file stores blue first, so the bytes are swapped into RGB order.
                d[0] = s[x * 3 + 2], d[1] = s[x * 3 + 1], d[2] = s[x * 3];
            } else {
                const std::uint32_t v = bpp == 16 ? get16(s + x * 2) : get32(s + x * 4);
                d[0] = channel(v, masks.r), d[1] = channel(v, masks.g), d[2] = channel(v, masks.b);
                if (alpha) d[3] = channel(v, masks.a);
            }
        }
    }
    // Only plain rows get here, since RLE and embedded images have returned. Which side is missing
    // depends on the row order: a cut bottom-up file loses the upper part of the image.
    if (stored_rows < static_cast<std::uint64_t>(h))
        result.warnings.push_back("The file holds " + std::to_string(stored_rows) + " of " + std::to_string(h) +
                                  " rows; the " + (top_down ? "lower" : "upper") + " rows are background.");
    return result;
}

}  // namespace vemora::engine::formats
