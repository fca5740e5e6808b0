// Drawing an Illustrator script: its path, paint and state operators
// interpreted onto the engine's painter, page coordinates (y up, from the
// bounding box's lower left) mapped onto the raster (y down).

#include "script.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/drawing/gradient.hpp"
#include "vemora/engine/drawing/brush_paint.hpp"
#include "vemora/engine/drawing/canvas.hpp"
#include "vemora/engine/drawing/painter.hpp"
#include "vemora/engine/drawing/polyline_ruler.hpp"
#include "vemora/engine/drawing/region.hpp"
#include "vemora/engine/drawing/stroke.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/drawing/text_shaper.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>

namespace vemora::engine::formats::ai {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}
bool is_delimiter(char c) {
    return is_space(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

}  // namespace

std::vector<Token> tokenize(std::string_view text, bool comments) {
    std::vector<Token> out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        char c = text[i];
        if (is_space(c)) {
            ++i;
            continue;
        }
        Token t;
        t.begin = i;
        if (c == '%') {
            std::size_t e = text.find_first_of("\r\n", i);
            if (e == std::string_view::npos) e = n;
            t.kind = Token::Comment;
            t.text = std::string(text.substr(i, e - i));
            i = e;
        } else if (c == '(') {
            t.kind = Token::String;
            int depth = 1;
            ++i;
            while (i < n && depth > 0) {
                char d = text[i++];
                if (d == '\\' && i < n) {
                    char e = text[i++];
                    switch (e) {
                        case 'n':
                            t.text += '\n';
                            break;
                        case 'r':
                            t.text += '\r';
                            break;
                        case 't':
                            t.text += '\t';
                            break;
                        case 'b':
                            t.text += '\b';
                            break;
                        case 'f':
                            t.text += '\f';
                            break;
                        case '\r':
                            if (i < n && text[i] == '\n') ++i;
                            break;
                        case '\n':
                            break;
                        default:
                            if (e >= '0' && e <= '7') {
                                int v = e - '0';
                                for (int k = 0; k < 2 && i < n && text[i] >= '0' && text[i] <= '7'; ++k)
                                    v = v * 8 + (text[i++] - '0');
                                t.text += static_cast<char>(v & 0xff);
                            } else {
                                t.text += e;
                            }
                    }
                    continue;
                }
                if (d == '(') ++depth;
                if (d == ')' && --depth == 0) break;
                t.text += d;
            }
        } else if (c == '<' && i + 1 < n && text[i + 1] == '<') {
            t.text = "<<";
            i += 2;
        } else if (c == '>' && i + 1 < n && text[i + 1] == '>') {
            t.text = ">>";
            i += 2;
        } else if (c == '<') {
            t.kind = Token::Hex;
            std::size_t e = text.find('>', i);
            if (e == std::string_view::npos) e = n - 1;
            t.text = std::string(text.substr(i + 1, e - i - 1));
            i = e + 1;
        } else if (c == '[' || c == ']') {
            t.kind = c == '[' ? Token::ArrayBegin : Token::ArrayEnd;
            ++i;
        } else if (c == '{') {
            t.kind = Token::Procedure;
            int depth = 0;
            std::size_t s = i;
            while (i < n) {
                char d = text[i++];
                if (d == '{')
                    ++depth;
                else if (d == '}' && --depth == 0)
                    break;
                else if (d == '(') {
                    // Strings inside may hold braces.
                    int sd = 1;
                    while (i < n && sd > 0) {
                        char e = text[i++];
                        if (e == '\\')
                            ++i;
                        else if (e == '(')
                            ++sd;
                        else if (e == ')')
                            --sd;
                    }
                } else if (d == '%') {
                    std::size_t e = text.find_first_of("\r\n", i);
                    i = e == std::string_view::npos ? n : e;
                }
            }
            t.text = std::string(text.substr(s, std::min(i, n) - s));
        } else {
            std::size_t s = i;
            if (c == '/') ++i;
            while (i < n && !is_delimiter(text[i])) ++i;
            if (i == s) ++i;  // a lone delimiter (")", "}", ">")
            std::string_view word = text.substr(s, i - s);
            if (c == '/') {
                t.kind = Token::Literal;
                t.text = std::string(word.substr(1));
            } else {
                char* end = nullptr;
                std::string w(word);
                double v = std::strtod(w.c_str(), &end);
                bool numeric =
                    !w.empty() && end == w.c_str() + w.size() &&
                    (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '-' || w[0] == '+' || w[0] == '.');
                if (numeric && std::isfinite(v)) {
                    t.kind = Token::Number;
                    t.number = v;
                }
                t.text = std::move(w);
            }
        }
        t.end = i;
        if (t.kind != Token::Comment || comments) out.push_back(std::move(t));
    }
    return out;
}

std::array<double, 3> cmyk_to_rgb(double c, double m, double y, double k) {
    static std::once_flag once;
    static std::unique_ptr<color::ModelConverter> converter;
    std::call_once(once, [] {
        color::ModelProfiles profiles;
        profiles.source = color::installed_cmyk_profile();
        try {
            converter = std::make_unique<color::ModelConverter>(PixelFormat{ColorModel::CMYK, false, SampleType::UInt8},
                                                                PixelFormat{ColorModel::RGB, false, SampleType::UInt8},
                                                                profiles);
        } catch (const std::exception&) {
            converter = std::make_unique<color::ModelConverter>(PixelFormat{ColorModel::CMYK, false, SampleType::UInt8},
                                                                PixelFormat{ColorModel::RGB, false, SampleType::UInt8});
        }
    });
    auto q = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    std::uint8_t src[4] = {q(c), q(m), q(y), q(k)}, dst[3];
    converter->convert(src, dst, 1);
    return {dst[0] / 255.0, dst[1] / 255.0, dst[2] / 255.0};
}

namespace {

// A value taken as a whole number in [lo, hi] (not a number: lo).
int small_int(double v, int lo, int hi) {
    if (!(v > lo)) return lo;
    if (!(v < hi)) return hi;
    return static_cast<int>(v);
}

// A gradient paint, and the colour it holds beyond its end circle (radial
// ones: their paint stops at the circle).
struct Gradient {
    std::shared_ptr<const drawing::PaintSource> source;
    std::optional<drawing::Rgba> outside;
    // Or a gradient mesh, painted within what is filled or stroked.
    const PageShading* mesh = nullptr;
    explicit operator bool() const { return source != nullptr || mesh != nullptr; }
    void reset() { *this = Gradient{}; }
};

// The one gradient of a script or page: colours sampled evenly from t = 0
// to 1, along the line from `from` to `to`, or (radial) from the circle
// about `to` of `radius` in to `from`, mapped onto the raster by
// `to_device`.
Gradient make_gradient(bool radial, const std::vector<drawing::Rgba>& colors, drawing::Vec2 from, drawing::Vec2 to,
                       double radius, const drawing::Affine& to_device) {
    Gradient out;
    if (colors.size() < 2 || !to_device.invertible()) return out;
    drawing::ColorStops stops;
    const std::size_t last = colors.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        // A path gradient runs from its boundary (0) in to its centre.
        stops.colors.push_back(colors[radial ? last - i : i]);
        stops.positions.push_back(static_cast<float>(i) / static_cast<float>(last));
    }
    if (radial) {
        if (!(radius > 1e-9) || !std::isfinite(radius)) return out;
        drawing::PathGradient g;
        constexpr int kSides = 128;
        for (int k = 0; k < kSides; ++k) {
            const double turn = 2 * std::numbers::pi * k / kSides;
            // The polygon's sides reach the circle halfway along.
            const double reach = radius / std::cos(std::numbers::pi / kSides);
            g.boundary.push_back({to.x + reach * std::cos(turn), to.y + reach * std::sin(turn)});
        }
        g.center = std::hypot(from.x - to.x, from.y - to.y) < radius ? from : to;
        g.stops = std::move(stops);
        out.source = std::make_shared<drawing::PathGradientPaint>(std::move(g), drawing::WrapMode::Clamp, to_device);
        out.outside = colors[last];
    } else {
        if (!(std::hypot(to.x - from.x, to.y - from.y) > 1e-9)) return out;
        drawing::Ramp ramp;
        ramp.stops = std::move(stops);
        out.source = std::make_shared<drawing::LinearGradientPaint>(drawing::LinearGeometry{from, to}, std::move(ramp),
                                                                    drawing::WrapMode::Clamp, to_device);
    }
    return out;
}

// Paints with a gradient: its outside colour first, then the gradient.
template <class Paint>
void paint_gradient(const Gradient& g, Paint&& paint) {
    if (g.outside) paint(drawing::SolidPaint(*g.outside));
    paint(*g.source);
}

struct State {
    drawing::Rgba fill{0, 0, 0, 1}, stroke{0, 0, 0, 1};
    // A gradient (Bg, a PDF shading pattern) in place of the fill or
    // stroke colour, until a colour is set again.
    Gradient fill_gradient, stroke_gradient;
    drawing::StrokeStyle style;
    drawing::FillRule rule = drawing::FillRule::NonZero;
    // Its world transform takes page units onto the page (cm of a PDF page;
    // a script leaves it be), its page transform the page onto the raster;
    // its clip is what drawing may reach (W, W*), none the whole page.
    drawing::Canvas canvas;
    int clip_depth = 0;
};

