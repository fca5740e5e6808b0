#include "vemora/engine/formats/png.hpp"

#include "common.hpp"
#include "parallel_deflate.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/imaging/quantize.hpp"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace vemora::engine::formats {

namespace {

using detail::CallbackError;

// ------------------------------------------------------------ libpng glue
//
// libpng reports errors by longjmp. Every libpng call runs inside
// png_guarded, whose frame and the lambda's hold nothing with a destructor,
// so the jump skips no C++ cleanup. Callbacks catch C++ exceptions, keep
// them, and only then let libpng jump.

void on_error(png_structp png, png_const_charp message) {
    static_cast<CallbackError*>(png_get_error_ptr(png))->message = message ? message : "";
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

template <class F>
bool png_guarded(png_structp png, F&& body) {
    if (setjmp(png_jmpbuf(png))) return false;
    body();
    return true;
}

// ------------------------------------------------------------ encoding

struct Layout {
    PixelFormat unpacked;  // the samples one pixel has before packing
    int channels;          // samples per pixel in the file
    int depth;             // bits per sample in the file
    bool indexed;
    bool packed_gray;  // grey below 8 bits, scaled from 8
    std::size_t row_bytes(int width) const {
        return (static_cast<std::size_t>(width) * static_cast<std::size_t>(channels * depth) + 7) / 8;
    }
    int filter_bpp() const { return std::max(1, channels * depth / 8); }
};

Layout layout_for(const PngOptions& o) {
    const int d = o.bit_depth;
    auto allowed = [&](std::initializer_list<int> depths, const char* list, const char* type) {
        if (std::find(depths.begin(), depths.end(), d) == depths.end())
            throw ArgumentException("PNG bit depth " + std::to_string(d) + " is not allowed for colour type " + type +
                                    " (allowed: " + list + ").");
    };
    const SampleType st = d == 16 ? SampleType::UInt16 : SampleType::UInt8;
    switch (o.color_type) {
        case PngColorType::Grayscale:
            allowed({1, 2, 4, 8, 16}, "1, 2, 4, 8, 16", "Grayscale");
            return {{ColorModel::Gray, false, st}, 1, d, false, d < 8};
        case PngColorType::Truecolor:
            allowed({8, 16}, "8, 16", "Truecolor");
            return {{ColorModel::RGB, false, st}, 3, d, false, false};
        case PngColorType::IndexedColor:
            allowed({1, 2, 4, 8}, "1, 2, 4, 8", "IndexedColor");
            return {{ColorModel::Gray, false, SampleType::UInt8}, 1, d, true, false};
        case PngColorType::GrayscaleWithAlpha:
            allowed({8, 16}, "8, 16", "GrayscaleWithAlpha");
            return {{ColorModel::Gray, true, st}, 2, d, false, false};
        case PngColorType::TruecolorWithAlpha:
            allowed({8, 16}, "8, 16", "TruecolorWithAlpha");
            return {{ColorModel::RGB, true, st}, 4, d, false, false};
    }
    throw ArgumentException("PNG colour type " + std::to_string(static_cast<int>(o.color_type)) +
                            " is not one of 0, 2, 3, 4, 6.");
}

// Unpacked row (one byte per index or low-depth grey, native 16-bit) to the
// file's byte layout.
void pack_row(const Layout& l, const std::uint8_t* src, int width, std::uint8_t* dst) {
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(l.channels);
    if (l.depth == 8) {
        std::memcpy(dst, src, n);
    } else if (l.depth == 16) {
        for (std::size_t i = 0; i < n; ++i) {
            dst[2 * i] = src[2 * i + 1];
            dst[2 * i + 1] = src[2 * i];
        }
    } else {
        const int max = (1 << l.depth) - 1;
        const int per_byte = 8 / l.depth;
        std::memset(dst, 0, l.row_bytes(width));
        for (int x = 0; x < width; ++x) {
            int v = l.packed_gray ? (src[x] * max + 127) / 255 : src[x];
            dst[x / per_byte] |= static_cast<std::uint8_t>(v << (8 - l.depth * (x % per_byte + 1)));
        }
    }
}

inline std::uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The first bpp bytes have no left neighbour; the loops after them have no
// branch, so that the compiler can vectorise them.
void apply_filter(int type, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, int bpp,
                  std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(type);
    std::uint8_t* o = out + 1;
    const std::size_t b = std::min(static_cast<std::size_t>(bpp), n);
    switch (type) {
        case 0:
            std::memcpy(o, cur, n);
            break;
        case 1:
            std::memcpy(o, cur, b);
            for (std::size_t i = b; i < n; ++i) o[i] = static_cast<std::uint8_t>(cur[i] - cur[i - b]);
            break;
        case 2:
            for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
            break;
        case 3:
            for (std::size_t i = 0; i < b; ++i) o[i] = static_cast<std::uint8_t>(cur[i] - prev[i] / 2);
            for (std::size_t i = b; i < n; ++i)
                o[i] = static_cast<std::uint8_t>(cur[i] - ((cur[i - b] + prev[i]) >> 1));
            break;
        case 4:
            for (std::size_t i = 0; i < b; ++i) o[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
            for (std::size_t i = b; i < n; ++i)
                o[i] = static_cast<std::uint8_t>(cur[i] - paeth(cur[i - b], prev[i], prev[i - b]));
            break;
    }
}

// Adaptive filtering takes, per row, the filter whose output has the least
// sum of bytes read as signed (the usual estimate of how well a filtered
// row compresses; the first of equal ones). The five sums come from one
// pass over the row, summed in 32 bits over slices, and only the chosen
// filter is written.
int adaptive_filter(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::size_t bpp) {
    auto mag = [](int v) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(v) < 128 ? static_cast<std::uint8_t>(v)
                                                                             : 256 - static_cast<std::uint8_t>(v));
    };
    std::uint64_t sums[5] = {};
    const std::size_t b = std::min(bpp, n);
    for (std::size_t at = 0; at < n; at += 1 << 16) {
        std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
        const std::size_t end = std::min(n, at + (std::size_t(1) << 16));
        for (std::size_t i = at; i < std::min(end, b); ++i) {
            const int x = cur[i], up = prev[i];
            s0 += mag(x), s1 += mag(x), s2 += mag(x - up), s3 += mag(x - up / 2), s4 += mag(x - up);
        }
        for (std::size_t i = std::max(at, b); i < end; ++i) {
            const int x = cur[i], left = cur[i - b], up = prev[i], corner = prev[i - b];
            s0 += mag(x), s1 += mag(x - left), s2 += mag(x - up), s3 += mag(x - ((left + up) >> 1));
            s4 += mag(x - paeth(left, up, corner));
        }
        sums[0] += s0, sums[1] += s1, sums[2] += s2, sums[3] += s3, sums[4] += s4;
    }
    return static_cast<int>(std::min_element(sums, sums + 5) - sums);
}

void filter_row(PngFilterType type, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, int bpp,
                std::uint8_t* out) {
    const int t = type == PngFilterType::Adaptive ? adaptive_filter(cur, prev, n, static_cast<std::size_t>(bpp))
                                                  : static_cast<int>(type);
    apply_filter(t, cur, prev, n, bpp, out);
}

// A libpng read or write struct with its info struct and error state.
template <bool Write>
class PngSession {
public:
    PngSession() {
        if constexpr (Write)
            png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error_, on_error, on_warning);
        else
            png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error_, on_error, on_warning);
        if (png_) info_ = png_create_info_struct(png_);
        if (!png_ || !info_) {
            destroy();
            throw OutOfMemoryException(Write ? "Cannot start the PNG writer." : "Cannot start the PNG reader.");
        }
    }
    ~PngSession() { destroy(); }
    PngSession(const PngSession&) = delete;
    PngSession& operator=(const PngSession&) = delete;

    template <class F>
    void call(F&& body) {
        if (!png_guarded(png_, body)) error_.raise<PngImageException>(Write ? "Cannot write PNG" : "Cannot read PNG");
    }
    png_structp png() { return png_; }
    png_infop info() { return info_; }

