/*
 * Codes an image as 8-bit JPEG-LS through CharLS and reads such streams back into a raster with
 * the options that would write them again. The encoder reads the whole image, builds the metadata
 * segments with jpeg_segments, and hands CharLS one buffer holding the SPIFF header, the segments
 * and the scan. The decoder takes the reverse path: CharLS callbacks feed JpegAppReader during
 * header parsing, the samples are decoded, and JpegAppReader::finish then puts the collected
 * metadata into the result. Both ways share the segment prefixes, the handling of component order
 * and the check for coding settings that CharLS cannot handle. CharLS errors leave as the engine's
 * own exceptions.
 */
#include "jpeg_ls.hpp"

#include "common.hpp"
#include "vemora/engine/error.hpp"

#include <charls/charls.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vemora::engine::formats::detail {

namespace {

constexpr char kExif[] = "Exif\0";  // with its second NUL: 6 bytes
constexpr std::size_t kExifPrefix = 6;
constexpr char kXmp[] = "http://ns.adobe.com/xap/1.0/";  // with its NUL
constexpr char kIcc[] = "ICC_PROFILE";                   // with its NUL, then sequence and count
// 12 bytes of name with its NUL, then one byte each for sequence and count: 14.
constexpr std::size_t kIccPrefix = sizeof kIcc + 2;
// The most an APPn or COM segment holds after its length.
constexpr std::size_t kSegment = 65533;

// The length is passed in because the prefixes hold NULs that belong to the segment; a length
// taken from the string would stop at the first one.
std::vector<std::uint8_t> with_prefix(const char* prefix, std::size_t n, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out(prefix, prefix + n);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// CharLS 2.4 writes and reads past its buffers when it codes sample
// interleaved components with a RESET other than the default 64; such
// streams are refused both ways.
bool faulty_in_charls(charls::interleave_mode mode, std::int32_t reset) {
    // A preset field of 0 stands for the default, so a RESET of 0 passes just as 64 does.
    return mode == charls::interleave_mode::sample && reset != 0 && reset != 64;
}

}  // namespace

// Lays out comment, EXIF, XMP and ICC data as segment payloads, without marker or length. A
// comment or profile that is too long is spread over several segments, while EXIF and XMP must fit
// one each and otherwise throw.
JpegSegments jpeg_segments(const JpegOptions& o, int components) {
    JpegSegments s;
    // An empty comment gives no segment; one of 70000 bytes gives two, of 65533 and 4467 bytes.
    for (std::size_t at = 0; at < o.comment.size(); at += kSegment)
        s.comments.push_back(o.comment.substr(at, kSegment));
    // The size is that of the finished payload, prefix included, so EXIF data itself can have at
    // most 65527 bytes.
    auto app = [&](int id, std::vector<std::uint8_t> payload, const char* what) {
        if (payload.size() > kSegment)
            throw ArgumentException(std::string("The ") + what + " block does not fit one JPEG segment (" +
                                    std::to_string(payload.size()) + " bytes; at most 65533).");
        s.app.emplace_back(id, std::move(payload));
    };
    if (!o.exif_data.empty()) app(1, with_prefix(kExif, kExifPrefix, o.exif_data), "EXIF");
    if (!o.xmp_data.empty()) app(1, with_prefix(kXmp, sizeof kXmp, o.xmp_data), "XMP");
    // The empty vector in the last branch makes the whole expression a temporary, which the
    // reference keeps alive to the end of the function. One component gets that empty profile and
    // hence no ICC segment.
    const std::vector<std::uint8_t>& profile = components == 4   ? o.cmyk_color_profile
                                               : components == 3 ? o.rgb_color_profile
                                                                 : std::vector<std::uint8_t>{};
    const std::size_t chunk = kSegment - kIccPrefix;
    // Rounds up: a profile of 100000 bytes with chunks of 65519 gives 2, the second holding 34481
    // bytes. An empty profile gives 0, so the loop below does not run.
    const std::size_t count = (profile.size() + chunk - 1) / chunk;
    // Sequence and count are stored in one byte each, which caps a profile at 255 chunks, or
    // 16707345 bytes.
    if (count > 255) throw ArgumentException("The ICC profile is too large for JPEG segments.");
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::uint8_t> p(kIcc, kIcc + sizeof kIcc);
        // Sequence numbers start at 1; JpegAppReader::finish relies on that.
        p.push_back(static_cast<std::uint8_t>(i + 1));
        p.push_back(static_cast<std::uint8_t>(count));
        const std::size_t from = i * chunk, n = std::min(chunk, profile.size() - from);
        p.insert(p.end(), profile.begin() + static_cast<std::ptrdiff_t>(from),
                 profile.begin() + static_cast<std::ptrdiff_t>(from + n));
        app(2, std::move(p), "ICC profile");
    }
    // The 4 bytes are the marker and the length field, two each. The encoder adds this total to
    // its buffer size.
    for (const auto& c : s.comments) s.bytes += c.size() + 4;
    for (const auto& a : s.app) s.bytes += a.second.size() + 4;
    return s;
}