// A gradient of the setup: %AI5_BeginGradient, then "(name) type count
// Bd", its stops as "colour style midpoint ramp-point %_Bs" lines and BD.
// Stop colours by style: 0 gray, 1 c m y k, 2 c m y k (name) tint,
// 3 c m y k r g b, 4 c m y k r g b (name) tint. Ramp points and
// midpoints are percentages; a stop's midpoint lies between it and the
// next stop along the ramp.
struct GradientDefinition {
    bool radial = false;
    drawing::Gradient ramp;
};

constexpr std::size_t kMaxGradientStops = 1024;

std::map<std::string, GradientDefinition> read_gradients(std::string_view setup) {
    std::map<std::string, GradientDefinition> out;
    std::size_t at = 0;
    while ((at = setup.find("%AI5_BeginGradient", at)) != std::string_view::npos) {
        std::size_t end = setup.find("%AI5_EndGradient", at);
        if (end == std::string_view::npos) end = setup.size();
        std::string_view block = setup.substr(at, end - at);
        at = end;
        std::string name;
        GradientDefinition def;
        struct Stop {
            double ramp, midpoint;
            drawing::GradientColor color;
        };
        std::vector<Stop> stops;
        std::vector<double> nums;
        std::string last_string;
        bool have_name = false;
        for (const Token& t : tokenize(block, true)) {
            if (t.kind == Token::Number) {
                if (nums.size() < 64) nums.push_back(t.number);
            } else if (t.kind == Token::String) {
                last_string = t.text;
            } else if (t.kind == Token::Name && t.text == "Bd") {
                if (nums.size() >= 2) {
                    def.radial = nums[nums.size() - 2] == 1;
                    name = last_string;
                    have_name = true;
                }
                nums.clear();
            } else if (t.kind == Token::Comment && t.text.starts_with("%_Bs")) {
                if (nums.size() >= 4 && stops.size() < kMaxGradientStops) {
                    const double ramp = nums[nums.size() - 1], mid = nums[nums.size() - 2];
                    const int style = small_int(nums[nums.size() - 3], -1, 5);
                    const double* v = nums.data();
                    const std::size_t n = nums.size() - 3;
                    // A custom colour's tint follows its name; its numbers
                    // before the name are the colour.
                    const double tint = (style == 2 || style == 4) && n >= 1 ? std::clamp(v[n - 1], 0.0, 1.0) : 0;
                    const std::size_t k = (style == 2 || style == 4) ? n - std::min<std::size_t>(n, 1) : n;
                    std::optional<std::array<double, 3>> rgb;
                    if (style == 0 && k >= 1) {
                        const double g = std::clamp(v[k - 1], 0.0, 1.0);
                        rgb = {g, g, g};
                    } else if ((style == 1 || style == 2) && k >= 4) {
                        const double* c = v + k - 4;
                        const double keep = 1 - tint;
                        rgb = cmyk_to_rgb(c[0] * keep, c[1] * keep, c[2] * keep, c[3] * keep);
                    } else if ((style == 3 || style == 4) && k >= 3) {
                        const double* c = v + k - 3;
                        const double keep = 1 - tint;
                        rgb = {1 - (1 - std::clamp(c[0], 0.0, 1.0)) * keep, 1 - (1 - std::clamp(c[1], 0.0, 1.0)) * keep,
                               1 - (1 - std::clamp(c[2], 0.0, 1.0)) * keep};
                    }
                    if (rgb && std::isfinite(ramp) && std::isfinite(mid))
                        stops.push_back(
                            {std::clamp(ramp / 100, 0.0, 1.0), std::clamp(mid / 100, 0.0, 1.0),
                             drawing::GradientColor::rgb((*rgb)[0] * 255, (*rgb)[1] * 255, (*rgb)[2] * 255)});
                }
                nums.clear();
            } else {
                // Other operators and comments (the sampled ramp of %_Br)
                // end what went before.
                nums.clear();
            }
        }
        if (!have_name || stops.empty()) continue;
        std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.ramp < b.ramp; });
        def.ramp.smoothness = 0;
        def.ramp.interpolation = drawing::GradientInterpolation::Classic;
        for (std::size_t i = 0; i < stops.size(); ++i)
            def.ramp.color_stops.push_back({stops[i].ramp, i > 0 ? stops[i - 1].midpoint : 0.5, stops[i].color});
        def.ramp.transparency_stops = {{0, 0.5, 1}, {1, 0.5, 1}};
        out.insert_or_assign(std::move(name), std::move(def));
    }
    return out;
}

// The character of a code in a simple font's base encoding (0 Standard,
// 1 WinAnsi, 2 MacRoman); 0 for none.
char32_t encoded_char(int encoding, unsigned code) {
    static const char16_t kWinAnsi[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    static const std::u16string_view kMacRoman =
        u"ÄÅÇÉÑÖÜáàâäãåçéèêëíìîïñóòôöõúùûü†°¢£§•¶ß®©™´¨≠ÆØ∞±≤≥¥µ∂∑∏π∫ªºΩæø¿¡¬√ƒ≈∆«»… ÀÃÕŒœ–—“”‘’÷◊ÿŸ⁄¤‹›ﬁﬂ‡·‚„‰ÂÊÁËÈÍÎÏÌÓÔ\uF8FFÒÚÛÙıˆ˜¯˘˙˚¸˝˛ˇ";
    // StandardEncoding from 0xA1 (0 where it has no glyph).
    static const char16_t kStandard[95] = {
        0x00A1, 0x00A2, 0x00A3, 0x2044, 0x00A5, 0x0192, 0x00A7, 0x00A4, 0x0027, 0x201C, 0x00AB, 0x2039,
        0x203A, 0xFB01, 0xFB02, 0, 0x2013, 0x2020, 0x2021, 0x00B7, 0, 0x00B6, 0x2022, 0x201A,
        0x201E, 0x201D, 0x00BB, 0x2026, 0x2030, 0, 0x00BF, 0, 0x0060, 0x00B4, 0x02C6, 0x02DC,
        0x00AF, 0x02D8, 0x02D9, 0x00A8, 0, 0x02DA, 0x00B8, 0, 0x02DD, 0x02DB, 0x02C7, 0x2014,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0x00C6, 0, 0x00AA, 0, 0, 0, 0, 0x0141,
        0x00D8, 0x0152, 0x00BA, 0, 0, 0, 0, 0, 0x00E6, 0, 0, 0,
        0x0131, 0, 0, 0x0142, 0x00F8, 0x0153, 0x00DF, 0, 0, 0, 0};
    if (code > 255) return 0;
    if (encoding == 0) {
        if (code == 0x27) return 0x2019;
        if (code == 0x60) return 0x2018;
        if (code >= 0x20 && code < 0x7F) return code;
        return code >= 0xA1 ? kStandard[code - 0xA1] : 0;
    }
    if (code < 0x20) return 0;
    if (code < 0x80) return code == 0x7F ? 0 : code;
    if (encoding == 2) return kMacRoman.size() == 128 ? kMacRoman[code - 0x80] : 0;
    if (code < 0xA0) return kWinAnsi[code - 0x80];
    return code;
}

// The character a glyph name stands for: uniXXXX, uXXXX[XX], the ASCII
// letters and the common names; 0 for others.
char32_t named_char(const std::string& name) {
    static const std::map<std::string, char32_t> kNames = {
        {"space", 0x20},         {"exclam", 0x21},      {"quotedbl", 0x22},     {"numbersign", 0x23},
        {"dollar", 0x24},        {"percent", 0x25},     {"ampersand", 0x26},    {"quotesingle", 0x27},
        {"parenleft", 0x28},     {"parenright", 0x29},  {"asterisk", 0x2A},     {"plus", 0x2B},
        {"comma", 0x2C},         {"hyphen", 0x2D},      {"period", 0x2E},       {"slash", 0x2F},
        {"zero", 0x30},          {"one", 0x31},         {"two", 0x32},          {"three", 0x33},
        {"four", 0x34},          {"five", 0x35},        {"six", 0x36},          {"seven", 0x37},
        {"eight", 0x38},         {"nine", 0x39},        {"colon", 0x3A},        {"semicolon", 0x3B},
        {"less", 0x3C},          {"equal", 0x3D},       {"greater", 0x3E},      {"question", 0x3F},
        {"at", 0x40},            {"bracketleft", 0x5B}, {"backslash", 0x5C},    {"bracketright", 0x5D},
        {"asciicircum", 0x5E},   {"underscore", 0x5F},  {"grave", 0x60},        {"braceleft", 0x7B},
        {"bar", 0x7C},           {"braceright", 0x7D},  {"asciitilde", 0x7E},   {"quoteright", 0x2019},
        {"quoteleft", 0x2018},   {"quotedblleft", 0x201C}, {"quotedblright", 0x201D}, {"endash", 0x2013},
        {"emdash", 0x2014},      {"bullet", 0x2022},    {"ellipsis", 0x2026},   {"Euro", 0x20AC},
        {"copyright", 0xA9},     {"registered", 0xAE},  {"trademark", 0x2122},  {"degree", 0xB0},
        {"fi", 0xFB01},          {"fl", 0xFB02},        {"eacute", 0xE9},       {"egrave", 0xE8},
        {"agrave", 0xE0},        {"ccedilla", 0xE7},    {"udieresis", 0xFC},    {"odieresis", 0xF6},
        {"adieresis", 0xE4},     {"germandbls", 0xDF},  {"Eacute", 0xC9},       {"nbspace", 0xA0}};
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) return char32_t(name[0]);
    auto hex = [&](std::size_t from) -> char32_t {
        if (name.size() <= from || name.size() > from + 6) return 0;
        char* end = nullptr;
        const unsigned long v = std::strtoul(name.c_str() + from, &end, 16);
        return end == name.c_str() + name.size() && v < 0x110000 ? char32_t(v) : 0;
    };
    if (name.starts_with("uni") && name.size() == 7) return hex(3);
    if (name.starts_with("u") && name.size() >= 5) return hex(1);
    auto it = kNames.find(name);
    return it == kNames.end() ? 0 : it->second;
}

