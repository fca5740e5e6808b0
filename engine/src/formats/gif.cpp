/*
 * Writes images as GIF files and reads GIF files back as whole RGBA canvases, with giflib doing
 * the LZW coding. For writing, the encode functions check the options, reduce each image to
 * palette indices with index_frame() and hand the result to write_gif(), which emits header,
 * extensions and frames in file order. For reading, decode_gif() loads the rest of the stream and
 * walks its records, painting each frame on one shared canvas, copying that canvas as the result
 * and then applying the frame's disposal. Small callback structs connect giflib to the streams and
 * carry exceptions around its C code.
 */
#include "vemora/engine/formats/gif.hpp"

#include "common.hpp"
#include "vemora/engine/imaging/geometry.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>

namespace vemora::engine::formats {

namespace {

// Counts the characters without the closing NUL of the array, which is not part of the application
// block. The encoder and the decoder both use it.
constexpr int kExtXmpLength = 11;
const char kXmpApplication[] = "XMP DataXMP";

std::string gif_error(int code) {
    // giflib returns null for codes it has no text for, and building a string from that would be
    // undefined.
    const char* s = GifErrorString(code);
    return s ? s : "error " + std::to_string(code);
}

// The 216 web colours and a ramp of greys between them.
std::vector<Rgba> fixed_palette() {
    // Six levels per channel, 51 apart, from 0 to 255.
    std::vector<Rgba> p;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.push_back(Rgba{std::uint8_t(r * 51), std::uint8_t(g * 51), std::uint8_t(b * 51), 255});
    // Steps of 255 / 40 give 6, 12, 19 and so on. Multiples of 51, such as i = 8, are in the cube
    // already and are left out. Stopping at 255 entries keeps one free for the transparent colour
    // that index_frame() may add.
    for (int i = 1; p.size() < 255; ++i) {
        auto v = static_cast<std::uint8_t>(i * 255 / 40);
        if (v % 51) p.push_back(Rgba{v, v, v, 255});
    }
    return p;
}

// ------------------------------------------------------------- encoding

struct Writer {
    Stream& out;
    // Holds an exception thrown by the stream until giflib has returned; check() and the closing
    // code in write_gif() throw it on.
    detail::CallbackError error;
    // While set, write_fn() swallows a lone ';', the GIF trailer. It must stay false until the
    // file is closed.
    bool drop_trailer = false;
};

int write_fn(GifFileType* gif, const GifByteType* data, int n) {
    auto* w = static_cast<Writer*>(gif->UserData);
    // Reports the byte as written, since any other answer would make giflib see a failed close.
    if (w->drop_trailer && n == 1 && data[0] == ';') return n;
    try {
        w->out.write(data, static_cast<std::size_t>(n));
    } catch (...) {
        // An exception must not unwind through giflib's C frames. It is stored, and the 0 makes
        // giflib report an error to the caller, where the stored exception takes over.
        w->error.pending = std::current_exception();
        return 0;
    }
    return n;
}

// Closes the encoder when an exception leaves write_gif() early. On the normal path write_gif()
// clears `gif` and closes it itself, since a destructor cannot report an error.
struct GifEncoder {
    GifFileType* gif = nullptr;
    ~GifEncoder() {
        if (gif) EGifCloseFile(gif, nullptr);
    }
};

struct ColorMap {
    ColorMapObject* map = nullptr;
    explicit ColorMap(const std::vector<Rgba>& palette) {
        // GIF colour tables have a power of two as their size, at least 2. Five colours need 3
        // bits and a table of 8, whose unused entries stay black.
        int bits = 1;
        while ((1 << bits) < static_cast<int>(palette.size())) ++bits;
        std::vector<GifColorType> colors(std::size_t(1) << bits, GifColorType{0, 0, 0});
        for (std::size_t i = 0; i < palette.size(); ++i)
            colors[i] = GifColorType{palette[i].r, palette[i].g, palette[i].b};
        map = GifMakeMapObject(1 << bits, colors.data());
        if (!map) throw OutOfMemoryException("Cannot allocate a GIF colour map.");
    }
    ~ColorMap() { GifFreeMapObject(map); }
    // A copy would lead to the same map being freed twice.
    ColorMap(const ColorMap&) = delete;
    ColorMap& operator=(const ColorMap&) = delete;
};

void check(Writer& w, int rc, int code, const char* what) {
    if (rc == GIF_ERROR) {
        // The stream's own exception comes first: it names the real cause, while giflib knows only
        // that a write failed.
        if (w.error.pending) std::rethrow_exception(w.error.pending);
        throw GifImageException(std::string("Cannot write GIF ") + what + ": " + gif_error(code));
    }
}

}  // namespace

namespace {

void check_options(int w, int h, const GifOptions& o) {
    if (w <= 0 || h <= 0) throw ArgumentException("GIF cannot store an image without pixels.");
    // Width and height are 16-bit fields in the file.
    if (w > 65535 || h > 65535)
        throw ArgumentException("GIF images are at most 65535 pixels wide and high (got " + detail::dims(w, h) + ").");
    // The file keeps this number in three bits.
    if (o.color_resolution > 7)
        throw ArgumentOutOfRangeException("GIF colour resolution is 0 to 7 (got " + std::to_string(o.color_resolution) +
                                          ").");
    if (o.max_diff < 0) throw ArgumentOutOfRangeException("GIF max_diff must not be negative.");
    if (o.palette.size() > 256) throw ArgumentException("A GIF palette holds at most 256 colours.");
    if (!o.resolution_settings.empty())
        throw NotSupportedException(
            "GIF stores no resolution (only a pixel aspect ratio); leave resolution_settings empty.");
}

// One image reduced to a palette as the options say.
struct IndexedFrame {
    std::vector<Rgba> palette;
    imaging::IndexedImage indexed;
    // -1 when no palette entry has alpha 0; write_gif() then announces no transparent colour.
    int transparent_index = -1;
    // Where on the screen it stands, and its size.
    int left = 0, top = 0, width = 0, height = 0;
};

// Works in a fixed order: choose the palette, map the pixels to it, smooth runs, sort by use, and
// look for the transparent entry. The later steps change indices or move entries, so they cannot
// trade places freely.
IndexedFrame index_frame(const Raster& image, const GifOptions& o) {
    const int w = image.width(), h = image.height();
    IndexedFrame f;
    f.width = w;
    f.height = h;
    std::vector<Rgba>& palette = f.palette;
    palette = o.palette;
    // A palette from the options is used as given, without a transparent entry being added.
    if (palette.empty()) {
        if (o.do_palette_correction) {
            palette = imaging::build_palette(image, 256, imaging::ColorQuantizationMethod::None, /*binary_alpha=*/true);
        } else {
            palette = fixed_palette();
            bool transparent = false;
            // Looks for a pixel that counts as transparent, with alpha below 128, and stops after
            // the first row that has one. The extra entry is added only then, bringing the fixed
            // palette to 256 colours at most.
            for (int y = 0; y < h && !transparent; ++y)
                for (int x = 0; x < w; ++x) transparent |= image.row(y)[x * 4 + 3] < 128;
            if (transparent) palette.push_back(Rgba{0, 0, 0, 0});
        }
    }
    f.indexed = imaging::remap(image, palette, o.dithering, /*binary_alpha=*/true);
    imaging::IndexedImage& indexed = f.indexed;

    if (o.max_diff > 0) {
        // Compares squared distances, which saves a square root per pixel.
        const double limit = static_cast<double>(o.max_diff) * o.max_diff;
        for (int y = 0; y < h; ++y) {
            std::uint8_t* idx = indexed.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
            for (int x = 1; x < w; ++x) {
                // The left neighbour may itself have been replaced already, so a run is measured
                // against its first colour and cannot drift. With max_diff 10, greys 100, 104,
                // 108: 104 differs by 48 and becomes 100; 108 then differs from 100 by 192, more
                // than 100, and stays.
                const Rgba &a = palette[idx[x]], &b = palette[idx[x - 1]];
                // Transparent pixels neither take nor give a colour, otherwise the outline of the
                // image would change.
                if (a.a == 0 || b.a == 0) continue;
                double d = (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
                if (d <= limit) idx[x] = idx[x - 1];
            }
        }
    }
    if (o.is_palette_sorted) {
        // Counted after the smoothing, so the order reflects the indices that will be written.
        std::vector<std::size_t> uses(palette.size(), 0);
        for (std::uint8_t i : indexed.indices) uses[i]++;
        std::vector<std::uint8_t> order(palette.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::uint8_t a, std::uint8_t b) { return uses[a] > uses[b]; });
        // The inverse of `order`: it maps an old index to its new place. Uses of 1, 5, 3 give the
        // order 1, 2, 0 and the ranks 2, 0, 1. Palette and pixels must both be rewritten, or the
        // colours would be mixed up.
        std::vector<std::uint8_t> rank(palette.size());
        std::vector<Rgba> sorted;
        for (std::size_t i = 0; i < order.size(); ++i)
            rank[order[i]] = static_cast<std::uint8_t>(i), sorted.push_back(palette[order[i]]);
        for (std::uint8_t& i : indexed.indices) i = rank[i];
        palette = std::move(sorted);
    }
    // Has to follow the sorting, which may have moved the entry. If several entries are
    // transparent, the last one is taken.
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (palette[i].a == 0) f.transparent_index = static_cast<int>(i);
    return f;
}

// Alpha is compared too, so palettes that differ only in which entry is transparent do not count
// as the same.
bool same_palette(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Rgba& x, const Rgba& y) {
               return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
           });
}

