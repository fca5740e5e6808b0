// The section model of a PostScript-based Illustrator document: the file
// is cut at its DSC comments into parts kept as their text, so an
// unchanged part writes back exactly as read; only what an edit touched is
// written anew.

#include "drawing/numeric.hpp"
#include "script.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/ai.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace vemora::engine::formats::ai {

using drawing::detail::saturate_to_int32;

namespace {

// These markers are compared as line prefixes, so an end line with a tail, such as the
// "%AI5_EndLayer--" that Layer::write puts out, still matches.
constexpr std::string_view kBeginLayer = "%AI5_BeginLayer";
constexpr std::string_view kEndLayer = "%AI5_EndLayer";
constexpr std::string_view kBeginRaster = "%AI5_BeginRaster";
constexpr std::string_view kEndRaster = "%AI5_EndRaster";

// Because it never returns, callers use it as a plain guard and may rely on the checked condition
// in the lines that follow.
[[noreturn]] void malformed(const std::string& what) {
    throw ImageLoadException("The Illustrator document is malformed: " + what + ".");
}

// The lines of a text, each with its line end, as offsets.
struct Line {
    std::size_t begin, end;  // end: after the line end
};

// Accepts LF, CR and CR LF, even mixed. The lines are contiguous, each beginning where the one
// before ends, so joining them gives back the text byte for byte. "a\r\nb" yields {0,3} and {3,4};
// an empty text yields no lines, and a last line without a line end is still returned.
std::vector<Line> lines_of(std::string_view text) {
    std::vector<Line> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t stop = text.find_first_of("\r\n", at);
        if (stop == std::string_view::npos) {
            out.push_back({at, text.size()});
            break;
        }
        std::size_t next = stop + 1;
        // CR LF must count as one line end, otherwise the LF would become an empty line of its
        // own.
        if (text[stop] == '\r' && next < text.size() && text[next] == '\n') ++next;
        out.push_back({at, next});
        at = next;
    }
    return out;
}

bool starts(std::string_view text, const Line& line, std::string_view prefix) {
    return text.substr(line.begin, line.end - line.begin).starts_with(prefix);
}

// The value of a "%%Key: value" line without its line end.
std::string value_of(std::string_view line, std::size_t key_size) {
    // The key size must not exceed the line's length, or substr throws. Callers test the prefix
    // first and pass exactly its length, as 10 for "%%Creator:".
    std::string_view v = line.substr(key_size);
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.remove_suffix(1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    return std::string(v);
}

// Tokens that are not numbers are skipped without an error, so callers must check the count. A
// value of "(atend)" gives an empty list.
std::vector<double> numbers_of(const std::string& text) {
    std::vector<double> out;
    for (const Token& t : tokenize(text))
        if (t.kind == Token::Number) out.push_back(t.number);
    return out;
}

// Takes off just the outer pair and leaves escapes inside as they are. That is why write_header
// can put the parentheses back round the title without escaping it again.
std::string unparenthesized(std::string v) {
    if (v.size() >= 2 && v.front() == '(' && v.back() == ')') return v.substr(1, v.size() - 2);
    return v;
}

std::string format_number(double v) {
    // The 1e15 limit keeps the value well inside the range of long long before the cast. A value
    // within 1e-9 of a whole number loses its fraction, so 72.0000000001 is written as 72.
    if (std::abs(v - std::round(v)) < 1e-9 && std::abs(v) < 1e15)
        return std::to_string(static_cast<long long>(std::round(v)));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The zeros are stripped first, so a point left bare goes too: 12.3400 becomes 12.34, and
    // 0.00001 goes from 0.0000 through "0." to 0.
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string format_box(const std::array<double, 4>& box) {
    return format_number(box[0]) + " " + format_number(box[1]) + " " + format_number(box[2]) + " " +
           format_number(box[3]);
}

// Parentheses and backslashes are escaped so that the string ends at the closing parenthesis added
// here and nowhere earlier: a(b becomes (a\(b).
std::string ps_string(const std::string& s) {
    std::string out = "(";
    for (char c : s) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out + ")";
}

// The Lb and Ln operands at the head of a layer's text.
void read_layer_head(Layer& layer, std::string_view head) {
    // PostScript puts operands before their operator, so numbers are collected until Lb uses them.
    // For "1 1 1 1 0 0 0 79 128 255 Lb" the color becomes 79, 128, 255; the two operands that are
    // absent fall back to no template and a dim value of 50.
    std::vector<Token> tokens = tokenize(head);
    std::vector<double> nums;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Number) {
            nums.push_back(t.number);
        } else if (t.kind == Token::Name && t.text == "Lb") {
            auto at = [&](std::size_t k, double fallback) { return k < nums.size() ? nums[k] : fallback; };
            // Remembers how many operands stood there, so that Layer::write can put out a head of
            // the same length.
            layer.lb_count = static_cast<int>(nums.size());
            layer.shown = at(0, 1) != 0;
            layer.preview = at(1, 1) != 0;
            layer.enabled = at(2, 1) != 0;
            layer.printed = at(3, 1) != 0;
            layer.dimmed = at(4, 0) != 0;
            layer.multi_layer_masks = at(5, 0) != 0;
            layer.color_index = saturate_to_int32(at(6, 0));
            layer.red = saturate_to_int32(at(7, 0));
            layer.green = saturate_to_int32(at(8, 0));
            layer.blue = saturate_to_int32(at(9, 0));
            layer.is_template = at(10, 0) != 0;
            layer.dim_value = saturate_to_int32(at(11, 50));
            nums.clear();
        } else if (t.kind == Token::Name && t.text == "Ln" && i > 0 && tokens[i - 1].kind == Token::String) {
            // The name is the string directly before Ln. Reading stops here, so nothing later in
            // the head can change the layer.
            layer.name = tokens[i - 1].text;
            return;
        } else if (t.kind != Token::String) {
            // Any other operator or token ends the operand list, so its numbers cannot be counted
            // as operands of a later Lb. Strings are passed over without clearing.
            nums.clear();
        }
    }
}