constexpr int kMaxClipDepth = 64;

class Interpreter {
public:
    // Measuring draws nothing: it gathers the bounds of what would be
    // painted, in a device space of the page's points (y down).
    Interpreter(Raster& target, const Document& doc, const RenderOptions& options, bool measuring = false)
        : target_(target), measuring_(measuring) {
        const auto box = region_of(doc, options);
        double llx = box[0], ury = box[3];
        auto area = options.area;
        if (!(area[2] > 0 && area[3] > 0)) area = {0, 0, double(target.width()), double(target.height())};
        double sx = area[2] / (box[2] - box[0]), sy = area[3] / (box[3] - box[1]);
        if (measuring) sx = sy = 1, area = {llx, -ury, 0, 0};
        state_.canvas.page = {sx, 0, 0, -sy, area[0] - llx * sx, area[1] + ury * sy};
        scale_ = std::sqrt(std::abs(sx * sy));
        const auto page = doc.page();
        whole_ = {page[0], -page[3], page[2], -page[1]};
        state_.canvas.antialias = options.antialias;
        text_antialias_ = options.text_antialias;
        const auto& c = options.draw_color;
        state_.fill = state_.stroke = {c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, c[3] / 255.f};
        gradients_ = read_gradients(doc.setup);
        objects_ = &doc.page_objects;
        shadings_ = &doc.page_shadings;
        patterns_ = &doc.page_patterns;
        fonts_ = &doc.page_fonts;
    }

    // Runs a script; raster images come from their comment blocks.
    void run(std::string_view script) {
        std::vector<Token> tokens = tokenize(script, true);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const Token& t = tokens[i];
            switch (t.kind) {
                case Token::Number:
                    push(t.number);
                    if (in_array_ && shown_.size() < kMaxShown) shown_.push_back({std::string(), t.number});
                    break;
                case Token::Comment:
                    if (t.text.starts_with("%AI5_BeginRaster")) {
                        std::size_t end = script.find("%AI5_EndRaster", t.begin);
                        if (end == std::string_view::npos) return;
                        std::size_t nl = script.find('\n', end);
                        end = nl == std::string_view::npos ? script.size() : nl + 1;
                        draw_raster(parse_raster(script.substr(t.begin, end - t.begin)));
                        while (i + 1 < tokens.size() && tokens[i + 1].begin < end) ++i;
                        numbers_.clear();
                    }
                    break;
                case Token::Name:
                    op(t.text);
                    break;
                case Token::String:
                case Token::Hex:
                case Token::Literal:
                case Token::Procedure:
                case Token::ArrayBegin:
                    // Operands of operators not drawn; numbers before them
                    // belong to those operators.
                    if (t.kind == Token::ArrayBegin) {
                        array_start_ = numbers_.size();
                        in_array_ = true;
                        shown_.clear();
                    } else if (t.kind == Token::String || t.kind == Token::Hex) {
                        strings_after_ = numbers_.size();
                        last_string_ = t.kind == Token::Hex ? hex_bytes(t.text) : t.text;
                        if (in_array_ && shown_.size() < kMaxShown) shown_.push_back({last_string_, 0});
                    } else {
                        if (t.kind == Token::Literal) last_literal_ = t.text;
                        numbers_.clear();
                    }
                    break;
                case Token::ArrayEnd:
                    in_array_ = false;
                    break;
            }
        }
        end_text();
    }