// Writes the frames: the first one's palette is the global colour table,
// a later frame with another palette carries its own. `animation` adds a
// graphic control block to every frame (delay, disposal) and, when
// `loops` is set, the application extension that repeats the animation.
void write_gif(const std::vector<IndexedFrame>& frames, const std::vector<GifFrame>* timing, int w, int h, Stream& out,
               const GifOptions& o, std::optional<std::uint16_t> loops) {
    // Declared before the encoder so that it is destroyed after it: closing the encoder during an
    // exception still calls write_fn() with this object.
    Writer writer{out, {}, false};
    int code = 0;
    GifEncoder enc;
    enc.gif = EGifOpen(&writer, write_fn, &code);
    if (!enc.gif) throw GifImageException("Cannot start the GIF writer: " + gif_error(code));
    // Needs at least one frame, which the callers make sure of.
    ColorMap map(frames[0].palette);
    map.map->SortFlag = o.is_palette_sorted;
    // Extensions for transparency, timing and loops belong to the 89a version of the format.
    EGifSetGifVersion(enc.gif, true);
    enc.gif->AspectByte = o.pixel_aspect_ratio;
    // giflib expects the number of bits per primary, 1 to 8, where the option holds the file's
    // value 0 to 7; decode_gif() subtracts the 1 again.
    check(writer, EGifPutScreenDesc(enc.gif, w, h, o.color_resolution + 1, o.background_color_index, map.map),
          enc.gif->Error, "header");
    if (loops) {
        // NETSCAPE2.0: sub-block 1 carries the number of repeats (0 forever).
        static const char kApplication[] = "NETSCAPE2.0";
        // The count is stored low byte first: 300 repeats are written as 44, 1.
        const GifByteType count[3] = {1, static_cast<GifByteType>(*loops & 0xff),
                                      static_cast<GifByteType>(*loops >> 8)};
        check(writer, EGifPutExtensionLeader(enc.gif, APPLICATION_EXT_FUNC_CODE), enc.gif->Error, "loop count");
        check(writer, EGifPutExtensionBlock(enc.gif, 11, kApplication), enc.gif->Error, "loop count");
        check(writer, EGifPutExtensionBlock(enc.gif, 3, count), enc.gif->Error, "loop count");
        check(writer, EGifPutExtensionTrailer(enc.gif), enc.gif->Error, "loop count");
    }
    if (!o.xmp_data.empty()) {
        // XMP goes raw (not in sub-blocks), followed by the "magic trailer"
        // that makes a sub-block reader skip it; giflib cannot write that.
        std::vector<std::uint8_t> ext(3 + kExtXmpLength + o.xmp_data.size());
        ext[0] = 0x21, ext[1] = 0xff, ext[2] = kExtXmpLength;
        std::memcpy(&ext[3], kXmpApplication, kExtXmpLength);
        std::memcpy(&ext[3 + kExtXmpLength], o.xmp_data.data(), o.xmp_data.size());
        ext.push_back(0x01);
        // A reader that takes the packet for sub-blocks lands somewhere in this falling sequence,
        // and each value leads to the same spot. Landing on 05 skips the five bytes 04 to 00 and
        // meets the final zero, which ends the extension.
        for (int i = 0xff; i >= 0; --i) ext.push_back(static_cast<std::uint8_t>(i));
        ext.push_back(0x00);
        // Goes to the stream directly, past giflib. The order holds because write_fn() passes each
        // of giflib's writes on at once, so the header is already out.
        out.write(ext.data(), ext.size());
    }
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const IndexedFrame& f = frames[n];
        // A still image without transparency needs no control block and gets none.
        if (timing || f.transparent_index >= 0) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = timing ? (*timing)[n].disposal : DISPOSAL_UNSPECIFIED;
            // The delay is a 16-bit field, so values outside are limited rather than wrapped.
            gcb.DelayTime = timing ? std::clamp((*timing)[n].delay, 0, 65535) : 0;
            gcb.TransparentColor = f.transparent_index >= 0 ? f.transparent_index : NO_TRANSPARENT_COLOR;
            GifByteType bytes[4];
            const std::size_t len = EGifGCBToExtension(&gcb, bytes);
            check(writer, EGifPutExtension(enc.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), bytes),
                  enc.gif->Error, "frame control");
        }
        std::optional<ColorMap> local;
        // The first frame relies on the global table. A local map lives until the end of this
        // round of the loop, past the image descriptor that uses it.
        if (n > 0 && !same_palette(f.palette, frames[0].palette)) local.emplace(f.palette);
        check(writer,
              EGifPutImageDesc(enc.gif, f.left, f.top, f.width, f.height, o.interlaced, local ? local->map : nullptr),
              enc.gif->Error, "image descriptor");
        // The cast is needed because giflib takes rows through a non-const pointer. Each call
        // passes one row of the frame, whose width may be smaller than the screen's.
        auto put_row = [&](int y) {
            check(writer,
                  EGifPutLine(enc.gif,
                              const_cast<GifPixelType*>(f.indexed.indices.data()) +
                                  static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width),
                              f.width),
                  enc.gif->Error, "pixels");
        };
        // Giflib writes rows in the order it receives them, so the passes are made here. Ten rows
        // go out as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        if (o.interlaced) {
            // Rows in the order of the four interlace passes.
            for (auto [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
                for (int y = start; y < f.height; y += step) put_row(y);
        } else {
            for (int y = 0; y < f.height; ++y) put_row(y);
        }
        // giflib keeps a copy of a frame's local colour table and forgets it,
        // unfreed, at the next frame without one: it is done with it here.
        if (enc.gif->Image.ColorMap) {
            GifFreeMapObject(enc.gif->Image.ColorMap);
            enc.gif->Image.ColorMap = nullptr;
        }
    }
    // Set this late because a one-byte write that happens to equal ';' could occur in earlier data
    // and must not be lost.
    writer.drop_trailer = !o.has_trailer;
    GifFileType* gif = enc.gif;
    // Released before the close, so that the guard does not close the same encoder again when one
    // of the throws below is taken.
    enc.gif = nullptr;
    int close_error = 0;
    if (EGifCloseFile(gif, &close_error) == GIF_ERROR) {
        if (writer.error.pending) std::rethrow_exception(writer.error.pending);
        throw GifImageException("Cannot finish GIF: " + gif_error(close_error));
    }
}

}  // namespace