protected:
    CallbackError error_;

private:
    void destroy() {
        if constexpr (Write)
            png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
        else
            png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

class PngWriter : public PngSession<true> {
public:
    explicit PngWriter(Stream& out) : out_(out) { png_set_write_fn(png(), this, write_fn, flush_fn); }

    void chunk(const char* type, const std::uint8_t* data, std::size_t n) {
        call([&] { png_write_chunk(png(), reinterpret_cast<png_const_bytep>(type), data, n); });
    }

private:
    static void write_fn(png_structp png, png_bytep data, std::size_t n) {
        auto* self = static_cast<PngWriter*>(png_get_io_ptr(png));
        bool failed = false;
        try {
            self->out_.write(data, n);
        } catch (...) {
            self->error_.pending = std::current_exception();
            failed = true;
        }
        if (failed) png_error(png, "write failed");
    }
    static void flush_fn(png_structp) {}

    Stream& out_;
};

// Filters and compresses consecutive runs of packed rows (the whole image, or
// each Adam7 pass) into IDAT chunks.
class IdatWriter {
public:
    IdatWriter(PngWriter& png, const PngOptions& o, int bpp)
        : png_(png),
          filter_(o.filter_type),
          bpp_(bpp),
          deflate_(o.compression_level, o.filter_type == PngFilterType::None ? Z_DEFAULT_STRATEGY : Z_FILTERED,
                   [this](const std::uint8_t* p, std::size_t n) { collect(p, n); }) {}

    using FillRows = std::function<void(int first, int count, std::uint8_t* dst)>;

    // Rows of one run, `row_bytes` each, pulled block by block through
    // `fill` on this thread; each block is filtered and compressed on the
    // workers while the next ones are filled.
    void run(int rows, std::size_t row_bytes, const FillRows& fill) {
        if (rows == 0 || row_bytes == 0) return;
        const std::size_t filtered = row_bytes + 1;
        const int rows_per_block =
            static_cast<int>(std::max<std::size_t>(1, detail::ParallelDeflate::block_bytes / filtered));
        // Rows before a block whose filtered bytes fill the window zlib
        // looks back into.
        const int context = std::min(rows_per_block, static_cast<int>((std::size_t(32768) + filtered - 1) / filtered));
        // Row 0 of `carry` is the row above the rows after it (zero above the
        // first row); `carried` real rows follow it.
        std::vector<std::uint8_t> carry(row_bytes, 0);
        int carried = 0;
        for (int y = 0; y < rows; y += rows_per_block) {
            const int n = std::min(rows_per_block, rows - y);
            // The rows go back to the deflater's pool once the block is filtered.
            auto buffer =
                std::shared_ptr<std::vector<std::uint8_t>>(new std::vector<std::uint8_t>(deflate_.buffers()->take()),
                                                           [pool = deflate_.buffers()](std::vector<std::uint8_t>* b) {
                                                               pool->give(std::move(*b));
                                                               delete b;
                                                           });
            buffer->resize(carry.size() + std::size_t(n) * row_bytes);
            std::memcpy(buffer->data(), carry.data(), carry.size());
            fill(y, n, buffer->data() + carry.size());
            const int m = carried;
            deflate_.submit(
                [this, buffer, m, n, row_bytes](std::vector<std::uint8_t>& input, std::vector<std::uint8_t>* window) {
                    auto rows_out = [&](int first, int count, std::vector<std::uint8_t>& out) {
                        out.resize(std::size_t(count) * (row_bytes + 1));
                        for (int r = 0; r < count; ++r) {
                            const std::uint8_t* cur = buffer->data() + std::size_t(first + r + 1) * row_bytes;
                            filter_row(filter_, cur, cur - row_bytes, row_bytes, bpp_,
                                       out.data() + std::size_t(r) * (row_bytes + 1));
                        }
                    };
                    rows_out(m, n, input);
                    if (window) rows_out(0, m, *window);
                },
                y > 0);
            carried = std::min(context, m + n);
            const std::size_t keep = std::size_t(carried + 1) * row_bytes;
            carry.assign(buffer->end() - static_cast<std::ptrdiff_t>(keep), buffer->end());
        }
    }

    void finish() {
        deflate_.finish();
        flush();
    }

private:
    void collect(const std::uint8_t* p, std::size_t n) {
        pending_.insert(pending_.end(), p, p + n);
        if (pending_.size() >= (std::size_t(1) << 20)) flush();
    }
    void flush() {
        if (!pending_.empty()) png_.chunk("IDAT", pending_.data(), pending_.size());
        pending_.clear();
    }

    PngWriter& png_;
    PngFilterType filter_;
    int bpp_;
    // Before the deflater, which waits in its destructor for blocks that
    // may still reach it.
    std::vector<std::uint8_t> pending_;
    detail::ParallelDeflate deflate_;
};

struct Adam7Pass {
    int x0, y0, dx, dy;
};
constexpr Adam7Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

}  // namespace