// Sorts one APPn payload by id and prefix; what matches none of the three is ignored. Each size
// test stands before its memcmp so that a short payload is not read past its end. A second EXIF or
// XMP block replaces the first.
void JpegAppReader::application(int id, const std::uint8_t* p, std::size_t size, ImageMetadata& metadata) {
    if (id == 1 && size >= kExifPrefix && std::memcmp(p, kExif, kExifPrefix) == 0)
        metadata.exif_data.assign(p + kExifPrefix, p + size);
    else if (id == 1 && size >= sizeof kXmp && std::memcmp(p, kXmp, sizeof kXmp) == 0)
        metadata.xmp_data.assign(p + sizeof kXmp, p + size);
    else if (id == 2 && size > kIccPrefix && std::memcmp(p, kIcc, sizeof kIcc) == 0) {
        // Stored under the sequence number, since chunks may arrive in any order; they are joined
        // in finish. The size test above demands at least one byte of data, so both number bytes
        // are there to read.
        icc_chunks_[p[sizeof kIcc]].assign(p + kIccPrefix, p + size);
        icc_count_ = p[sizeof kIcc + 1];
    }
}

// Call it once, after the headers have been read and the raster is set: the raster's colour model
// decides which profile option is filled.
void JpegAppReader::finish(DecodedImage<JpegOptions>& result) {
    JpegOptions& o = result.options;
    // The keys are distinct, so a size equal to the count, a first key of 1 and a last key equal
    // to the count prove that no chunk is absent. Keys 1, 2, 3 with a count of 3 pass; 1, 3, 4
    // fail on the last key. An incomplete profile is dropped without an error and the image still
    // loads.
    if (icc_count_ > 0 && static_cast<int>(icc_chunks_.size()) == icc_count_ && icc_chunks_.begin()->first == 1 &&
        icc_chunks_.rbegin()->first == icc_count_)
        for (const auto& entry : icc_chunks_)
            result.metadata.icc_profile.insert(result.metadata.icc_profile.end(), entry.second.begin(),
                                               entry.second.end());
    // The options get the blocks too, so that encoding with them writes the same metadata.
    o.exif_data = result.metadata.exif_data;
    o.xmp_data = result.metadata.xmp_data;
    (result.raster.format().model == ColorModel::CMYK ? o.cmyk_color_profile : o.rgb_color_profile) =
        result.metadata.icc_profile;
}

