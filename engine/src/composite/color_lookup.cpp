/*
 * Reads colour lookup tables from three file formats and applies them, or a profile transform, to
 * one pixel in place. The three readers reorder their input into one layout, red slowest and blue
 * fastest with three floats per entry, and ColorTable::apply derives its strides from that layout.
 * ColorLookup::prepare picks the reader or builds the transform, and ColorLookup::apply later uses
 * whichever was set. Text that does not parse or whose counts disagree ends in an exception, not
 * in a partial table.
 */
#include "vemora/engine/composite/color_lookup.hpp"

#include "plan.hpp"
#include "tetrahedron.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace vemora::engine::composite {

namespace {

// Not a number reads as 0.
double clamp01(double v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;
}

// Largest table side read: 256^3 entries (200 MB of floats) is more than
// any lookup file holds.
constexpr int max_table_side = 256;

// Being noreturn, it can end a branch that would otherwise need a value, as in the hex digit loop
// of read_look.
[[noreturn]] void fail(const std::string& why) {
    throw ImageLoadException("The colour lookup table cannot be read: " + why + ".");
}

// The lines of a text file, without their line ends and surrounding blanks.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into text, which must outlive them.
    std::vector<std::string_view> out;
    std::size_t at = 0;
    // The end itself counts as a start, so a text that ends in a line break yields a last empty
    // line. "\r\n" also yields an empty line between its two characters; the callers skip those.
    while (at <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        const std::size_t first = line.find_first_not_of(" \t");
        line = first == std::string_view::npos ? std::string_view{} : line.substr(first);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        out.push_back(line);
        at = end + 1;
    }
    return out;
}

// The numbers of a line (all of it must be numbers), or none.
std::vector<double> numbers_of(std::string_view line) {
    // An empty result stands for a blank line as well as a malformed one, so callers check the
    // count they expect.
    std::vector<double> out;
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == ',')) ++p;
        if (p == end) break;
        double v = 0;
        const auto r = std::from_chars(p, end, v);
        // from_chars ignores the locale, so the decimal point is a dot whatever the user's
        // settings. It takes no leading plus sign, so "+1" rejects the whole line.
        if (r.ec != std::errc() || !std::isfinite(v)) return {};
        out.push_back(v);
        p = r.ptr;
    }
    return out;
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A value as the float the table keeps: one past the float range (the
// text holds doubles) cannot be a colour.
float entry_of(double v) {
    // Written as a negated comparison so that not a number fails too.
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) fail("a value lies beyond the range of a table entry");
    return static_cast<float>(v);
}

int checked_side(double n, const char* what) {
    // The range is tested before the cast, since converting a double that an int cannot hold is
    // undefined. A side of at least 2 gives the interpolation a cell to work in.
    if (!(n >= 2 && n <= max_table_side) || n != std::floor(n)) fail(std::string("the ") + what + " is out of range");
    return static_cast<int>(n);
}

// Entry index of (r, g, b) when the entries run with `fastest` changing
// fastest (0 red, 2 blue).
std::size_t file_index(int r, int g, int b, int n, bool red_fastest) {
    // With n = 4, entry (1, 2, 3) is at 3 * 16 + 2 * 4 + 1 = 57 when red is fastest, else at 1 *
    // 16 + 2 * 4 + 3 = 27. The cast comes first so that the products are formed in size_t.
    return red_fastest ? (static_cast<std::size_t>(b) * n + g) * n + r : (static_cast<std::size_t>(r) * n + g) * n + b;
}

}  // namespace