void encode(RowSource& source, Stream& out, const GifOptions& o) {
    const int w = source.width(), h = source.height();
    check_options(w, h, o);
    // Whatever the source's format, the palette code gets RGBA rows. The image is read completely
    // because choosing colours needs all pixels before the first index can be written.
    imaging::ConvertedRowSource rgba_rows(source, PixelFormat::rgba8());
    const Raster image = read_all(rgba_rows);
    write_gif({index_frame(image, o)}, nullptr, w, h, out, o, std::nullopt);
}

void encode(std::span<RowSource* const> frames, Stream& out, const GifOptions& o) {
    if (frames.empty()) throw ArgumentException("A GIF file needs at least one frame.");
    // All pointers are tested before the first is used, so nothing has been read or written when a
    // null is found.
    for (RowSource* frame : frames)
        if (!frame) throw ArgumentNullException("A GIF frame has no image.");
    // The first frame sets the logical screen; every frame covers it.
    const int w = frames[0]->width(), h = frames[0]->height();
    check_options(w, h, o);
    std::vector<IndexedFrame> indexed;
    for (RowSource* frame : frames) {
        if (frame->width() != w || frame->height() != h)
            throw ArgumentException("GIF frames must be of the first frame's size " + detail::dims(w, h) + " (got " +
                                    detail::dims(frame->width(), frame->height()) + ").");
        imaging::ConvertedRowSource rgba_rows(*frame, PixelFormat::rgba8());
        const Raster rgba = read_all(rgba_rows);
        // A full frame keeps position 0, 0 and the size of the screen.
        if (o.full_frame) {
            indexed.push_back(index_frame(rgba, o));
            continue;
        }
        // Only the box of the visible pixels: around it the screen is clear,
        // as every page is cleared before the next.
        int left = w, top = h, right = 0, bottom = 0;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* p = rgba.row(y);
            for (int x = 0; x < w; ++x)
                if (p[x * 4 + 3] != 0) {
                    left = std::min(left, x), right = std::max(right, x + 1);
                    top = std::min(top, y), bottom = std::max(bottom, y + 1);
                }
        }
        // A frame must have pixels, and an untouched box would have a negative size.
        if (right <= left) left = top = 0, right = bottom = 1;  // nothing shows: one clear pixel
        IndexedFrame f = index_frame(imaging::crop(rgba, left, top, right - left, bottom - top), o);
        f.left = left;
        f.top = top;
        indexed.push_back(std::move(f));
    }
    // Pages rather than an animation: each is cleared before the next, with
    // no delay and no repeat.
    std::vector<GifFrame> timing(frames.size());
    // Clearing the previous page matters for the cropped frames: what lies outside the next box
    // would otherwise still show the page before.
    for (GifFrame& t : timing) t.disposal = DISPOSE_BACKGROUND;
    // A single page is written as a still image, without timing.
    write_gif(indexed, frames.size() > 1 ? &timing : nullptr, w, h, out, o, std::nullopt);
}