void encode(RowSource& source, Stream& out, const PngOptions& o) {
    const Layout layout = layout_for(o);
    if (o.compression_level < 0 || o.compression_level > 9)
        throw ArgumentOutOfRangeException("PNG compression level must be 0 to 9 (got " +
                                          std::to_string(o.compression_level) + ").");
    if (static_cast<int>(o.filter_type) < 0 || static_cast<int>(o.filter_type) > 5)
        throw ArgumentException("PNG filter type " + std::to_string(static_cast<int>(o.filter_type)) +
                                " is not one of 0 to 5.");
    const int w = source.width(), h = source.height();
    if (w <= 0 || h <= 0) throw ArgumentException("PNG cannot store an image without pixels.");

    // Where the unpacked rows come from.
    std::optional<imaging::ConvertedRowSource> converted;
    imaging::IndexedImage indexed;
    if (layout.indexed) {
        imaging::ConvertedRowSource rgba(source, PixelFormat::rgba8());
        Raster image = read_all(rgba);
        const int max_colors = 1 << layout.depth;
        std::vector<Rgba> palette = o.palette;
        if (palette.size() > static_cast<std::size_t>(max_colors))
            throw ArgumentException("PNG palette of " + std::to_string(palette.size()) + " colours does not fit " +
                                    std::to_string(layout.depth) + " bits.");
        if (palette.empty()) palette = imaging::build_palette(image, max_colors);
        indexed = imaging::remap(image, palette, imaging::DitheringMethod::ThresholdDithering);
    } else {
        converted.emplace(source, layout.unpacked);
    }
    const std::size_t unpacked_px = layout.unpacked.pixel_size();
    auto read_unpacked = [&](int y, int count, std::uint8_t* dst) {
        if (layout.indexed)
            std::memcpy(dst, indexed.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                        static_cast<std::size_t>(count) * static_cast<std::size_t>(w));
        else
            converted->read_rows(y, count, dst, static_cast<std::size_t>(w) * unpacked_px);
    };

    PngWriter png(out);
    std::vector<png_color> plte;
    std::vector<png_byte> trns;
    for (const Rgba& c : indexed.palette) {
        plte.push_back(png_color{c.r, c.g, c.b});
        trns.push_back(c.a);
    }
    while (!trns.empty() && trns.back() == 255) trns.pop_back();
    png_text xmp{};
    std::string xmp_text(o.xmp_data.begin(), o.xmp_data.end());
    png.call([&] {
        png_set_IHDR(png.png(), png.info(), static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), layout.depth,
                     static_cast<int>(o.color_type), o.progressive ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!plte.empty()) png_set_PLTE(png.png(), png.info(), plte.data(), static_cast<int>(plte.size()));
        if (!trns.empty()) png_set_tRNS(png.png(), png.info(), trns.data(), static_cast<int>(trns.size()), nullptr);
        if (!o.resolution_settings.empty())
            png_set_pHYs(png.png(), png.info(), detail::dots_per_metre(o.resolution_settings.horizontal_resolution),
                         detail::dots_per_metre(o.resolution_settings.vertical_resolution), PNG_RESOLUTION_METER);
        if (!xmp_text.empty()) {
            xmp.compression = PNG_ITXT_COMPRESSION_NONE;
            xmp.key = const_cast<char*>("XML:com.adobe.xmp");
            xmp.text = xmp_text.data();
            xmp.itxt_length = xmp_text.size();
            png_set_text(png.png(), png.info(), &xmp, 1);
        }
        png_write_info(png.png(), png.info());
    });

    IdatWriter idat(png, o, layout.filter_bpp());
    std::vector<std::uint8_t> unpacked;
    const std::size_t unpacked_row = static_cast<std::size_t>(w) * (layout.indexed ? 1 : unpacked_px);
    if (!o.progressive) {
        idat.run(h, layout.row_bytes(w), [&](int y, int count, std::uint8_t* dst) {
            // 8-bit rows are stored as they come: no copy between (this part
            // runs on one thread).
            if (layout.depth == 8 && unpacked_row == layout.row_bytes(w)) {
                read_unpacked(y, count, dst);
                return;
            }
            unpacked.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(w) * unpacked_px);
            read_unpacked(y, count, unpacked.data());
            for (int i = 0; i < count; ++i)
                pack_row(layout,
                         unpacked.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(w) * unpacked_px, w,
                         dst + static_cast<std::size_t>(i) * layout.row_bytes(w));
        });
    } else {
        const std::size_t row = static_cast<std::size_t>(w) * unpacked_px;
        unpacked.resize(row * static_cast<std::size_t>(h));
        read_unpacked(0, h, unpacked.data());
        std::vector<std::uint8_t> pass_row;
        for (const Adam7Pass& p : kAdam7) {
            const int pw = w > p.x0 ? (w - p.x0 + p.dx - 1) / p.dx : 0;
            const int ph = h > p.y0 ? (h - p.y0 + p.dy - 1) / p.dy : 0;
            if (pw == 0 || ph == 0) continue;
            pass_row.resize(static_cast<std::size_t>(pw) * unpacked_px);
            idat.run(ph, layout.row_bytes(pw), [&](int y, int count, std::uint8_t* dst) {
                for (int i = 0; i < count; ++i) {
                    const std::uint8_t* src = unpacked.data() + static_cast<std::size_t>(p.y0 + (y + i) * p.dy) * row;
                    for (int x = 0; x < pw; ++x)
                        std::memcpy(pass_row.data() + static_cast<std::size_t>(x) * unpacked_px,
                                    src + static_cast<std::size_t>(p.x0 + x * p.dx) * unpacked_px, unpacked_px);
                    pack_row(layout, pass_row.data(), pw, dst + static_cast<std::size_t>(i) * layout.row_bytes(pw));
                }
            });
        }
    }
    idat.finish();
    png.chunk("IEND", nullptr, 0);
}