// Works in three stages: scale the input to the domain, run the per-channel curves if there are
// any, then interpolate in the cube if there is one.
void ColorTable::apply(double* c) const {
    double x[3];
    for (int i = 0; i < 3; ++i) {
        // An empty or reversed domain sends the channel to 0 instead of dividing by a span that is
        // not positive.
        const double span = domain_max[i] - domain_min[i];
        x[i] = clamp01(span > 0 ? (c[i] - domain_min[i]) / span : 0);
    }
    if (shaper_size >= 2)
        for (int i = 0; i < 3; ++i) {
            const double p = x[i] * (shaper_size - 1);
            // Stopping at shaper_size - 2 keeps k + 1 inside the curve. With 5 points, x = 0.6
            // gives p = 2.4, k = 2, f = 0.4; x = 1 gives k = 3, f = 1, which is wholly the last
            // point.
            const int k = std::min(static_cast<int>(p), shaper_size - 2);
            const double f = p - k;
            // Curve values may lie outside 0..1, but the result becomes a position in the cube, so
            // it is clamped again.
            x[i] = clamp01(shaper[static_cast<std::size_t>(k) * 3 + i] * (1 - f) +
                           shaper[static_cast<std::size_t>(k + 1) * 3 + i] * f);
        }
    // Without a cube the curve output is the final colour.
    if (size < 2) {
        for (int i = 0; i < 3; ++i) c[i] = x[i];
        return;
    }
    const int n = size;
    int at[3];
    double f[3];
    for (int i = 0; i < 3; ++i) {
        const double p = x[i] * (n - 1);
        // The same limit as for the curves: an input of 1 uses the last cell with a fraction of 1,
        // so the far corner stays inside the table.
        at[i] = std::min(static_cast<int>(p), n - 2);
        f[i] = p - at[i];
    }
    // Strides in floats for one step in blue, green and red. For n = 17 they are 3, 51 and 867.
    const std::size_t sb = 3, sg = sb * static_cast<std::size_t>(n), sr = sg * static_cast<std::size_t>(n);
    const float* c000 = entries.data() + static_cast<std::size_t>(at[0]) * sr + static_cast<std::size_t>(at[1]) * sg +
                        static_cast<std::size_t>(at[2]) * sb;
    const detail::Tetrahedron<double> k = detail::tetrahedron(f[0], f[1], f[2], sr, sg, sb);
    // The blend uses four of the cell's eight corners: the lowest, the highest and two that the
    // tetrahedron picks by offset from the lowest.
    const float *p1 = c000 + k.first, *p2 = c000 + k.second, *c111 = c000 + sr + sg + sb;
    // The weights sum to 1 whatever the fractions are, so a uniform cell returns its own colour.
    // Fractions 0.7, 0.5 and 0.2 give 0.3, 0.2, 0.3 and 0.2.
    const double w0 = 1 - k.f1, w1 = k.f1 - k.f2, w2 = k.f2 - k.f3, w3 = k.f3;  // c000, p1, p2, c111
    for (int i = 0; i < 3; ++i) c[i] = w0 * c000[i] + w1 * p1[i] + w2 * p2[i] + w3 * c111[i];
}