void encode_animation(const std::vector<GifFrame>& frames, Stream& out, const GifOptions& o, std::uint16_t plays) {
    if (frames.empty()) throw ArgumentException("An animated GIF needs at least one frame.");
    const int w = frames[0].image.width(), h = frames[0].image.height();
    check_options(w, h, o);
    std::vector<IndexedFrame> indexed;
    for (const GifFrame& f : frames) {
        // The frames are used as they are, without conversion, and index_frame() reads four bytes
        // per pixel, so the format is checked along with the size.
        if (f.image.width() != w || f.image.height() != h || f.image.format() != PixelFormat::rgba8())
            throw ArgumentException("The frames of an animated GIF are RGBA images of one size.");
        if (f.disposal < 0 || f.disposal > 3) throw ArgumentOutOfRangeException("GIF disposal methods are 0 to 3.");
        indexed.push_back(index_frame(f.image, o));
    }
    // One play needs no repeat count; n plays repeat n - 1 times.
    std::optional<std::uint16_t> loops;
    // `plays` 0 means without end and is stored as 0. With 1 the extension is left out and the
    // animation runs once; with 3 a repeat count of 2 is written.
    if (plays != 1) loops = static_cast<std::uint16_t>(plays == 0 ? 0 : plays - 1);
    write_gif(indexed, &frames, w, h, out, o, loops);
}