// Rounds before clamping, so 254.6 becomes 255 and a slightly negative or too large conversion
// result cannot wrap round in the cast to a byte.
std::uint8_t clamp8(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// The pixel values of a raster's data, converted to ARGB.
void decode_pixels(PlacedRaster& r, std::span<const std::uint8_t> data) {
    // Expects width, height, bits, channels and alpha_channels to be set already. Samples are
    // interleaved and each row is padded to a whole byte: 10 pixels of one bit take (10 + 7) / 8 =
    // 2 bytes.
    const std::size_t samples = std::size_t(r.channels) + std::size_t(r.alpha_channels);
    const std::size_t row_bytes = (std::size_t(r.width) * samples * std::size_t(r.bits) + 7) / 8;
    // Two layouts are decoded: 8 bits per sample, or a single 1-bit sample per pixel. Everything
    // else is refused here, which lets the loop below choose by the bit count alone.
    if (r.bits != 8 && !(r.bits == 1 && samples == 1))
        malformed("a raster image of " + std::to_string(r.bits) + " bits per sample");
    // This must come before the allocation and the loop: it ensures that every row read below lies
    // inside the data. Bytes beyond the last row are ignored, which the binary case of
    // parse_raster depends on.
    if (row_bytes * std::size_t(r.height) > data.size()) malformed("a raster image whose data ends early");
    r.argb.assign(std::size_t(r.width) * std::size_t(r.height), 0);
    for (int y = 0; y < r.height; ++y) {
        const std::uint8_t* row = data.data() + row_bytes * std::size_t(y);
        for (int x = 0; x < r.width; ++x) {
            std::uint8_t rr, gg, bb, aa = 255;
            if (r.bits == 1) {
                // The leftmost pixel sits in the highest bit. For x = 10 that is byte 1, shifted
                // right by 5. A set bit is white.
                bool on = (row[x >> 3] >> (7 - (x & 7))) & 1;
                rr = gg = bb = on ? 255 : 0;
            } else {
                const std::uint8_t* p = row + std::size_t(x) * samples;
                if (r.channels == 1) {
                    rr = gg = bb = p[0];
                } else if (r.channels == 3) {
                    rr = p[0], gg = p[1], bb = p[2];
                } else {
                    // Reached for every channel count other than 1 and 3, and it reads four
                    // samples, so the caller must have limited the count to 1, 3 or 4. The bytes
                    // are scaled to fractions for the conversion and back to bytes after it.
                    auto rgb = cmyk_to_rgb(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
                    rr = clamp8(rgb[0] * 255), gg = clamp8(rgb[1] * 255), bb = clamp8(rgb[2] * 255);
                }
                // The alpha sample follows the color samples of its pixel, so for three channels
                // it is p[3]. Without one the pixel keeps the opaque 255.
                if (r.alpha_channels > 0) aa = p[r.channels];
            }
            r.argb[std::size_t(y) * std::size_t(r.width) + std::size_t(x)] =
                std::uint32_t(aa) << 24 | std::uint32_t(rr) << 16 | std::uint32_t(gg) << 8 | bb;
        }
    }
}

// The -1 for a character that is no hex digit lets callers skip line ends and other separators.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Characters that are not hex digits are skipped, and a digit left over at the end counts as the
// high half of a last byte, as in PostScript hex strings: "4A5" gives the bytes 4A and 50.
std::string hex_bytes(std::string_view hex) {
    std::string out;
    int high = -1;
    for (char c : hex) {
        const int v = hex_value(c);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high << 4 | v);
            high = -1;
        }
    }
    if (high >= 0) out += static_cast<char>(high << 4);
    return out;
}

// ------------------------------------------------------------ PlacedRaster

