/*
 * Makes the test images, compares rasters, and runs Pillow and ImageMagick as separate processes
 * to read and write files. An outside call is built as a shell command, run under a time limit,
 * and judged by its exit status. Pixels travel through headerless raw files next to the image,
 * while the size comes back as printed text. The raw files are left in place, so images belong in
 * a TempDir, which removes its whole directory at the end.
 */
#include "tools.hpp"

#include "vemora/engine/error.hpp"

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace vemora::engine::test {

namespace {

const char* kPython = "/usr/bin/python3";
const char* kConvert = "/usr/bin/convert";

// Pillow's side of the tests.
const char* kPillowScript = R"(
import ast, sys
from PIL import Image
cmd = sys.argv[1]
if cmd == 'decode':
    path, mode, out, frame = sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
    im = Image.open(path)
    im.seek(frame)
    if im.mode != mode:
        im = im.convert(mode)
    open(out, 'wb').write(im.tobytes())
    print(im.size[0], im.size[1])
else:
    raw, mode, w, h, path, fmt, kwargs = sys.argv[2:9]
    im = Image.frombytes(mode, (int(w), int(h)), open(raw, 'rb').read())
    im.save(path, fmt, **ast.literal_eval(kwargs))
)";

// Inside single quotes the shell treats nothing as special except the closing quote, so only that
// needs care: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Error output is merged into the result so that a failure message can quote it. status receives
// the raw pclose value, which is 0 only for a normal exit with code 0, or -1 if no process could
// be started.
std::string run(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = ::popen(bounded(cmd + " 2>&1").c_str(), "r");
    if (!p) {
        *status = -1;
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = ::pclose(p);
    return out;
}

// Written once per process, and removed when it ends (not when a forked
// child exits).
const fs::path& script_path() {
    struct Script {
        // Must stay above path, whose initialiser uses it: members are initialised in the order
        // they are declared.
        pid_t owner = ::getpid();
        fs::path path = fs::temp_directory_path() / ("vemora-pillow-" + std::to_string(owner) + ".py");
        // The temporary stream closes at the end of the statement, so the script is complete
        // before a command can use it.
        Script() { std::ofstream(path) << kPillowScript; }
        ~Script() {
            // A forked child inherits this object with the parent's pid in it, and must leave the
            // file to the parent.
            if (::getpid() != owner) return;
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    };
    static const Script script;
    return script.path;
}

// Gives the raster layout that matches the bytes Pillow writes for a mode. An unknown mode fails
// the test and yields a default format, so a new mode has to be added here first.
PixelFormat format_of_mode(const std::string& mode) {
    if (mode == "L") return {ColorModel::Gray, false, SampleType::UInt8};
    if (mode == "LA") return {ColorModel::Gray, true, SampleType::UInt8};
    if (mode == "RGB") return {ColorModel::RGB, false, SampleType::UInt8};
    if (mode == "RGBA") return PixelFormat::rgba8();
    if (mode == "CMYK") return {ColorModel::CMYK, false, SampleType::UInt8};
    if (mode == "I;16") return {ColorModel::Gray, false, SampleType::UInt16};
    if (mode == "LAB") return {ColorModel::Lab, false, SampleType::UInt8};
    if (mode == "F") return {ColorModel::Gray, false, SampleType::Float32};
    ADD_FAILURE() << "unknown mode " << mode;
    return {};
}

// A wrong size fails the test but does not stop it, so the copy is limited to the shorter of the
// two buffers.
Raster raster_from(const std::vector<std::uint8_t>& bytes, int w, int h, PixelFormat f) {
    Raster r(w, h, f);
    EXPECT_EQ(bytes.size(), r.bytes().size()) << "decoded size";
    std::memcpy(r.bytes().data(), bytes.data(), std::min(bytes.size(), r.bytes().size()));
    return r;
}

}  // namespace

// The seed makes the noise repeatable, so a call with the same arguments gives the same image.
// Each of the first three channels has its own pattern, which makes swapped channels visible, and
// the noise keeps rows from being trivial to compress.
Raster sample_image(int width, int height, PixelFormat format, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.03f, 0.03f);
    Raster r(width, height, format);
    const int nc = color_channels(format.model);
    const std::size_t ss = sample_size(format.type);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = r.row(y);
        for (int x = 0; x < width; ++x) {
            float fx = (x + 0.5f) / width, fy = (y + 0.5f) / height;
            // Room for four colour channels and alpha.
            float v[5];
            for (int c = 0; c < nc; ++c) {
                float base = c % 3 == 0 ? fx : c % 3 == 1 ? fy : 0.5f + 0.5f * std::sin(6.0f * (fx + fy) + c);
                // Integer division forms cells of 7 x 5 pixels, and every ninth diagonal of cells
                // is inverted. In the top row these are the columns 0 to 6, 63 to 69 and so on.
                if (((x / 7) + (y / 5)) % 9 == 0) base = 1.0f - base;  // hard edges
                v[c] = std::clamp(base + noise(rng), 0.0f, 1.0f);
            }
            // Alpha cannot fall below 0.2 - 0.03 = 0.17, so premultiplying never wipes out a
            // pixel's colour completely.
            if (format.alpha) v[nc] = std::clamp(0.2f + 0.8f * fx * (1.0f - fy) + noise(rng), 0.0f, 1.0f);
            for (int c = 0; c < format.channels(); ++c, p += ss) {
                if (format.type == SampleType::UInt8) {
                    *p = static_cast<std::uint8_t>(v[c] * 255 + 0.5f);
                } else if (format.type == SampleType::UInt16) {
                    auto s = static_cast<std::uint16_t>(v[c] * 65535 + 0.5f);
                    // Copied bytewise because p is a plain byte pointer.
                    std::memcpy(p, &s, 2);
                } else {
                    std::memcpy(p, &v[c], 4);
                }
            }
        }
    }
    return r;
}