// ------------------------------------------------------------- decoding

namespace {

struct Reader {
    std::span<const std::uint8_t> data;
    // Never passes the end of the data. decode_gif() also uses it to tell a file that simply ends
    // from a damaged one, and to see how many bytes are left for a frame.
    std::size_t pos = 0;
};

int read_fn(GifFileType* gif, GifByteType* dst, int n) {
    auto* r = static_cast<Reader*>(gif->UserData);
    // At the end of the data fewer bytes than asked for are returned, down to 0, which giflib
    // treats as a read error.
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), r->data.size() - r->pos);
    if (take) std::memcpy(dst, r->data.data() + r->pos, take);
    r->pos += take;
    return static_cast<int>(take);
}

// Closes the decoder on every way out of decode_gif(), exceptions included.
struct GifDecoder {
    GifFileType* gif = nullptr;
    ~GifDecoder() {
        if (gif) DGifCloseFile(gif, nullptr);
    }
};

[[noreturn]] void fail(GifFileType* gif, const char* what) {
    throw GifImageException(std::string("Cannot read GIF ") + what + ": " + gif_error(gif->Error));
}

std::vector<Rgba> palette_of(const ColorMapObject* map) {
    std::vector<Rgba> p;
    // A missing map gives an empty palette, which the caller can test. Colours are opaque here;
    // transparency is decided per pixel by the frame's transparent index.
    if (map)
        for (int i = 0; i < map->ColorCount; ++i)
            p.push_back(Rgba{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255});
    return p;
}

}  // namespace