private:
    void push(double v) {
        if (numbers_.size() >= 4096) numbers_.erase(numbers_.begin(), numbers_.begin() + 2048);
        numbers_.push_back(v);
    }
    bool take(std::size_t count, double* out) {
        if (numbers_.size() < count) {
            numbers_.clear();
            return false;
        }
        std::copy(numbers_.end() - count, numbers_.end(), out);
        numbers_.resize(numbers_.size() - count);
        return true;
    }
    drawing::Vec2 device(double x, double y) const { return state_.canvas.device().apply({x, y}); }

    void op(const std::string& name) {
        // Room for the longest operand list (Bg).
        double a[10];
        auto gray = [](double g) { return drawing::Rgba{float(g), float(g), float(g), 1}; };
        auto cmyk = [&](const double* v) {
            auto rgb = cmyk_to_rgb(v[0], v[1], v[2], v[3]);
            return drawing::Rgba{float(rgb[0]), float(rgb[1]), float(rgb[2]), 1};
        };
        if (name == "m") {
            if (take(2, a)) path_.move_to(device(a[0], a[1])), current_ = {a[0], a[1]};
        } else if (name == "l" || name == "L") {
            if (take(2, a)) line_to(a[0], a[1]);
        } else if (name == "c" || name == "C") {
            if (take(6, a)) curve(a[0], a[1], a[2], a[3], a[4], a[5]);
        } else if (name == "v" || name == "V") {
            if (take(4, a)) curve(current_.x, current_.y, a[0], a[1], a[2], a[3]);
        } else if (name == "y" || name == "Y") {
            if (take(4, a)) curve(a[0], a[1], a[2], a[3], a[2], a[3]);
        } else if (name == "re") {
            if (take(4, a)) {
                path_.move_to(device(a[0], a[1]));
                line_to(a[0] + a[2], a[1]);
                line_to(a[0] + a[2], a[1] + a[3]);
                line_to(a[0], a[1] + a[3]);
                path_.close();
                current_ = {a[0], a[1]};
            }
        } else if (name == "h" || name == "H") {
            path_.close();
        } else if (name == "W" || name == "W*") {
            clip_rule_ = name == "W" ? drawing::FillRule::NonZero : drawing::FillRule::EvenOdd;
        } else if (name == "*u") {
            // A compound path: its parts paint as one path, with the
            // operator of the last part.
            ++compound_;
        } else if (name == "*U") {
            if (compound_ > 0 && --compound_ == 0) {
                if (compound_op_) paint_op(*compound_op_);
                compound_op_.reset();
                path_ = drawing::Path();
            }
        } else if (is_paint(name) && text_.defining_path) {
            numbers_.clear();
            capture_area();
            path_ = drawing::Path();
        } else if (is_paint(name)) {
            paint_op(name);
        } else if (name == "Bb") {
            // A gradient instance: what its painting operators paint waits
            // for its gradient (Bg), or for its end.
            numbers_.clear();
            if (gradient_instance_ < 1024) ++gradient_instance_;
        } else if (name == "Bh") {
            if (take(4, a)) highlight_ = drawing::Vec2{a[0], a[1]};
        } else if (name == "Bg") {
            if (take(10, a)) gradient_fill(last_string_, a);
            highlight_.reset();
        } else if (name == "BB") {
            numbers_.clear();
            if (gradient_instance_ > 0 && --gradient_instance_ == 0) {
                paint_deferred();
                state_.fill_gradient.reset();
            }
        } else if (name == "g") {
            state_.fill_gradient.reset();
            if (take(1, a)) state_.fill = gray(a[0]);
        } else if (name == "G") {
            state_.stroke_gradient.reset();
            if (take(1, a)) state_.stroke = gray(a[0]);
        } else if (name == "k") {
            state_.fill_gradient.reset();
            if (take(4, a)) state_.fill = cmyk(a);
        } else if (name == "K") {
            state_.stroke_gradient.reset();
            if (take(4, a)) state_.stroke = cmyk(a);
        } else if (name == "x" || name == "X") {
            // c m y k (name) tint x: the custom colour at its tint.
            double tint = 0;
            if (numbers_.size() >= 5 && strings_after_ == numbers_.size() - 1) take(1, &tint);
            (name == "x" ? state_.fill_gradient : state_.stroke_gradient).reset();
            if (take(4, a)) {
                for (int k = 0; k < 4; ++k) a[k] *= 1 - std::clamp(tint, 0.0, 1.0);
                (name == "x" ? state_.fill : state_.stroke) = cmyk(a);
            }
        } else if (name == "Xa" || name == "XA" || name == "rg" || name == "RG") {
            bool fill = name == "Xa" || name == "rg";
            (fill ? state_.fill_gradient : state_.stroke_gradient).reset();
            if (take(3, a)) (fill ? state_.fill : state_.stroke) = {float(a[0]), float(a[1]), float(a[2]), 1};
        } else if (name == "sc" || name == "scn" || name == "SC" || name == "SCN") {
            // A PDF colour: its operand count tells the space.
            drawing::Rgba& target = name[0] == 's' ? state_.fill : state_.stroke;
            Gradient& gradient = name[0] == 's' ? state_.fill_gradient : state_.stroke_gradient;
            gradient.reset();
            if (numbers_.empty() && (name == "scn" || name == "SCN")) {
                // A pattern by name: its shading, in the page's own space.
                if (const PageShading* p = find_shading(patterns_, last_literal_)) {
                    if (p->mesh)
                        gradient.mesh = p;
                    else
                        gradient = shading_gradient(*p, drawing::Affine{});
                }
            } else if (numbers_.size() >= 4 && take(4, a))
                target = cmyk(a);
            else if (numbers_.size() == 3 && take(3, a))
                target = {float(a[0]), float(a[1]), float(a[2]), 1};
            else if (take(1, a))
                target = gray(a[0]);
            numbers_.clear();
        } else if (name == "sh") {
            // A shading over all the clip leaves, in the current space.
            numbers_.clear();
            if (const PageShading* p = find_shading(shadings_, last_literal_); p && p->mesh) {
                draw_mesh(*p, state_.canvas.world);
            } else if (p) {
                const Gradient g = shading_gradient(*p, state_.canvas.world);
                if (g) {
                    std::swap(path_, sh_path_);
                    path_ = drawing::Path();
                    if (measuring_)
                        path_.add_rectangle(whole_.left, whole_.top, whole_.right - whole_.left,
                                            whole_.bottom - whole_.top);
                    else
                        path_.add_rectangle(0, 0, target_.width(), target_.height());
                    const Gradient fill = state_.fill_gradient;
                    state_.fill_gradient = g;
                    paint(true, false, drawing::FillRule::NonZero);
                    state_.fill_gradient = fill;
                    std::swap(path_, sh_path_);
                }
            }
        } else if (name == "cm") {
            if (take(6, a)) state_.canvas.world = drawing::Affine{a[0], a[1], a[2], a[3], a[4], a[5]}.then(state_.canvas.world);
        } else if (name == "XR") {
            if (take(1, a)) state_.rule = a[0] != 0 ? drawing::FillRule::EvenOdd : drawing::FillRule::NonZero;
        } else if (name == "w") {
            if (take(1, a)) state_.style.width = std::clamp(a[0], 0.0, 1e4);
        } else if (name == "j") {
            if (take(1, a))
                state_.style.join = a[0] == 1   ? drawing::JoinStyle::Round
                                    : a[0] == 2 ? drawing::JoinStyle::Bevel
                                                : drawing::JoinStyle::Miter;
        } else if (name == "J") {
            if (take(1, a)) {
                auto cap = a[0] == 1   ? drawing::CapStyle::Round
                           : a[0] == 2 ? drawing::CapStyle::Square
                                       : drawing::CapStyle::Flat;
                state_.style.start_cap = state_.style.end_cap = state_.style.dash_cap = cap;
            }
        } else if (name == "M") {
            if (take(1, a)) state_.style.miter_limit = std::clamp(a[0], 1.0, 1e4);
        } else if (name == "d") {
            double phase = 0;
            if (take(1, &phase) && array_start_ <= numbers_.size()) {
                state_.style.dashes.assign(numbers_.begin() + std::ptrdiff_t(array_start_), numbers_.end());
                state_.style.dash_offset = phase;
                bool any =
                    std::any_of(state_.style.dashes.begin(), state_.style.dashes.end(), [](double v) { return v > 0; });
                if (!any || state_.style.dashes.size() > 1024) state_.style.dashes.clear();
            }
            numbers_.clear();
        } else if (name == "Do") {
            numbers_.clear();
            draw_object(last_literal_);
        } else if (text_op(name)) {
        } else if (name == "q") {
            if (saved_.size() < 1024) saved_.push_back(state_);
        } else if (name == "Q") {
            if (!saved_.empty()) state_ = saved_.back(), saved_.pop_back();
        } else {
            // Operators not drawn (groups, locks, notes, text): their
            // operands go with them.
            numbers_.clear();
        }
    }

    static bool is_paint(const std::string& name) {
        static const char* const kOps[] = {"f", "F", "s", "S", "b", "B", "n", "N", "f*", "b*", "B*"};
        return std::find_if(std::begin(kOps), std::end(kOps), [&](const char* k) { return name == k; }) !=
               std::end(kOps);
    }

    // A painting operator: closes, fills and strokes as it says, then sets
    // a pending clip and starts a new path. Inside a compound path the
    // parts gather until its end.
    void paint_op(const std::string& name) {
        const char op = name[0];
        bool close = op == 'f' || op == 's' || op == 'b' || op == 'n';
        if (close && !path_.empty()) path_.close();
        numbers_.clear();
        if (compound_ > 0) {
            compound_op_ = name;
            return;
        }
        bool fill = op == 'f' || op == 'F' || op == 'b' || op == 'B';
        bool stroke = op == 's' || op == 'S' || op == 'b' || op == 'B';
        const bool even_odd = name.size() > 1 && name[1] == '*';
        const drawing::FillRule rule = even_odd ? drawing::FillRule::EvenOdd : state_.rule;
        if (gradient_instance_ > 0 && fill && !state_.fill_gradient && !path_.empty()) {
            // Painted when the instance's gradient comes (or at its end).
            paint_deferred();
            deferred_ = Deferred{path_, fill, stroke, rule};
        } else {
            paint(fill, stroke, rule);
        }
        // Past a depth no file reaches, further clips are not taken: each
        // one makes every later drawing test the whole chain.
        if (clip_rule_ && state_.clip_depth < kMaxClipDepth) {
            ++state_.clip_depth;
            state_.canvas.clip_to(drawing::Region::path(path_, *clip_rule_));
        }
        clip_rule_.reset();
        path_ = drawing::Path();
    }

    // (name) x-origin y-origin angle length a b c d tx ty Bg: the named
    // gradient from the origin along the angle (degrees) for the length, a
    // radial one out to that radius from its highlight (Bh, from the
    // origin), all through the matrix. It fills what the instance painted
    // before it and what is filled after it, up to the instance's end.
    void gradient_fill(const std::string& name, const double* a) {
        auto found = gradients_.find(name);
        if (found == gradients_.end()) return;
        const GradientDefinition& def = found->second;
        const drawing::Affine place{a[4], a[5], a[6], a[7], a[8], a[9]};
        const drawing::Affine to_device = place.then(state_.canvas.device());
        const double length = a[3];
        if (!to_device.invertible() || !(std::fabs(length) > 1e-9) || !std::isfinite(length)) return;
        const drawing::GradientTable table = drawing::sample(def.ramp, 256);
        std::vector<drawing::Rgba> colors;
        for (std::size_t e = 0; e < table.size; ++e) {
            const float* c = table.entry(e);
            colors.push_back({c[0], c[1], c[2], c[3]});
        }
        const drawing::Vec2 origin{a[0], a[1]};
        if (def.radial) {
            drawing::Vec2 centre = origin;
            if (highlight_) centre = {origin.x + highlight_->x, origin.y + highlight_->y};
            state_.fill_gradient = make_gradient(true, colors, centre, origin, std::fabs(length), to_device);
        } else {
            const double turn = a[2] * std::numbers::pi / 180;
            state_.fill_gradient =
                make_gradient(false, colors, origin,
                              {origin.x + length * std::cos(turn), origin.y + length * std::sin(turn)}, 0, to_device);
        }
        paint_deferred();
    }

    // Paints what a gradient instance held back, with the fill as it is now.
    void paint_deferred() {
        if (!deferred_) return;
        std::swap(path_, deferred_->path);
        paint(deferred_->fill, deferred_->stroke, deferred_->rule);
        std::swap(path_, deferred_->path);
        deferred_.reset();
    }

    // ---- text objects
    //
    // type To ... TO: a text object; a b c d tx ty start Tp ... TP gives its
    // matrix (text space onto the page: the first line's baseline starts at
    // its origin) and, for area and path text, the path between them, which
    // is not drawn. Inside, the text state: /font size [ascent descent] Tf,
    // leading paragraph-leading Tl, horizontal scale in percent Tz,
    // character and word spacing in points Tc and Tw, tracking in
    // thousandths of an em Tt, kerning (auto, thousandths of an em) Tk,
    // rise Ts, render mode Tr (0 fill, 1 stroke, 2 both, 3 neither; 4 to 7
    // the same, and the text clips what follows its object) and alignment
    // Ta (0 left, 1 centre, 2 right of the origin; justified lines are set
    // left). (text) Tx draws a run; Tj draws it and starts a new line, as
    // T* does; TX draws nothing but its line ends. A carriage return in a
    // run ends the line, and the next starts one leading and paragraph
    // leading lower. Runs take the fill and stroke of the moment.
    // Strings are the font's single-byte codes, read as Latin-1. Only point
    // text (type 0) is set: area text (1) flows through its path's shape
    // and path text (2) along its path, which this does not lay out, so
    // their runs are not drawn.
    struct TextPiece {
        drawing::Path path;  // text space
        State state;
        int render = 0;
    };
    struct TextState {
        bool active = false, defining_path = false;
        // A PDF text object (BT ... ET): `matrix` is its text matrix and
        // `line_matrix` where its line starts; its pieces are in user space.
        bool pdf = false;
        drawing::Affine line_matrix;
        int type = 0;
        drawing::Affine matrix;
        std::string font = "Helvetica";
        double size = 12, leading = 0, paragraph_leading = 0, scale = 1, char_spacing = 0, word_spacing = 0,
               tracking = 0, rise = 0;
        int render = 0, align = 0;
        double pen = 0, line = 0;
        std::vector<TextPiece> pieces;
        std::optional<drawing::Region> clip;
        // Area text: the area's bounds in text space (left, bottom, right,
        // top), the glyphs of the paragraph waiting to be set into lines
        // with the graphics states of their runs, and where the lines
        // stand so far.
        std::optional<std::array<double, 4>> area;
        struct FlowGlyph {
            drawing::Path outline;  // text space, at the pen's origin
            double advance = 0, size = 0;
            bool space = false;
            std::size_t run = 0;
        };
        std::vector<FlowGlyph> flow;
        std::vector<std::pair<State, int>> flow_runs;
        std::size_t lines_set = 0;
        double paragraph_gap = 0;
        // Text on a path: the path's first subpath as a line of points in
        // the script's space, measured along its length, and where the text
        // starts.
        drawing::PolylineRuler track;
        double track_start = 0;
    };

    bool text_op(const std::string& name) {
        double a[7];
        TextState& t = text_;
        if (name == "BT") {
            end_text();
            numbers_.clear();
            t = pdf_text_;
            t.active = t.pdf = true;
            t.matrix = t.line_matrix = drawing::Affine{};
            t.pieces.clear();
            return true;
        }
        if (t.active && t.pdf) return pdf_text_op(name);
        if (name == "To") {
            const bool typed = take(1, a);
            t = TextState{};
            t.active = true;
            t.type = typed ? small_int(a[0], -1, 3) : 0;
        } else if (name == "TO") {
            end_text();
        } else if (!t.active) {
            // Outside a text object these names belong to other operators.
            return false;
        } else if (name == "Tp") {
            if (take(7, a)) {
                flush_line();
                t.matrix = {a[0], a[1], a[2], a[3], a[4], a[5]};
                t.pen = t.line = 0;
            }
            t.defining_path = true;
        } else if (name == "TP") {
            capture_area();
            t.defining_path = false;
            path_ = drawing::Path();
        } else if (name == "Tf") {
            // The size is the first number after the font's name.
            if (!numbers_.empty() && numbers_.front() > 0 && numbers_.front() < 1e5) t.size = numbers_.front();
            std::string font = last_literal_;
            if (!font.empty() && font[0] == '_') font.erase(0, 1);  // the re-encoded copy of the font
            if (!font.empty()) t.font = font;
            numbers_.clear();
        } else if (name == "Tl") {
            if (take(2, a)) t.leading = a[0], t.paragraph_leading = a[1];
        } else if (name == "Tz") {
            if (take(1, a)) t.scale = std::clamp(a[0], 0.0, 1e4) / 100;
        } else if (name == "Tc" || name == "Tw") {
            // One operand: the spacing itself (three are a justification's limits).
            if (numbers_.size() == 1 && take(1, a)) (name == "Tc" ? t.char_spacing : t.word_spacing) = clamp_text(a[0]);
            numbers_.clear();
        } else if (name == "Tt") {
            if (take(1, a)) t.tracking = clamp_text(a[0]);
        } else if (name == "Tk") {
            if (take(2, a)) t.pen += clamp_text(a[1]) / 1000 * t.size * t.scale;
        } else if (name == "Ts") {
            if (take(1, a)) t.rise = clamp_text(a[0]);
        } else if (name == "Tr") {
            if (take(1, a)) t.render = small_int(a[0], 0, 7);
        } else if (name == "Ta") {
            if (take(1, a)) t.align = small_int(a[0], 0, 4);
        } else if (name == "Tx" || name == "Tj" || name == "TX") {
            numbers_.clear();
            show(last_string_, name != "TX");
            if (name == "Tj") next_line(false);
        } else if (name == "T*") {
            next_line(false);
        } else if (name.size() == 2 && name[0] == 'T') {
            // Other text operators (indents, hyphenation, hanging
            // punctuation, spacing limits) shape area text only.
            numbers_.clear();
        } else {
            return false;
        }
        return true;
    }

    static double clamp_text(double v) { return std::clamp(v, -1e5, 1e5); }

    // A PDF text object's operators: the text state (Tc, Tw, Tz, TL, Tf, Tr,
    // Ts), the text position (Td, TD, Tm, T*) and the showing ones (Tj, TJ,
    // ' and "). Operands of the wrong count or kind are passed over.
    bool pdf_text_op(const std::string& name) {
        double a[6];
        TextState& t = text_;
        auto move_line = [&](double tx, double ty) {
            t.line_matrix = drawing::Affine::translation(clamp_text(tx), clamp_text(ty)).then(t.line_matrix);
            t.matrix = t.line_matrix;
        };
        if (name == "ET") {
            end_text();
        } else if (name == "Tf") {
            if (take(1, a) && std::isfinite(a[0]) && std::abs(a[0]) < 1e5) t.size = a[0];
            t.font = last_literal_;
        } else if (name == "Tc" || name == "Tw" || name == "TL" || name == "Ts") {
            if (take(1, a))
                (name == "Tc"   ? t.char_spacing
                 : name == "Tw" ? t.word_spacing
                 : name == "TL" ? t.leading
                                : t.rise) = clamp_text(a[0]);
        } else if (name == "Tz") {
            if (take(1, a)) t.scale = std::clamp(a[0], -1e4, 1e4) / 100;
        } else if (name == "Tr") {
            if (take(1, a)) t.render = small_int(a[0], 0, 7);
        } else if (name == "Td" || name == "TD") {
            if (take(2, a)) {
                if (name == "TD") t.leading = clamp_text(-a[1]);
                move_line(a[0], a[1]);
            }
        } else if (name == "Tm") {
            if (take(6, a) && std::all_of(a, a + 6, [](double v) { return std::abs(v) < 1e7; }))
                t.matrix = t.line_matrix = {a[0], a[1], a[2], a[3], a[4], a[5]};
        } else if (name == "T*") {
            move_line(0, -t.leading);
        } else if (name == "Tj" || name == "'" || name == "\"") {
            if (name == "\"") {
                if (!take(2, a)) return true;
                t.word_spacing = clamp_text(a[0]);
                t.char_spacing = clamp_text(a[1]);
            }
            numbers_.clear();
            if (name != "Tj") move_line(0, -t.leading);
            pdf_show(last_string_);
        } else if (name == "TJ") {
            numbers_.clear();
            for (const Shown& item : shown_) {
                if (!item.text.empty())
                    pdf_show(item.text);
                else if (std::isfinite(item.adjust))
                    t.matrix = drawing::Affine::translation(-clamp_text(item.adjust) / 1000 * t.size * t.scale, 0)
                                   .then(t.matrix);
            }
            shown_.clear();
        } else {
            // Other operators inside a text object (colours, the graphics
            // state) are the page's own.
            return false;
        }
        return true;
    }

    const PageFont* pdf_font() const {
        if (!fonts_) return nullptr;
        for (const PageFont& f : *fonts_)
            if (f.name == text_.font) return &f;
        return nullptr;
    }

    // Shows a string of a simple font's single-byte codes from the text
    // matrix, which moves on by each glyph's width. A composite font's text
    // is not drawn.
    void pdf_show(const std::string& text) {
        TextState& t = text_;
        const PageFont* font = pdf_font();
        if (!font || font->composite || text.empty() || t.size == 0 || t.pieces.size() >= 100000) return;
        const double em = std::abs(t.size);
        std::vector<drawing::text::ProgramChar> chars;
        chars.reserve(text.size());
        for (char c : text) {
            drawing::text::ProgramChar pc;
            pc.code = static_cast<unsigned char>(c);
            pc.name = font->differences[pc.code];
            const int base = font->base_encoding >= 0 ? font->base_encoding : font->symbolic ? -1 : 0;
            pc.unicode = !pc.name.empty() ? named_char(pc.name) : base >= 0 ? encoded_char(base, pc.code) : 0;
            chars.push_back(std::move(pc));
        }
        drawing::text::GlyphRun glyphs;
        try {
            if (!font->program.empty()) {
                glyphs = drawing::text::program_glyphs(font->program, chars, em);
            } else {
                // Not embedded: the installed family that stands in for it.
                for (const drawing::text::ProgramChar& pc : chars) {
                    drawing::text::RunGlyph g;
                    if (pc.unicode) {
                        const std::u16string one = pc.unicode < 0x10000
                                                       ? std::u16string(1, char16_t(pc.unicode))
                                                       : std::u16string{char16_t(0xD800 + ((pc.unicode - 0x10000) >> 10)),
                                                                        char16_t(0xDC00 + ((pc.unicode - 0x10000) & 0x3FF))};
                        drawing::text::GlyphRun run = drawing::text::glyph_run(one, font->base_font, em);
                        if (!run.glyphs.empty()) g = std::move(run.glyphs.front());
                    }
                    glyphs.glyphs.push_back(std::move(g));
                }
            }
        } catch (const InvalidOperationException&) {
            return;  // a font FreeType cannot open draws nothing
        }
        TextPiece piece;
        const double flip = t.size < 0 ? -1 : 1;
        for (std::size_t i = 0; i < chars.size() && i < glyphs.glyphs.size(); ++i) {
            const unsigned code = chars[i].code;
            drawing::text::RunGlyph& g = glyphs.glyphs[i];
            drawing::Path outline = std::move(g.outline);
            outline.transform(drawing::Affine{t.scale * flip, 0, 0, -flip, 0, t.rise}.then(t.matrix));
            piece.path.add_path(outline);
            const int at = int(code) - font->first_char;
            const double width = at >= 0 && std::size_t(at) < font->widths.size() ? font->widths[std::size_t(at)] / 1000 * t.size
                                                                                  : g.advance * flip;
            double advance = width + t.char_spacing + (code == 32 ? t.word_spacing : 0);
            t.matrix = drawing::Affine::translation(advance * t.scale, 0).then(t.matrix);
        }
        if (piece.path.empty()) return;
        piece.state = state_;
        piece.render = t.render;
        t.pieces.push_back(std::move(piece));
    }

    void show(const std::string& text, bool ink) {
        std::u16string run;
        auto put = [&] {
            if (ink && !run.empty()) place_run(run);
            run.clear();
        };
        for (char c : text) {
            if (c == '\r') {
                put();
                next_line(true);
            } else if (c != '\n') {
                run += static_cast<char16_t>(static_cast<unsigned char>(c));
            }
        }
        put();
    }

    // Shapes a run and places its glyphs on the line from the pen.
    void place_run(const std::u16string& run) {
        TextState& t = text_;
        if (t.type == 1 && t.area) {
            flow_run(run);
            return;
        }
        if (t.type == 2 && !t.track.empty()) {
            place_on_track(run);
            return;
        }
        if (t.type != 0 || t.pieces.size() >= 100000) return;
        const drawing::text::GlyphRun shaped = drawing::text::glyph_run(run, t.font, t.size);
        TextPiece piece;
        for (const drawing::text::RunGlyph& g : shaped.glyphs) {
            // The outline is y down from the baseline; text space is y up.
            drawing::Path outline = g.outline;
            outline.transform({t.scale, 0, 0, -1, t.pen + g.x_offset * t.scale, t.line + t.rise + g.y_offset});
            piece.path.add_path(outline);
            double advance = g.advance + t.char_spacing + t.tracking / 1000 * t.size;
            if (g.ch < run.size() && run[g.ch] == u' ') advance += t.word_spacing;
            t.pen += advance * t.scale;
        }
        if (piece.path.empty()) return;
        piece.state = state_;
        piece.render = t.render;
        t.pieces.push_back(std::move(piece));
    }

    // The area of area text: the bounds of the path given between Tp and
    // TP, in text space.
    void capture_area() {
        TextState& t = text_;
        if (t.type == 2 && !path_.empty() && t.track.empty()) {
            capture_track();
            return;
        }
        if (t.type != 1 || path_.empty() || t.area) return;
        const drawing::Affine to_device = t.matrix.then(state_.canvas.device());
        if (!to_device.invertible()) return;
        double left, low, right, high;
        path_.transformed(to_device.inverse()).bounds(left, low, right, high);
        if (std::isfinite(left) && std::isfinite(low) && std::isfinite(right) && std::isfinite(high) &&
            right > left && high > low)
            t.area = std::array<double, 4>{left, low, right, high};
    }

    // The path of text on a path, in the script's space; the text starts
    // at the point of the path nearest the text matrix's origin, and its
    // glyphs stand upright on the path from there, each turned to the
    // direction of the path at its origin.
    void capture_track() {
        TextState& t = text_;
        const drawing::Affine to_device = state_.canvas.device();
        if (!to_device.invertible()) return;
        const std::vector<drawing::Polyline> lines = path_.transformed(to_device.inverse()).flatten(0.05);
        if (lines.empty() || lines.front().points.size() < 2) return;
        std::vector<drawing::Vec2> points = lines.front().points;
        if (lines.front().closed) points.push_back(points.front());
        t.track = drawing::PolylineRuler(std::move(points));
        if (!std::isfinite(t.track.length())) {
            t.track = {};
            return;
        }
        t.track_start = t.track.nearest({t.matrix.dx, t.matrix.dy});
        // The glyphs are placed in the script's space.
        t.matrix = drawing::Affine{};
    }

    // A run of text on a path: each glyph at its distance along the path;
    // what lies past the path's end is not drawn.
    void place_on_track(const std::u16string& run) {
        TextState& t = text_;
        if (t.pieces.size() >= 100000) return;
        const drawing::text::GlyphRun shaped = drawing::text::glyph_run(run, t.font, t.size);
        TextPiece piece;
        const double length = t.track.length();
        for (const drawing::text::RunGlyph& g : shaped.glyphs) {
            const double at = t.track_start + t.pen + g.x_offset * t.scale;
            double advance = g.advance + t.char_spacing + t.tracking / 1000 * t.size;
            if (g.ch < run.size() && run[g.ch] == u' ') advance += t.word_spacing;
            t.pen += advance * t.scale;
            if (at < 0 || at > length) continue;
            double x = 0, y = 0, c = 1, s = 0;
            t.track.at(at, x, y, c, s);
            drawing::Path outline = g.outline;
            outline.transform(
                drawing::Affine{t.scale, 0, 0, -1, 0, t.rise + g.y_offset}.then(drawing::Affine{c, s, -s, c, x, y}));
            piece.path.add_path(outline);
        }
        if (piece.path.empty()) return;
        piece.state = state_;
        piece.render = t.render;
        t.pieces.push_back(std::move(piece));
    }

    // A run of area text, shaped and kept for its paragraph's lines.
    void flow_run(const std::u16string& run) {
        TextState& t = text_;
        if (t.flow.size() >= 100000) return;
        const drawing::text::GlyphRun shaped = drawing::text::glyph_run(run, t.font, t.size);
        t.flow_runs.emplace_back(state_, t.render);
        for (const drawing::text::RunGlyph& g : shaped.glyphs) {
            TextState::FlowGlyph f;
            f.outline = g.outline;
            f.outline.transform({t.scale, 0, 0, -1, g.x_offset * t.scale, t.rise + g.y_offset});
            f.space = g.ch < run.size() && run[g.ch] == u' ';
            f.advance = (g.advance + t.char_spacing + t.tracking / 1000 * t.size + (f.space ? t.word_spacing : 0)) *
                        t.scale;
            f.size = t.size;
            f.run = t.flow_runs.size() - 1;
            t.flow.push_back(std::move(f));
        }
    }

    // Sets the waiting paragraph into lines across the area, from its top
    // down: a line breaks before the word that would cross the area's
    // right side (a word wider than the area keeps a line of its own),
    // the spaces at the break belong to neither line. Lines are aligned
    // by Ta (0 left, 1 centred, 2 right, 3 justified but for a
    // paragraph's last line, 4 all justified). The first baseline stands
    // one text size below the top, the next ones the leading apart, with
    // the paragraph leading between paragraphs; lines below the area are
    // not drawn.
    void flow_area(bool paragraph) {
        TextState& t = text_;
        const auto& area = *t.area;
        const double width = area[2] - area[0];
        auto& g = t.flow;
        std::size_t at = 0;
        do {
            // The line: glyphs [at, end), visible up to `last`.
            double pen = 0;
            std::size_t end = g.size(), brk = at;
            bool word_seen = false;
            for (std::size_t i = at; i < g.size(); ++i) {
                if (g[i].space) {
                    pen += g[i].advance;
                    continue;
                }
                if (word_seen && g[i - 1].space) brk = i;
                word_seen = true;
                if (brk > at && pen + g[i].advance > width) {
                    end = brk;
                    break;
                }
                pen += g[i].advance;
            }
            std::size_t last = end;
            while (last > at && g[last - 1].space) --last;
            double baseline;
            if (t.lines_set == 0)
                baseline = area[3] - (at < g.size() ? g[at].size : t.size);
            else
                baseline = t.line - t.leading - t.paragraph_gap;
            t.paragraph_gap = 0;
            t.line = baseline;
            ++t.lines_set;
            if (baseline >= area[1]) {
                double used = 0;
                int spaces = 0;
                for (std::size_t i = at; i < last; ++i) {
                    used += g[i].advance;
                    if (g[i].space) ++spaces;
                }
                const bool last_line = end >= g.size();
                double x = area[0], stretch = 0;
                if (t.align == 1)
                    x += (width - used) / 2;
                else if (t.align == 2)
                    x += width - used;
                else if ((t.align == 4 || (t.align == 3 && !last_line)) && spaces > 0 && used < width)
                    stretch = (width - used) / spaces;
                for (std::size_t i = at; i < last; ++i) {
                    if (!g[i].outline.empty() && t.pieces.size() < 100000) {
                        TextPiece piece;
                        piece.path = g[i].outline;
                        piece.path.transform(drawing::Affine::translation(x, baseline));
                        piece.state = t.flow_runs[g[i].run].first;
                        piece.render = t.flow_runs[g[i].run].second;
                        t.pieces.push_back(std::move(piece));
                    }
                    x += g[i].advance + (g[i].space ? stretch : 0);
                }
            }
            at = end;
            while (at < g.size() && g[at].space) ++at;
        } while (at < g.size());
        t.pen = 0;
        flush_line();
        g.clear();
        t.flow_runs.clear();
        if (paragraph) t.paragraph_gap = t.paragraph_leading;
    }

    void next_line(bool paragraph) {
        if (text_.type == 1 && text_.area) {
            flow_area(paragraph);
            return;
        }
        flush_line();
        text_.line -= text_.leading + (paragraph ? text_.paragraph_leading : 0);
    }

    // Paints the line's runs, moved for its alignment.
    void flush_line() {
        TextState& t = text_;
        // Area text and text on a path are placed where they stand.
        const double shift = t.type != 0 ? 0 : t.align == 1 ? -t.pen / 2 : t.align == 2 ? -t.pen : 0;
        for (TextPiece& piece : t.pieces) {
            const int mode = piece.render % 4;
            drawing::Path device_path = piece.path;
            // A PDF text object's pieces are placed by their own matrices.
            const drawing::Affine placed = t.pdf ? drawing::Affine{} : drawing::Affine::translation(shift, 0).then(t.matrix);
            device_path.transform(placed.then(piece.state.canvas.device()));
            if (mode != 3) {
                std::swap(state_, piece.state);
                std::swap(path_, device_path);
                paint(mode == 0 || mode == 2, mode == 1 || mode == 2, drawing::FillRule::NonZero, true);
                std::swap(path_, device_path);
                std::swap(state_, piece.state);
            }
            if (piece.render >= 4) {
                drawing::Region region = drawing::Region::path(device_path, drawing::FillRule::NonZero);
                if (t.clip)
                    t.clip->combine(drawing::RegionOp::Union, region);
                else
                    t.clip = std::move(region);
            }
        }
        t.pieces.clear();
        t.pen = 0;
    }

    void end_text() {
        if (!text_.active) return;
        if (text_.type == 1 && text_.area && !text_.flow.empty()) flow_area(false);
        flush_line();
        // Clipping text clips what follows, as a path's clip does.
        if (text_.clip && state_.clip_depth < kMaxClipDepth) {
            ++state_.clip_depth;
            state_.canvas.clip_to(*text_.clip);
        }
        if (text_.pdf) {
            pdf_text_ = text_;
            pdf_text_.pieces.clear();
            pdf_text_.clip.reset();
        }
        text_ = TextState{};
    }

    // A PDF page's XObject by name: an image into the unit square, a form's
    // content through its matrix, in a graphics state of its own.
    void draw_object(const std::string& name) {
        const auto found =
            std::find_if(objects_->begin(), objects_->end(), [&](const PageObject& o) { return o.name == name; });
        if (found == objects_->end()) return;
        if (found->image) {
            draw_raster(*found->image);
            return;
        }
        const State outer = state_;
        const std::size_t depth = saved_.size();
        const auto* scope = objects_;
        const auto* scope_shadings = shadings_;
        const auto* scope_patterns = patterns_;
        std::vector<double> operands;
        std::swap(operands, numbers_);
        const auto& m = found->matrix;
        state_.canvas.world = drawing::Affine{m[0], m[1], m[2], m[3], m[4], m[5]}.then(state_.canvas.world);
        objects_ = &found->children;
        shadings_ = &found->shadings;
        patterns_ = &found->patterns;
        path_ = drawing::Path();
        run(found->content);
        objects_ = scope;
        shadings_ = scope_shadings;
        patterns_ = scope_patterns;
        std::swap(operands, numbers_);
        saved_.resize(std::min(saved_.size(), depth));
        state_ = outer;
        path_ = drawing::Path();
    }

    // A gradient mesh: each patch cut into cells about a pixel across on
    // the raster, each filled with the patch's blended colour at its middle.
    void draw_mesh(const PageShading& s, const drawing::Affine& space) {
        const auto& m = s.matrix;
        const drawing::Affine to_device = drawing::Affine{m[0], m[1], m[2], m[3], m[4], m[5]}.then(space).then(state_.canvas.page);
        if (measuring_) {
            // The patches lie within their control points.
            drawing::Path hull;
            for (std::size_t i = 0; i + 1 < s.patch_points.size(); i += 2) {
                const drawing::Vec2 p = to_device.apply({s.patch_points[i], s.patch_points[i + 1]});
                if (i == 0)
                    hull.move_to(p);
                else
                    hull.line_to(p);
            }
            note(hull);
            return;
        }
        state_.canvas.draw(target_, [&](Raster& target, drawing::PaintOptions& options) {
            const std::size_t patches = std::min(s.patch_points.size() / 32, s.patch_colors.size() / 4);
            // Cells in all: enough for a page, bounded for damaged files.
            std::size_t budget = std::size_t(target_.width()) * std::size_t(target_.height()) * 4 + 4096;
            for (std::size_t k = 0; k < patches; ++k) {
                drawing::Vec2 p[16];
                for (int i = 0; i < 16; ++i)
                    p[i] = to_device.apply({s.patch_points[32 * k + 2 * i], s.patch_points[32 * k + 2 * i + 1]});
                const auto* c = &s.patch_colors[4 * k];
                double reach = 0;
                for (int i = 0; i < 16; ++i)
                    for (int j = i + 1; j < 16; ++j) reach = std::max(reach, std::hypot(p[i].x - p[j].x, p[i].y - p[j].y));
                if (!std::isfinite(reach)) continue;
                const int n = small_int(std::ceil(reach), 1, 256);
                if (std::size_t(n) * std::size_t(n) > budget) return;
                budget -= std::size_t(n) * std::size_t(n);
                auto point = [&](double u, double v) {
                    const double bu[4] = {(1 - u) * (1 - u) * (1 - u), 3 * u * (1 - u) * (1 - u), 3 * u * u * (1 - u),
                                          u * u * u};
                    const double bv[4] = {(1 - v) * (1 - v) * (1 - v), 3 * v * (1 - v) * (1 - v), 3 * v * v * (1 - v),
                                          v * v * v};
                    drawing::Vec2 out{0, 0};
                    for (int i = 0; i < 4; ++i)
                        for (int j = 0; j < 4; ++j) {
                            out.x += p[4 * i + j].x * bu[i] * bv[j];
                            out.y += p[4 * i + j].y * bu[i] * bv[j];
                        }
                    return out;
                };
                std::vector<drawing::Vec2> grid(std::size_t(n + 1) * std::size_t(n + 1));
                auto at = [&](int a, int b) -> drawing::Vec2& {
                    return grid[std::size_t(a) * std::size_t(n + 1) + std::size_t(b)];
                };
                for (int i = 0; i <= n; ++i)
                    for (int j = 0; j <= n; ++j) at(i, j) = point(double(i) / n, double(j) / n);
                // Grown first, so that no seam shows through; then as they are,
                // so that each pixel takes the colour of the cells it lies in.
                for (const double grow : {0.7, 0.0})
                    for (int i = 0; i < n; ++i)
                        for (int j = 0; j < n; ++j) {
                            const double u = (i + 0.5) / n, v = (j + 0.5) / n;
                            // Corners: c[0] at (0, 0), c[1] at (0, 1), c[2] at (1, 1), c[3] at (1, 0).
                            float rgba[4];
                            for (int ch = 0; ch < 4; ++ch)
                                rgba[ch] = float((1 - u) * ((1 - v) * c[0][ch] + v * c[1][ch]) +
                                                 u * ((1 - v) * c[3][ch] + v * c[2][ch]));
                            const drawing::Vec2 corners[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                            const drawing::Vec2 mid{(corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4,
                                                    (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4};
                            drawing::Path cell;
                            for (int q = 0; q < 4; ++q) {
                                const double dx = corners[q].x - mid.x, dy = corners[q].y - mid.y;
                                const double out = grow / std::max(std::hypot(dx, dy), 1e-6);
                                const drawing::Vec2 corner{corners[q].x + dx * out, corners[q].y + dy * out};
                                if (q == 0)
                                    cell.move_to(corner);
                                else
                                    cell.line_to(corner);
                            }
                            cell.close();
                            drawing::fill_path(target, cell, drawing::SolidPaint({rgba[0], rgba[1], rgba[2], rgba[3]}),
                                               options);
                        }
            }
        });
    }

    // A mesh pattern painted within a region (a fill's or a stroke's), in
    // the page's own space.
    void mesh_in(const PageShading& s, drawing::Region region) {
        const State outer = state_;
        state_.canvas.clip_to(region);
        draw_mesh(s, drawing::Affine{});
        state_ = outer;
    }

    static const PageShading* find_shading(const std::vector<PageShading>* list, const std::string& name) {
        if (!list) return nullptr;
        for (const PageShading& s : *list)
            if (s.name == name) return &s;
        return nullptr;
    }

    // A page's shading as a paint; its coordinates are in `space` (the
    // page's for a pattern, the current one for sh) through its matrix.
    Gradient shading_gradient(const PageShading& s, const drawing::Affine& space) const {
        const auto& m = s.matrix;
        const drawing::Affine to_device = drawing::Affine{m[0], m[1], m[2], m[3], m[4], m[5]}.then(space).then(state_.canvas.page);
        std::vector<drawing::Rgba> colors;
        for (const auto& c : s.colors) colors.push_back({c[0], c[1], c[2], c[3]});
        const auto& k = s.coords;
        if (s.radial) return make_gradient(true, colors, {k[0], k[1]}, {k[3], k[4]}, k[5], to_device);
        return make_gradient(false, colors, {k[0], k[1]}, {k[2], k[3]}, 0, to_device);
    }

    void line_to(double x, double y) {
        path_.line_to(device(x, y));
        current_ = {x, y};
    }
    void curve(double x1, double y1, double x2, double y2, double x3, double y3) {
        path_.cubic_to(device(x1, y1), device(x2, y2), device(x3, y3));
        current_ = {x3, y3};
    }

    // The part of the drawing space the raster shows.
    static std::array<double, 4> region_of(const Document& doc, const RenderOptions& options) {
        if (const auto& r = options.region; r && std::isfinite((*r)[0]) && std::isfinite((*r)[1]) &&
                                            std::isfinite((*r)[2]) && std::isfinite((*r)[3]) &&
                                            (*r)[2] > (*r)[0] && (*r)[3] > (*r)[1])
            return *r;
        return doc.page();
    }

    // The stroke in device units: widths and dashes are in page units,
    // dashes in widths.
    drawing::StrokeStyle device_style() const {
        drawing::StrokeStyle style = state_.style;
        const double ctm_scale = std::sqrt(std::abs(state_.canvas.world.determinant()));
        style.width = std::clamp(state_.style.width * scale_ * ctm_scale, 0.0, 1e5);
        if (style.width <= 0) style.width = 1;  // PostScript's thinnest line
        if (state_.style.width > 0) {
            for (double& d : style.dashes) d /= state_.style.width;
            style.dash_offset /= state_.style.width;
        }
        return style;
    }

    // What a measuring run has seen painted, within the clip.
    void note(drawing::Box box) {
        if (const drawing::Region* clip = state_.canvas.clip()) {
            const drawing::Box c = clip->bounds();
            box = {std::max(box.left, c.left), std::max(box.top, c.top), std::min(box.right, c.right),
                   std::min(box.bottom, c.bottom)};
        }
        if (!(box.right >= box.left && box.bottom >= box.top) || !std::isfinite(box.left) ||
            !std::isfinite(box.right) || !std::isfinite(box.top) || !std::isfinite(box.bottom))
            return;
        if (!painted_) {
            painted_ = box;
            return;
        }
        painted_->left = std::min(painted_->left, box.left);
        painted_->top = std::min(painted_->top, box.top);
        painted_->right = std::max(painted_->right, box.right);
        painted_->bottom = std::max(painted_->bottom, box.bottom);
    }
    void note(const drawing::Path& path) {
        std::optional<drawing::Box> box;
        for (const drawing::Polyline& line : path.flatten(0.05))
            for (const drawing::Vec2& p : line.points) {
                if (!box) box = drawing::Box{p.x, p.y, p.x, p.y};
                box->left = std::min(box->left, p.x);
                box->top = std::min(box->top, p.y);
                box->right = std::max(box->right, p.x);
                box->bottom = std::max(box->bottom, p.y);
            }
        if (box) note(*box);
    }

public:
    // The painted bounds as llx lly urx ury in the drawing space.
    std::optional<std::array<double, 4>> painted() const {
        if (!painted_) return std::nullopt;
        return std::array<double, 4>{painted_->left, -painted_->bottom, painted_->right, -painted_->top};
    }

private:
    void paint(bool fill, bool stroke, drawing::FillRule rule, bool text = false) {
        if (path_.empty() || (!fill && !stroke)) return;
        if (measuring_) {
            if (fill) note(path_);
            if (stroke) note(drawing::stroke_outline(path_, device_style()));
            return;
        }
        state_.canvas.draw(target_, [&](Raster& target, drawing::PaintOptions& options) {
            options.rule = rule;
            // Glyph edges as the text's own setting says; the clip's as the page's.
            if (text) options.antialias = text_antialias_;
            if (fill) {
                drawing::Path closed = path_;
                if (state_.fill_gradient.mesh) {
                    mesh_in(*state_.fill_gradient.mesh, drawing::Region::path(closed, rule));
                } else if (state_.fill_gradient) {
                    paint_gradient(state_.fill_gradient, [&](const drawing::PaintSource& source) {
                        drawing::fill_path(target, closed, source, options);
                    });
                } else {
                    drawing::fill_path(target, closed, drawing::SolidPaint(state_.fill), options);
                }
            }
            if (stroke) {
                const drawing::StrokeStyle style = device_style();
                if (state_.stroke_gradient.mesh)
                    mesh_in(*state_.stroke_gradient.mesh,
                            drawing::Region::path(drawing::stroke_outline(path_, style), drawing::FillRule::NonZero));
                else if (state_.stroke_gradient)
                    paint_gradient(state_.stroke_gradient, [&](const drawing::PaintSource& source) {
                        drawing::stroke_path(target, path_, style, source, options);
                    });
                else
                    drawing::stroke_path(target, path_, style, drawing::SolidPaint(state_.stroke), options);
            }
        });
    }

    // Nearest-sample drawing of a placed image: each raster pixel centre is
    // mapped back into the image through the inverse of its placement.
    void draw_raster(const PlacedRaster& r) {
        if (r.width <= 0 || r.height <= 0 || r.argb.empty()) return;
        const auto& m = r.matrix;
        // Image space: u right, v up, the first row at the top (v = 0 to -h).
        drawing::Affine place{m[0], m[1], m[2], m[3], m[4], m[5]};
        drawing::Affine to_device = place.then(state_.canvas.device());
        if (!to_device.invertible()) return;
        drawing::Affine back = to_device.inverse();
        double xs[4], ys[4];
        const drawing::Vec2 corners[4] = {
            {0, 0}, {double(r.width), 0}, {0, -double(r.height)}, {double(r.width), -double(r.height)}};
        for (int k = 0; k < 4; ++k) {
            drawing::Vec2 p = to_device.apply(corners[k]);
            xs[k] = p.x, ys[k] = p.y;
        }
        if (measuring_) {
            note(drawing::Box{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                              *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)});
            return;
        }
        state_.canvas.draw(target_, [&](Raster& target, drawing::PaintOptions& options) {
            const drawing::ClipMask* mask = options.mask;
            const int w = target.width(), h = target.height();
            int x0 = small_int(std::floor(*std::min_element(xs, xs + 4)), 0, w);
            int x1 = small_int(std::ceil(*std::max_element(xs, xs + 4)), 0, w);
            int y0 = small_int(std::floor(*std::min_element(ys, ys + 4)), 0, h);
            int y1 = small_int(std::ceil(*std::max_element(ys, ys + 4)), 0, h);
            const int channels = target.format().channels();
            for (int y = y0; y < y1; ++y) {
                std::uint8_t* row = target.row(y);
                for (int x = x0; x < x1; ++x) {
                    drawing::Vec2 p = back.apply({x + 0.5, y + 0.5});
                    const double fu = std::floor(p.x), fv = std::floor(-p.y);
                    if (!(fu >= 0 && fv >= 0 && fu < r.width && fv < r.height)) continue;
                    const int u = int(fu), v = int(fv);
                    std::uint32_t argb = r.argb[std::size_t(v) * std::size_t(r.width) + std::size_t(u)];
                    double alpha = (argb >> 24) / 255.0;
                    if (mask) alpha *= mask->coverage[std::size_t(y) * std::size_t(target.width()) + std::size_t(x)];
                    std::uint8_t* px = row + std::size_t(x) * std::size_t(channels);
                    const std::uint8_t src[3] = {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb)};
                    double dst_a = channels == 4 ? px[3] / 255.0 : 1.0;
                    double out_a = alpha + dst_a * (1 - alpha);
                    for (int c = 0; c < 3; ++c) {
                        double v_out = out_a > 0 ? (src[c] * alpha + px[c] * dst_a * (1 - alpha)) / out_a : 0;
                        px[c] = std::uint8_t(std::lround(std::clamp(v_out, 0.0, 255.0)));
                    }
                    if (channels == 4) px[3] = std::uint8_t(std::lround(out_a * 255));
                }
            }
        });
    }

    Raster& target_;
    bool measuring_ = false;
    drawing::Box whole_;
    std::optional<drawing::Box> painted_;
    double scale_ = 1;
    bool text_antialias_ = true;
    TextState text_;
    std::string last_literal_;
    const std::vector<PageObject>* objects_ = nullptr;
    const std::vector<PageShading>*shadings_ = nullptr, *patterns_ = nullptr;
    State state_;
    std::vector<State> saved_;
    std::vector<double> numbers_;
    std::size_t array_start_ = 0, strings_after_ = std::size_t(-1);
    drawing::Path path_, sh_path_;
    drawing::Vec2 current_{};
    std::optional<drawing::FillRule> clip_rule_;
    int compound_ = 0;
    std::optional<std::string> compound_op_;
    std::string last_string_;
    // The strings and numbers of the last array (a TJ's operand).
    struct Shown {
        std::string text;
        double adjust = 0;
    };
    static constexpr std::size_t kMaxShown = 1 << 16;
    std::vector<Shown> shown_;
    bool in_array_ = false;
    const std::vector<PageFont>* fonts_ = nullptr;
    // A PDF page's text state outlives its text objects.
    TextState pdf_text_;
    std::map<std::string, GradientDefinition> gradients_;
    int gradient_instance_ = 0;
    std::optional<drawing::Vec2> highlight_;
    struct Deferred {
        drawing::Path path;
        bool fill, stroke;
        drawing::FillRule rule;
    };
    std::optional<Deferred> deferred_;
};

