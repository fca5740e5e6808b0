#include "vemora/engine/formats/jpeg.hpp"

#include "common.hpp"
#include "jpeg_lossless.hpp"
#include "jpeg_ls.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/formats/exif.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>
// after jpeglib.h, which it extends
#include <jerror.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>

namespace vemora::engine::formats {

int JpegOptions::scaled_quality() const {
    const int q = std::clamp(quality, 1, 100);
    return q < 50 ? 5000 / q : 200 - q * 2;
}

namespace {

// libjpeg reports errors by calling error_exit, which here jumps back to
// the jpeg_guarded call around the libjpeg function; neither frame holds
// anything with a destructor.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    bool truncated = false;
    // The rows handed out before the data ran out: whole, as the file has them.
    JDIMENSION rows_before_end = 0;
    std::exception_ptr pending;
};

void on_error(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF && !e->truncated) {
        e->truncated = true;
        if (cinfo->is_decompressor) e->rows_before_end = reinterpret_cast<j_decompress_ptr>(cinfo)->output_scanline;
    }
}

void init_errors(ErrorManager& e) {
    jpeg_std_error(&e.pub);
    e.pub.error_exit = on_error;
    e.pub.emit_message = on_message;
}

template <class F>
bool jpeg_guarded(ErrorManager& e, F&& body) {
    if (setjmp(e.jump)) return false;
    body();
    return true;
}

// ------------------------------------------------------------ encoding

struct Destination {
    jpeg_destination_mgr pub;
    Stream* out;
    ErrorManager* errors;
    std::uint8_t buffer[65536];
};

void dest_init(j_compress_ptr c) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
}

bool dest_write(j_compress_ptr c, std::size_t n) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    try {
        d->out->write(d->buffer, n);
        return true;
    } catch (...) {
        d->errors->pending = std::current_exception();
        return false;
    }
}

boolean dest_empty(j_compress_ptr c) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    if (!dest_write(c, sizeof d->buffer)) {
        c->err->msg_code = JERR_FILE_WRITE;
        (*c->err->error_exit)(reinterpret_cast<j_common_ptr>(c));
    }
    dest_init(c);
    return TRUE;
}

void dest_term(j_compress_ptr c) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    if (!dest_write(c, sizeof d->buffer - d->pub.free_in_buffer)) {
        c->err->msg_code = JERR_FILE_WRITE;
        (*c->err->error_exit)(reinterpret_cast<j_common_ptr>(c));
    }
}

// A libjpeg object with its error manager; Info is the compress or
// decompress struct.
template <class Info>
struct JpegSession {
    Info cinfo{};
    ErrorManager errors;
    JpegSession() {
        init_errors(errors);
        cinfo.err = &errors.pub;
        if constexpr (std::is_same_v<Info, jpeg_compress_struct>)
            jpeg_create_compress(&cinfo);
        else
            jpeg_create_decompress(&cinfo);
    }
    ~JpegSession() {
        if constexpr (std::is_same_v<Info, jpeg_compress_struct>)
            jpeg_destroy_compress(&cinfo);
        else
            jpeg_destroy_decompress(&cinfo);
    }
    JpegSession(const JpegSession&) = delete;
    JpegSession& operator=(const JpegSession&) = delete;
    // Runs libjpeg calls; an error becomes the exception of the direction.
    template <class F>
    void call(F&& body) {
        if (jpeg_guarded(errors, body)) return;
        if (errors.pending) std::rethrow_exception(errors.pending);
        if constexpr (std::is_same_v<Info, jpeg_compress_struct>)
            throw JpegException(std::string("Cannot write JPEG: ") + errors.message);
        else
            throw JpegLoadException(std::string("Cannot read JPEG: ") + errors.message);
    }
};
using Compressor = JpegSession<jpeg_compress_struct>;
using Decompressor = JpegSession<jpeg_decompress_struct>;