// Expects rows of one byte per sample, interleaved by pixel. The stream is written in a single
// call at the very end, so an exception before that leaves `out` without a partial file.
void encode_jpeg_ls(RowSource& rows, Stream& out, const JpegOptions& o, int components) {
    const int w = rows.width(), h = rows.height();
    const int mode = static_cast<int>(o.jpeg_ls_interleave_mode);
    // The number is cast straight to the CharLS mode further down: 0 is none, 1 line, 2 sample.
    if (mode < 0 || mode > 2)
        throw ArgumentException("JpegOptions.jpeg_ls_interleave_mode " + std::to_string(mode) +
                                " is not one of 0 to 2.");
    // MAXVAL / 2 for 8-bit samples, or the preset's.
    const int max_value = o.jpeg_ls_preset && o.jpeg_ls_preset->maximum_sample_value > 0
                              ? o.jpeg_ls_preset->maximum_sample_value
                              : 255;
    // Without a preset this is 127; a preset maximum of 100 lowers it to 50.
    const int near_limit = std::min(255, max_value / 2);
    if (o.jpeg_ls_allowed_lossy_error < 0 || o.jpeg_ls_allowed_lossy_error > near_limit)
        throw ArgumentOutOfRangeException("JpegOptions.jpeg_ls_allowed_lossy_error must be 0 to " +
                                          std::to_string(near_limit) + " (got " +
                                          std::to_string(o.jpeg_ls_allowed_lossy_error) + ").");
    // Built before the rows are read, so that metadata that does not fit fails before the pixel
    // work.
    const JpegSegments segments = jpeg_segments(o, components);

    // Widened before multiplying: 40000 by 30000 pixels of CMYK take 4.8 billion bytes, more than
    // an int holds.
    const std::size_t row_bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(components);
    std::vector<std::uint8_t> pixels(row_bytes * static_cast<std::size_t>(h));
    // Reads strips of 64 rows, the last one shorter: 150 rows come as 64, 64 and 22.
    for (int y = 0; y < h; y += 64)
        rows.read_rows(y, std::min(64, h - y), pixels.data() + static_cast<std::size_t>(y) * row_bytes, row_bytes);
    // One component has no interleaving; without it the components follow
    // each other whole.
    const auto interleave = components == 1 ? charls::interleave_mode::none : static_cast<charls::interleave_mode>(mode);
    // Two RGB pixels stored as R0 G0 B0 R1 G1 B1 become R0 R1 G0 G1 B0 B1. The line and sample
    // modes take the pixel order as it is.
    if (interleave == charls::interleave_mode::none && components > 1) {
        std::vector<std::uint8_t> planar(pixels.size());
        const std::size_t plane = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        for (std::size_t i = 0; i < plane; ++i)
            for (int c = 0; c < components; ++c)
                planar[static_cast<std::size_t>(c) * plane + i] =
                    pixels[i * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)];
        pixels.swap(planar);
    }

    const auto space = components == 1   ? charls::spiff_color_space::grayscale
                       : components == 3 ? charls::spiff_color_space::rgb
                                         : charls::spiff_color_space::cmyk;
    auto units = charls::spiff_resolution_units::aspect_ratio;
    std::uint32_t xres = 1, yres = 1;
    // A JFIF density in real units wins over resolution_settings. With neither, the header states
    // a 1 to 1 aspect ratio.
    if (o.jfif && (o.jfif->density_units == JfifDensityUnits::PixelsPerInch ||
                   o.jfif->density_units == JfifDensityUnits::PixelsPerCm)) {
        units = o.jfif->density_units == JfifDensityUnits::PixelsPerCm ? charls::spiff_resolution_units::dots_per_centimeter
                                                                      : charls::spiff_resolution_units::dots_per_inch;
        // A density of 0 is raised to 1.
        xres = static_cast<std::uint32_t>(std::max<int>(1, o.jfif->x_density));
        yres = static_cast<std::uint32_t>(std::max<int>(1, o.jfif->y_density));
    } else if (!o.resolution_settings.empty()) {
        const bool cm = o.resolution_unit == ResolutionUnit::Cm;
        units = cm ? charls::spiff_resolution_units::dots_per_centimeter : charls::spiff_resolution_units::dots_per_inch;
        // The settings are in dots per inch, so 300 becomes 118.11 per centimetre and is stored as
        // 118.
        const double k = cm ? 2.54 : 1;
        xres = static_cast<std::uint32_t>(std::max(1L, std::lround(o.resolution_settings.horizontal_resolution / k)));
        yres = static_cast<std::uint32_t>(std::max(1L, std::lround(o.resolution_settings.vertical_resolution / k)));
    }

    if (o.jpeg_ls_preset && faulty_in_charls(interleave, o.jpeg_ls_preset->reset_value))
        throw NotSupportedException("JPEG-LS with sample interleaving (JpegOptions.jpeg_ls_interleave_mode 2) and a "
                                    "RESET other than 64 (JpegOptions.jpeg_ls_preset.reset_value " +
                                    std::to_string(o.jpeg_ls_preset->reset_value) +
                                    ") cannot be written; line interleaving can.");
    // Declared outside the try block because it is written after it.
    std::vector<std::uint8_t> encoded;
    try {
        charls::jpegls_encoder e;
        // The frame must be described before the destination size can be estimated.
        e.frame_info({static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 8, components})
            .interleave_mode(interleave)
            .near_lossless(o.jpeg_ls_allowed_lossy_error);
        if (o.jpeg_ls_preset) {
            const JpegLsPresetCodingParameters& p = *o.jpeg_ls_preset;
            e.preset_coding_parameters(
                {p.maximum_sample_value, p.threshold1, p.threshold2, p.threshold3, p.reset_value});
        }
        // The estimate does not know about the metadata, so its bytes are added. The resize has to
        // come before destination(), as CharLS keeps writing into that memory and growing the
        // vector later could move it.
        encoded.resize(e.estimated_destination_size() + segments.bytes + 64);
        e.destination(encoded);
        // The SPIFF header has to come ahead of the other segments. CharLS takes the vertical
        // resolution first, hence yres before xres.
        e.write_standard_spiff_header(space, units, yres, xres);
        for (const std::string& c : segments.comments) e.write_comment(c.data(), c.size());
        for (const auto& [id, payload] : segments.app) e.write_application_data(id, payload.data(), payload.size());
        // Cuts the buffer to the bytes really written.
        encoded.resize(e.encode(pixels));
    } catch (const charls::jpegls_error& err) {
        throw ArgumentException(std::string("JPEG-LS cannot be written with these options: ") + err.what() + ".");
    }
    out.write(encoded.data(), encoded.size());
}

