/*
 * Encodes rows of pixels as JPEG 2000 and decodes JP2 files and J2K codestreams, both through
 * OpenJPEG. Encoding checks the options, converts the rows to 8 or 16 bit integers, spreads them
 * into the library's planes and streams the result out; decoding reads the whole input into
 * memory, bounds its size, decodes it and scales the planes back into interleaved rows. OpenJPEG
 * reaches the data through C callbacks that share one Io. A callback never lets an exception
 * through: it stores it in the CallbackError and returns a failure value, and the calling function
 * throws after the library has returned.
 */
#include "vemora/engine/formats/jpeg2000.hpp"

#include "common.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/parallel.hpp"

#include <openjpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace vemora::engine::formats {

namespace {

// The UUID of the XMP box of JPEG 2000 files.
const std::uint8_t kXmpUuid[16] = {0xbe, 0x7a, 0xcf, 0xcb, 0x97, 0xa9, 0x42, 0xe8,
                                   0x9c, 0x71, 0x99, 0x94, 0x91, 0xe3, 0xaf, 0xac};

// Keeps the first message only, since later ones tend to be consequences of it. Trailing newlines
// and blanks go, so the text can stand inside an exception message.
void on_error(const char* msg, void* user) {
    auto* e = static_cast<detail::CallbackError*>(user);
    if (e->message.empty() && msg) {
        e->message = msg;
        while (!e->message.empty() && (e->message.back() == '\n' || e->message.back() == ' ')) e->message.pop_back();
    }
}
void on_quiet(const char*, void*) {}

// Sole owner of the codec, like the two handles below for their objects. The destructors run on a
// throw too, so encode and decode_jpeg2000 can leave at any step without cleaning up by hand.
struct Codec {
    opj_codec_t* codec = nullptr;
    ~Codec() {
        if (codec) opj_destroy_codec(codec);
    }
};
struct StreamHandle {
    opj_stream_t* stream = nullptr;
    ~StreamHandle() {
        if (stream) opj_stream_destroy(stream);
    }
};
struct Image {
    opj_image_t* image = nullptr;
    ~Image() {
        if (image) opj_image_destroy(image);
    }
};

// The state behind the stream callbacks: writing uses `stream`, reading uses `input` and `pos`,
// and both report through `error`. The read callbacks keep `pos` at or below input.size(), so the
// subtraction that gives the bytes left cannot wrap.
struct Io {
    Stream* stream = nullptr;
    detail::CallbackError* error = nullptr;
    std::span<const std::uint8_t> input;  // for reading
    std::size_t pos = 0;
    // When a read stops the decode: past this time, or once the operation
    // was interrupted. The reason is left in error->pending.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // Only for the text of the timeout message; `deadline` alone decides when to stop.
    std::chrono::milliseconds limit{0};
};

// False, with the error left for the decoder's caller, when the decode
// must stop: the decoder reads block by block, so it stops at the next.
bool may_go_on(Io& io) {
    // Once a reason is stored, further reads are refused and the reason is not overwritten.
    if (io.error->pending) return false;
    if (io.deadline && std::chrono::steady_clock::now() > *io.deadline) {
        // Stored rather than thrown, because the caller is OpenJPEG's C code, which cannot be
        // unwound.
        io.error->pending = std::make_exception_ptr(Jpeg2000Exception(
            "Cannot read JPEG 2000: the decoding took longer than the maximum decoding time of " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(io.limit).count()) + " seconds."));
        return false;
    }
    try {
        check_cancelled();
    } catch (...) {
        io.error->pending = std::current_exception();
        return false;
    }
    return true;
}