// ------------------------------------------------------------ decoding

namespace {

// libpng allocates (and clears) what a chunk header claims before it reads
// the chunk, so the reader checks each header as libpng reads it: a chunk
// must fit in what is left of the input. libpng reads the signature, then
// every chunk header in one read of 8 bytes where the previous chunk ends.
class PngReader : public PngSession<false> {
public:
    PngReader(Stream& in, std::uint64_t input) : in_(in), input_(input) { png_set_read_fn(png(), this, read_fn); }

private:
    // What a chunk may claim when the input's length is unknown: metadata
    // of a size no real file has (image data is read in pieces).
    static constexpr std::uint64_t kMaxUnboundedChunk = std::uint64_t(64) << 20;

    static void read_fn(png_structp png, png_bytep data, std::size_t n) {
        auto* self = static_cast<PngReader*>(png_get_io_ptr(png));
        bool failed = false;
        try {
            std::size_t got = 0;
            while (got < n) {
                std::size_t r = self->in_.read(data + got, n - got);
                if (r == 0) break;
                got += r;
            }
            if (got < n) {
                self->error_.message = "unexpected end of file";
                failed = true;
            } else {
                failed = !self->check_chunk_header(data, n);
            }
            self->consumed_ += got;
        } catch (...) {
            self->error_.pending = std::current_exception();
            failed = true;
        }
        if (failed) png_error(png, self->error_.message.empty() ? "read failed" : self->error_.message.c_str());
    }