void write_app(Compressor& c, int marker, const char* prefix, std::size_t prefix_len,
               const std::vector<std::uint8_t>& data, const char* what) {
    if (data.empty()) return;
    // The length field counts itself: a segment holds 65533 bytes.
    constexpr std::size_t kMaxPayload = kMaxExifSegmentSize - 2;
    if (data.size() + prefix_len > kMaxPayload)
        throw ArgumentException(std::string("JPEG ") + what + " block of " + std::to_string(data.size()) +
                                " bytes does not fit one marker segment (" + std::to_string(kMaxPayload) + " bytes).");
    std::vector<std::uint8_t> seg(prefix, prefix + prefix_len);
    seg.insert(seg.end(), data.begin(), data.end());
    c.call([&] { jpeg_write_marker(&c.cinfo, marker, seg.data(), static_cast<unsigned>(seg.size())); });
}

// The JFIF APP0 payload: identifier, version, units, densities and an
// uncompressed RGB thumbnail of at most 255x255 pixels (its size is a byte
// each), all within one segment.
std::vector<std::uint8_t> jfif_segment(const JfifData& j) {
    std::vector<std::uint8_t> seg = {'J', 'F', 'I', 'F', 0};
    auto u16 = [&](std::uint16_t v) {
        seg.push_back(static_cast<std::uint8_t>(v >> 8));
        seg.push_back(static_cast<std::uint8_t>(v));
    };
    u16(static_cast<std::uint16_t>(j.version));
    seg.push_back(static_cast<std::uint8_t>(j.density_units));
    u16(static_cast<std::uint16_t>(j.x_density));
    u16(static_cast<std::uint16_t>(j.y_density));
    const int tw = j.thumbnail.width(), th = j.thumbnail.height();
    if (tw > 255 || th > 255)
        throw ArgumentException("A JFIF thumbnail is at most 255x255 pixels (got " + detail::dims(tw, th) + ").");
    const std::size_t size = seg.size() + 2 + std::size_t(3) * static_cast<std::size_t>(tw) * th;
    if (size > static_cast<std::size_t>(kMaxExifSegmentSize - 2))
        throw ArgumentException("A JFIF thumbnail of " + detail::dims(tw, th) + " pixels takes " +
                                std::to_string(size) + " bytes, more than one APP0 segment holds (" +
                                std::to_string(kMaxExifSegmentSize - 2) + ").");
    seg.push_back(static_cast<std::uint8_t>(tw));
    seg.push_back(static_cast<std::uint8_t>(th));
    RasterRowSource rows = borrow_rows(j.thumbnail);
    imaging::ConvertedRowSource rgb(rows, {ColorModel::RGB, false, SampleType::UInt8}, 1.0f);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(tw) * 3);
    for (int y = 0; y < th; ++y) {
        rgb.read_rows(y, 1, line.data(), line.size());
        seg.insert(seg.end(), line.begin(), line.end());
    }
    return seg;
}

// The thumbnail of a JFIF APP0 payload; empty when it has none.
Raster jfif_thumbnail(const std::uint8_t* p, std::size_t n) {
    if (n < 14 || std::memcmp(p, "JFIF\0", 5) != 0) return {};
    const int tw = p[12], th = p[13];
    if (!tw || !th || n < 14 + std::size_t(3) * tw * th) return {};
    Raster out(tw, th, {ColorModel::RGB, false, SampleType::UInt8});
    for (int y = 0; y < th; ++y) std::memcpy(out.row(y), p + 14 + std::size_t(3) * tw * y, std::size_t(3) * tw);
    return out;
}

}  // namespace