PlacedRaster parse_raster(std::string_view text) {
    // Works in passes over the same text: first the XI line with its operands, then the name in
    // the lines up to it, then the pixel data after it. The text is kept whole so that write can
    // return it unchanged.
    PlacedRaster r;
    r.text = std::string(text);
    std::size_t xi = std::string_view::npos;
    // The XI operator ends the operand line; the data follows it.
    std::vector<Line> lines = lines_of(text);
    std::size_t data_begin = text.size();
    for (const Line& line : lines) {
        std::string_view s = text.substr(line.begin, line.end - line.begin);
        // Comment lines are passed over, so the letters XI inside one are not taken for the
        // operator.
        if (s.starts_with("%")) continue;
        std::size_t at = s.find("XI");
        if (at == std::string_view::npos) continue;
        xi = line.begin + at;
        data_begin = line.end;
        std::vector<Token> tokens = tokenize(text.substr(line.begin, at));
        std::vector<double> nums;
        for (const Token& t : tokens)
            if (t.kind == Token::Number) nums.push_back(t.number);
        // The 18 operands are 6 for the matrix, 4 for the bounds and 8 for the image. They are
        // counted back from the end, so extra numbers earlier on the line do not shift them.
        if (nums.size() < 18) malformed("a raster image without its XI operands");
        std::copy_n(nums.end() - 18, 6, r.matrix.begin());
        std::copy_n(nums.end() - 12, 4, r.bounds.begin());
        // Points at the last eight operands: width, height, bits, image type, alpha channels, one
        // that is not read, the binary flag and the mask flag.
        const double* n = &*(nums.end() - 8);
        // Checked on the doubles, before the casts, since casting a double outside the range of
        // int is undefined. The limit also keeps the size products in decode_pixels from
        // overflowing 64 bits.
        if (n[0] < 0 || n[1] < 0 || n[0] > 1e6 || n[1] > 1e6) malformed("a raster image of an impossible size");
        r.width = static_cast<int>(n[0]);
        r.height = static_cast<int>(n[1]);
        r.bits = saturate_to_int32(n[2]);
        const int type = saturate_to_int32(n[3]);
        // The types accepted have the number of their color channels as their value; 0 marks any
        // other type, which the next line refuses.
        r.channels = type == 1 ? 1 : type == 3 ? 3 : type == 4 ? 4 : 0;
        if (r.channels == 0) malformed("a raster image of type " + std::to_string(type));
        r.alpha_channels = std::clamp(saturate_to_int32(n[4]), 0, 1);
        r.binary = n[6] != 0;
        r.mask = n[7] != 0;
        // Only the first operator counts. Going on would search the pixel data, where binary bytes
        // could happen to spell XI.
        break;
    }
    if (xi == std::string_view::npos) malformed("a raster image without its XI operator");
    for (const Line& line : lines) {
        std::string_view s = text.substr(line.begin, line.end - line.begin);
        // The name is sought up to and including the XI line, never in the data, whose bytes could
        // look like a string.
        if (line.begin >= data_begin) break;
        if (s.starts_with("(") || s.find(" XG") != std::string_view::npos) {
            std::vector<Token> tokens = tokenize(s);
            // A string counts only when another token follows it on its line, as an operand is
            // followed by its operator. The first string that is not empty wins.
            for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
                if (tokens[i].kind == Token::String && r.name.empty()) r.name = tokens[i].text;
        }
    }
    std::vector<std::uint8_t> data;
    if (r.binary) {
        // Takes everything after the XI line, the end marker included. That does no harm, because
        // decode_pixels reads only as many bytes as the size calls for.
        std::string_view rest = text.substr(std::min(data_begin, text.size()));
        data.assign(rest.begin(), rest.end());
    } else {
        data.reserve((text.size() - std::min(data_begin, text.size())) / 2);
        // Kept outside the line loop, so a byte whose two digits are split over two lines is still
        // joined: "%4" followed by "%A" gives 4A.
        int high = -1;
        for (const Line& line : lines) {
            if (line.begin < data_begin) continue;
            std::string_view s = text.substr(line.begin, line.end - line.begin);
            // The end marker is itself a comment line, so it has to be caught before the digits
            // are read; otherwise letters such as the A, E and d in it would be added as pixel
            // data.
            if (s.starts_with(kEndRaster)) break;
            if (!s.starts_with("%")) continue;
            for (char c : s.substr(1)) {
                int v = hex_value(c);
                if (v < 0) continue;
                if (high < 0) {
                    high = v;
                } else {
                    data.push_back(static_cast<std::uint8_t>(high << 4 | v));
                    high = -1;
                }
            }
        }
    }
    decode_pixels(r, data);
    return r;
}

// The image's x axis lands on the vector (a, b) of the matrix, so its length is the scale even
// when the image is rotated. With 100 pixels and a matrix starting 0.24 0 the width is 24.
double PlacedRaster::placed_width() const {
    return width * std::hypot(matrix[0], matrix[1]);
}
double PlacedRaster::placed_height() const {
    return height * std::hypot(matrix[2], matrix[3]);
}
// The direction of the placed x axis in degrees, from -180 to 180. A matrix starting 0 1 gives 90;
// shear and mirroring of the other axis do not show in it.
double PlacedRaster::angle() const {
    return std::atan2(matrix[1], matrix[0]) * 180 / std::numbers::pi;
}
double PlacedRaster::left_bottom_shift() const {
    // Image space has v up with the first row at the top, so the lower
    // left corner is (0, -height): placed, it is -height * (c, d) from the
    // upper left one, measured here along the width's direction (a, b).
    const double across = std::hypot(matrix[0], matrix[1]);
    // A matrix without a usable width direction would make the division below yield no number, so
    // the shift counts as 0.
    if (across == 0 || !std::isfinite(across)) return 0;
    // The dot product of the lower left offset with the unit vector along the width. For a height
    // of 10 and the matrix 1 0 0.5 1 it is -10 * 0.5 / 1 = -5; when the axes stand at right angles
    // it is 0.
    return -height * (matrix[0] * matrix[2] + matrix[1] * matrix[3]) / across;
}