// OpenJPEG expects the number of bytes taken, or -1 cast to its unsigned size type on failure.
OPJ_SIZE_T io_write(void* buf, OPJ_SIZE_T n, void* user) {
    auto* io = static_cast<Io*>(user);
    try {
        io->stream->write(buf, n);
        return n;
    } catch (...) {
        io->error->pending = std::current_exception();
        return static_cast<OPJ_SIZE_T>(-1);
    }
}
OPJ_OFF_T io_skip_write(OPJ_OFF_T n, void* user) {
    auto* io = static_cast<Io*>(user);
    try {
        io->stream->seek(n, SeekOrigin::Current);
        // The seek may land past the end; the stream is then lengthened so that the skipped bytes
        // belong to it.
        if (io->stream->position() > io->stream->length()) io->stream->set_length(io->stream->position());
        return n;
    } catch (...) {
        io->error->pending = std::current_exception();
        return -1;
    }
}
// JP2 output needs to go back: the length of the codestream box is known only after the codestream
// has been written.
OPJ_BOOL io_seek_write(OPJ_OFF_T n, void* user) {
    auto* io = static_cast<Io*>(user);
    try {
        io->stream->seek(n, SeekOrigin::Begin);
        return OPJ_TRUE;
    } catch (...) {
        io->error->pending = std::current_exception();
        return OPJ_FALSE;
    }
}
OPJ_SIZE_T io_read(void* buf, OPJ_SIZE_T n, void* user) {
    auto* io = static_cast<Io*>(user);
    if (!may_go_on(*io)) return static_cast<OPJ_SIZE_T>(-1);
    // A short read is fine: with 100 bytes of input and `pos` at 90, a request for 64 copies 10
    // and moves `pos` to 100.
    const std::size_t take = std::min<std::size_t>(n, io->input.size() - io->pos);
    // The end of the data is reported as -1, OpenJPEG's sign for it, and not as a read of zero
    // bytes.
    if (take == 0) return static_cast<OPJ_SIZE_T>(-1);
    std::memcpy(buf, io->input.data() + io->pos, take);
    io->pos += take;
    return take;
}
OPJ_OFF_T io_skip_read(OPJ_OFF_T n, void* user) {
    auto* io = static_cast<Io*>(user);
    // The sign is tested before the cast, which would turn a negative count into a huge one. A
    // skip past the end leaves `pos` at the end, so the next read reports the end of the data as
    // well.
    if (n < 0 || static_cast<std::size_t>(n) > io->input.size() - io->pos) {
        io->pos = io->input.size();
        return -1;
    }
    io->pos += static_cast<std::size_t>(n);
    return n;
}
OPJ_BOOL io_seek_read(OPJ_OFF_T n, void* user) {
    auto* io = static_cast<Io*>(user);
    // Seeking to exactly the size is allowed; the read that follows finds nothing left.
    if (n < 0 || static_cast<std::size_t>(n) > io->input.size()) return OPJ_FALSE;
    io->pos = static_cast<std::size_t>(n);
    return OPJ_TRUE;
}

// Called only after OpenJPEG has returned, so throwing is allowed here. `what` names the step that
// failed and completes the sentence.
[[noreturn]] void fail(const detail::CallbackError& e, const char* what) {
    e.raise<Jpeg2000Exception>(std::string("JPEG 2000 ") + what);
}

}  // namespace

