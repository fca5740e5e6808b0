// TIFF options and the libtiff glue; the encoder and decoder are in
// tiff_encode.cpp and tiff_decode.cpp.
#include "tiff_io.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace vemora::engine::formats {

TiffRational TiffRational::from(double v) {
    if (!(v > 0)) return {0, 1};
    std::uint32_t den = 1;
    while (den < 1000000 && std::fabs(v * den - std::round(v * den)) > 1e-9 && v * den * 10 < 4e9) den *= 10;
    return {static_cast<std::uint32_t>(std::round(v * den)), den};
}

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
        default:
            throw ArgumentException("TIFF expected format " + std::to_string(static_cast<int>(f)) +
                                    " is not one of 0 to 15.");
    }
    return o;
}

namespace detail {

namespace {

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
        return static_cast<toff_t>(io->stream.seek(static_cast<std::int64_t>(off), origin));
    } catch (...) {
        io->error.pending = std::current_exception();
        return static_cast<toff_t>(-1);
    }
}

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

int io_map(thandle_t, void**, toff_t*) {
    return 0;
}
void io_unmap(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* error = static_cast<detail::CallbackError*>(user);
    if (error->message.empty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        error->message = (module ? std::string(module) + ": " : std::string()) + buf;
    }
    return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

}  // namespace

TiffFile::TiffFile(TiffIo& io, const char* mode, std::int64_t max_alloc) : io_(io) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) throw OutOfMemoryException("Cannot start libtiff.");
    TIFFOpenOptionsSetErrorHandlerExtR(opts, on_error, &io.error);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, on_warning, nullptr);
    if (max_alloc > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(max_alloc));
    tif_ =
        TIFFClientOpenExt("stream", mode, &io, io_read, io_write, io_seek, io_close, io_size, io_map, io_unmap, opts);
    TIFFOpenOptionsFree(opts);
    if (!tif_)
        io.error.raise<TiffImageException>(std::string("Cannot ") + (mode[0] == 'r' ? "read" : "write") + " TIFF");
}

const char* compression_name(TiffCompressions c) {
    const TIFFCodec* codec = TIFFFindCODEC(static_cast<std::uint16_t>(c));
    return codec ? codec->name : "unknown";
}

void register_xp_tags(TIFF* tif) {
    static const TIFFFieldInfo info[] = {
        {40091, -3, -3, TIFF_BYTE, FIELD_CUSTOM, 1, 1, const_cast<char*>("XPTitle")},
        {40092, -3, -3, TIFF_BYTE, FIELD_CUSTOM, 1, 1, const_cast<char*>("XPComment")},
        {40093, -3, -3, TIFF_BYTE, FIELD_CUSTOM, 1, 1, const_cast<char*>("XPAuthor")},
        {40094, -3, -3, TIFF_BYTE, FIELD_CUSTOM, 1, 1, const_cast<char*>("XPKeywords")},
        {40095, -3, -3, TIFF_BYTE, FIELD_CUSTOM, 1, 1, const_cast<char*>("XPSubject")},
    };
    if (!TIFFFindField(tif, kXpTags[0], TIFF_BYTE)) TIFFMergeFieldInfo(tif, info, 5);
}

}  // namespace detail

}  // namespace vemora::engine::formats