namespace {

void encode_at_quality(RowSource& source, Stream& out, const JpegOptions& o) {
    const int w = source.width(), h = source.height();
    if (w <= 0 || h <= 0) throw ArgumentException("JPEG cannot store an image without pixels.");
    if (w > 65500 || h > 65500)
        throw ArgumentException("JPEG images are at most 65500 pixels wide and high (got " + detail::dims(w, h) + ").");
    if (o.compression_type != JpegCompressionMode::Baseline && o.compression_type != JpegCompressionMode::Progressive &&
        o.compression_type != JpegCompressionMode::Lossless && o.compression_type != JpegCompressionMode::JpegLs)
        throw ArgumentException("JPEG compression mode " + std::to_string(static_cast<int>(o.compression_type)) +
                                " is not one of 0 to 3.");
    const bool lossless = o.compression_type == JpegCompressionMode::Lossless;
    // Lossless JPEG checks its own precision (2 to 16).
    if (o.bits_per_channel != 8 && !lossless)
        throw NotSupportedException("JPEG with " + std::to_string(o.bits_per_channel) +
                                    " bits per channel is not supported (only 8).");
    if (o.quality < 1 || o.quality > 100)
        throw ArgumentOutOfRangeException("JPEG quality must be 1 to 100 (got " + std::to_string(o.quality) + ").");
    if (o.sample_rounding_mode == SampleRoundingMode::Truncate)
        throw NotSupportedException(
            "JPEG sample rounding by truncation is not supported (libjpeg extrapolates edge blocks).");
    // A thumbnail takes a header of its own, checked before anything is
    // written.
    std::vector<std::uint8_t> jfif_with_thumbnail;
    if (o.jfif && !o.jfif->thumbnail.empty()) jfif_with_thumbnail = jfif_segment(*o.jfif);

    using M = JpegCompressionColorMode;
    PixelFormat unpacked;
    J_COLOR_SPACE in_space, file_space;
    int components;
    switch (o.color_type) {
        case M::Grayscale:
            unpacked = {ColorModel::Gray, false, SampleType::UInt8}, in_space = file_space = JCS_GRAYSCALE,
            components = 1;
            break;
        case M::YCbCr:
            unpacked = {ColorModel::RGB, false, SampleType::UInt8}, in_space = JCS_RGB, file_space = JCS_YCbCr,
            components = 3;
            break;
        case M::Rgb:
            unpacked = {ColorModel::RGB, false, SampleType::UInt8}, in_space = file_space = JCS_RGB, components = 3;
            break;
        case M::Cmyk:
            unpacked = {ColorModel::CMYK, false, SampleType::UInt8}, in_space = file_space = JCS_CMYK, components = 4;
            break;
        case M::Ycck:
            unpacked = {ColorModel::CMYK, false, SampleType::UInt8}, in_space = JCS_CMYK, file_space = JCS_YCCK,
            components = 4;
            break;
        default:
            throw ArgumentException("JPEG colour type " + std::to_string(static_cast<int>(o.color_type)) +
                                    " is not one of 0 to 4.");
    }
    if (o.horizontal_sampling.size() > static_cast<std::size_t>(components) ||
        o.vertical_sampling.size() > static_cast<std::size_t>(components))
        throw ArgumentException("JPEG sampling factors are given for more components than the colour type has (" +
                                std::to_string(components) + ").");
    for (auto v : o.horizontal_sampling)
        if (v < 1 || v > 4) throw ArgumentOutOfRangeException("JPEG sampling factors are 1 to 4.");
    for (auto v : o.vertical_sampling)
        if (v < 1 || v > 4) throw ArgumentOutOfRangeException("JPEG sampling factors are 1 to 4.");
    const bool jpeg_ls = o.compression_type == JpegCompressionMode::JpegLs;
    if (jpeg_ls || lossless) {
        const std::string mode = jpeg_ls ? "JPEG-LS" : "Lossless JPEG";
        if (o.color_type == M::Ycck)
            throw NotSupportedException(mode + " has no YCCK colour type (JpegOptions.color_type 3): CMYK is stored "
                                               "as it is.");
        for (const auto* factors : {&o.horizontal_sampling, &o.vertical_sampling})
            for (auto v : *factors)
                if (v != 1)
                    throw NotSupportedException(mode + " stores every component at full resolution: sampling factor " +
                                                std::to_string(v) + " cannot be written.");
        if (!jfif_with_thumbnail.empty())
            throw NotSupportedException(mode + " files have no JFIF header to hold a thumbnail.");
    }
    if (lossless && o.bits_per_channel > 8) unpacked.type = SampleType::UInt16;
    const float matte = o.preblend_alpha_if_present ? 1.0f : imaging::kNoMatte;
    // Between RGB or gray and CMYK the colours go through the colour module:
    // the source's samples (alpha matted or dropped) are described by the
    // options' profile of their model and the file's by the profile of the
    // output model, which is the one embedded. A side without a profile is
    // sRGB, or plain ink for CMYK.
    std::optional<imaging::ConvertedRowSource> near;
    std::optional<color::ModelRowSource> managed;
    RowSource* unpacked_rows = nullptr;
    if (imaging::can_convert(source.format(), unpacked)) {
        unpacked_rows = &near.emplace(source, unpacked, matte);
    } else {
        const PixelFormat own{source.format().model, false, SampleType::UInt8};
        auto profile_of = [&](ColorModel m) {
            return m == ColorModel::CMYK  ? o.cmyk_color_profile
                   : m == ColorModel::RGB ? o.rgb_color_profile
                                          : std::vector<std::uint8_t>{};
        };
        color::ModelProfiles profiles;
        profiles.source = profile_of(own.model);
        profiles.target = profile_of(unpacked.model);
        unpacked_rows = &managed.emplace(near.emplace(source, own, matte), unpacked, profiles);
    }
    RowSource& rows = *unpacked_rows;
    // JPEG-LS has no colour transform: YCbCr, the colour type of the DCT
    // modes, stores the RGB samples.
    if (jpeg_ls) {
        detail::encode_jpeg_ls(rows, out, o, components);
        return;
    }
    if (lossless) {
        detail::encode_lossless_jpeg(rows, out, o, components);
        return;
    }

    Compressor c;
    Destination dest{};
    dest.out = &out;
    dest.errors = &c.errors;
    dest.pub.init_destination = dest_init;
    dest.pub.empty_output_buffer = dest_empty;
    dest.pub.term_destination = dest_term;
    c.cinfo.dest = &dest.pub;
    c.cinfo.image_width = static_cast<JDIMENSION>(w);
    c.cinfo.image_height = static_cast<JDIMENSION>(h);
    c.cinfo.input_components = components;
    c.cinfo.in_color_space = in_space;
    const JfifData jfif = o.jfif ? *o.jfif : JfifData{};
    c.call([&] {
        jpeg_set_defaults(&c.cinfo);
        jpeg_set_colorspace(&c.cinfo, file_space);
        jpeg_set_quality(&c.cinfo, o.quality, TRUE);
        if (o.compression_type == JpegCompressionMode::Progressive) jpeg_simple_progression(&c.cinfo);
        c.cinfo.optimize_coding = TRUE;
        for (int i = 0; i < components; ++i) {
            if (static_cast<std::size_t>(i) < o.horizontal_sampling.size())
                c.cinfo.comp_info[i].h_samp_factor = o.horizontal_sampling[static_cast<std::size_t>(i)];
            if (static_cast<std::size_t>(i) < o.vertical_sampling.size())
                c.cinfo.comp_info[i].v_samp_factor = o.vertical_sampling[static_cast<std::size_t>(i)];
        }
        if (o.default_memory_allocation_limit > 0)
            c.cinfo.mem->max_memory_to_use = static_cast<long>(o.default_memory_allocation_limit) << 20;
        if (c.cinfo.write_JFIF_header) {
            if (o.jfif) {
                c.cinfo.density_unit = static_cast<UINT8>(jfif.density_units);
                c.cinfo.X_density = static_cast<UINT16>(jfif.x_density);
                c.cinfo.Y_density = static_cast<UINT16>(jfif.y_density);
                c.cinfo.JFIF_major_version = static_cast<UINT8>(jfif.version >> 8);
                c.cinfo.JFIF_minor_version = static_cast<UINT8>(jfif.version & 0xff);
            } else if (!o.resolution_settings.empty()) {
                const bool cm = o.resolution_unit == ResolutionUnit::Cm;
                c.cinfo.density_unit = cm ? 2 : 1;
                c.cinfo.X_density =
                    static_cast<UINT16>(std::lround(o.resolution_settings.horizontal_resolution / (cm ? 2.54 : 1)));
                c.cinfo.Y_density =
                    static_cast<UINT16>(std::lround(o.resolution_settings.vertical_resolution / (cm ? 2.54 : 1)));
            }
        }
        // libjpeg's own header has no thumbnail: ours stands in its place,
        // first after SOI.
        if (c.cinfo.write_JFIF_header && !jfif_with_thumbnail.empty())
            c.cinfo.write_JFIF_header = FALSE;
        else
            jfif_with_thumbnail.clear();
        jpeg_start_compress(&c.cinfo, TRUE);
    });
    if (!jfif_with_thumbnail.empty())
        c.call([&] {
            jpeg_write_marker(&c.cinfo, JPEG_APP0, jfif_with_thumbnail.data(),
                              static_cast<unsigned>(jfif_with_thumbnail.size()));
        });
    for (std::size_t at = 0; at < o.comment.size(); at += 65533) {
        const std::size_t n = std::min<std::size_t>(65533, o.comment.size() - at);
        c.call([&] {
            jpeg_write_marker(&c.cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(o.comment.data() + at),
                              static_cast<unsigned>(n));
        });
    }
    write_app(c, JPEG_APP0 + 1, "Exif\0\0", 6, o.exif_data, "EXIF");
    static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";
    write_app(c, JPEG_APP0 + 1, kXmp, sizeof kXmp, o.xmp_data, "XMP");
    const auto& profile = components == 4   ? o.cmyk_color_profile
                          : components == 3 ? o.rgb_color_profile
                                            : std::vector<std::uint8_t>{};
    if (!profile.empty())
        c.call([&] { jpeg_write_icc_profile(&c.cinfo, profile.data(), static_cast<unsigned>(profile.size())); });

    const int band = 16;
    const std::size_t row_bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(components);
    std::vector<std::uint8_t> buf(row_bytes * band);
    std::vector<JSAMPROW> ptrs(band);
    for (int i = 0; i < band; ++i)
        ptrs[static_cast<std::size_t>(i)] = buf.data() + static_cast<std::size_t>(i) * row_bytes;
    for (int y = 0; y < h; y += band) {
        const int n = std::min(band, h - y);
        rows.read_rows(y, n, buf.data(), row_bytes);
        // Adobe CMYK is stored inverted.
        if (components == 4)
            for (std::size_t i = 0; i < row_bytes * static_cast<std::size_t>(n); ++i)
                buf[i] = static_cast<std::uint8_t>(255 - buf[i]);
        c.call([&] {
            JDIMENSION done = 0;
            while (done < static_cast<JDIMENSION>(n))
                done += jpeg_write_scanlines(&c.cinfo, ptrs.data() + done, static_cast<JDIMENSION>(n) - done);
        });
    }
    c.call([&] { jpeg_finish_compress(&c.cinfo); });
}

// The peak signal-to-noise ratio of `decoded` against `source`, in dB
// (infinite when they are equal).
double psnr(const Raster& source, const Raster& decoded, float matte) {
    const Raster expected = imaging::convert(source, decoded.format(), matte);
    const std::size_t row = static_cast<std::size_t>(decoded.width()) * decoded.format().channels();
    double sum = 0;
    for (int y = 0; y < decoded.height(); ++y) {
        const std::uint8_t* a = expected.row(y);
        const std::uint8_t* b = decoded.row(y);
        for (std::size_t i = 0; i < row; ++i) {
            const double d = double(a[i]) - double(b[i]);
            sum += d * d;
        }
    }
    if (sum == 0) return std::numeric_limits<double>::infinity();
    const double mse = sum / (double(row) * decoded.height());
    const double peak = RdOptimizerSettings::max_pixel_value;
    return 10 * std::log10(peak * peak / mse);
}

void encode_for_budget(RowSource& source, Stream& out, const JpegOptions& o) {
    const RdOptimizerSettings& rd = *o.rd_opt_settings;
    if (!(rd.bpp_max > 0) || rd.bpp_scale <= 0)
        throw ArgumentOutOfRangeException("The rate-distortion budget needs a positive bpp_max and bpp_scale.");
    if (rd.max_q < RdOptimizerSettings::min_q || rd.max_q > 100)
        throw ArgumentOutOfRangeException("The rate-distortion max_q must be " +
                                          std::to_string(RdOptimizerSettings::min_q) + " to 100 (got " +
                                          std::to_string(rd.max_q) + ").");
    const Raster pixels = read_all(source);
    const double pixel_count = double(pixels.width()) * pixels.height();
    const double budget = double(rd.discretized_bpp_max()) / rd.bpp_scale;
    std::map<int, std::vector<std::uint8_t>> made;
    auto at = [&](int q) -> const std::vector<std::uint8_t>& {
        auto it = made.find(q);
        if (it != made.end()) return it->second;
        JpegOptions one = o;
        one.rd_opt_settings.reset();
        one.quality = q;
        MemoryStream buffer;
        RasterRowSource rows = borrow_rows(pixels);
        encode_at_quality(rows, buffer, one);
        return made.emplace(q, buffer.take_bytes()).first->second;
    };
    auto bpp = [&](int q) { return double(at(q).size()) * 8 / pixel_count; };
    int lo = RdOptimizerSettings::min_q, hi = rd.max_q;
    if (bpp(lo) > budget)
        throw RdOptimizationError("Even at quality " + std::to_string(lo) + " the JPEG takes " +
                                  std::to_string(bpp(lo)) + " bits per pixel, more than the budget of " +
                                  std::to_string(budget) + ".");
    // The highest quality within the budget (sizes grow with the quality).
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (bpp(mid) <= budget)
            lo = mid;
        else
            hi = mid - 1;
    }
    int best = lo;
    auto clear = [&](int q) {
        MemoryStream in(at(q), false);
        const float matte = o.preblend_alpha_if_present ? 1.0f : imaging::kNoMatte;
        return psnr(pixels, decode_jpeg(in).raster, matte) >= RdOptimizerSettings::psnr_max;
    };
    // The lowest quality that is already clear enough, if one is.
    if (clear(best)) {
        int low = RdOptimizerSettings::min_q, high = best;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (clear(mid))
                high = mid;
            else
                low = mid + 1;
        }
        best = low;
    }
    const std::vector<std::uint8_t>& bytes = at(best);
    out.write(bytes.data(), bytes.size());
}

}  // namespace