// Pixels per byte of LZW data at most: a 12-bit code stands for up to 4096.
constexpr std::uint64_t kMaxLzwExpansion = 2731;
// Canvas bytes per byte of file at most: canvases far larger than their
// frames, and animations of many small frames, are allowed up to this.
constexpr std::uint64_t kMaxCanvasExpansion = 4 * 64 * kMaxLzwExpansion;

std::vector<DecodedImage<GifOptions>> decode_gif(Stream& in, const DecodeLimits& limits) {
    // Loaded whole because the limits below compare image sizes with the number of bytes. The
    // buffer is declared before the decoder and so outlives it.
    const std::vector<std::uint8_t> bytes = detail::read_rest(in);
    Reader reader{bytes};
    int code = 0;
    GifDecoder dec;
    dec.gif = DGifOpen(&reader, read_fn, &code);
    if (!dec.gif) throw GifImageException("Cannot read GIF: " + gif_error(code));
    GifFileType* gif = dec.gif;
    detail::check_dimensions<GifImageException>("GIF", static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
                                                static_cast<std::uint64_t>(std::max(gif->SHeight, 0)), limits);
    const int sw = gif->SWidth, sh = gif->SHeight;
    // Every frame comes out as a whole canvas, and the canvas may be far
    // larger than the frames drawn on it: the canvases of all frames, and
    // the working one, stay in a bound proportion to the file.
    auto check_canvases = [&](std::uint64_t count) {
        detail::check_expansion<GifImageException>("GIF", count * std::uint64_t(sw) * std::uint64_t(sh) * 4,
                                                   bytes.size(), kMaxCanvasExpansion);
    };
    // Tested for the working canvas before that is allocated.
    check_canvases(1);

    GifOptions header;
    header.background_color_index = static_cast<std::uint8_t>(gif->SBackGroundColor);
    header.pixel_aspect_ratio = gif->AspectByte;
    header.color_resolution = static_cast<std::uint8_t>(std::clamp(gif->SColorResolution - 1, 0, 7));
    header.is_palette_sorted = gif->SColorMap && gif->SColorMap->SortFlag;
    header.palette = palette_of(gif->SColorMap);
    // Becomes true only when the end record is met; a file that stops without one keeps false.
    header.has_trailer = false;

    std::vector<DecodedImage<GifOptions>> frames;
    ImageMetadata metadata;
    Raster canvas(sw, sh, PixelFormat::rgba8());
    // State that a control block sets for the one image after it. It is reset after each frame, so
    // a frame without a block does not inherit the previous frame's settings.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    std::vector<GifPixelType> line;
    std::vector<std::string> warnings;
    for (;;) {
        GifRecordType type;
        // An error with no frame decoded is final. After at least one frame, running out of data
        // counts as a normal end, and other damage is tolerated with a warning if recovery is
        // allowed.
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            if (!frames.empty() && reader.pos >= bytes.size()) break;  // ends without a trailer
            if (!frames.empty() && limits.recover) {
                warnings.push_back("The file is damaged after frame " + std::to_string(frames.size()) +
                                   "; the frames that decoded are kept (" + gif_error(gif->Error) + ").");
                break;
            }
            fail(gif, "record");
        }
        if (type == TERMINATE_RECORD_TYPE) {
            header.has_trailer = true;
            break;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int ext_code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &ext_code, &block) == GIF_ERROR) fail(gif, "extension");
            // giflib passes sub-blocks with their length in the first byte and the data behind it.
            // The length is tested first so that the comparison stays within the block.
            bool xmp = ext_code == APPLICATION_EXT_FUNC_CODE && block && block[0] >= kExtXmpLength &&
                       std::memcmp(block + 1, kXmpApplication, kExtXmpLength) == 0;
            if (ext_code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                DGifExtensionToGCB(block[0], block + 1, &gcb);
            std::string comment;
            if (ext_code == COMMENT_EXT_FUNC_CODE && block)
                comment.append(reinterpret_cast<char*>(block + 1), block[0]);
            std::vector<std::uint8_t> raw;
            for (;;) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) fail(gif, "extension");
                // giflib signals the end of an extension with a null block.
                if (!block) break;
                // The packet is not made of sub-blocks, so what giflib takes for a length byte is
                // really a character of it and is put back in front of the data.
                if (xmp) raw.push_back(block[0]), raw.insert(raw.end(), block + 1, block + 1 + block[0]);
                if (ext_code == COMMENT_EXT_FUNC_CODE) comment.append(reinterpret_cast<char*>(block + 1), block[0]);
            }
            if (xmp) {
                // Cut the magic trailer off the raw packet.
                static const std::uint8_t magic[4] = {0x01, 0xff, 0xfe, 0xfd};
                // If the trailer is not found, the search returns the end and the packet is kept
                // whole.
                auto at = std::search(raw.begin(), raw.end(), magic, magic + 4);
                metadata.xmp_data.assign(raw.begin(), at);
            }
            if (ext_code == COMMENT_EXT_FUNC_CODE) metadata.comments.push_back(comment);
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) fail(gif, "image descriptor");
        // Tested before the frame is decoded; exactly max_frames frames are accepted.
        if (frames.size() >= limits.max_frames)
            throw GifImageException("GIF has more than " + std::to_string(limits.max_frames) + " frames.");
        const GifImageDesc& d = gif->Image;
        if (d.Width <= 0 || d.Height <= 0) throw GifImageException("Cannot read GIF: a frame has no pixels.");
        detail::check_dimensions<GifImageException>("GIF frame", static_cast<std::uint64_t>(d.Width),
                                                    static_cast<std::uint64_t>(d.Height), limits);
        // The bytes left in the file bound how many pixels they can describe, so a tiny file that
        // claims a huge frame is refused before its rows are prepared.
        detail::check_expansion<GifImageException>("GIF", std::uint64_t(d.Width) * std::uint64_t(d.Height),
                                                   bytes.size() - reader.pos, kMaxLzwExpansion);
        // A frame's own table takes precedence over the global one.
        std::vector<Rgba> colors = palette_of(d.ColorMap ? d.ColorMap : gif->SColorMap);
        if (colors.empty()) throw GifImageException("Cannot read GIF: a frame has no colour table.");
        // Has to be saved before the frame is drawn. The copy is made only for the disposal that
        // needs it.
        Raster previous = gcb.DisposalMode == DISPOSE_PREVIOUS ? canvas : Raster();
        line.resize(static_cast<std::size_t>(d.Width));
        // Lists the target row for each row in order of arrival, so the decoding loop below is the
        // same for interlaced and plain frames.
        std::vector<int> rows;
        if (d.Interlace) {
            for (auto [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
                for (int y = start; y < d.Height; y += step) rows.push_back(y);
        } else {
            for (int y = 0; y < d.Height; ++y) rows.push_back(y);
        }
        bool cut = false;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int y = rows[i];
            if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) {
                if (!limits.recover) fail(gif, "pixels");
                // The frame's rows that did not arrive are background.
                for (std::size_t j = i; j < rows.size(); ++j) {
                    // Frames may reach beyond the screen, so rows and columns are limited to it.
                    // In an interlaced frame the missing rows are spread over the height, which is
                    // why they are taken from the list.
                    const int cy = d.Top + rows[j];
                    if (cy >= 0 && cy < sh)
                        detail::fill_pixels(canvas, cy, std::clamp(d.Left, 0, sw), std::clamp(d.Left + d.Width, 0, sw),
                                            limits.fill);
                }
                warnings.push_back("Frame " + std::to_string(frames.size() + 1) + " is damaged after " +
                                   std::to_string(i) + " of its " + std::to_string(rows.size()) +
                                   " rows; the rest is background (" + gif_error(gif->Error) + ").");
                cut = true;
                break;
            }
            const int cy = d.Top + y;
            // The row has been decoded already and must be, as the data is sequential; it is just
            // not drawn.
            if (cy < 0 || cy >= sh) continue;
            std::uint8_t* dst = canvas.row(cy);
            for (int x = 0; x < d.Width; ++x) {
                const int cx = d.Left + x;
                // A transparent pixel leaves what earlier frames drew. The comparison uses the
                // index from the file, before it is limited to the table.
                if (cx < 0 || cx >= sw || line[static_cast<std::size_t>(x)] == gcb.TransparentColor) continue;
                // An index beyond the colour table takes its last colour instead of reading past
                // the end.
                const Rgba& c = colors[std::min<std::size_t>(line[static_cast<std::size_t>(x)], colors.size() - 1)];
                std::uint8_t* p = dst + cx * 4;
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
            }
        }
        // Counts the frames so far, this one and the working canvas: the first frame is tested
        // with 2. It stands before the copy that would use the memory.
        check_canvases(frames.size() + 2);
        DecodedImage<GifOptions> frame;
        // A copy, since the canvas goes on to carry the next frame.
        frame.raster = canvas;
        frame.options = header;
        frame.options.interlaced = d.Interlace;
        frames.push_back(std::move(frame));
        if (cut) break;  // the decoder cannot find what follows
        // Disposal prepares the canvas for the next frame.
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            // Clears the frame's rectangle, clipped to the screen, to transparent black; the
            // background colour of the header is not used.
            for (int y = std::max(0, d.Top); y < std::min(sh, d.Top + d.Height); ++y)
                for (int x = std::max(0, d.Left); x < std::min(sw, d.Left + d.Width); ++x)
                    std::memset(canvas.row(y) + x * 4, 0, 4);
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = std::move(previous);
        }
        gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
    if (frames.empty()) throw GifImageException("Cannot read GIF: the file holds no image.");
    // Filled in at the end because comments, XMP and the end record may follow the last image. The
    // frames share the same metadata and warnings.
    for (auto& f : frames) {
        f.options.has_trailer = header.has_trailer;
        f.metadata = metadata;
        f.options.xmp_data = metadata.xmp_data;
        f.warnings = warnings;
    }
    return frames;
}

}  // namespace vemora::engine::formats