std::string PlacedRaster::write() const {
    // A raster that still has its text ignores all its other fields here. Only one with an empty
    // text is built from them.
    if (!text.empty()) return text;
    std::string out = std::string(kBeginRaster) + "\n";
    if (!name.empty()) out += ps_string(name) + " 0 XG\n";
    out += "[";
    for (int i = 0; i < 6; ++i) out += (i ? " " : "") + format_number(matrix[i]);
    // These operands must match what is written below: 8 bits, type 3 for RGB, no alpha channel,
    // and hex rather than binary data. The order is the one parse_raster reads back.
    out += "] " + format_box(bounds) + " " + std::to_string(width) + " " + std::to_string(height) + " 8 3 0 0 0 0 XI\n";
    // Hex data in comment lines, as an ASCII file stores it.
    static const char* kHex = "0123456789ABCDEF";
    std::string line = "%";
    for (std::uint32_t p : argb) {
        // Red, green and blue from the ARGB value. The alpha byte is left out, in line with the 0
        // alpha channels declared above.
        for (int shift : {16, 8, 0}) {
            std::uint8_t v = static_cast<std::uint8_t>(p >> shift);
            line += kHex[v >> 4];
            line += kHex[v & 15];
        }
        // A pixel takes 6 digits, so the line is full at 20 pixels: the percent sign plus 120
        // digits. Each line needs its own percent sign, since parse_raster skips data lines
        // without one.
        if (line.size() >= 121) {
            out += line + "\n";
            line = "%";
        }
    }
    if (line.size() > 1) out += line + "\n";
    out += std::string(kEndRaster) + "\n";
    return out;
}

// ------------------------------------------------------------------- Layer

namespace {

// Where a layer's head (its Lb and Ln lines) ends.
std::size_t head_end(std::string_view text) {
    // Looks for the name's operator first, after a space or directly after the closing
    // parenthesis, then for Lb alone. When neither occurs the head is just the first line.
    std::size_t ln = text.find(" Ln");
    if (ln == std::string_view::npos) ln = text.find(")Ln");
    if (ln == std::string_view::npos) {
        std::size_t lb = text.find("Lb");
        if (lb == std::string_view::npos)
            return text.find('\n') == std::string_view::npos ? text.size() : text.find('\n') + 1;
        ln = lb;
    }
    std::size_t nl = text.find_first_of("\r\n", ln);
    if (nl == std::string_view::npos) return text.size();
    // Steps over the LF of a CR LF pair, so that the body does not begin with a stray line end.
    if (text[nl] == '\r' && nl + 1 < text.size() && text[nl + 1] == '\n') ++nl;
    return nl + 1;
}

}  // namespace

// What follows the head: artwork, nested layers and the end marker. Layer::write puts a new head
// in front of it.
std::string Layer::body() const {
    std::string_view t = text;
    return std::string(t.substr(std::min(head_end(t), t.size())));
}

std::string Layer::write() const {
    // Edits to the fields or the raster list reach the output only when changed is set; otherwise
    // the text as read is returned.
    if (!changed) return text;
    std::string out = std::string(kBeginLayer) + "\n";
    // The order must stay the same as the operand indexes in read_layer_head, or a layer would
    // come back with its flags and colors mixed up.
    const int lb[] = {shown,       preview, enabled, printed, dimmed,      multi_layer_masks,
                      color_index, red,     green,   blue,    is_template, dim_value};
    // At least the ten operands up to the color are written, and never more than the array holds.
    // A layer read with 12 keeps 12, and a count of 0 becomes 10.
    int count = std::clamp(lb_count, 10, 12);
    for (int i = 0; i < count; ++i) out += std::to_string(lb[i]) + " ";
    out += "Lb\n" + ps_string(name) + " Ln\n";
    std::string b = text.empty() ? std::string(kEndLayer) + "--\n" : body();
    // Rasters without text of their own (added ones) stand before the end.
    std::string added;
    for (const auto& r : rasters)
        if (r->text.empty()) added += r->write();
    // Searched from the back, because nested layers have end markers too and the last one belongs
    // to this layer. Rasters that have text already stand in the body, so writing them again would
    // double them.
    std::size_t end = b.rfind(kEndLayer);
    if (end == std::string::npos) end = b.size();
    b.insert(end, added);
    return out + b;
}

// ---------------------------------------------------------------- Document