// The options are checked before anything reaches `out`, so a refused option leaves the stream
// untouched. The whole image is then held in OpenJPEG's planes before compression starts.
void encode(RowSource& source, Stream& out, const Jpeg2000Options& o) {
    const int w = source.width(), h = source.height();
    if (w <= 0 || h <= 0) throw ArgumentException("JPEG 2000 cannot store an image without pixels.");
    if (o.codec == Jpeg2000Codec::Jpt) throw NotSupportedException("JPEG 2000 JPT streams (JPIP) can be read only.");
    if (o.codec != Jpeg2000Codec::J2k && o.codec != Jpeg2000Codec::Jp2)
        throw ArgumentException("JPEG 2000 codec " + std::to_string(static_cast<int>(o.codec)) +
                                " is not one of 0 to 2.");
    if (o.comments.size() > 1)
        throw NotSupportedException("JPEG 2000 files written by OpenJPEG hold one comment, not " +
                                    std::to_string(o.comments.size()) + ".");
    if (o.compression_ratios.size() > 10)
        throw ArgumentException("JPEG 2000 takes at most 10 compression ratios (quality layers).");
    // Each ratio may equal the one before it but not exceed it: 20, 10, 1 passes, while 10, 20 is
    // refused at the second entry.
    for (std::size_t i = 0; i < o.compression_ratios.size(); ++i) {
        if (o.compression_ratios[i] < 1)
            throw ArgumentOutOfRangeException("JPEG 2000 compression ratios must be at least 1.");
        if (i && o.compression_ratios[i] > o.compression_ratios[i - 1])
            throw ArgumentException(
                "JPEG 2000 compression ratios must not increase (the first layer is the most compressed).");
    }
    if (!o.xmp_data.empty() && o.codec == Jpeg2000Codec::J2k)
        throw NotSupportedException("A J2K codestream has no place for XMP; use the JP2 codec.");
    if (!o.resolution_settings.empty())
        throw NotSupportedException("OpenJPEG cannot write a JPEG 2000 resolution box.");

    const PixelFormat sf = source.format();
    // Every sample type other than UInt8 is written as 16 bit unsigned integers.
    const SampleType st = sf.type == SampleType::UInt8 ? SampleType::UInt8 : SampleType::UInt16;
    // Neither a J2K codestream nor the colour box OpenJPEG writes into JP2
    // can say CMYK: readers take four components for RGB and alpha, so
    // inks (like Lab) go as RGB.
    const bool as_rgb = sf.model == ColorModel::Lab || sf.model == ColorModel::CMYK;
    const PixelFormat f{as_rgb ? ColorModel::RGB : sf.model, sf.alpha, st};
    imaging::ConvertedRowSource rows(source, f);
    const int n = f.channels(), prec = st == SampleType::UInt8 ? 8 : 16;

    std::vector<opj_image_cmptparm_t> parms(static_cast<std::size_t>(n));
    // All components have the full size of the image, without subsampling, and hold unsigned
    // samples.
    for (auto& p : parms) {
        p = opj_image_cmptparm_t{};
        p.dx = p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(w), p.h = static_cast<OPJ_UINT32>(h);
        p.prec = static_cast<OPJ_UINT32>(prec);
        p.sgnd = 0;
    }
    const OPJ_COLOR_SPACE space = f.model == ColorModel::Gray   ? OPJ_CLRSPC_GRAY
                                  : f.model == ColorModel::CMYK ? OPJ_CLRSPC_CMYK
                                                                : OPJ_CLRSPC_SRGB;
    Image image;
    image.image = opj_image_create(static_cast<OPJ_UINT32>(n), parms.data(), space);
    if (!image.image)
        throw OutOfMemoryException("Cannot allocate a JPEG 2000 image of " + detail::dims(w, h) + " pixels.");
    // The image area starts at the origin of the reference grid; with dx and dy of 1 its extent is
    // then the size in pixels.
    image.image->x0 = image.image->y0 = 0;
    image.image->x1 = static_cast<OPJ_UINT32>(w), image.image->y1 = static_cast<OPJ_UINT32>(h);
    // Alpha is the last component. The mark lets the JP2 writer label it as opacity instead of one
    // more colour.
    if (f.alpha) image.image->comps[n - 1].alpha = 1;
    // OpenJPEG takes whole planes of 32-bit samples.
    const std::size_t row_bytes = static_cast<std::size_t>(w) * f.pixel_size();
    // Rows pass through a buffer of 64, so the interleaved copy stays small whatever the height.
    // An image of 130 rows is read as 64, 64 and 2.
    std::vector<std::uint8_t> buf(row_bytes * 64);
    for (int y = 0; y < h; y += 64) {
        const int count = std::min(64, h - y);
        rows.read_rows(y, count, buf.data(), row_bytes);
        for (int r = 0; r < count; ++r)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < n; ++c) {
                    // The address of sample c of pixel x in row r of the buffer; the same sample
                    // goes to plane c at row y + r.
                    const std::uint8_t* p = buf.data() + static_cast<std::size_t>(r) * row_bytes +
                                            (static_cast<std::size_t>(x) * n + c) * sample_size(st);
                    OPJ_INT32 v;
                    if (st == SampleType::UInt8) {
                        v = *p;
                    } else {
                        std::uint16_t s;
                        // Copied by bytes, since the buffer is a byte array and not an array of 16
                        // bit integers.
                        std::memcpy(&s, p, 2);
                        v = s;
                    }
                    image.image->comps[c].data[static_cast<std::size_t>(y + r) * static_cast<std::size_t>(w) +
                                               static_cast<std::size_t>(x)] = v;
                }
    }

    opj_cparameters_t params;
    // The defaults come first, because they fill the whole structure and would overwrite anything
    // set before.
    opj_set_default_encoder_parameters(&params);
    // 1 selects the irreversible 9/7 wavelet, 0 the reversible 5/3 one.
    params.irreversible = o.irreversible ? 1 : 0;
    // The colour transform mixes the first three components, so it is on for RGB only; an alpha
    // component after them is not touched.
    params.tcp_mct = f.model == ColorModel::RGB ? 1 : 0;
    // Tells OpenJPEG to form the quality layers from the compression ratios in tcp_rates.
    params.cp_disto_alloc = 1;
    if (o.compression_ratios.empty()) {
        params.tcp_numlayers = 1;
        params.tcp_rates[0] = 0;  // lossless
    } else {
        params.tcp_numlayers = static_cast<int>(o.compression_ratios.size());
        // OpenJPEG takes a rate of 0 for a layer without a size limit, so a ratio of 1 is passed
        // as 0: the ratios 20, 10, 1 become the rates 20, 10, 0.
        for (std::size_t i = 0; i < o.compression_ratios.size(); ++i)
            params.tcp_rates[i] = o.compression_ratios[i] == 1 ? 0.0f : static_cast<float>(o.compression_ratios[i]);
    }
    // Fewer resolution levels for small images (each halves the size).
    while (params.numresolution > 1 && (w >> (params.numresolution - 1) < 1 || h >> (params.numresolution - 1) < 1))
        --params.numresolution;
    // A local copy, because cp_comment is a plain pointer to writable characters and they must
    // outlive the setup call. When the pointer stays null, OpenJPEG writes a comment of its own.
    std::string comment = o.comments.empty() ? std::string() : o.comments[0];
    if (!comment.empty()) params.cp_comment = comment.data();

    // Declared before the codec, and so destroyed after it: the error handler holds its address.
    detail::CallbackError error;
    Codec codec;
    codec.codec = opj_create_compress(o.codec == Jpeg2000Codec::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (!codec.codec) throw OutOfMemoryException("Cannot start the JPEG 2000 encoder.");
    opj_set_error_handler(codec.codec, on_error, &error);
    opj_set_warning_handler(codec.codec, on_quiet, nullptr);
    opj_set_info_handler(codec.codec, on_quiet, nullptr);
    if (!opj_setup_encoder(codec.codec, &params, image.image)) fail(error, "encoder refused the options");
    Io io;
    io.stream = &out;
    io.error = &error;
    StreamHandle stream;
    // A buffer of 1 MiB; OPJ_FALSE makes it an output stream.
    stream.stream = opj_stream_create(1 << 20, OPJ_FALSE);
    if (!stream.stream) throw OutOfMemoryException("Cannot start the JPEG 2000 stream.");
    // No release function is given, because `io` is a local of this function.
    opj_stream_set_user_data(stream.stream, &io, nullptr);
    opj_stream_set_write_function(stream.stream, io_write);
    opj_stream_set_skip_function(stream.stream, io_skip_write);
    opj_stream_set_seek_function(stream.stream, io_seek_write);
    // The three calls must run in this order, and the first that fails keeps the later ones from
    // running.
    if (!opj_start_compress(codec.codec, image.image, stream.stream) || !opj_encode(codec.codec, stream.stream) ||
        !opj_end_compress(codec.codec, stream.stream))
        fail(error, "could not be written");
    // A callback may have stored an exception although the calls above reported success; it must
    // not be lost.
    if (error.pending) std::rethrow_exception(error.pending);
    if (!o.xmp_data.empty()) {
        // JP2 allows further boxes after the codestream.
        out.seek(0, SeekOrigin::End);
        // The length counts the whole box: 8 bytes of length and type, 16 of UUID, then the data.
        // For 100 bytes of XMP it is 124, stored with the high byte first as 0, 0, 0, 124.
        const std::uint32_t len = static_cast<std::uint32_t>(8 + 16 + o.xmp_data.size());
        std::uint8_t head[24] = {std::uint8_t(len >> 24),
                                 std::uint8_t(len >> 16),
                                 std::uint8_t(len >> 8),
                                 std::uint8_t(len),
                                 'u',
                                 'u',
                                 'i',
                                 'd'};
        std::memcpy(head + 8, kXmpUuid, 16);
        out.write(head, sizeof head);
        out.write(o.xmp_data.data(), o.xmp_data.size());
    }
}