    // False, with the message set, for a header claiming more than can be.
    bool check_chunk_header(const std::uint8_t* data, std::size_t n) {
        if (consumed_ != next_header_ || n != 8) return true;
        const std::uint64_t length =
            std::uint64_t(data[0]) << 24 | std::uint64_t(data[1]) << 16 | std::uint64_t(data[2]) << 8 | data[3];
        next_header_ = consumed_ + 8 + length + 4;
        const bool image_data = std::memcmp(data + 4, "IDAT", 4) == 0;
        const std::uint64_t left = input_ > consumed_ + 8 ? input_ - consumed_ - 8 : 0;
        if (input_ ? length <= left : image_data || length <= kMaxUnboundedChunk) return true;
        error_.message = "a chunk claims " + std::to_string(length) + " bytes, more than " +
                         (input_ ? "the " + std::to_string(left) + " left in the file" : std::string("can be read"));
        return false;
    }

    Stream& in_;
    std::uint64_t input_;
    std::uint64_t consumed_ = 0;
    std::uint64_t next_header_ = 8;  // after the signature
};

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
void put_be32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24), p[1] = std::uint8_t(v >> 16), p[2] = std::uint8_t(v >> 8), p[3] = std::uint8_t(v);
}

// Closes a PNG that was cut short, so that libpng reads what arrived: the
// chunk the cut falls in keeps its bytes (its length and checksum made to
// match them), a partial chunk header is dropped, and an IEND chunk ends
// the file. libpng then decodes the rows the image data still holds and
// reports the rest missing. False when the file was whole.
bool close_cut_png(std::vector<std::uint8_t>& b) {
    if (b.size() < 8) return false;
    std::size_t at = 8;
    while (at + 8 <= b.size()) {
        const std::uint64_t length = be32(&b[at]);
        if (std::memcmp(&b[at + 4], "IEND", 4) == 0) return false;
        if (at + 12 + length <= b.size()) {
            at += 12 + static_cast<std::size_t>(length);
            continue;
        }
        const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(length), b.size() - at - 8);
        b.resize(at + 8 + kept + 4);
        put_be32(&b[at], static_cast<std::uint32_t>(kept));
        put_be32(&b[at + 8 + kept], static_cast<std::uint32_t>(crc32(0, &b[at + 4], static_cast<uInt>(4 + kept))));
        at = b.size();
        break;
    }
    b.resize(at);
    static const std::uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    b.insert(b.end(), kEnd, kEnd + sizeof kEnd);
    return true;
}

}  // namespace