// One file may hold a 1D curve, a 3D cube or both. Colours are gathered first and split at the
// end, when both sizes are known; the curve's rows come before the cube's.
ColorTable read_cube(std::string_view text) {
    ColorTable t;
    std::vector<double> values;
    int side_3d = 0, side_1d = 0;
    for (std::string_view line : lines_of(text)) {
        if (line.empty() || line.front() == '#') continue;
        if (starts_with(line, "TITLE")) continue;
        // Key is the length of the keyword, so that just the text after it is parsed.
        auto rest = [&](std::size_t key) { return numbers_of(line.substr(key)); };
        if (starts_with(line, "LUT_3D_SIZE")) {
            const auto v = rest(11);
            if (v.size() != 1) fail("its 3D size is not one number");
            side_3d = checked_side(v[0], "3D size");
        } else if (starts_with(line, "LUT_1D_SIZE")) {
            const auto v = rest(11);
            if (v.size() != 1 || !(v[0] >= 2 && v[0] <= 65536) || v[0] != std::floor(v[0]))
                fail("its 1D size is out of range");
            side_1d = static_cast<int>(v[0]);
        } else if (starts_with(line, "DOMAIN_MIN") || starts_with(line, "DOMAIN_MAX")) {
            const auto v = rest(10);
            if (v.size() != 3) fail("a domain bound is not three numbers");
            // Index 8 is the first letter that differs between DOMAIN_MIN and DOMAIN_MAX.
            double* d = line[8] == 'I' ? t.domain_min : t.domain_max;
            std::copy(v.begin(), v.end(), d);
        } else if (starts_with(line, "LUT_3D_INPUT_RANGE") || starts_with(line, "LUT_1D_INPUT_RANGE")) {
            const auto v = rest(18);
            if (v.size() != 2) fail("an input range is not two numbers");
            // One pair serves all three channels. It writes the same fields as the domain lines,
            // so the later line wins.
            for (int i = 0; i < 3; ++i) t.domain_min[i] = v[0], t.domain_max[i] = v[1];
        } else {
            const auto v = numbers_of(line);
            // An unknown keyword does not parse as numbers and fails here too.
            if (v.size() != 3) fail("a line holds neither a keyword nor a colour");
            values.insert(values.end(), v.begin(), v.end());
        }
    }
    if (!side_3d && !side_1d) fail("it names no table size");
    const std::size_t shaper = static_cast<std::size_t>(side_1d) * 3;
    const std::size_t cube = static_cast<std::size_t>(side_3d) * side_3d * side_3d * 3;
    // The match must be exact: a 1D size of 4 with a 3D size of 2 needs 12 + 24 = 36 values.
    if (values.size() != shaper + cube) fail("it holds another number of colours than its size");
    t.shaper_size = side_1d;
    t.shaper.resize(shaper);
    std::transform(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(shaper), t.shaper.begin(), entry_of);
    // Stays 0 for a file with curves alone, which makes apply stop after them.
    t.size = side_3d;
    t.entries.resize(cube);
    // Red changes fastest in the file.
    const int n = side_3d;
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                for (int k = 0; k < 3; ++k)
                    t.entries[((static_cast<std::size_t>(r) * n + g) * n + b) * 3 + k] =
                        entry_of(values[shaper + file_index(r, g, b, n, true) * 3 + k]);
    return t;
}

// The two flags are independent: table_bgr says that red changes fastest from row to row, data_bgr
// that the three values within a row run blue, green, red.
ColorTable read_3dl(std::string_view text, bool table_bgr, bool data_bgr) {
    std::vector<double> values;
    int side = 0, out_bits = 0;
    double in_top = 0;
    for (std::string_view line : lines_of(text)) {
        if (line.empty() || line.front() == '#') continue;
        if (starts_with(line, "3DMESH") || starts_with(line, "LUT") || starts_with(line, "gamma")) continue;
        if (starts_with(line, "Mesh")) {
            // "Mesh <input bits of the lattice> <output bits>".
            const auto v = numbers_of(line.substr(4));
            if (v.size() != 2 || !(v[0] >= 1 && v[0] <= 8) || !(v[1] >= 1 && v[1] <= 16)) fail("its mesh line is out of range");
            // A lattice of 2^bits steps has one more point than steps: 4 bits give 17, 5 bits give
            // 33.
            side = (1 << static_cast<int>(v[0])) + 1;
            out_bits = static_cast<int>(v[1]);
            continue;
        }
        const auto v = numbers_of(line);
        // Only a row before the first colour can be the lattice. A nonzero in_top marks it as
        // read, so a second such row is an error.
        if (v.size() != 3 && v.size() > 1 && values.empty() && !in_top) {
            // The input lattice: one value per step, 0 to the input's top.
            side = checked_side(static_cast<double>(v.size()), "lattice");
            in_top = v.back();
            continue;
        }
        if (v.size() != 3) fail("a line holds neither the lattice nor a colour");
        values.insert(values.end(), v.begin(), v.end());
    }
    const std::size_t count = values.size() / 3;
    // With neither a mesh line nor a lattice the side comes from the row count: 4913 rows give 17.
    // Rounding absorbs the error of cbrt, and the test below rejects counts that are not a cube.
    if (!side) side = checked_side(std::round(std::cbrt(static_cast<double>(count))), "table size");
    const int n = side;
    if (count != static_cast<std::size_t>(n) * n * n) fail("it holds another number of colours than its lattice");
    // Outputs are integers of some bit depth: the one the mesh line names,
    // else the smallest that holds the largest value.
    double top = out_bits ? std::ldexp(1.0, out_bits) - 1 : 0;
    if (!top) {
        // There is a largest value to find, because the side is at least 2 and the count has
        // matched its cube.
        const double largest = *std::max_element(values.begin(), values.end());
        // The loop leaves top at the first depth that fits: a largest value of 1023 gives 1023,
        // one of 4000 gives 4095.
        for (int bits : {8, 10, 12, 14, 16})
            if (top = std::ldexp(1.0, bits) - 1; largest <= top) break;
        // Past 16 bits the largest value itself becomes the scale, so it maps to 1.
        if (largest > top) top = largest;
    }
    ColorTable t;
    t.size = n;
    t.entries.resize(values.size());
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                const double* e = &values[file_index(r, g, b, n, table_bgr) * 3];
                float* o = &t.entries[((static_cast<std::size_t>(r) * n + g) * n + b) * 3];
                for (int k = 0; k < 3; ++k) o[k] = entry_of(e[data_bgr ? 2 - k : k] / top);
            }
    return t;
}