// Rounds each byte to the nearest of 2^bits levels and spreads these over 0 to 255 again. With 2
// bits, 100 gives (300 + 127) / 255 = 1 and then 85. It works on bytes, so the raster must have
// 8-bit samples.
Raster posterize(Raster r, int bits) {
    const int max = (1 << bits) - 1;
    for (auto& b : r.bytes()) b = static_cast<std::uint8_t>(((b * max + 127) / 255) * 255 / max);
    return r;
}

// The waves stay between 0.15 and 0.85, so nothing needs clamping. Values are computed as floats
// first and rounded once, which gives each sample type the same picture.
Raster smooth_image(int width, int height, PixelFormat format) {
    // Has the model and alpha of the requested format, whatever the name says.
    Raster rgba(width, height, {format.model, format.alpha, SampleType::Float32});
    const int n = format.channels();
    for (int y = 0; y < height; ++y) {
        float* p = rgba.row_as<float>(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < n; ++c)
                p[x * n + c] =
                    0.5f + 0.35f * std::sin(0.09f * x * (c + 1) + 0.05f * y) * std::cos(0.07f * y - 0.6f * c);
    }
    Raster out(width, height, format);
    const std::size_t ss = sample_size(format.type);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * n; ++i) {
            float v = rgba.row_as<float>(y)[i];
            std::uint8_t* d = out.row(y) + static_cast<std::size_t>(i) * ss;
            if (format.type == SampleType::UInt8)
                *d = static_cast<std::uint8_t>(v * 255 + 0.5f);
            else if (format.type == SampleType::UInt16) {
                auto s = static_cast<std::uint16_t>(v * 65535 + 0.5f);
                std::memcpy(d, &s, 2);
            } else
                std::memcpy(d, &v, 4);
        }
    return out;
}

// Rows may be skipped but not read twice: after rows 0 to 31, next_ is 32 and a request from row
// 31 throws. largest_ keeps the biggest count asked for.
void ForwardOnlySource::read_rows(int y, int count, std::uint8_t* dst, std::size_t stride) {
    if (y < next_) throw InvalidOperationException("this source cannot go back");
    next_ = y + count;
    largest_ = std::max(largest_, count);
    for (int r = 0; r < count; ++r)
        for (int i = 0; i < width_ * 4; ++i)
            dst[static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(i)] = value(y + r, i);
}

// Unequal formats or sizes fail the test and return 0, so a caller's threshold fails as well. As a
// scale, 8-bit samples that are all off by one give about 48 dB.
double psnr(const Raster& a, const Raster& b) {
    EXPECT_EQ(a.format(), b.format());
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    if (a.format() != b.format() || a.width() != b.width() || a.height() != b.height()) return 0;
    const bool wide = a.format().type == SampleType::UInt16;
    const double peak = wide ? 65535.0 : 255.0;
    double se = 0;
    std::size_t n = 0;
    auto ab = a.bytes(), bb = b.bytes();
    if (wide) {
        for (std::size_t i = 0; i + 1 < ab.size(); i += 2, ++n) {
            std::uint16_t x, y;
            std::memcpy(&x, &ab[i], 2);
            std::memcpy(&y, &bb[i], 2);
            se += (double(x) - y) * (double(x) - y);
        }
    } else {
        for (std::size_t i = 0; i < ab.size(); ++i, ++n) se += (double(ab[i]) - bb[i]) * (double(ab[i]) - bb[i]);
    }
    // Identical rasters exceed any threshold, and the division below never sees a zero error.
    if (se == 0) return INFINITY;
    return 10 * std::log10(peak * peak / (se / static_cast<double>(n)));
}

// Counts bytes, so a 16-bit sample can count twice; zero still means identical. A mismatch of size
// or format returns SIZE_MAX, which cannot be taken for equality.
std::size_t differing_samples(const Raster& a, const Raster& b) {
    if (a.format() != b.format() || a.width() != b.width() || a.height() != b.height()) {
        ADD_FAILURE() << "rasters differ in size or format";
        return SIZE_MAX;
    }
    std::size_t n = 0;
    auto ab = a.bytes(), bb = b.bytes();
    for (std::size_t i = 0; i < ab.size(); ++i) n += ab[i] != bb[i];
    return n;
}