DecodedImage<PngOptions> decode_png(Stream& in_stream, const DecodeLimits& limits) {
    // Recovery reads the file whole, to close it where it was cut.
    std::optional<MemoryStream> closed;
    bool cut = false;
    if (limits.recover) {
        std::vector<std::uint8_t> bytes = detail::read_rest(in_stream);
        cut = close_cut_png(bytes);
        closed.emplace(std::move(bytes), false);
    }
    Stream& in = closed ? static_cast<Stream&>(*closed) : in_stream;
    const std::uint64_t input = detail::remaining(in);
    PngReader r(in, input);
    png_uint_32 w = 0, h = 0;
    int depth = 0, color = 0, interlace = 0;
    r.call([&] {
        png_set_user_limits(r.png(), 0x7fffffff, 0x7fffffff);
        if (limits.strict) {
            // A damaged ancillary chunk fails the load instead of being
            // dropped, and so does what libpng would only warn of.
            png_set_crc_action(r.png(), PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
            png_set_benign_errors(r.png(), 0);
        }
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        // Let the fuzzer past the checksums to the code behind them.
        png_set_crc_action(r.png(), PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_option(r.png(), PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
        png_read_info(r.png(), r.info());
        png_get_IHDR(r.png(), r.info(), &w, &h, &depth, &color, &interlace, nullptr, nullptr);
    });
    detail::check_dimensions<PngImageException>("PNG", w, h, limits);
    const int file_channels = color == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                              : color == PNG_COLOR_TYPE_RGB        ? 3
                              : color == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
    // Deflate expands at most 1032 times; the filtered data is one byte per row
    // larger than the packed pixels.
    if (input)
        detail::check_expansion<PngImageException>(
            "PNG", (std::uint64_t(w) * std::uint64_t(file_channels * depth) + 7) / 8 * h + h, input, 1032);

    DecodedImage<PngOptions> result;
    result.options.color_type = static_cast<PngColorType>(color);
    result.options.bit_depth = static_cast<std::uint8_t>(depth);
    result.options.progressive = interlace != PNG_INTERLACE_NONE;
    if (color == PNG_COLOR_TYPE_PALETTE) {
        // The file's palette, in its order, with the tRNS alphas: the pixels
        // expand to RGB(A) below, but the image keeps the palette it was drawn
        // with, and a save in its own layout writes it again.
        r.call([&] {
            png_colorp entries = nullptr;
            int count = 0;
            if (png_get_PLTE(r.png(), r.info(), &entries, &count) == 0) return;
            png_bytep alphas = nullptr;
            int alpha_count = 0;
            if (png_get_valid(r.png(), r.info(), PNG_INFO_tRNS))
                png_get_tRNS(r.png(), r.info(), &alphas, &alpha_count, nullptr);
            result.options.palette.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                result.options.palette.push_back(
                    Rgba{entries[i].red, entries[i].green, entries[i].blue,
                         static_cast<std::uint8_t>(alphas && i < alpha_count ? alphas[i] : 255)});
        });
    }

    int channels = 0, out_depth = 0;
    r.call([&] {
        if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png());
        if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png());
        if (png_get_valid(r.png(), r.info(), PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png());
        if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(r.png());
        png_set_interlace_handling(r.png());
        png_read_update_info(r.png(), r.info());
        channels = png_get_channels(r.png(), r.info());
        out_depth = png_get_bit_depth(r.png(), r.info());
    });
    const PixelFormat format{channels >= 3 ? ColorModel::RGB : ColorModel::Gray, channels == 2 || channels == 4,
                             out_depth == 16 ? SampleType::UInt16 : SampleType::UInt8};
    if (format.channels() != channels) throw PngImageException("Cannot read PNG: unexpected channel layout.");
    result.raster = Raster(static_cast<int>(w), static_cast<int>(h), format);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = result.raster.row(static_cast<int>(y));
    if (!limits.recover) {
        r.call([&] {
            png_read_image(r.png(), rows.data());
            png_read_end(r.png(), r.info());
        });
    } else {
        // Rows are read one by one so that a fault leaves the count of whole
        // rows; libpng writes a row only once it is complete. An interlaced
        // image is written pass by pass, so every row may hold some pixels.
        detail::fill_rows(result.raster, 0, result.raster.height(), limits.fill);
        volatile png_uint_32 whole = 0;
        try {
            r.call([&] {
                if (interlace != PNG_INTERLACE_NONE) {
                    png_read_image(r.png(), rows.data());
                    whole = h;
                } else {
                    for (png_uint_32 y = 0; y < h; ++y) {
                        png_read_row(r.png(), rows[y], nullptr);
                        whole = y + 1;
                    }
                }
            });
        } catch (const PngImageException& e) {
            result.warnings.push_back(
                interlace != PNG_INTERLACE_NONE
                    ? std::string("The interlaced image data is damaged; the pixels of the passes that decoded are "
                                  "kept, the rest is background (") +
                          e.what() + ")."
                    : "The image data is damaged after row " + std::to_string(whole) + " of " + std::to_string(h) +
                          "; the rows below are background (" + e.what() + ").");
        }
        if (result.warnings.empty() && cut)
            result.warnings.push_back("The file ends after its image data; the chunks that followed are lost.");
        if (result.warnings.empty()) {
            try {
                r.call([&] { png_read_end(r.png(), r.info()); });
            } catch (const PngImageException& e) {
                result.warnings.push_back(std::string("The chunks after the image data are lost (") + e.what() + ").");
            }
        }
    }

    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    if (png_get_pHYs(r.png(), r.info(), &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER) {
        result.resolution = {rx * 0.0254, ry * 0.0254};
        result.options.resolution_settings = result.resolution;
    }
    png_charp icc_name = nullptr;
    png_bytep icc = nullptr;
    png_uint_32 icc_len = 0;
    int icc_comp = 0;
    if (png_get_iCCP(r.png(), r.info(), &icc_name, &icc_comp, &icc, &icc_len) && icc)
        result.metadata.icc_profile.assign(icc, icc + icc_len);
    png_bytep exif = nullptr;
    png_uint_32 exif_len = 0;
    if (png_get_eXIf_1(r.png(), r.info(), &exif_len, &exif) && exif)
        result.metadata.exif_data.assign(exif, exif + exif_len);
    png_textp text = nullptr;
    int text_count = 0;
    png_get_text(r.png(), r.info(), &text, &text_count);
    for (int i = 0; i < text_count; ++i) {
        const std::size_t len = text[i].compression > 0 ? text[i].itxt_length : text[i].text_length;
        if (std::strcmp(text[i].key, "XML:com.adobe.xmp") == 0) {
            result.metadata.xmp_data.assign(text[i].text, text[i].text + len);
            result.options.xmp_data = result.metadata.xmp_data;
        } else {
            result.metadata.comments.push_back(std::string(text[i].key) + ": " + std::string(text[i].text, len));
        }
    }
    return result;
}

}  // namespace vemora::engine::formats