std::int32_t RdOptimizerSettings::discretized_bpp_max() const {
    const double steps = std::floor(bpp_max * bpp_scale);
    if (!(steps >= 0)) return 0;
    return steps > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(steps);
}

void encode(RowSource& source, Stream& out, const JpegOptions& o) {
    if (o.rd_opt_settings && o.compression_type == JpegCompressionMode::JpegLs)
        throw NotSupportedException("JpegOptions.rd_opt_settings searches for a quality; JPEG-LS has none (its "
                                    "loss is jpeg_ls_allowed_lossy_error).");
    if (o.rd_opt_settings && o.compression_type == JpegCompressionMode::Lossless)
        throw NotSupportedException("JpegOptions.rd_opt_settings searches for a quality; lossless JPEG has none.");
    if (o.rd_opt_settings)
        encode_for_budget(source, out, o);
    else
        encode_at_quality(source, out, o);
}

// ------------------------------------------------------------ decoding

DecodedImage<JpegOptions> decode_jpeg(Stream& in, const DecodeLimits& limits) {
    const std::vector<std::uint8_t> bytes = detail::read_rest(in);
    if (bytes.size() < 4) throw JpegLoadException("Cannot read JPEG: the file is too short.");
    const int frame = detail::first_frame_marker(bytes);
    if (frame == 0xF7) return detail::decode_jpeg_ls(bytes, limits);
    if (frame == 0xC3) return detail::decode_lossless_jpeg(bytes, limits);
    Decompressor d;
    d.call([&] {
        jpeg_mem_src(&d.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_save_markers(&d.cinfo, JPEG_COM, 0xffff);
        jpeg_save_markers(&d.cinfo, JPEG_APP0, 0xffff);
        jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xffff);
        jpeg_save_markers(&d.cinfo, JPEG_APP0 + 2, 0xffff);
        jpeg_read_header(&d.cinfo, TRUE);
    });
    jpeg_decompress_struct& ci = d.cinfo;
    detail::check_dimensions<JpegLoadException>("JPEG", ci.image_width, ci.image_height, limits);
    // Huffman coding spends at least one bit per 8x8 block and component
    // (its DC code); arithmetic coding has no such floor, and gets a bound
    // far beyond what blank blocks cost it.
    detail::check_expansion<JpegLoadException>(
        "JPEG", std::uint64_t(ci.image_width) * ci.image_height * static_cast<std::uint64_t>(ci.num_components),
        bytes.size(), ci.arith_code ? 64 * 8 * 64 : 64 * 8);

    DecodedImage<JpegOptions> result;
    JpegOptions& o = result.options;
    PixelFormat format;
    J_COLOR_SPACE out_space;
    switch (ci.jpeg_color_space) {
        case JCS_GRAYSCALE:
            o.color_type = JpegCompressionColorMode::Grayscale, out_space = JCS_GRAYSCALE,
            format = {ColorModel::Gray, false, SampleType::UInt8};
            break;
        case JCS_RGB:
            o.color_type = JpegCompressionColorMode::Rgb, out_space = JCS_RGB,
            format = {ColorModel::RGB, false, SampleType::UInt8};
            break;
        case JCS_YCbCr:
            o.color_type = JpegCompressionColorMode::YCbCr, out_space = JCS_RGB,
            format = {ColorModel::RGB, false, SampleType::UInt8};
            break;
        case JCS_CMYK:
            o.color_type = JpegCompressionColorMode::Cmyk, out_space = JCS_CMYK,
            format = {ColorModel::CMYK, false, SampleType::UInt8};
            break;
        case JCS_YCCK:
            o.color_type = JpegCompressionColorMode::Ycck, out_space = JCS_CMYK,
            format = {ColorModel::CMYK, false, SampleType::UInt8};
            break;
        default:
            throw JpegLoadException("Cannot read JPEG: unknown colour space with " + std::to_string(ci.num_components) +
                                    " components.");
    }
    o.compression_type = ci.progressive_mode ? JpegCompressionMode::Progressive : JpegCompressionMode::Baseline;
    for (int i = 0; i < ci.num_components; ++i) {
        o.horizontal_sampling.push_back(static_cast<std::uint8_t>(ci.comp_info[i].h_samp_factor));
        o.vertical_sampling.push_back(static_cast<std::uint8_t>(ci.comp_info[i].v_samp_factor));
    }
    if (ci.saw_JFIF_marker) {
        JfifData j;
        j.density_units = static_cast<JfifDensityUnits>(std::min<int>(ci.density_unit, 2));
        j.version = static_cast<std::int16_t>(ci.JFIF_major_version << 8 | ci.JFIF_minor_version);
        j.x_density = static_cast<std::int16_t>(ci.X_density);
        j.y_density = static_cast<std::int16_t>(ci.Y_density);
        if (ci.X_density && ci.Y_density && (ci.density_unit == 1 || ci.density_unit == 2)) {
            const double k = ci.density_unit == 2 ? 2.54 : 1;
            result.resolution = {ci.X_density * k, ci.Y_density * k};
            o.resolution_unit = ci.density_unit == 2 ? ResolutionUnit::Cm : ResolutionUnit::Inch;
        }
        o.jfif = std::move(j);
    }
    o.resolution_settings = result.resolution;
    static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";
    for (jpeg_saved_marker_ptr m = ci.marker_list; m; m = m->next) {
        const std::uint8_t* p = m->data;
        if (m->marker == JPEG_APP0 && o.jfif && o.jfif->thumbnail.empty()) {
            o.jfif->thumbnail = jfif_thumbnail(p, m->data_length);
        } else if (m->marker == JPEG_COM) {
            result.metadata.comments.emplace_back(reinterpret_cast<const char*>(p), m->data_length);
        } else if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(p, "Exif\0\0", 6) == 0) {
            result.metadata.exif_data.assign(p + 6, p + m->data_length);
        } else if (m->marker == JPEG_APP0 + 1 && m->data_length >= sizeof kXmp &&
                   std::memcmp(p, kXmp, sizeof kXmp) == 0) {
            result.metadata.xmp_data.assign(p + sizeof kXmp, p + m->data_length);
        }
    }
    JOCTET* icc = nullptr;
    unsigned int icc_len = 0;
    d.call([&] { jpeg_read_icc_profile(&d.cinfo, &icc, &icc_len); });
    if (icc) {
        result.metadata.icc_profile.assign(icc, icc + icc_len);
        std::free(icc);
    }
    for (const auto& c : result.metadata.comments) o.comment += c;
    o.exif_data = result.metadata.exif_data;
    o.xmp_data = result.metadata.xmp_data;
    (format.model == ColorModel::CMYK ? o.cmyk_color_profile : o.rgb_color_profile) = result.metadata.icc_profile;

    result.raster = Raster(static_cast<int>(ci.image_width), static_cast<int>(ci.image_height), format);
    const bool adobe = ci.saw_Adobe_marker;
    d.call([&] {
        d.cinfo.out_color_space = out_space;
        jpeg_start_decompress(&d.cinfo);
    });
    std::vector<JSAMPROW> rows(result.raster.height());
    for (int y = 0; y < result.raster.height(); ++y) rows[static_cast<std::size_t>(y)] = result.raster.row(y);
    int lost_from = result.raster.height();  // the rows tolerant decoding fills
    try {
        d.call([&] {
            while (d.cinfo.output_scanline < d.cinfo.output_height)
                jpeg_read_scanlines(&d.cinfo, rows.data() + d.cinfo.output_scanline,
                                    d.cinfo.output_height - d.cinfo.output_scanline);
            jpeg_finish_decompress(&d.cinfo);
        });
    } catch (const JpegLoadException& e) {
        // Broken data: the rows handed out before the fault are whole.
        if (!limits.recover) throw;
        const int good = static_cast<int>(d.cinfo.output_scanline);
        lost_from = good;
        result.warnings.push_back("The image data is damaged after row " + std::to_string(good) + " of " +
                                  std::to_string(result.raster.height()) + "; the rows below are background (" +
                                  e.what() + ").");
    }
    if (d.errors.truncated) {
        if (!limits.recover) throw JpegLoadException("Cannot read JPEG: the file ends before its image data does.");
        if (ci.progressive_mode) {
            // Every scan covers the whole image: what arrived is the image at
            // the precision of the scans before the cut.
            result.warnings.push_back(
                "The file ends within its progressive scans; the image has the precision of the scans that arrived.");
        } else {
            // libjpeg decodes what is missing as empty blocks: those rows are
            // not the file's.
            const int good = static_cast<int>(d.errors.rows_before_end);
            lost_from = std::min(lost_from, good);
            result.warnings.push_back("The file ends after row " + std::to_string(good) + " of " +
                                      std::to_string(result.raster.height()) + "; the rows below are background.");
        }
    }
    if (format.model == ColorModel::CMYK && adobe)
        for (auto& b : result.raster.bytes()) b = static_cast<std::uint8_t>(255 - b);
    detail::fill_rows(result.raster, lost_from, result.raster.height(), limits.fill);
    return result;
}

}  // namespace vemora::engine::formats