namespace {

// The XMP box of a JP2 file, if any (top-level boxes only).
std::vector<std::uint8_t> find_xmp(std::span<const std::uint8_t> b) {
    // `at` is the start of a box: four bytes of length with the high byte first, then four of
    // type. The walk ends when fewer than 8 bytes are left.
    std::size_t at = 0;
    while (at + 8 <= b.size()) {
        std::uint64_t len =
            std::uint64_t(b[at]) << 24 | std::uint64_t(b[at + 1]) << 16 | std::uint64_t(b[at + 2]) << 8 | b[at + 3];
        std::size_t header = 8;
        // A length of 1 says that the real length follows the type as 64 bits, which makes the
        // header 16 bytes long. A length of 0, below, means that the box runs to the end of the
        // file.
        if (len == 1 && at + 16 <= b.size()) {
            len = 0;
            for (int i = 0; i < 8; ++i) len = len << 8 | b[at + 8 + static_cast<std::size_t>(i)];
            header = 16;
        } else if (len == 0) {
            len = b.size() - at;
        }
        // A length shorter than the header could leave the walk standing still, and one beyond the
        // data would lead outside it. Both end the search without an error, since missing XMP does
        // not spoil the image.
        if (len < header || len > b.size() - at) break;
        // The length must have room for the UUID before it is compared. In a box of 124 bytes at
        // offset 0 with a header of 8, the data returned are bytes 24 to 123.
        if (std::memcmp(&b[at + 4], "uuid", 4) == 0 && len >= header + 16 &&
            std::memcmp(&b[at + header], kXmpUuid, 16) == 0)
            return {b.begin() + static_cast<std::ptrdiff_t>(at + header + 16),
                    b.begin() + static_cast<std::ptrdiff_t>(at + len)};
        at += static_cast<std::size_t>(len);
    }
    return {};
}

}  // namespace