// Finds elements by plain text search, not with an XML parser, so an opening tag must match
// exactly, without attributes.
ColorTable read_look(std::string_view text) {
    auto element = [&](std::string_view name) -> std::string_view {
        // These strings end with the call, but the view returned points into text.
        const std::string open = "<" + std::string(name) + ">", close = "</" + std::string(name) + ">";
        const std::size_t a = text.find(open);
        // A missing element reads as empty; the checks on the size and on the byte count then
        // reject the file.
        if (a == std::string_view::npos) return {};
        const std::size_t b = text.find(close, a + open.size());
        if (b == std::string_view::npos) return {};
        std::string_view v = text.substr(a + open.size(), b - a - open.size());
        // Values are quoted.
        while (!v.empty() && (v.front() == '"' || std::isspace(static_cast<unsigned char>(v.front())))) v.remove_prefix(1);
        while (!v.empty() && (v.back() == '"' || std::isspace(static_cast<unsigned char>(v.back())))) v.remove_suffix(1);
        return v;
    };
    const auto size = numbers_of(element("size"));
    if (size.size() != 1) fail("it names no table size");
    const int n = checked_side(size[0], "table size");
    const std::string_view hex = element("data");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    // Holds the high digit until its partner arrives, -1 when none is waiting. Blanks may
    // therefore split a pair: "3", a line break and "F" still give 63.
    int half = -1;
    for (char ch : hex) {
        int v;
        if (ch >= '0' && ch <= '9')
            v = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            v = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            v = ch - 'A' + 10;
        else if (std::isspace(static_cast<unsigned char>(ch)))
            continue;
        else
            fail("its data is not hexadecimal");
        if (half < 0) {
            half = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(half << 4 | v));
            half = -1;
        }
    }
    const std::size_t floats = static_cast<std::size_t>(n) * n * n * 3;
    // Four bytes make a float: a side of 2 needs 24 floats, so 96 bytes.
    if (bytes.size() != floats * 4) fail("it holds another number of colours than its size");
    // The floats are in the byte order of the machine that wrote them:
    // the order in which every value is a colour is the file's.
    auto decode = [&](bool big) {
        std::vector<float> out(floats);
        for (std::size_t i = 0; i < floats; ++i) {
            std::uint8_t b[4];
            // Big reverses the four bytes; otherwise they are taken as the running machine orders
            // them.
            for (int k = 0; k < 4; ++k) b[k] = bytes[i * 4 + static_cast<std::size_t>(big ? 3 - k : k)];
            // Copying the bytes avoids reading a float through a pointer of another type.
            std::memcpy(&out[i], b, 4);
        }
        return out;
    };
    auto plausible = [](const std::vector<float>& v) {
        // The bounds are wider than 0..1, so values somewhat outside the usual range still count
        // as colours.
        return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x) && x > -16 && x < 16; });
    };
    std::vector<float> values = decode(false);
    // The unreversed order is tried first and wins when both would pass.
    if (!plausible(values)) values = decode(true);
    if (!plausible(values)) fail("its data holds no colours");
    ColorTable t;
    t.size = n;
    t.entries.resize(floats);
    // Red changes fastest here too, so the entries are reordered as in read_cube. The values are
    // already finite floats and need no range check.
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                for (int k = 0; k < 3; ++k)
                    t.entries[((static_cast<std::size_t>(r) * n + g) * n + b) * 3 + k] =
                        values[file_index(r, g, b, n, true) * 3 + k];
    return t;
}