// Needs four bytes a pixel, which are compared as one number; pixels that differ only in alpha
// count as different.
std::size_t distinct_colors(const Raster& r) {
    std::set<std::uint32_t> seen;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            std::uint32_t v;
            std::memcpy(&v, r.row(y) + static_cast<std::size_t>(x) * 4, 4);
            seen.insert(v);
        }
    return seen.size();
}

// A file that cannot be opened gives an empty result and no error.
std::vector<std::uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The pid separates test processes that run at the same time, and the counter separates
// directories within one process.
TempDir::TempDir() {
    static int counter = 0;
    path_ =
        fs::temp_directory_path() / ("vemora-formats-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form does not throw on a failed removal, which matters in a destructor.
    fs::remove_all(path_, ec);
}

// The command becomes a single argument of sh -c, so it is quoted as a whole on top of the quotes
// inside it. Input comes from /dev/null, so a tool that asks a question gets end of file instead
// of waiting out the 300 seconds.
std::string bounded(const std::string& command) {
    // KILL, not TERM: the shell would end at TERM and leave behind what it
    // started if that ignores TERM.
    return "/usr/bin/timeout -s KILL 300 sh -c " + quote(command) + " </dev/null";
}

bool have_pillow() {
    // Starting Python is slow, so the answer is kept for the rest of the process.
    static const bool ok = [] {
        int status = 0;
        run(std::string(kPython) + " -c 'import PIL.Image'", &status);
        return status == 0;
    }();
    return ok;
}

bool have_magick() {
    return ::access(kConvert, X_OK) == 0;
}

// Runs a decoder command that prints "width height" and writes raw samples.
Raster decode_raw(const std::string& tool, const std::string& cmd, const fs::path& file, const fs::path& raw,
                  PixelFormat f) {
    int status = 0;
    std::string out = run(cmd, &status);
    if (status != 0) {
        ADD_FAILURE() << tool << " could not decode " << file << ": " << out;
        return {};
    }
    int w = 0, h = 0;
    // The raw file has no header, so the printed size is the only source for the dimensions;
    // raster_from then checks it against the number of bytes.
    std::istringstream(out) >> w >> h;
    return raster_from(read_file(raw), w, h, f);
}

Raster pillow_decode(const fs::path& file, const std::string& mode, int frame) {
    // The suffix differs from the one in magick_decode, so both programs can read the same image
    // without overwriting each other's output.
    fs::path raw = file.string() + ".pillow.raw";
    return decode_raw("Pillow",
                      std::string(kPython) + " " + quote(script_path()) + " decode " + quote(file) + " " + quote(mode) +
                          " " + quote(raw) + " " + std::to_string(frame),
                      file, raw, format_of_mode(mode));
}

// The raster's bytes are handed over unchanged, so mode must describe their layout. The assertion
// leaves only this function, and the calling test goes on after a failure.
void pillow_encode(const Raster& raster, const std::string& mode, const fs::path& file, const std::string& format,
                   const std::string& kwargs) {
    fs::path raw = file.string() + ".src.raw";
    write_file(raw, std::vector<std::uint8_t>(raster.bytes().begin(), raster.bytes().end()));
    int status = 0;
    std::string out =
        run(std::string(kPython) + " " + quote(script_path()) + " encode " + quote(raw) + " " + quote(mode) + " " +
                std::to_string(raster.width()) + " " + std::to_string(raster.height()) + " " + quote(file) + " " +
                quote(format) + " " + quote(kwargs),
            &status);
    ASSERT_EQ(status, 0) << "Pillow could not encode " << file << ": " << out;
}

// The raster's model is derived from map, except that the text Lab in options marks the result as
// Lab. options is not quoted, so it can carry several arguments. A depth other than 16 is taken as
// 8-bit samples.
Raster magick_decode(const fs::path& file, const std::string& map, int depth, int frame, const std::string& options) {
    fs::path raw = file.string() + ".magick.raw";
    ColorModel model = map == "gray"                              ? ColorModel::Gray
                       : map == "cmyk"                            ? ColorModel::CMYK
                       : options.find("Lab") != std::string::npos ? ColorModel::Lab
                                                                  : ColorModel::RGB;
    // The number in brackets selects the page. Writing to info:- prints the size without ending
    // the command, which then goes on to write the raw samples.
    return decode_raw("ImageMagick",
                      std::string(kConvert) + " " + quote(file.string() + "[" + std::to_string(frame) + "]") + " " +
                          options + " -format '%w %h\\n' -write info:- -depth " + std::to_string(depth) +
                          " -endian LSB " + map + ":" + quote(raw),
                      file, raw,
                      PixelFormat{model, map == "rgba", depth == 16 ? SampleType::UInt16 : SampleType::UInt8});
}

// args reaches the shell as it is, so the caller quotes what needs quoting. A failure is reported
// here as well as returned.
int magick(const std::string& args) {
    int status = 0;
    std::string out = run(std::string(kConvert) + " " + args, &status);
    if (status != 0) ADD_FAILURE() << "convert " << args << ": " << out;
    return status;
}

}  // namespace vemora::engine::test