// The script around the layers, and each layer drawn where it stands.
void run_document(Interpreter& interpreter, const Document& document, bool draw_hidden) {
    if (!document.has_script) interpreter.run(document.page_content);
    for (std::size_t k = 0; k < document.gaps.size(); ++k) {
        interpreter.run(document.gaps[k]);
        if (k < document.layers.size()) {
            const Layer& layer = *document.layers[k];
            if (layer.shown || draw_hidden) interpreter.run(layer.write());
        }
    }
}

}  // namespace

std::optional<std::array<double, 4>> artwork_bounds(const Document& document) {
    Raster none(1, 1, PixelFormat::rgba8());
    Interpreter interpreter(none, document, RenderOptions{}, true);
    run_document(interpreter, document, false);
    return interpreter.painted();
}

Raster render(const Document& document, const RenderOptions& options) {
    int width = options.width > 0 ? options.width : document.pixel_width();
    int height = options.height > 0 ? options.height : document.pixel_height();
    if (std::uint64_t(width) * std::uint64_t(height) > (std::uint64_t(1) << 28))
        throw ArgumentOutOfRangeException("The page of " + std::to_string(width) + "x" + std::to_string(height) +
                                          " pixels is too large to draw.");
    Raster raster(width, height, PixelFormat::rgba8());
    const auto& bg = options.background;
    drawing::clear(raster, {bg[0] / 255.f, bg[1] / 255.f, bg[2] / 255.f, bg[3] / 255.f});
    Interpreter interpreter(raster, document, options);
    run_document(interpreter, document, options.draw_hidden);
    return raster;
}

}  // namespace vemora::engine::formats::ai