Document Document::blank() {
    // Built by parsing a minimal script, so a new document obeys the same rules as one that was
    // read: no layers, a single empty gap, and a page of 612 by 792.
    std::string text =
        "%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 8.0\n%%BoundingBox: 0 0 612 792\n%%EndComments\n"
        "%%EndProlog\n%%BeginSetup\n%%EndSetup\n%%PageTrailer\n%%Trailer\n%%EOF\n";
    return parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Document Document::parse(std::span<const std::uint8_t> bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Has to come before the PostScript test, which a PDF would fail. The way back from parse_pdf
    // does not loop, since the text it hands over must start with the PostScript header.
    if (text.starts_with("%PDF-")) return parse_pdf(bytes);
    if (!text.starts_with("%!PS-Adobe-")) malformed("it does not start with a PostScript header");
    Document doc;
    std::vector<Line> lines = lines_of(text);
    std::string_view first = text.substr(lines[0].begin, lines[0].end - lines[0].begin);
    // Tested first, as a header such as "%!PS-Adobe-3.0 EPSF-3.0" would also fit the plain
    // versions below.
    if (first.find("EPSF") != std::string_view::npos)
        doc.version = Version::PsAdobeEpsf;
    else if (first.starts_with("%!PS-Adobe-2"))
        doc.version = Version::PsAdobe20;
    else
        doc.version = Version::PsAdobe30;

    // The header: to %%EndComments, or while lines are comments.
    std::size_t i = 0, header_end = 0;
    for (; i < lines.size(); ++i) {
        if (starts(text, lines[i], "%%EndComments")) {
            header_end = lines[i].end;
            ++i;
            break;
        }
        if (!starts(text, lines[i], "%")) {
            // The first line that is no comment belongs to the prolog, so the header ends before
            // it, whereas %%EndComments is part of the header. In both cases i is left at the
            // first line after the header.
            header_end = lines[i].begin;
            break;
        }
        header_end = lines[i].end;
    }
    doc.header_text = std::string(text.substr(0, header_end));
    for (const Line& line : lines_of(doc.header_text)) {
        // Where a key occurs more than once, its last line wins.
        std::string_view s = std::string_view(doc.header_text).substr(line.begin, line.end - line.begin);
        auto key = [&](std::string_view k) { return s.starts_with(k); };
        Header& h = doc.header;
        if (key("%%Creator:"))
            h.creator = value_of(s, 10);
        else if (key("%%Title:"))
            h.title = unparenthesized(value_of(s, 8));
        else if (key("%%CreationDate:"))
            h.creation_date = value_of(s, 15);
        else if (key("%%For:"))
            h.for_whom = unparenthesized(value_of(s, 6));
        else if (key("%%DocumentProcessColors:"))
            h.document_process_colors = value_of(s, 24);
        else if (key("%%DocumentProcSets:"))
            h.document_proc_sets = value_of(s, 19);
        else if (key("%AI3_ColorUsage:"))
            h.color_usage = value_of(s, 16);
        else if (key("%AI3_DocumentPreview:"))
            h.document_preview = value_of(s, 21);
        else if (key("%%BoundingBox:") || key("%%HiResBoundingBox:") || key("%AI3_TemplateBox:") ||
                 key("%AI3_TileBox:")) {
            std::vector<double> n = numbers_of(value_of(s, s.find(':') + 1));
            // A box with fewer than four numbers, for instance one deferred with "(atend)", leaves
            // the field as it was.
            if (n.size() < 4) continue;
            std::array<double, 4> box{n[0], n[1], n[2], n[3]};
            if (key("%%BoundingBox:")) {
                for (int k = 0; k < 4; ++k)
                    h.bounding_box[k] = static_cast<int>(std::clamp(std::round(box[k]), -1e9, 1e9));
            } else if (key("%%HiResBoundingBox:")) {
                h.hires_bounding_box = box;
            } else if (key("%AI3_TemplateBox:")) {
                h.template_box = box;
            } else {
                h.tile_box = box;
            }
        }
    }

    // Prolog, setup, script, trailer.
    std::size_t setup_begin = std::string_view::npos, setup_end = std::string_view::npos, trailer_begin = text.size();
    // Finds the section borders in one pass. %%EndSetup counts only after a %%BeginSetup, and a
    // trailer line inside a setup still open is not taken as the trailer.
    for (std::size_t k = i; k < lines.size(); ++k) {
        if (setup_begin == std::string_view::npos && starts(text, lines[k], "%%BeginSetup"))
            setup_begin = lines[k].begin;
        if (setup_begin != std::string_view::npos && setup_end == std::string_view::npos &&
            starts(text, lines[k], "%%EndSetup"))
            setup_end = lines[k].end;
        if ((setup_end != std::string_view::npos || setup_begin == std::string_view::npos) &&
            (starts(text, lines[k], "%%PageTrailer") || starts(text, lines[k], "%%Trailer"))) {
            trailer_begin = lines[k].begin;
            break;
        }
    }
    std::size_t prolog_end = header_end;
    if (setup_begin != std::string_view::npos) {
        if (setup_end == std::string_view::npos) malformed("its setup has no %%EndSetup");
        prolog_end = setup_begin;
    } else {
        // No setup: the prolog runs to %%EndProlog.
        std::size_t at = text.find("%%EndProlog", header_end);
        if (at != std::string_view::npos) {
            std::size_t nl = text.find('\n', at);
            prolog_end = nl == std::string_view::npos ? text.size() : nl + 1;
        }
        // Without a setup the section is empty and sits at the end of the prolog, so the cuts
        // below work the same way in both cases.
        setup_begin = setup_end = prolog_end;
    }
    // Keeps the borders in rising order; a smaller value would wrap round in the script's length
    // below. Header, prolog, setup, script and trailer thus join without gap or overlap, which is
    // what lets write give back an unchanged document exactly.
    if (trailer_begin < setup_end) trailer_begin = setup_end;
    doc.prolog = std::string(text.substr(header_end, prolog_end - header_end));
    doc.setup = std::string(text.substr(setup_begin, setup_end - setup_begin));
    doc.trailer = std::string(text.substr(trailer_begin));

    // The script, cut at its top-level layers.
    std::string_view script = text.substr(setup_end, trailer_begin - setup_end);
    std::vector<Line> script_lines = lines_of(script);
    std::size_t gap_begin = 0, layer_begin = 0;
    // Counts open layers. Only those at depth 0 become Layer objects; a nested layer stays inside
    // the text of its outer one.
    int depth = 0;
    doc.gaps.clear();
    for (const Line& line : script_lines) {
        if (starts(script, line, kBeginLayer)) {
            if (depth == 0) {
                // One gap is stored before each layer and one after the last, so there is always
                // one gap more than layers: two layers give three gaps, some perhaps empty.
                // Document::script depends on this.
                doc.gaps.emplace_back(script.substr(gap_begin, line.begin - gap_begin));
                layer_begin = line.begin;
            }
            ++depth;
        } else if (starts(script, line, kEndLayer) && depth > 0) {
            if (--depth == 0) {
                auto layer = std::make_shared<Layer>();
                layer->text = std::string(script.substr(layer_begin, line.end - layer_begin));
                // Only the head is passed on, so the Lb and Ln of nested layers in the body cannot
                // replace this layer's own values.
                read_layer_head(*layer, std::string_view(layer->text).substr(0, head_end(layer->text)));
                // Its raster images.
                std::string_view lt = layer->text;
                std::size_t at = 0;
                // The search covers the whole text, so images of nested layers also end up in this
                // list. Each round goes on after the end marker's line. A raster that cannot be
                // read makes the whole parse fail.
                while ((at = lt.find(kBeginRaster, at)) != std::string_view::npos) {
                    std::size_t end = lt.find(kEndRaster, at);
                    if (end == std::string_view::npos) malformed("a raster image has no %AI5_EndRaster");
                    std::size_t nl = lt.find('\n', end);
                    end = nl == std::string_view::npos ? lt.size() : nl + 1;
                    layer->rasters.push_back(std::make_shared<PlacedRaster>(parse_raster(lt.substr(at, end - at))));
                    at = end;
                }
                doc.layers.push_back(std::move(layer));
                gap_begin = line.end;
            }
        }
    }
    if (depth > 0) malformed("a layer has no %AI5_EndLayer");
    doc.gaps.emplace_back(script.substr(gap_begin));

    // Pages and the XMP packet.
    int pages = 0;
    for (const Line& line : script_lines)
        if (starts(script, line, "%%Page:")) ++pages;
    // Documents without %%Page: lines still count as one page.
    doc.page_count = std::max(pages, 1);
    std::size_t xb = text.find("<?xpacket begin");
    if (xb != std::string_view::npos) {
        std::size_t xe = text.find("<?xpacket end", xb);
        std::size_t close = xe == std::string_view::npos ? xe : text.find("?>", xe);
        // The packet is taken only when both its start and its complete end are found; otherwise
        // xmp stays empty.
        if (close != std::string_view::npos) {
            // Inside comments every line of the packet starts with "%".
            for (const Line& line : lines_of(text.substr(xb, close + 2 - xb))) {
                std::string_view s = text.substr(xb + line.begin, line.end - line.begin);
                // The first line is cut at "<?xpacket" and so has lost its percent sign already;
                // from later lines exactly one is removed.
                if (line.begin > 0 && s.starts_with("%")) s.remove_prefix(1);
                doc.xmp.insert(doc.xmp.end(), s.begin(), s.end());
            }
        }
    }
    return doc;
}

namespace {

std::vector<PageShading> page_shadings_of(const std::vector<PdfShading>& shadings) {
    std::vector<PageShading> out;
    for (const PdfShading& s : shadings) {
        PageShading p;
        p.name = s.name;
        p.radial = s.radial;
        p.coords = s.coords;
        p.matrix = s.matrix;
        p.mesh = s.mesh;
        p.patch_points = s.patch_points;
        const std::size_t n = std::size_t(s.channels);
        auto rgba_of = [&](const std::vector<double>& values, std::vector<std::array<float, 4>>& into) {
            // Walks the values in groups of one color each and drops an incomplete last group: 7
            // values with 3 channels give two colors.
            for (std::size_t k = 0; k + n <= values.size(); k += n) {
                const double* v = values.data() + k;
                // One channel is gray repeated three times, three are RGB, and anything else is
                // converted as CMYK. The components are fractions, and the alpha is always 1.
                std::array<double, 3> rgb = n == 1   ? std::array<double, 3>{v[0], v[0], v[0]}
                                            : n == 3 ? std::array<double, 3>{v[0], v[1], v[2]}
                                                     : cmyk_to_rgb(v[0], v[1], v[2], v[3]);
                into.push_back({float(rgb[0]), float(rgb[1]), float(rgb[2]), 1});
            }
        };
        rgba_of(s.samples, p.colors);
        rgba_of(s.patch_colors, p.patch_colors);
        out.push_back(std::move(p));
    }
    return out;
}

// A form keeps its content and resolves its own objects, shadings and patterns, with nested forms
// handled by recursion. Anything else is an image and is decoded to ARGB at once, so a bad image
// throws from here.
std::vector<PageObject> page_objects_of(const std::vector<PdfXObject>& xobjects) {
    std::vector<PageObject> out;
    for (const PdfXObject& x : xobjects) {
        PageObject o;
        o.name = x.name;
        if (x.form) {
            o.matrix = x.matrix;
            o.content = x.content;
            o.children = page_objects_of(x.children);
            o.shadings = page_shadings_of(x.shadings);
            o.patterns = page_shadings_of(x.patterns);
        } else {
            auto r = std::make_shared<PlacedRaster>();
            r->width = x.width;
            r->height = x.height;
            r->bits = x.bits;
            r->channels = x.channels;
            decode_pixels(*r, std::span(reinterpret_cast<const std::uint8_t*>(x.samples.data()), x.samples.size()));
            // A separate alpha plane replaces the 255 that decode_pixels has set, with one byte
            // for each pixel in the same row order.
            if (!x.alpha.empty())
                for (std::size_t k = 0; k < r->argb.size(); ++k)
                    r->argb[k] = (r->argb[k] & 0xFFFFFFu) | std::uint32_t(std::uint8_t(x.alpha[k])) << 24;
            // Pixels onto the unit square: u right, v up from the top row.
            r->matrix = {1.0 / x.width, 0, 0, 1.0 / x.height, 0, 1};
            o.image = std::move(r);
        }
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace

namespace {

// The script of a PDF page drawn from its own content: nothing around it.
constexpr std::string_view kPageOnlyScript =
    "%!PS-Adobe-3.0\n%%EndComments\n%%BeginSetup\n%%EndSetup\n%%PageTrailer\n%%Trailer\n%%EOF\n";

// The page's box and, when it is drawn from itself, its content.
void take_page(Document& doc, PdfParts& parts) {
    // Content and fonts are moved out of the parts, so callers must not read those two afterwards;
    // the other members can still be used.
    doc.page_content = std::move(parts.content);
    doc.page_objects = page_objects_of(parts.xobjects);
    doc.page_shadings = page_shadings_of(parts.shadings);
    doc.page_patterns = page_shadings_of(parts.patterns);
    doc.page_fonts = std::move(parts.fonts);
    doc.page_box = parts.page_box;
}

// The bounding box of the header from the page box.
void box_from_page(Header& h, const std::array<double, 4>& box) {
    // Rounds the lower corner down and the upper one up, so the whole-number box encloses the
    // page: 0.5 0.5 99.2 100 becomes 0 0 100 100.
    for (int k = 0; k < 4; ++k) h.bounding_box[k] = saturate_to_int32(k < 2 ? std::floor(box[k]) : std::ceil(box[k]));
}

}  // namespace

Document Document::parse_pdf(std::span<const std::uint8_t> bytes) {
    PdfParts parts = read_pdf(bytes);
    // Both pieces together form one PostScript text, which is parsed like a plain file.
    // Document::write splits it again when the document has metadata.
    std::string text = parts.meta + parts.private_data;
    const bool has_script = !text.empty();
    if (!has_script) {
        // Nothing but the page: an empty script around it.
        text = std::string(kPageOnlyScript);
    } else if (!text.starts_with("%!PS-Adobe-")) {
        malformed("its private data does not start with a PostScript header");
    }
    Document doc = parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // Kept for comparison in write, where an equal script means that nothing was edited. The move
    // comes after parse, which read from this buffer.
    doc.pdf_script = std::move(text);
    doc.pdf.assign(bytes.begin(), bytes.end());
    doc.pdf_meta = parts.has_meta;
    doc.has_script = has_script;
    take_page(doc, parts);
    // The PDF's own page count and version replace those derived from the script.
    doc.page_count = std::max(parts.page_count, 1);
    doc.version = parts.minor_version <= 4   ? Version::Pdf14
                  : parts.minor_version == 5 ? Version::Pdf15
                  : parts.minor_version == 6 ? Version::Pdf16
                                             : Version::Pdf17;
    if (doc.xmp.empty()) doc.xmp = std::move(parts.xmp);
    if (!has_script) {
        // The header from the document information and the page.
        Header& h = doc.header;
        // Only the fields are filled; header_text and header_changed are not touched, so an
        // unedited document still compares equal to its script when written.
        h.creator = parts.creator;
        h.title = parts.title;
        h.creation_date = parts.creation_date;
        h.for_whom = parts.author;
        box_from_page(h, parts.page_box);
    }
    return doc;
}

Document Document::pdf_page(int index) const {
    if (index < 0 || index >= page_count)
        throw ArgumentOutOfRangeException("The page index must lie between 0 and the page count less one.");
    // For page 0, or a document without PDF bytes, the result is a copy of this document with its
    // script and layers.
    if (index == 0 || pdf.empty()) return *this;
    // Any other page is read again from the stored bytes and gets an empty script, since it is
    // drawn from its own content. The page count and version are carried over, as the empty script
    // knows neither.
    PdfParts parts = read_pdf(pdf, index);
    Document doc =
        parse(std::span(reinterpret_cast<const std::uint8_t*>(kPageOnlyScript.data()), kPageOnlyScript.size()));
    doc.version = version;
    doc.page_count = page_count;
    doc.has_script = false;
    take_page(doc, parts);
    box_from_page(doc.header, parts.page_box);
    return doc;
}

// Alternates gaps and layers: gap 0, layer 0, gap 1 and so on. This restores the script as read as
// long as no layer has changed.
std::string Document::script() const {
    std::string out = gaps.empty() ? std::string() : gaps[0];
    for (std::size_t k = 0; k < layers.size(); ++k) {
        out += layers[k]->write();
        if (k + 1 < gaps.size()) out += gaps[k + 1];
    }
    return out;
}

std::string Document::write_header() const {
    if (!header_changed) return header_text;
    struct Field {
        std::string_view key;
        std::string value;
    };
    const Header& h = header;
    std::array<int, 4> bb = h.bounding_box;
    // The keys whose lines are rebuilt from the fields. Header lines with any other key are copied
    // as they stand.
    const Field fields[] = {
        {"%%Creator:", h.creator},
        {"%%Title:", h.title.empty() ? std::string() : "(" + h.title + ")"},
        {"%%CreationDate:", h.creation_date},
        {"%%DocumentProcessColors:", h.document_process_colors},
        {"%%DocumentProcSets:", h.document_proc_sets},
        {"%%BoundingBox:", std::to_string(bb[0]) + " " + std::to_string(bb[1]) + " " + std::to_string(bb[2]) + " " +
                               std::to_string(bb[3])},
        {"%AI3_ColorUsage:", h.color_usage},
        {"%AI3_TemplateBox:", format_box(h.template_box)},
        {"%AI3_TileBox:", format_box(h.tile_box)},
        {"%AI3_DocumentPreview:", h.document_preview},
    };
    std::string out;
    std::vector<bool> written(std::size(fields), false);
    std::string end_comments;
    std::string_view ht = header_text;
    for (const Line& line : lines_of(ht)) {
        std::string_view s = ht.substr(line.begin, line.end - line.begin);
        if (s.starts_with("%%EndComments")) {
            // Held back so that fields not yet in the header can be added in front of it; parse
            // stops reading the header at this line.
            end_comments = std::string(s);
            continue;
        }
        bool replaced = false;
        for (std::size_t k = 0; k < std::size(fields); ++k) {
            if (!s.starts_with(fields[k].key)) continue;
            replaced = true;
            written[k] = true;
            // A known line is replaced in its old place, which keeps the order of the header. An
            // empty value removes the line.
            if (!fields[k].value.empty()) out += std::string(fields[k].key) + " " + fields[k].value + "\n";
        }
        if (!replaced) out += std::string(s);
    }
    // The last copied line may lack an LF, and the first added field would then run on in the same
    // line.
    if (!out.empty() && out.back() != '\n') out += "\n";
    for (std::size_t k = 0; k < std::size(fields); ++k) {
        // The prefix fits both the template and the tile box. One that is all zeros is not added
        // as a new line, but a line already in the header is still rewritten.
        bool empty_box = fields[k].key.starts_with("%AI3_T") && fields[k].value == "0 0 0 0";
        if (!written[k] && !fields[k].value.empty() && !empty_box)
            out += std::string(fields[k].key) + " " + fields[k].value + "\n";
    }
    return out + (end_comments.empty() ? std::string("%%EndComments\n") : end_comments);
}

std::vector<std::uint8_t> Document::write() const {
    std::string head = write_header();
    std::string out = head + prolog + setup + script() + trailer;
    if (pdf.empty()) return std::vector<std::uint8_t>(out.begin(), out.end());
    // With no edit in the script the PDF goes back byte for byte, without a call to write_pdf.
    if (out == pdf_script) return pdf;
    // Mirrors how parse_pdf joined the pieces: with metadata the header goes separately and the
    // rest follows, otherwise the whole script is passed as one piece.
    if (pdf_meta) return write_pdf(pdf, head, out.substr(head.size()));
    return write_pdf(pdf, std::string(), out);
}

std::array<double, 4> Document::page() const {
    // A box counts only when both its sides are positive. The PDF page's box comes first, then the
    // header's bounding box, and last a page of 612 by 792.
    if (page_box && (*page_box)[2] > (*page_box)[0] && (*page_box)[3] > (*page_box)[1]) return *page_box;
    const auto& b = header.bounding_box;
    if (b[2] > b[0] && b[3] > b[1]) return {double(b[0]), double(b[1]), double(b[2]), double(b[3])};
    return {0, 0, 612, 792};
}

double Document::page_width() const {
    auto p = page();
    return p[2] - p[0];
}
double Document::page_height() const {
    auto p = page();
    return p[3] - p[1];
}

int Document::pixel_width() const {
    // Rounds up so that a partial pixel is kept, with 1e-9 taken off first against rounding noise:
    // 611.3 gives 612, and 612.0000000001 also gives 612, not 613. The result is at least 1.
    return std::max(1, int(std::ceil(page_width() - 1e-9)));
}
int Document::pixel_height() const {
    return std::max(1, int(std::ceil(page_height() - 1e-9)));
}

void Document::add_layer(const Layer& layer) {
    auto copy = std::make_shared<Layer>(layer);
    // Copying the layer copies only the pointers to its rasters, so each raster is duplicated too;
    // otherwise later edits would show in both layers.
    for (auto& r : copy->rasters) r = std::make_shared<PlacedRaster>(*r);
    // A gap must be added along with the layer to keep one gap more than layers. From g0, L0, g1
    // the script becomes g0, L0, an empty gap, L1, g1. The first layer instead goes after the
    // existing gap, with an empty one behind it.
    layers.push_back(std::move(copy));
    // The new layer stands after the last one, before the rest of the script.
    if (layers.size() == 1)
        gaps.push_back(std::string());
    else
        gaps.insert(gaps.end() - 1, std::string());
}

}  // namespace vemora::engine::formats::ai
