#include "vemora/engine/composite/pattern.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/linked_files.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vemora::engine::composite {

namespace {

std::string ascii(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        if (c && c < 128) out += static_cast<char>(c);
    return out;
}

double finite_or(double v, double otherwise) {
    return std::isfinite(v) ? v : otherwise;
}

}  // namespace

PatternImage pattern_image(const psd::Pattern& pattern) {
    PatternImage img;
    img.width = std::max<int>(0, pattern.width);
    img.height = std::max<int>(0, pattern.height);
    const std::vector<std::uint32_t> argb = psd::pattern_argb(pattern);
    if (argb.size() != static_cast<std::size_t>(img.width) * img.height)
        throw ImageLoadException("The pattern's pixels do not match its size.");
    img.values.resize(argb.size() * 4);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const std::uint32_t p = argb[i];
        img.values[4 * i + 0] = ((p >> 16) & 0xff) / 255.0f;
        img.values[4 * i + 1] = ((p >> 8) & 0xff) / 255.0f;
        img.values[4 * i + 2] = (p & 0xff) / 255.0f;
        img.values[4 * i + 3] = (p >> 24) / 255.0f;
    }
    return img;
}

std::optional<psd::Pattern> find_pattern(const psd::Document& document, std::string_view id) {
    for (const char* key : {"Patt", "Pat2", "Pat3"}) {
        const psd::TaggedBlock* b = document.global_blocks().find(psd::fourcc(key));
        if (!b) continue;
        psd::PatternsBlock block;
        try {
            block = psd::parse_patterns(b->data, psd::fourcc(key));
        } catch (const Exception&) {
            continue;  // an unreadable list holds no pattern we can use
        }
        for (psd::Pattern& p : block.patterns) {
            std::string pid(p.id.begin(), p.id.end());
            while (!pid.empty() && pid.back() == '\0') pid.pop_back();
            if (pid == id) return std::move(p);
        }
    }
    return std::nullopt;
}

std::string add_pattern(psd::Document& document, std::u16string_view name, std::span<const std::uint32_t> argb,
                        std::int32_t width, std::int32_t height) {
    psd::Pattern pattern;
    const std::string id = psd::new_unique_id();
    pattern.id.assign(id.begin(), id.end());
    psd::set_pattern_name(pattern, name);
    psd::set_pattern_argb(pattern, argb, width, height);
    const psd::FourCC key = psd::fourcc("Patt");
    psd::TaggedBlocks& blocks = document.global_blocks();
    psd::PatternsBlock list;
    list.key = key;
    if (const psd::TaggedBlock* b = blocks.find(key)) list = psd::parse_patterns(b->data, key);
    list.patterns.push_back(std::move(pattern));
    blocks.set_data(key, psd::encode(list)).padding = 0;
    return id;
}

PatternPlacement parse_pattern_placement(const psd::descriptor::Descriptor& fill) {
    PatternPlacement p;
    p.angle = finite_or(fill.number("Angl", 0), 0);
    p.scale = std::clamp(finite_or(fill.number("Scl ", 100), 100) / 100, 0.01, 100.0);
    if (const psd::descriptor::Descriptor* phase = fill.object("phase")) {
        p.origin_x = std::clamp(finite_or(phase->number("Hrzn", 0), 0), -1e7, 1e7);
        p.origin_y = std::clamp(finite_or(phase->number("Vrtc", 0), 0), -1e7, 1e7);
    }
    p.align = fill.boolean("Algn", true);
    return p;
}

std::string pattern_id(const psd::descriptor::Descriptor& fill) {
    const psd::descriptor::Descriptor* ptrn = fill.object("Ptrn");
    if (!ptrn) return {};
    const psd::descriptor::Value* id = ptrn->find("Idnt");
    return id ? ascii(id->plain_text()) : std::string();
}

void tile_pattern(const PatternImage& image, const PatternPlacement& placement, const psd::Rect& area,
                  std::span<float* const> planes, float* alpha, std::size_t stride) {
    if (image.width <= 0 || image.height <= 0 || area.empty()) return;
    const int channels = std::min<int>(image.channels, static_cast<int>(planes.size()));
    const int pw = image.width, ph = image.height;
    const double a = placement.angle * std::numbers::pi / 180;
    const double c = std::cos(a), s = std::sin(a), k = 1 / placement.scale;
    const bool straight = placement.scale == 1 && std::fmod(placement.angle, 360) == 0;
    auto wrap = [](long long v, int n) { return static_cast<int>(((v % n) + n) % n); };
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        const std::size_t r = static_cast<std::size_t>(y - area.top) * stride;
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const std::size_t o = r + static_cast<std::size_t>(x - area.left);
            if (straight) {
                const float* p = image.pixel(wrap(static_cast<long long>(std::floor(x - placement.origin_x)), pw),
                                             wrap(static_cast<long long>(std::floor(y - placement.origin_y)), ph));
                for (int ch = 0; ch < channels; ++ch) planes[static_cast<std::size_t>(ch)][o] = p[ch];
                if (alpha) alpha[o] = p[image.channels];
                continue;
            }
            // Into pattern space: undo the turn (counter-clockwise on
            // screen, so clockwise in y-down coordinates) and the scale.
            const double dx = x + 0.5 - placement.origin_x, dy = y + 0.5 - placement.origin_y;
            const double u = (c * dx - s * dy) * k - 0.5, v = (s * dx + c * dy) * k - 0.5;
            const double fu = std::floor(u), fv = std::floor(v);
            const float wu = static_cast<float>(u - fu), wv = static_cast<float>(v - fv);
            const long long iu = static_cast<long long>(fu), iv = static_cast<long long>(fv);
            const float* p00 = image.pixel(wrap(iu, pw), wrap(iv, ph));
            const float* p10 = image.pixel(wrap(iu + 1, pw), wrap(iv, ph));
            const float* p01 = image.pixel(wrap(iu, pw), wrap(iv + 1, ph));
            const float* p11 = image.pixel(wrap(iu + 1, pw), wrap(iv + 1, ph));
            // Mix premultiplied so that clear pixels lend no colour.
            float acc[17] = {};
            float aw = 0;
            const float w[4] = {(1 - wu) * (1 - wv), wu * (1 - wv), (1 - wu) * wv, wu * wv};
            const float* ps[4] = {p00, p10, p01, p11};
            for (int i = 0; i < 4; ++i) {
                const float pa = ps[i][image.channels] * w[i];
                aw += pa;
                for (int ch = 0; ch < channels && ch < 16; ++ch) acc[ch] += ps[i][ch] * pa;
            }
            for (int ch = 0; ch < channels && ch < 16; ++ch)
                planes[static_cast<std::size_t>(ch)][o] = aw > 0 ? acc[ch] / aw : 0;
            if (alpha) alpha[o] = aw;
        }
    }
}

}  // namespace vemora::engine::composite