// Bytes of decoded samples per byte of codestream at most.
constexpr std::uint64_t kMaxJpeg2000Expansion = 16384;

// The size, the number of components and the expansion are checked between reading the header and
// decoding, because the planes are filled only by opj_decode. The bytes stay in memory to the end:
// `io` views them and find_xmp searches them again.
DecodedImage<Jpeg2000Options> decode_jpeg2000(Stream& in, const DecodeLimits& limits) {
    const std::vector<std::uint8_t> bytes = detail::read_rest(in);
    DecodedImage<Jpeg2000Options> result;
    OPJ_CODEC_FORMAT format;
    // The format is told by the first bytes alone: the signature box of JP2, or the two markers
    // that open a codestream. The lengths are given to memcmp because the JP2 signature starts
    // with zero bytes.
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "\0\0\0\x0cjP  \r\n\x87\n", 12) == 0) {
        format = OPJ_CODEC_JP2, result.options.codec = Jpeg2000Codec::Jp2;
    } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "\xff\x4f\xff\x51", 4) == 0) {
        format = OPJ_CODEC_J2K, result.options.codec = Jpeg2000Codec::J2k;
    } else {
        throw Jpeg2000Exception("Cannot read JPEG 2000: neither a JP2 file nor a J2K codestream.");
    }
    detail::CallbackError error;
    Codec codec;
    codec.codec = opj_create_decompress(format);
    if (!codec.codec) throw OutOfMemoryException("Cannot start the JPEG 2000 decoder.");
    opj_set_error_handler(codec.codec, on_error, &error);
    opj_set_warning_handler(codec.codec, on_quiet, nullptr);
    opj_set_info_handler(codec.codec, on_quiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.codec, &params)) fail(error, "decoder could not start");
    Io io;
    io.error = &error;
    io.input = bytes;
    // A maximum of zero or less means no time limit. The clock starts here, so reading the header
    // counts towards it.
    if (limits.max_decoding_time.count() > 0) {
        io.deadline = std::chrono::steady_clock::now() + limits.max_decoding_time;
        io.limit = limits.max_decoding_time;
    }
    StreamHandle stream;
    // Input passes in buffers of 64 KiB. Each call of io_read for more also tests the deadline and
    // the cancellation.
    stream.stream = opj_stream_create(1 << 16, OPJ_TRUE);
    if (!stream.stream) throw OutOfMemoryException("Cannot start the JPEG 2000 stream.");
    opj_stream_set_user_data(stream.stream, &io, nullptr);
    // Tells the library how much data there is, so it can compare the lengths in the codestream
    // with what is left.
    opj_stream_set_user_data_length(stream.stream, bytes.size());
    opj_stream_set_read_function(stream.stream, io_read);
    opj_stream_set_skip_function(stream.stream, io_skip_read);
    opj_stream_set_seek_function(stream.stream, io_seek_read);
    Image image;
    if (!opj_read_header(stream.stream, codec.codec, &image.image) || !image.image)
        fail(error, "header could not be read");
    opj_image_t* im = image.image;
    // Tested before the subtraction below, which is unsigned and would wrap to a huge size.
    if (im->x1 <= im->x0 || im->y1 <= im->y0 || im->numcomps == 0)
        throw Jpeg2000Exception("Cannot read JPEG 2000: the image has no pixels.");
    const std::uint32_t w = im->x1 - im->x0, h = im->y1 - im->y0;
    detail::check_dimensions<Jpeg2000Exception>("JPEG 2000", w, h, limits);
    // Five is CMYK with alpha, the widest layout made below, and also the size of the array `v`.
    if (im->numcomps > 5)
        throw Jpeg2000Exception("Cannot read JPEG 2000 with " + std::to_string(im->numcomps) + " components.");
    // The decoder holds every sample in 32 bits. Code-blocks left empty cost
    // almost nothing, so the bound is one of choice, far beyond the ratios
    // of lossy coding.
    detail::check_expansion<Jpeg2000Exception>("JPEG 2000", std::uint64_t(w) * h * im->numcomps * 4, bytes.size(),
                                               kMaxJpeg2000Expansion);
    const bool decoded = opj_decode(codec.codec, stream.stream, im) && opj_end_decompress(codec.codec, stream.stream);
    // A stopped read may still leave a decode the library calls whole, of
    // the tiles read until then. The reads stop between tiles; the last tile
    // (or the only one) is decoded after its last read, so the limit is
    // checked once more when the decode is done.
    if (!decoded || error.pending || !may_go_on(io)) fail(error, "image could not be decoded");
    if (opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.codec)) {
        // A qmfbid of 0 stands for the irreversible wavelet, the counterpart of
        // params.irreversible in encode. The first component's default setting speaks for the
        // image.
        if (info->m_default_tile_info.tccp_info)
            result.options.irreversible = info->m_default_tile_info.tccp_info[0].qmfbid == 0;
        opj_destroy_cstr_info(&info);
    }

    const int n = static_cast<int>(im->numcomps);
    // The deepest component sets the sample type of the raster, so no component loses precision.
    std::uint32_t prec = 0;
    for (int c = 0; c < n; ++c) {
        const opj_image_comp_t& comp = im->comps[c];
        // The loops below rely on this: dx and dy are divisors, a width or height of 0 would leave
        // no sample to clamp to, and a precision of 0 would make the scale `cmax` zero.
        if (!comp.data || comp.dx == 0 || comp.dy == 0 || comp.w == 0 || comp.h == 0 || comp.prec == 0 ||
            comp.prec > 16)
            throw Jpeg2000Exception("Cannot read JPEG 2000: component " + std::to_string(c) +
                                    " has an unsupported layout.");
        prec = std::max(prec, comp.prec);
    }
    // CMYK must be declared by the file. One or two components count as gray even without a
    // declared colour space, and the rest as RGB: two give gray with alpha, four without a CMYK
    // mark give RGB with alpha.
    const bool cmyk = im->color_space == OPJ_CLRSPC_CMYK && n >= 4;
    const bool gray = !cmyk && (im->color_space == OPJ_CLRSPC_GRAY || n <= 2);
    const int nc = cmyk ? 4 : gray ? 1 : 3;
    if (n < nc) throw Jpeg2000Exception("Cannot read JPEG 2000: too few components for the colour space.");
    // The first component after the colours is taken for alpha; those behind it are not read.
    const bool alpha = n > nc;
    const SampleType type = prec <= 8 ? SampleType::UInt8 : SampleType::UInt16;
    result.raster = Raster(static_cast<int>(w), static_cast<int>(h),
                           {cmyk   ? ColorModel::CMYK
                            : gray ? ColorModel::Gray
                                   : ColorModel::RGB,
                            alpha, type});
    const int out_n = nc + (alpha ? 1 : 0);
    const bool sycc = im->color_space == OPJ_CLRSPC_SYCC && nc == 3;
    const double out_max = type == SampleType::UInt8 ? 255.0 : 65535.0;
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = result.raster.row(static_cast<int>(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            double v[5];
            for (int c = 0; c < out_n; ++c) {
                const opj_image_comp_t& comp = im->comps[c];
                // Subsampled components repeat over their cells (comp.x0 and
                // comp.y0 are in the component's own grid).
                const std::int64_t gx = static_cast<std::int64_t>(x + im->x0) / comp.dx - comp.x0;
                const std::int64_t gy = static_cast<std::int64_t>(y + im->y0) / comp.dy - comp.y0;
                // The clamp matters when the image does not start on a cell boundary. With im->x0
                // = 1, dx = 2 and comp.x0 = 1, pixel 0 gives 1 / 2 - 1 = -1 and takes sample 0, as
                // pixels 1 and 2 do.
                const auto cx = static_cast<std::size_t>(std::clamp<std::int64_t>(gx, 0, comp.w - 1));
                const auto cy = static_cast<std::size_t>(std::clamp<std::int64_t>(gy, 0, comp.h - 1));
                double s = comp.data[cy * comp.w + cx];
                // Each component is scaled by its own precision, so components of different depths
                // mix. For 12 bits `cmax` is 4095, and signed samples are raised by 2048, which
                // maps -2048..2047 to 0..4095.
                const double cmax = std::ldexp(1.0, static_cast<int>(comp.prec)) - 1;
                if (comp.sgnd) s += (cmax + 1) / 2;
                v[c] = std::clamp(s / cmax, 0.0, 1.0);
            }
            if (sycc) {
                // Luma with two colour differences, turned into RGB. The differences are centred
                // on 0.5, and the sums can leave 0..1, hence the clamps: yy = 1 with cr = 0.5
                // gives 1.701 for red.
                const double yy = v[0], cb = v[1] - 0.5, cr = v[2] - 0.5;
                v[0] = std::clamp(yy + 1.402 * cr, 0.0, 1.0);
                v[1] = std::clamp(yy - 0.344136 * cb - 0.714136 * cr, 0.0, 1.0);
                v[2] = std::clamp(yy + 1.772 * cb, 0.0, 1.0);
            }
            for (int c = 0; c < out_n; ++c) {
                // Rounds to the nearest step of the output range. A 4 bit sample of 7 becomes 7 /
                // 15 * 255 = 119, and samples of 8 bits come back unchanged.
                const auto q = static_cast<std::uint32_t>(std::lround(v[c] * out_max));
                if (type == SampleType::UInt8) {
                    row[static_cast<std::size_t>(x) * out_n + static_cast<std::size_t>(c)] =
                        static_cast<std::uint8_t>(q);
                } else {
                    auto s = static_cast<std::uint16_t>(q);
                    std::memcpy(row + (static_cast<std::size_t>(x) * out_n + static_cast<std::size_t>(c)) * 2, &s, 2);
                }
            }
        }
    }
    // The profile belongs to the OpenJPEG image, which is destroyed on return, so its bytes are
    // copied.
    if (im->icc_profile_buf && im->icc_profile_len)
        result.metadata.icc_profile.assign(im->icc_profile_buf, im->icc_profile_buf + im->icc_profile_len);
    // On a J2K codestream the leading marker bytes read as a box length of more than four billion,
    // so the search ends at once unless the input is that long.
    result.metadata.xmp_data = find_xmp(bytes);
    // Also kept in the options, so that encoding with them writes the XMP again.
    result.options.xmp_data = result.metadata.xmp_data;
    return result;
}

}  // namespace vemora::engine::formats