// Takes 8-bit streams of 1, 3 or 4 components and throws JpegLoadException for others. The
// callbacks must be registered before the headers are read, because CharLS calls them while it
// parses.
DecodedImage<JpegOptions> decode_jpeg_ls(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    DecodedImage<JpegOptions> result;
    JpegOptions& o = result.options;
    o.compression_type = JpegCompressionMode::JpegLs;
    JpegAppReader app;
    // CharLS 2.4 never returns from a stream that ends inside its scan:
    // an end-of-image marker after the data stops it there.
    std::vector<std::uint8_t> ended(bytes.begin(), bytes.end());
    ended.push_back(0xFF);
    ended.push_back(0xD9);
    try {
        charls::jpegls_decoder d;
        d.source(ended.data(), ended.size());
        // The option joins the pieces into one text, which undoes the splitting in jpeg_segments;
        // the metadata keeps each segment apart.
        d.at_comment([&](const void* data, std::size_t size) {
            o.comment.append(static_cast<const char*>(data), size);
            result.metadata.comments.emplace_back(static_cast<const char*>(data), size);
        });
        d.at_application_data([&](std::int32_t id, const void* data, std::size_t size) {
            app.application(id, static_cast<const std::uint8_t*>(data), size, result.metadata);
        });
        // Has to precede read_header; it tells whether the stream has a SPIFF header, the one
        // source of resolution here.
        const bool spiff = d.read_spiff_header();
        d.read_header();
        const charls::frame_info f = d.frame_info();
        // The size is checked before the sample buffer and the raster are allocated from it.
        check_dimensions<JpegLoadException>("JPEG-LS", f.width, f.height, limits);
        if (f.bits_per_sample != 8)
            throw JpegLoadException("Cannot read JPEG-LS with " + std::to_string(f.bits_per_sample) +
                                    " bits per sample (only 8).");
        PixelFormat format;
        switch (f.component_count) {
            case 1:
                format = {ColorModel::Gray, false, SampleType::UInt8};
                o.color_type = JpegCompressionColorMode::Grayscale;
                break;
            case 3:
                format = {ColorModel::RGB, false, SampleType::UInt8};
                o.color_type = JpegCompressionColorMode::Rgb;
                break;
            case 4:
                format = {ColorModel::CMYK, false, SampleType::UInt8};
                o.color_type = JpegCompressionColorMode::Cmyk;
                break;
            default:
                throw JpegLoadException("Cannot read JPEG-LS with " + std::to_string(f.component_count) +
                                        " components (only 1, 3 or 4).");
        }
        // Run mode codes a long run of equal samples in a few bits.
        check_expansion<JpegLoadException>(
            "JPEG-LS", std::uint64_t(f.width) * f.height * static_cast<std::uint64_t>(f.component_count),
            bytes.size(), std::uint64_t{1} << 16);
        // The value of the first component stands for the whole image.
        o.jpeg_ls_allowed_lossy_error = d.near_lossless(0);
        o.jpeg_ls_interleave_mode = static_cast<JpegLsInterleaveMode>(d.interleave_mode());
        const charls::jpegls_pc_parameters p = d.preset_coding_parameters();
        if (f.component_count > 1 && faulty_in_charls(d.interleave_mode(), p.reset_value))
            throw JpegLoadException("Cannot read JPEG-LS with sample interleaving and a RESET of " +
                                    std::to_string(p.reset_value) + " (only 64).");
        // All zeros mean default coding parameters, and the preset option then stays unset.
        if (p.maximum_sample_value || p.threshold1 || p.threshold2 || p.threshold3 || p.reset_value)
            o.jpeg_ls_preset =
                JpegLsPresetCodingParameters{p.maximum_sample_value, p.threshold1, p.threshold2, p.threshold3,
                                             p.reset_value};
        if (spiff) {
            const charls::spiff_header s = d.spiff_header();
            const bool cm = s.resolution_units == charls::spiff_resolution_units::dots_per_centimeter;
            if (s.resolution_units == charls::spiff_resolution_units::dots_per_inch || cm) {
                // Resolutions are held in dots per inch, so 118 per centimetre reads as 299.72.
                // The encoder divides by 2.54 again and gets back 118.
                const double k = cm ? 2.54 : 1;
                result.resolution = {s.horizontal_resolution * k, s.vertical_resolution * k};
                o.resolution_unit = cm ? ResolutionUnit::Cm : ResolutionUnit::Inch;
            }
        }
        o.resolution_settings = result.resolution;

        const int n = f.component_count;
        std::vector<std::uint8_t> samples(d.destination_size());
        d.decode(samples);
        result.raster = Raster(static_cast<int>(f.width), static_cast<int>(f.height), format);
        const std::size_t plane = std::size_t(f.width) * f.height;
        // One component is already in row order, so only several components without interleaving
        // need to be woven together.
        const bool planar = n > 1 && d.interleave_mode() == charls::interleave_mode::none;
        for (int y = 0; y < result.raster.height(); ++y) {
            std::uint8_t* row = result.raster.row(y);
            const std::size_t first = std::size_t(y) * f.width;
            if (!planar) {
                std::memcpy(row, samples.data() + first * static_cast<std::size_t>(n),
                            std::size_t(f.width) * static_cast<std::size_t>(n));
                continue;
            }
            // Sample x of component c lies c planes plus the row's offset into the buffer. In a 4
            // by 2 RGB image, x 2, y 1, c 1 is read from 8 + 4 + 2 = 14 and goes to byte 7 of its
            // row.
            for (std::uint32_t x = 0; x < f.width; ++x)
                for (int c = 0; c < n; ++c)
                    row[std::size_t(x) * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] =
                        samples[static_cast<std::size_t>(c) * plane + first + x];
        }
    } catch (const charls::jpegls_error& err) {
        throw JpegLoadException(std::string("Cannot read JPEG-LS: ") + err.what() + ".");
    }
    app.finish(result);
    return result;
}

}  // namespace vemora::engine::formats::detail