// ------------------------------------------------------------ profiles

ColorLookup::~ColorLookup() = default;

// Returns null when the settings hold no lookup. Otherwise the object gets either a table or a
// transform, and apply tells them apart by table_.
std::shared_ptr<const ColorLookup> ColorLookup::prepare(const psd::ColorLookupSettings& s, psd::ColorMode mode,
                                                        const std::vector<std::uint8_t>& document_profile_bytes,
                                                        double lab_scale) {
    using Kind = psd::ColorLookupSettings::Kind;
    using Format = psd::ColorLookupSettings::Format;
    if (s.kind == Kind::None) return nullptr;
    std::shared_ptr<ColorLookup> out(new ColorLookup());
    out->mode_ = mode;
    out->lab_scale_ = lab_scale;
    if (s.kind == Kind::Table) {
        if (s.file_data.empty() || s.format == Format::Unknown)
            throw NotSupportedException("The colour lookup holds no table file of a known format.");
        // A view of the settings' bytes without a copy. The readers store converted values, so the
        // table does not depend on this buffer afterwards.
        const std::string_view text(reinterpret_cast<const char*>(s.file_data.data()), s.file_data.size());
        ColorTable t = s.format == Format::Cube     ? read_cube(text)
                       : s.format == Format::ThreeDL ? read_3dl(text, s.table_bgr, s.data_bgr)
                                                     : read_look(text);
        out->table_ = std::make_unique<const ColorTable>(std::move(t));
        return out;
    }
    // A mode without a native model is handled as RGB.
    const ColorModel model = detail::native_model(mode).value_or(ColorModel::RGB);
    out->transform_ = std::make_unique<const color::LookupTransform>(
        s.kind == Kind::DeviceLink ? color::LookupTransform::Kind::DeviceLink : color::LookupTransform::Kind::Abstract,
        s.profile, model, document_profile_bytes);
    // Set on the profile path alone; the table path returns earlier and works on three channels.
    out->channels_ = out->transform_->channels();
    return out;
}

void ColorLookup::apply(double* c) const {
    if (table_) {
        table_->apply(c);
        return;
    }
    // To the units LittleCMS takes and back: gray and RGB 0..1, CMYK ink
    // in percent, Lab as L 0..100 and a, b about 0.
    double v[4] = {};
    const int n = channels_;
    // Four channels are taken as ink whatever the mode is.
    const bool ink = n == 4, lab = mode_ == psd::ColorMode::Lab;
    // Ink is stored inverted: 0.25 becomes 75 percent. For Lab, a lab_scale_ of 255 turns a stored
    // a or b of 1 into 127.
    for (int i = 0; i < n; ++i)
        v[i] = ink ? (1 - c[i]) * 100 : lab ? (i == 0 ? c[0] * 100 : c[i] * lab_scale_ - 128) : c[i];
    transform_->apply(v);
    // The exact inverse of the conversion above: 75 percent ink returns to 0.25. Nothing is
    // clamped here, so a result may lie outside 0..1.
    for (int i = 0; i < n; ++i)
        c[i] = ink ? 1 - v[i] / 100 : lab ? (i == 0 ? v[0] / 100 : (v[i] + 128) / lab_scale_) : v[i];
}

}  // namespace vemora::engine::composite
