// The tile compositor: content, masks, clipping, groups and the blend
// kernels, on planar float tiles.
#include "render.hpp"

#include "blend_ops.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/feather.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vemora::engine::composite {

void Tile::reset(const psd::Rect& area, int color_channels) {
    area_ = area.empty() ? psd::Rect{} : area;
    channels_ = color_channels;
    data_.resize(plane_size() * static_cast<std::size_t>(color_channels + 1));
}

void Tile::clear() {
    std::fill(data_.begin(), data_.end(), 0.0f);
}

}  // namespace vemora::engine::composite

namespace vemora::engine::composite::detail {

namespace {

// Rounds to the grid a document of this precision keeps its layers on.
void quantize(Tile& t, const psd::Rect& area, Precision p) {
    if (p == Precision::Float || area.empty()) return;
    const int x0 = area.left - t.area().left, w = static_cast<int>(area.width());
    for (int c = 0; c <= t.color_channels(); ++c)
        for (int y = area.top - t.area().top, end = y + static_cast<int>(area.height()); y < end; ++y) {
            float* r = t.row(c, y) + x0;
            // Clamped first (not a number becomes 0), then rounded to
            // nearest: a loop free of branches the compiler vectorises.
            if (p == Precision::Bits8) {
                for (int x = 0; x < w; ++x) {
                    float v = r[x];
                    v = v > 0.0f ? v : 0.0f;
                    v = v < 1.0f ? v : 1.0f;
                    r[x] = static_cast<float>(static_cast<int>(v * 255.0f + 0.5f)) * (1.0f / 255.0f);
                }
            } else {
                // The 32768 scale leaves float too few fraction bits to round.
                for (int x = 0; x < w; ++x) {
                    double v = r[x];
                    v = v > 0.0 ? v : 0.0;
                    v = v < 1.0 ? v : 1.0;
                    r[x] = static_cast<float>(static_cast<int>(v * 32768.0 + 0.5)) * (1.0f / 32768.0f);
                }
            }
        }
}

// Deterministic noise in [0, 1) for dissolve, the same for a pixel in any tile.
float noise(std::int64_t x, std::int64_t y, std::size_t seed) {
    return pixel_noise(x, y, seed);
}

float range_weight(float v, const std::array<std::uint8_t, 4>& r) {
    const float b0 = r[0], b1 = r[1], w0 = r[2], w1 = r[3];
    if (v < b0 || v > w1) return 0.0f;
    if (v < b1) return (v - b0) / (b1 - b0);
    if (v > w0) return (w1 - v) / (w1 - w0);
    return 1.0f;
}

// The share of a pixel that Blend If lets through: "this layer" weighs the
// layer's colour `src`, "underlying" the colour beneath, `dst`, where
// anything lies beneath. Colours beyond white (in float documents) count
// as white. The gray of CMYK is that of its colour under its black (the
// planes hold what is left of each ink).
float blend_if_weight(const BlendIf& b, float* const* src, float* const* dst, int x, int channels) {
    auto level = [](float v) { return std::clamp(v, 0.0f, 1.0f) * 255.0f; };
    auto gray = [&](float* const* c) {
        if (b.cmyk) return luminosity({c[0][x] * c[3][x], c[1][x] * c[3][x], c[2][x] * c[3][x]});
        return channels >= 3 ? luminosity({c[0][x], c[1][x], c[2][x]}) : c[0][x];
    };
    const bool underlying = dst[channels][x] > 0;
    float w = range_weight(level(gray(src)), b.gray_source);
    if (underlying) w *= range_weight(level(gray(dst)), b.gray_destination);
    for (int c = 0; c < channels && w > 0; ++c) {
        w *= range_weight(level(src[c][x]), b.source[static_cast<std::size_t>(c)]);
        if (underlying) w *= range_weight(level(dst[c][x]), b.destination[static_cast<std::size_t>(c)]);
    }
    return w;
}

// Which colour channels a layer leaves as they are.
std::array<bool, 16> kept_channels(const Node& n) {
    std::array<bool, 16> keep{};
    for (int c : n.excluded_channels)
        if (c >= 0 && c < 16) keep[static_cast<std::size_t>(c)] = true;
    return keep;
}


// Pointers to one row of the planes of a tile, from a document column on.
struct Rows {
    float* c[17];
    void at(Tile& t, int doc_y, int doc_x) {
        const int y = doc_y - t.area().top, x = doc_x - t.area().left;
        for (int i = 0; i <= t.color_channels(); ++i) c[i] = t.row(i, y) + x;
    }
    void at(const Tile& t, int doc_y, int doc_x) { at(const_cast<Tile&>(t), doc_y, doc_x); }
};

// Moves `acc` towards `work` over `a` by `t` (times the mask, when given),
// in premultiplied terms. With the blending options of a layer, Blend If
// (unless `with_blend_if` is off) weighs `work` as "this layer" and `acc`
// as "underlying", and the excluded channels keep acc's colour.
void fade_in(Tile& acc, Tile& work, const psd::Rect& a, float t, const float* mask, const Node* options = nullptr,
             bool with_blend_if = true) {
    Rows now, was;
    const int w = static_cast<int>(a.width()), channels = acc.color_channels();
    const BlendIf* blend_if = options && options->blend_if && with_blend_if ? &*options->blend_if : nullptr;
    const std::array<bool, 16> keep = options ? kept_channels(*options) : std::array<bool, 16>{};
    for (int y = a.top; y < a.bottom; ++y) {
        was.at(acc, y, a.left);
        now.at(work, y, a.left);
        const float* mr = mask ? mask + static_cast<std::size_t>(y - a.top) * w : nullptr;
        for (int x = 0; x < w; ++x) {
            float k = t * (mr ? mr[x] : 1.0f);
            if (blend_if && k > 0) k *= blend_if_weight(*blend_if, now.c, was.c, x, channels);
            const float a0 = was.c[channels][x], a1 = now.c[channels][x];
            const float ao = a0 + k * (a1 - a0);
            for (int c = 0; c < channels; ++c) {
                if (keep[static_cast<std::size_t>(c)]) continue;
                const float v = was.c[c][x] * a0 + k * (now.c[c][x] * a1 - was.c[c][x] * a0);
                was.c[c][x] = ao > 0 ? v / ao : 0.0f;
            }
            was.c[channels][x] = ao;
        }
    }
}

// Whether any of the coats drawn over the layer colours its own pixels only.
bool shades_within(const KeptEffects& k) {
    const std::size_t above = static_cast<std::size_t>(FxStage::Above);
    for (std::size_t i = 0; i < k.counts[above]; ++i)
        if (k.stages[above][i].within_shape) return true;
    return false;
}

}  // namespace

// Blends `s` (straight colour, alpha with masks applied) into `acc` over
// s's area, by the group equations: a normal element composites over what
// is beneath; a knockout element replaces it, within its shape, by the
// backdrop it knocks out to, and composites over that.
void blend(const Tile& s, Tile& acc, const BlendSpec& spec) {
    const psd::Rect& a = s.area();
    if (a.empty()) return;
    const int n = s.color_channels(), w = static_cast<int>(a.width());
    const bool knockout = spec.knockout != Knockout::None;
    const bool nonsep = is_nonseparable(spec.mode);
    const bool inside = fill_inside(spec.mode) && !spec.dissolve;
    std::vector<float> f(static_cast<std::size_t>(w)), q(f.size()), ao(f.size()), fill(inside ? f.size() : 0);
    std::vector<std::vector<float>> kept;
    if (spec.excluded) kept.assign(spec.excluded->size(), std::vector<float>(f.size()));
    std::vector<float> zeros(f.size(), 0.0f);
    const float k = spec.opacity * spec.fill;
    Rows src, dst, bk;
    for (int y = a.top; y < a.bottom; ++y) {
        // Where the layer covers nothing it changes nothing: each row is
        // blended from its first covered pixel to its last.
        const float* row_alpha = s.row(n, y - a.top);
        int x0 = 0, x1 = w;
        while (x0 < x1 && row_alpha[x0] == 0) ++x0;
        while (x1 > x0 && row_alpha[x1 - 1] == 0) --x1;
        if (x0 == x1) continue;
        const int wr = x1 - x0;
        src.at(s, y, a.left + x0);
        dst.at(acc, y, a.left + x0);
        const float* sa = src.c[n];
        float* da = dst.c[n];
        const float* b0[17];
        if (knockout && spec.backdrop) {
            bk.at(*spec.backdrop, y, a.left + x0);
            for (int c = 0; c <= n; ++c) b0[c] = bk.c[c];
        } else {
            for (int c = 0; c <= n; ++c) b0[c] = zeros.data();
        }
        for (int x = 0; x < wr; ++x) {
            float alpha = sa[x];
            if (spec.dissolve) {
                alpha = noise(a.left + x0 + x, y, spec.seed) < k ? alpha : 0.0f;
                f[static_cast<std::size_t>(x)] = alpha;
                q[static_cast<std::size_t>(x)] = alpha;
            } else {
                f[static_cast<std::size_t>(x)] = alpha * spec.opacity;
                q[static_cast<std::size_t>(x)] = alpha * k;
            }
        }
        const float* in = spec.interior ? spec.interior + static_cast<std::size_t>(y - a.top) * w + x0 : nullptr;
        if (inside) {
            for (int x = 0; x < wr; ++x) {
                const std::size_t i = static_cast<std::size_t>(x);
                fill[i] = in ? spec.fill * in[x] : spec.fill;
                q[i] = f[i] * fill[i];
            }
        } else if (in) {
            for (int x = 0; x < wr; ++x) q[static_cast<std::size_t>(x)] *= in[x];
        }
        if (spec.excluded)
            for (std::size_t i = 0; i < spec.excluded->size(); ++i)
                std::memcpy(kept[i].data(), dst.c[(*spec.excluded)[i]], static_cast<std::size_t>(wr) * sizeof(float));
        if (knockout)
            for (int x = 0; x < wr; ++x) {
                const float fx = f[static_cast<std::size_t>(x)], qx = q[static_cast<std::size_t>(x)];
                ao[static_cast<std::size_t>(x)] = (1 - fx) * da[x] + (fx - qx) * b0[n][x] + qx;
            }
        else
            for (int x = 0; x < wr; ++x) {
                const float qx = q[static_cast<std::size_t>(x)];
                ao[static_cast<std::size_t>(x)] = qx + da[x] - qx * da[x];
            }
        if (inside) {
            // The blend takes the fill, and the layer's shape weighs it:
            // where the backdrop is empty the layer still shows at q.
            with_fill_inside(spec.mode, spec.precision, [&](auto op) {
                for (int c = 0; c < n; ++c) {
                    const float* cs = src.c[c];
                    float* cb = dst.c[c];
                    const float* c0 = b0[c];
                    for (int x = 0; x < wr; ++x) {
                        const std::size_t i = static_cast<std::size_t>(x);
                        if (f[i] <= 0 || ao[i] <= 0) continue;
                        const float fi = f[i], qi = q[i];
                        float v;
                        if (knockout) {
                            const float a0 = b0[n][x];
                            v = (1 - fi) * da[x] * cb[x] + fi * a0 * op(c0[x], cs[x], fill[i]) + qi * (1 - a0) * cs[x];
                        } else {
                            const float ab = da[x];
                            v = qi * (1 - ab) * cs[x] + fi * ab * op(cb[x], cs[x], fill[i]) + (1 - fi) * ab * cb[x];
                        }
                        cb[x] = v / ao[i];
                    }
                }
                return 0;
            });
        } else if (!nonsep) {
            with_separable(spec.mode, spec.precision, [&](auto op) {
                for (int c = 0; c < n; ++c) {
                    const float* cs = src.c[c];
                    float* cb = dst.c[c];
                    const float* c0 = b0[c];
                    if (knockout) {
                        for (int x = 0; x < wr; ++x) {
                            const std::size_t i = static_cast<std::size_t>(x);
                            if (f[i] <= 0 || ao[i] <= 0) continue;
                            const float a0 = b0[n][x];
                            const float v = (1 - f[i]) * da[x] * cb[x] + (f[i] - q[i]) * a0 * c0[x] +
                                            q[i] * ((1 - a0) * cs[x] + a0 * op(c0[x], cs[x]));
                            cb[x] = v / ao[i];
                        }
                    } else {
                        for (int x = 0; x < wr; ++x) {
                            const std::size_t i = static_cast<std::size_t>(x);
                            const float qx = q[i], ab = da[x];
                            const float v = qx * (1 - ab) * cs[x] + qx * ab * op(cb[x], cs[x]) + (1 - qx) * ab * cb[x];
                            cb[x] = qx > 0 ? v / ao[i] : cb[x];
                        }
                    }
                }
                return 0;
            });
        } else {
            for (int x = 0; x < wr; ++x) {
                const std::size_t i = static_cast<std::size_t>(x);
                if (q[i] <= 0 && (!knockout || f[i] <= 0)) continue;
                const bool ko = knockout;
                const float ab = ko ? b0[n][x] : da[x];
                float under[4] = {}, over[4] = {};
                for (int c = 0; c < n && c < 4; ++c) under[c] = ko ? b0[c][x] : dst.c[c][x], over[c] = src.c[c][x];
                float mixed[4] = {over[0], over[1], over[2], n > 3 ? over[3] : 0};
                if (n >= 3) {
                    Rgb cb{under[0], under[1], under[2]}, cs{over[0], over[1], over[2]};
                    if (spec.cmyk && (spec.mode == BlendMode::DarkerColor || spec.mode == BlendMode::LighterColor)) {
                        // Whole pixels, compared by the luminosity of their naive RGB.
                        const Rgb lb{cb[0] * under[3], cb[1] * under[3], cb[2] * under[3]};
                        const Rgb ls{cs[0] * over[3], cs[1] * over[3], cs[2] * over[3]};
                        const bool take = spec.mode == BlendMode::DarkerColor ? luminosity(ls) < luminosity(lb)
                                                                              : luminosity(ls) > luminosity(lb);
                        for (int c = 0; c < 4; ++c) mixed[c] = take ? over[c] : under[c];
                    } else {
                        const Rgb r = blend_nonseparable(spec.mode, cb, cs);
                        mixed[0] = r[0], mixed[1] = r[1], mixed[2] = r[2];
                        // CMYK keeps K from the backdrop, except for luminosity.
                        if (spec.cmyk) mixed[3] = spec.mode == BlendMode::Luminosity ? over[3] : under[3];
                    }
                }
                if (ao[i] <= 0) continue;
                for (int c = 0; c < n; ++c) {
                    const float cs = src.c[c][x], cbv = dst.c[c][x];
                    const float m = c < 4 ? mixed[c] : cs;
                    float v;
                    if (ko) {
                        const float a0 = b0[n][x];
                        v = (1 - f[i]) * da[x] * cbv + (f[i] - q[i]) * a0 * b0[c][x] + q[i] * ((1 - a0) * cs + a0 * m);
                    } else {
                        v = q[i] * (1 - ab) * cs + q[i] * ab * m + (1 - q[i]) * ab * cbv;
                    }
                    dst.c[c][x] = v / ao[i];
                }
            }
        }
        std::memcpy(da, ao.data(), static_cast<std::size_t>(wr) * sizeof(float));
        if (spec.excluded)
            for (std::size_t i = 0; i < spec.excluded->size(); ++i)
                std::memcpy(dst.c[(*spec.excluded)[i]], kept[i].data(), static_cast<std::size_t>(wr) * sizeof(float));
    }
}

namespace {

// Runs `f`, which puts `s` into `acc` over `a`, in a space of `gamma`
// over linear light (the document's sRGB values decoded, then raised to
// 1 / gamma, and back), over the pixels `where` (over `s`'s area) holds.
template <typename F>
void through_gamma(Tile& s, Tile& acc, const psd::Rect& a, const float* where, float gamma, F&& f) {
    const int n = s.color_channels(), w = static_cast<int>(a.width());
    const std::size_t sw = static_cast<std::size_t>(s.width());
    const float k = 1 / gamma;
    auto held = [&](int y) {
        return where + static_cast<std::size_t>(y - s.area().top) * sw +
               static_cast<std::size_t>(a.left - s.area().left);
    };
    auto to_space = [k, w](float* v, const float* al) {
        for (int x = 0; x < w; ++x)
            if (al[x] > 0) v[x] = std::pow(color::srgb_to_linear(v[x]), k);
    };
    Rows src, dst;
    for (int y = a.top; y < a.bottom; ++y) {
        src.at(s, y, a.left);
        dst.at(acc, y, a.left);
        for (int c = 0; c < n; ++c) {
            to_space(src.c[c], held(y));
            to_space(dst.c[c], held(y));
        }
    }
    f();
    for (int y = a.top; y < a.bottom; ++y) {
        dst.at(acc, y, a.left);
        const float* h = held(y);
        for (int c = 0; c < n; ++c)
            for (int x = 0; x < w; ++x)
                if (h[x] > 0) dst.c[c][x] = color::linear_to_srgb(std::pow(std::max(dst.c[c][x], 0.0f), gamma));
    }
}

// Blends `s` into `acc` in a space of `gamma`, over the pixels `s` covers.
void blend_through_gamma(Tile& s, Tile& acc, const BlendSpec& spec, float gamma) {
    const psd::Rect a = intersect(s.area(), acc.area());
    if (a.empty()) return;
    through_gamma(s, acc, a, s.alpha(), gamma, [&] { blend(s, acc, spec); });
}

// Copies the area of `from` into `to` (both cover it).
void copy_area(const Tile& from, Tile& to, const psd::Rect& area) {
    const int w = static_cast<int>(area.width());
    Rows a, b;
    for (int y = area.top; y < area.bottom; ++y) {
        a.at(from, y, area.left);
        b.at(to, y, area.left);
        for (int c = 0; c <= from.color_channels(); ++c)
            std::memcpy(b.c[c], a.c[c], static_cast<std::size_t>(w) * sizeof(float));
    }
}

}  // namespace

Tile& Worker::Lease::take(const psd::Rect& area, int channels) {
    if (w_.used_ == w_.pool_.size()) w_.pool_.push_back(std::make_unique<Tile>());
    Tile& t = *w_.pool_[w_.used_++];
    t.reset(area, channels);
    return t;
}

void Worker::read_plane(const psd::Channel* channel, const psd::Rect& where, const psd::Rect& area, float outside,
                        float* out, std::size_t stride) {
    const int w = static_cast<int>(area.width()), h = static_cast<int>(area.height());
    for (int y = 0; y < h; ++y) std::fill_n(out + static_cast<std::size_t>(y) * stride, w, outside);
    if (!channel) return;
    const psd::PlaneFormat& f = channel->format();
    const psd::Rect plane{where.top, where.left,
                          static_cast<std::int32_t>(where.top + std::min<std::int64_t>(f.height, where.height())),
                          static_cast<std::int32_t>(where.left + std::min<std::int64_t>(f.width, where.width()))};
    const psd::Rect r = intersect(plane, area);
    if (r.empty()) return;
    auto& reader = readers_[channel];
    if (!reader) reader = channel->row_reader();
    const std::size_t rb = f.row_bytes();
    const int rows = static_cast<int>(r.height());
    bytes_.resize(rb * static_cast<std::size_t>(rows));
    reader->read_rows(r.top - where.top, rows, bytes_.data(), rb);
    const int x0 = r.left - where.left, n = static_cast<int>(r.width());
    const float k16 = plan_.precision == Precision::Bits16 ? 32768.0f / 65535.0f : 1.0f / 65535.0f;
    const float s16 = plan_.precision == Precision::Bits16 ? 1.0f / 32768.0f : 1.0f;
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* src = bytes_.data() + static_cast<std::size_t>(y) * rb;
        float* d = out + static_cast<std::size_t>(r.top - area.top + y) * stride + (r.left - area.left);
        switch (f.depth) {
            case 1:
                for (int x = 0; x < n; ++x) d[x] = (src[(x0 + x) >> 3] >> (7 - ((x0 + x) & 7))) & 1 ? 1.0f : 0.0f;
                break;
            case 8:
                for (int x = 0; x < n; ++x) d[x] = src[x0 + x] * (1.0f / 255.0f);
                break;
            case 16:
                for (int x = 0; x < n; ++x) {
                    std::uint16_t v;
                    std::memcpy(&v, src + 2 * (x0 + x), 2);
                    d[x] = plan_.precision == Precision::Bits16 ? std::floor(v * k16 + 0.5f) * s16 : v * k16;
                }
                break;
            default:
                for (int x = 0; x < n; ++x) {
                    float v;
                    std::memcpy(&v, src + 4 * (x0 + x), 4);
                    // Not a number and infinities read as 0 (tested on the bits:
                    // this file is compiled for finite arithmetic).
                    std::uint32_t bits;
                    std::memcpy(&bits, &v, 4);
                    d[x] = (bits & 0x7F800000u) == 0x7F800000u ? 0.0f : v;
                }
                break;
        }
    }
}

void Worker::load_pixels(const Node& n, Tile& s) {
    const psd::Rect& a = s.area();
    if (n.solid) {
        for (int c = 0; c < s.color_channels(); ++c)
            std::fill_n(s.plane(c), s.plane_size(), (*n.solid)[static_cast<std::size_t>(c)]);
        std::fill_n(s.alpha(), s.plane_size(), 1.0f);
        return;
    }
    const std::size_t stride = static_cast<std::size_t>(s.width());
    for (int c = 0; c < s.color_channels(); ++c)
        read_plane(n.color[static_cast<std::size_t>(c)], n.bounds, a, 0.0f, s.plane(c), stride);
    if (n.alpha) {
        read_plane(n.alpha, n.bounds, a, 0.0f, s.alpha(), stride);
    } else {
        float* al = s.alpha();
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                const int dy = a.top + y, dx = a.left + x;
                al[static_cast<std::size_t>(y) * stride + x] =
                    dy >= n.bounds.top && dy < n.bounds.bottom && dx >= n.bounds.left && dx < n.bounds.right ? 1.0f
                                                                                                             : 0.0f;
            }
    }
    if (n.unmatte) {
        // The merged image holds colour blended over white.
        const auto* al = reinterpret_cast<const std::uint8_t*>(s.alpha());
        for (int c = 0; c < s.color_channels(); ++c)
            imaging::remove_matte(reinterpret_cast<std::uint8_t*>(s.plane(c)), al, s.plane_size(), sizeof(float),
                                  SampleType::Float32, psd::matte_level(plan_.mode, c));
    }
}

void Worker::lay_stored_pixels(const Node& n, Tile& s) {
    if (!n.vector_mask || !n.vector_mask->coverage) return;
    const VectorMask& v = *n.vector_mask;
    const psd::Rect r = intersect(v.coverage_rect, s.area());
    if (r.empty()) return;
    // The stored pixels (coverage c) over the fill that the mask's density
    // d lets through beyond them, 1 - d: of coverage 1 - d + d c, which the
    // mask gives the layer, and of colour (c S + (1 - c)(1 - d) F) / that.
    const int w = static_cast<int>(r.width()), h = static_cast<int>(r.height()), channels = s.color_channels();
    const std::size_t plane = static_cast<std::size_t>(w) * h;
    std::vector<float> cover(plane), stored(plane);
    read_plane(v.coverage, v.coverage_rect, r, 0.0f, cover.data(), static_cast<std::size_t>(w));
    const float beyond = 1 - v.density;
    for (int c = 0; c < channels; ++c) {
        read_plane(n.color[static_cast<std::size_t>(c)], v.coverage_rect, r, 0.0f, stored.data(),
                   static_cast<std::size_t>(w));
        for (int y = 0; y < h; ++y) {
            float* fill = s.row(c, r.top - s.area().top + y) + (r.left - s.area().left);
            const float* cv = cover.data() + static_cast<std::size_t>(y) * w;
            const float* st = stored.data() + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                const float k = cv[x], total = k + (1 - k) * beyond;
                if (total > 0) fill[x] = (k * st[x] + (1 - k) * beyond * fill[x]) / total;
            }
        }
    }
}

bool Worker::mask(const Node& n, const psd::Rect& area, std::vector<float>& out, bool with_outline, Masks which) {
    // A mask that hides the effects hides the layer with them: it shapes
    // neither.
    auto asked = [&](bool hides) { return which == Masks::All || (which == Masks::Hiding) == (hides && n.effects); };
    const bool user = n.user_mask && asked(n.user_mask_hides_effects);
    const bool vector = asked(n.vector_mask_hides_effects);
    const bool clip = n.clip && which != Masks::Hiding;
    const VectorMask* outline = with_outline && which != Masks::Hiding && n.outline ? &*n.outline : nullptr;
    if (!user && !clip && !(vector && n.vector_mask) && !outline) return false;
    const int w = static_cast<int>(area.width()), h = static_cast<int>(area.height());
    out.assign(static_cast<std::size_t>(w) * h, 1.0f);
    std::vector<float> padded, plane;
    auto apply = [&](int reach, double radius, float density, bool invert, auto&& fill) {
        const psd::Rect big = inflate(area, reach);
        const int pw = static_cast<int>(big.width()), ph = static_cast<int>(big.height());
        padded.resize(static_cast<std::size_t>(pw) * ph);
        fill(big, padded.data(), static_cast<std::size_t>(pw));
        if (invert)
            for (float& v : padded) v = 1 - v;
        const std::vector<float>* m = &padded;
        if (reach > 0) {
            imaging::feather_blur(padded, w, h, reach, radius, plane);
            m = &plane;
        }
        for (std::size_t y = 0; y < static_cast<std::size_t>(h); ++y)
            for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
                const float v = reach > 0 ? (*m)[y * w + x] : (*m)[y * pw + x];
                out[y * w + x] *= density * v + (1 - density);
            }
    };
    if (user) {
        const UserMask& u = *n.user_mask;
        const int reach = imaging::feather_reach(u.feather);
        apply(reach, u.feather, u.density, false, [&](const psd::Rect& big, float* dst, std::size_t stride) {
            read_plane(u.channel, u.rect, big, u.default_value, dst, stride);
        });
    }
    if (clip) {
        const psd::Rect r = intersect(*n.clip, area);
        for (int y = 0; y < h; ++y) {
            float* row = out.data() + static_cast<std::size_t>(y) * w;
            const int dy = area.top + y;
            if (r.empty() || dy < r.top || dy >= r.bottom) {
                std::fill_n(row, w, 0.0f);
                continue;
            }
            std::fill_n(row, r.left - area.left, 0.0f);
            std::fill(row + (r.right - area.left), row + w, 0.0f);
        }
    }
    for (const VectorMask* vm : {vector && n.vector_mask ? &*n.vector_mask : nullptr, outline}) {
        if (!vm) continue;
        const VectorMask& v = *vm;
        const int reach = imaging::feather_reach(v.feather);
        apply(reach, v.feather, v.density, v.invert,
              [&](const psd::Rect& big, float* dst, std::size_t stride) {
                  if (v.coverage)
                      read_plane(v.coverage, v.coverage_rect, big, 0.0f, dst, stride);
                  else
                      v.path->render(big, dst, stride);
              });
    }
    return true;
}

void Worker::content(const Node& n, Tile& s, Backdrops backdrops, bool& fill_done) {
    fill_done = false;
    switch (n.kind) {
        case Node::Kind::Pixels:
            if (n.content)
                n.content->render(s);
            else
                load_pixels(n, s);
            if (n.stored_within) lay_stored_pixels(n, s);
            break;
        case Node::Kind::Group:
            // An isolated group starts from transparency, which its
            // layers' shallow knockouts reveal; deep ones reach the
            // document's background still.
            s.clear();
            composite_list(n.children, s, {nullptr, backdrops.deep});
            break;
        default:
            s.clear();
            break;
    }
    if (n.clipped.empty() || !n.clip_as_group) return;
    // Blend clipped layers as a group: they composite onto the base's
    // colour inside the base's shape, which they never extend; the base's
    // fill only weighs its own pixels.
    Lease lease(*this);
    const psd::Rect& a = s.area();
    Tile& sub = lease.take(a, s.color_channels());
    copy_area(s, sub, a);
    float* sa = sub.alpha();
    for (std::size_t i = 0; i < sub.plane_size(); ++i) sa[i] = s.alpha()[i] > 0 ? n.fill : 0.0f;
    Tile& start = lease.take(a, s.color_channels());
    copy_area(sub, start, a);
    composite_list(n.clipped, sub, {&start, backdrops.deep});
    float* out = s.alpha();
    for (int c = 0; c < s.color_channels(); ++c) std::memcpy(s.plane(c), sub.plane(c), s.plane_size() * sizeof(float));
    for (std::size_t i = 0; i < s.plane_size(); ++i) out[i] *= sa[i];
    fill_done = true;
}

void Worker::composite_list(const std::vector<Node>& nodes, Tile& acc, Backdrops backdrops, std::size_t first) {
    for (std::size_t i = first; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (!n.visible) continue;
        if (n.run && !acc.area().empty()) {
            // A run of plain adjustments, folded into one.
            n.run->adjust(acc);
            quantize(acc, acc.area(), plan_.precision);
            i += n.run_length - 1;
            continue;
        }
        composite_node(n, acc, backdrops, false);
    }
}

void Worker::composite_node(const Node& n, Tile& acc, Backdrops backdrops, bool solo) {
    const psd::Rect a = intersect(acc.area(), n.extent);
    if (a.empty() || n.kind == Node::Kind::Nothing) return;
    const int channels = acc.color_channels();
    Lease lease(*this);
    std::vector<float> m;
    const bool masked = mask(n, a, m, false, Masks::Shaping);

    if (n.kind == Node::Kind::Group && !n.isolated && !solo) {
        // Pass through: the children composite straight onto the backdrop,
        // and opacity and mask fade their whole effect.
        bool knocks = false;
        for (const Node& c : n.children) knocks = knocks || c.knockout != Knockout::None;
        if (!masked && n.opacity >= 1 && n.fill >= 1 && !n.blend_if && n.excluded_channels.empty()) {
            Tile* start = nullptr;
            if (knocks) {
                start = &lease.take(a, channels);
                copy_area(acc, *start, a);
            }
            composite_list(n.children, acc, {knocks ? start : backdrops.shallow, backdrops.deep});
            clip_to_group(n, a, acc, backdrops);
            return;
        }
        // The children work on a copy of the backdrop (which stays what
        // they knock out to); the result is faded in by opacity and mask.
        Tile& work = lease.take(a, channels);
        copy_area(acc, work, a);
        composite_list(n.children, work, {knocks ? &acc : backdrops.shallow, backdrops.deep});
        if (n.fill < 1) reduce_fill(n, a, acc, work);
        fade_in(acc, work, a, n.opacity, masked ? m.data() : nullptr, &n);
        clip_to_group(n, a, acc, backdrops);
        quantize(acc, a, plan_.precision);
        return;
    }

    if (n.kind == Node::Kind::Adjustment) {
        adjust_area(n, a, masked ? m.data() : nullptr, acc);
        if (!n.clipped.empty()) {
            // Layers clipped to an adjustment take its mask as their shape.
            std::vector<float> shape = masked ? std::move(m) : std::vector<float>(a.width() * a.height(), 1.0f);
            clip_each(n, shape, a, acc, backdrops, n.opacity);
        }
        return;
    }

    Tile& s = lease.take(a, channels);
    bool fill_done = false;
    content(n, s, backdrops, fill_done);
    // The base's shape, for layers clipped to it without grouping.
    std::vector<float> shape;
    // Without "transparency shapes layer" the pixels' transparency acts as
    // fill (inside the blend, under the modes that take fill there): only
    // the masks shape the layer, and so what it knocks out.
    std::vector<float> interior;
    if (!n.transparency_shapes && !n.dissolve && !solo && !fill_done) {
        interior.assign(s.alpha(), s.alpha() + s.plane_size());
        std::fill_n(s.alpha(), s.plane_size(), 1.0f);
    }
    if (masked) {
        float* al = s.alpha();
        for (std::size_t i = 0; i < s.plane_size(); ++i) al[i] *= m[i];
    }
    if (n.blend_if && !solo) {
        const int w = static_cast<int>(a.width());
        Rows src, dst;
        for (int y = a.top; y < a.bottom; ++y) {
            src.at(s, y, a.left);
            dst.at(acc, y, a.left);
            for (int x = 0; x < w; ++x)
                if (src.c[channels][x] > 0)
                    src.c[channels][x] *= blend_if_weight(*n.blend_if, src.c, dst.c, x, channels);
        }
    }
    if (!n.clip_as_group && !n.clipped.empty()) {
        shape.assign(s.alpha(), s.alpha() + s.plane_size());
        for (std::size_t i = 0; i < interior.size(); ++i) shape[i] *= interior[i];
    }
    // Clipped layers that keep their own modes still paint only the base's
    // shape, as they would blended as a group: within it they blend over
    // what the base made of what lies beneath, and what the base draws
    // beside its shape (a stroke's outer part) keeps its share of each
    // pixel. (Layers whose transparency acts as fill, text blended through
    // its gamma, and a base that dissolves by its opacity or knocks out,
    // hold them to their shape plainly.)
    const bool own_clips = !shape.empty() && interior.empty() &&
                           (solo || (n.blend_gamma == 1 && n.mode != BlendMode::Dissolve && n.knockout == Knockout::None));

    BlendSpec spec;
    spec.mode = solo ? BlendMode::Normal : n.mode;
    spec.opacity = n.opacity;
    spec.fill = fill_done ? 1.0f : n.fill;
    spec.knockout = solo ? Knockout::None : n.knockout;
    spec.backdrop = spec.knockout == Knockout::Deep ? backdrops.deep : backdrops.shallow;
    spec.dissolve = n.dissolve;
    spec.seed = 0;
    spec.excluded = n.excluded_channels.empty() || solo ? nullptr : &n.excluded_channels;
    spec.precision = plan_.precision;
    spec.cmyk = plan_.mode == psd::ColorMode::CMYK && channels == 4;
    spec.interior = interior.empty() ? nullptr : interior.data();
    // The masks that hide the layer with its effects.
    std::vector<float> hiding;
    const bool hidden = n.effects && mask(n, a, hiding, false, Masks::Hiding);
    if (n.effects) {
        // The layer with its effects composites onto a copy of what lies
        // beneath; the layer's opacity and the masks that hide it then fade
        // the whole in (at full opacity the copy would only be copied back).
        // Channels the layer leaves as they are stay so under its effects.
        const bool faded = n.opacity < 1 || hidden || spec.excluded;
        Tile& work = faded ? lease.take(a, channels) : acc;
        if (faded) copy_area(acc, work, a);
        const KeptEffects& kept = effects_of(n, a);
        // The layer's shape over the area.
        const float* cover = kept.cover.data() + static_cast<std::size_t>(a.top - kept.area.top) * a.width();
        spec.opacity = 1;
        // A layer blended normally over its whole fill, with nothing kept
        // of what lies beneath, hides the effects below it where it
        // covers wholly.
        const bool inner = has_stage(*n.effects, FxStage::Interior);
        // An inner bevel colours the layer's own pixels: as if they covered
        // wholly, like the interior effects, before their shape fades them
        // in (at a partly covered edge it shades the layer's colour, not
        // what shows through beside it).
        const bool shaded = shades_within(kept);
        const bool replaces = !inner && spec.mode == BlendMode::Normal && spec.fill >= 1 && !spec.dissolve &&
                              spec.knockout == Knockout::None && !spec.excluded && !spec.interior;
        draw_effects(kept, FxStage::Below, a, work, nullptr, replaces ? s.alpha() : nullptr);
        // What lies beneath the layer, for an interior coat that takes its
        // place and lets it show through (a stroke's inner part, faded or
        // in another mode): kept before the stroke's outer part, which lies
        // beside that one, is drawn; nothing, for a layer blended with its
        // interior effects as a group.
        const Tile* beneath = nullptr;
        if (inner) {
            const std::size_t si = static_cast<std::size_t>(FxStage::Interior);
            const auto& coats = kept.stages[si];
            if (std::any_of(coats.begin(), coats.begin() + static_cast<std::ptrdiff_t>(kept.counts[si]),
                            [](const KeptCoat& c) {
                                return c.replaces_layer && (c.opacity < 1 || c.mode != BlendMode::Normal);
                            })) {
                Tile& below = lease.take(a, channels);
                if (n.interior_as_group)
                    below.clear();
                else
                    copy_area(work, below, a);
                beneath = &below;
            }
        }
        // A stroke's outer part takes what the layer's pixels leave open
        // beside them: with interior effects, those colour the whole shape
        // (faded by the fill only when blended with the layer as a group).
        const float* over = inner ? cover : s.alpha();
        const float over_fill = inner && !n.interior_as_group ? 1.0f : spec.fill;
        std::vector<float> taken;
        if (own_clips && has_stage(*n.effects, FxStage::Behind)) {
            // What the layers clipped to it cover of its shape takes its
            // share of each pixel along with the layer's own.
            Tile& alone = lease.take(a, channels);
            alone.clear();
            clip_within(n, shape, cover, a, alone, {});
            taken.resize(alone.plane_size());
            const float* ca = alone.alpha();
            for (std::size_t i = 0; i < taken.size(); ++i)
                taken[i] = over[i] * (1 - (1 - over_fill) * (1 - std::clamp(ca[i], 0.0f, 1.0f)));
            draw_effects(kept, FxStage::Behind, a, work, nullptr, nullptr, taken.data(), 1.0f);
        } else {
            draw_effects(kept, FxStage::Behind, a, work, nullptr, nullptr, over, over_fill);
        }
        bool shaded_inside = false;
        // Text fades in by its shape through its gamma, as it blends.
        const auto fade_by_shape = [&](Tile& whole) {
            if (n.blend_gamma != 1 && !solo)
                through_gamma(whole, work, a, cover, n.blend_gamma, [&] { fade_in(work, whole, a, 1, cover); });
            else
                fade_in(work, whole, a, 1, cover);
        };
        if (inner || shaded || own_clips) {
            // The interior effects colour what the layer covers as if it
            // covered it wholly (so that none of the layer's own colour
            // shows through a partly covered edge), and the layer's shape
            // then fades the result in.
            float* al = s.alpha();
            for (std::size_t i = 0; i < s.plane_size(); ++i)
                al[i] = cover[i] > 0 ? std::min(1.0f, al[i] / cover[i]) : 0.0f;
            Tile& inside = lease.take(a, channels);
            if (n.interior_as_group && inner) {
                // Blended as a group: the layer's pixels and its interior
                // effects make one layer of their own, which the fill
                // opacity and the blend mode then take together.
                inside.clear();
                BlendSpec own;
                own.precision = spec.precision;
                own.cmyk = spec.cmyk;
                blend(s, inside, own);
                draw_effects(kept, FxStage::Interior, a, inside, cover, nullptr, nullptr, 1, Coats::All, beneath);
                if (shaded || own_clips) {
                    // The group as if it covered wholly, over a copy of
                    // what lies beneath, is shaded there (and takes the
                    // layers clipped to it) before the shape fades it in
                    // (as blending it at its coverage would).
                    Tile& whole = lease.take(a, channels);
                    copy_area(work, whole, a);
                    blend(inside, whole, spec);
                    if (shaded)
                        draw_effects(kept, FxStage::Above, a, whole, cover, nullptr, nullptr, 1, Coats::WithinShape);
                    shaded_inside = shaded;
                    if (own_clips) clip_within(n, shape, cover, a, whole, backdrops);
                    fade_by_shape(whole);
                } else {
                    float* ia = inside.alpha();
                    for (std::size_t i = 0; i < inside.plane_size(); ++i) ia[i] *= cover[i];
                    if (n.blend_gamma != 1 && !solo)
                        blend_through_gamma(inside, work, spec, n.blend_gamma);
                    else
                        blend(inside, work, spec);
                }
            } else {
                copy_area(work, inside, a);
                blend(s, inside, spec);
                if (inner)
                    draw_effects(kept, FxStage::Interior, a, inside, cover, nullptr, nullptr, 1, Coats::All, beneath);
                if (shaded)
                    draw_effects(kept, FxStage::Above, a, inside, cover, nullptr, nullptr, 1, Coats::WithinShape);
                shaded_inside = shaded;
                if (own_clips) clip_within(n, shape, cover, a, inside, backdrops);
                fade_by_shape(inside);
            }
        } else if (n.blend_gamma != 1 && !solo) {
            // Text blends through its gamma over what its effects drew
            // beneath it (a stroke's outer part, a shadow) as over any
            // backdrop, and with what they draw within it.
            blend_through_gamma(s, work, spec, n.blend_gamma);
        } else {
            blend(s, work, spec);
        }
        draw_effects(kept, FxStage::Above, a, work, cover, nullptr, nullptr, 1,
                     shaded_inside ? Coats::Beside : Coats::All);
        if (faded) fade_in(acc, work, a, n.opacity, hidden ? hiding.data() : nullptr, spec.excluded ? &n : nullptr, false);
    } else if (own_clips) {
        // The base as if it covered wholly, the clipped layers over it,
        // and the base's shape and opacity fading the whole in.
        Tile& region = lease.take(a, channels);
        copy_area(acc, region, a);
        float* al = s.alpha();
        for (std::size_t i = 0; i < s.plane_size(); ++i) al[i] = shape[i] > 0 ? 1.0f : 0.0f;
        spec.opacity = 1;
        blend(s, region, spec);
        quantize(region, a, plan_.precision);
        clip_within(n, shape, shape.data(), a, region, backdrops);
        fade_in(acc, region, a, n.opacity, shape.data());
    } else {
        if (n.blend_gamma != 1 && !solo)
            blend_through_gamma(s, acc, spec, n.blend_gamma);
        else
            blend(s, acc, spec);
    }
    quantize(acc, a, plan_.precision);

    if (!shape.empty() && !own_clips) {
        for (std::size_t i = 0; hidden && i < shape.size(); ++i) shape[i] *= hiding[i];
        clip_each(n, shape, a, acc, backdrops, n.opacity);
    }
}

// A pass-through group's fill, over what its children made of the
// backdrop (`work`, of `acc`). Photoshop's result lies between the whole
// effect faded by the fill and the group composited on its own at that
// fill, nearer the first where the group covers more:
//   result = lerp(lerp(B, P, f), B + f (I - B), (1 - f) / (1 + αI))
// with B the backdrop, P the children over it, I the children alone
// (of coverage αI), all premultiplied. Both ends agree for normal
// layers; they differ for the modes that compare with the backdrop.
void Worker::reduce_fill(const Node& n, const psd::Rect& a, const Tile& acc, Tile& work) {
    const int channels = acc.color_channels();
    Lease lease(*this);
    Tile& alone = lease.take(a, channels);
    alone.clear();
    composite_list(n.children, alone, {});
    Tile& faded = lease.take(a, channels);
    copy_area(acc, faded, a);
    fade_in(faded, work, a, n.fill, nullptr);
    Tile& own = lease.take(a, channels);
    copy_area(acc, own, a);
    BlendSpec spec;
    spec.fill = n.fill;
    spec.precision = plan_.precision;
    spec.cmyk = plan_.mode == psd::ColorMode::CMYK && channels == 4;
    blend(alone, own, spec);
    std::vector<float> weight(alone.plane_size());
    const float* aa = alone.alpha();
    for (std::size_t i = 0; i < weight.size(); ++i) weight[i] = (1 - n.fill) / (1 + aa[i]);
    fade_in(faded, own, a, 1, weight.data());
    copy_area(faded, work, a);
}

void Worker::adjust_area(const Node& n, const psd::Rect& a, const float* weight, Tile& acc) {
    if (!n.content || a.empty()) return;
    if (!weight && !n.blend_if && n.excluded_channels.empty() && n.mode == BlendMode::Normal &&
        n.opacity * n.fill >= 1 && a == acc.area()) {
        // Nothing to blend: the adjusted colour replaces the colour.
        n.content->adjust(acc);
        quantize(acc, a, plan_.precision);
        return;
    }
    Lease lease(*this);
    const int channels = acc.color_channels(), w = static_cast<int>(a.width());
    Tile& adjusted = lease.take(a, channels);
    copy_area(acc, adjusted, a);
    n.content->adjust(adjusted);
    // The modes that mix whole pixels take the adjusted colour as the
    // layer's (CMYK keeps the backdrop's black, except for luminosity).
    // Blend If takes the adjusted colour as "this layer" and the colour
    // beneath as "underlying"; excluded channels keep the colour beneath.
    const bool whole = is_nonseparable(n.mode) && channels >= 3;
    const bool cmyk = plan_.mode == psd::ColorMode::CMYK && channels == 4;
    const std::array<bool, 16> keep = kept_channels(n);
    Rows now, adj;
    with_separable(is_separable(n.mode) ? n.mode : BlendMode::Normal, plan_.precision, [&](auto op) {
        for (int y = a.top; y < a.bottom; ++y) {
            now.at(acc, y, a.left);
            adj.at(adjusted, y, a.left);
            const float* mr = weight ? weight + static_cast<std::size_t>(y - a.top) * w : nullptr;
            for (int x = 0; x < w; ++x) {
                // Dissolve: the adjusted colour whole or not at all, as
                // often as the opacity says (the mask still weighs it).
                float t = n.dissolve ? (noise(a.left + x, y, 0) < n.opacity * n.fill ? 1.0f : 0.0f)
                                     : n.opacity * n.fill;
                if (mr) t *= mr[x];
                if (n.blend_if && t > 0) t *= blend_if_weight(*n.blend_if, adj.c, now.c, x, channels);
                if (!whole) {
                    for (int c = 0; c < channels; ++c)
                        if (!keep[static_cast<std::size_t>(c)])
                            now.c[c][x] += t * (op(now.c[c][x], adj.c[c][x]) - now.c[c][x]);
                    continue;
                }
                if (t <= 0) continue;
                const Rgb cb{now.c[0][x], now.c[1][x], now.c[2][x]}, cs{adj.c[0][x], adj.c[1][x], adj.c[2][x]};
                const Rgb r = blend_nonseparable(n.mode, cb, cs);
                for (int c = 0; c < 3; ++c)
                    if (!keep[static_cast<std::size_t>(c)])
                        now.c[c][x] += t * (r[static_cast<std::size_t>(c)] - now.c[c][x]);
                if (cmyk && n.mode == BlendMode::Luminosity && !keep[3])
                    now.c[3][x] += t * (adj.c[3][x] - now.c[3][x]);
            }
        }
        return 0;
    });
    quantize(acc, a, plan_.precision);
}

psd::Rect Worker::effect_shape(const Node& n, const psd::Rect& area, Floats& out) {
    const std::size_t stride = static_cast<std::size_t>(area.width());
    // Each way below writes every value.
    out.resize(stride * static_cast<std::size_t>(area.height()));
    psd::Rect support = area;
    if (!n.transparency_shapes) {
        // Effects throughout the layer, where its masks leave it.
        std::fill(out.begin(), out.end(), 1.0f);
    } else if (n.kind == Node::Kind::Pixels && n.fill_layer) {
        // Its bounds (the whole plane for a fill drawn from its settings),
        // then its outline and masks.
        std::fill(out.begin(), out.end(), 0.0f);
        const psd::Rect r = intersect(n.content ? n.content->bounds() : n.bounds, area);
        support = r;
        for (int y = r.top; y < r.bottom; ++y)
            std::fill_n(out.data() + static_cast<std::size_t>(y - area.top) * stride + (r.left - area.left), r.width(),
                        1.0f);
    } else if (n.kind == Node::Kind::Pixels && !n.content && !n.solid && n.alpha) {
        support = intersect(n.bounds, area);
        read_plane(n.alpha, n.bounds, area, 0.0f, out.data(), stride);
    } else if (n.kind == Node::Kind::Pixels && !n.content && !n.solid) {
        std::fill(out.begin(), out.end(), 0.0f);
        const psd::Rect r = intersect(n.bounds, area);
        support = r;
        for (int y = r.top; y < r.bottom; ++y)
            std::fill_n(out.data() + static_cast<std::size_t>(y - area.top) * stride + (r.left - area.left), r.width(),
                        1.0f);
    } else {
        Lease lease(*this);
        Tile& t = lease.take(area, plan_.channels);
        bool fill_done = false;
        content(n, t, {}, fill_done);
        std::copy(t.alpha(), t.alpha() + t.plane_size(), out.begin());
    }
    std::vector<float> m;
    if (mask(n, area, m, n.fill_layer, Masks::Shaping))
        for (std::size_t i = 0; i < out.size(); ++i) out[i] *= m[i];
    return support;
}

const KeptEffects& Worker::effects_of(const Node& n, const psd::Rect& a) {
    // Within a band, over all its rows (with the columns of `a`).
    psd::Rect area = a;
    if (!band_.empty() && band_.top <= a.top && a.bottom <= band_.bottom)
        area = intersect(psd::Rect{band_.top, a.left, band_.bottom, a.right}, n.extent);
    if (shared_)
        for (const SharedEffects& e : *shared_)
            if (e.node == &n && e.area == area) return e.kept;
    for (std::size_t i = 0; i < kept_used_; ++i)
        if (kept_[i]->node == &n && kept_[i]->area == area) return *kept_[i];
    // Taken before the layer's shape is made, which may draw the effects
    // of layers inside it.
    if (kept_used_ == kept_.size()) kept_.push_back(std::make_unique<KeptEffects>());
    KeptEffects& k = *kept_[kept_used_++];
    draw_kept(n, area, k);
    return k;
}

void Worker::draw_kept(const Node& n, const psd::Rect& area, KeptEffects& k) {
    k.node = &n;
    k.area = area;
    k.counts = {};
    const psd::Rect padded = inflate(area, n.effects->read_reach());
    Floats fx_shape =
        fx_storage_.take(static_cast<std::size_t>(padded.width()) * static_cast<std::size_t>(padded.height()));
    const psd::Rect support = effect_shape(n, padded, fx_shape);
    const std::size_t w = static_cast<std::size_t>(area.width()), pw = static_cast<std::size_t>(padded.width());
    const std::size_t size = w * static_cast<std::size_t>(area.height());
    k.cover.resize(size);
    for (std::size_t y = 0; y < static_cast<std::size_t>(area.height()); ++y)
        std::copy_n(fx_shape.data() + (y + static_cast<std::size_t>(area.top - padded.top)) * pw +
                        static_cast<std::size_t>(area.left - padded.left),
                    w, k.cover.data() + y * w);
    for (FxStage stage : {FxStage::Below, FxStage::Behind, FxStage::Interior, FxStage::Above}) {
        if (!has_stage(*n.effects, stage)) continue;
        const std::size_t si = static_cast<std::size_t>(stage);
        paint_effects(
            *n.effects, stage, fx_shape.data(), padded, area,
            [&](const FxCoat& c) {
                // Only where the coat covers anything: elsewhere it changes nothing.
                if (c.used.empty()) return;
                std::vector<KeptCoat>& list = k.stages[si];
                if (k.counts[si] == list.size()) list.emplace_back();
                KeptCoat& kc = list[k.counts[si]++];
                kc.mode = c.mode;
                kc.opacity = c.opacity;
                kc.color = c.color;
                kc.within_shape = c.within_shape;
                kc.replaces_layer = c.replaces_layer;
                kc.used = c.used;
                if (c.storage && c.storage->data() == c.coverage && c.storage->size() == size)
                    kc.coverage.swap(*c.storage);
                else
                    kc.coverage.assign(c.coverage, c.coverage + size);
                kc.has_colors = c.colors != nullptr;
                if (c.colors) kc.colors = *c.colors;
            },
            &fx_storage_, &support);
    }
    fx_storage_.give(fx_shape);
}

void Worker::begin_band(const psd::Rect& band) {
    // Strips of the same band take what was drawn for it.
    if (band == band_) return;
    band_ = band;
    kept_used_ = 0;
}

void Worker::draw_effects(const KeptEffects& k, FxStage stage, const psd::Rect& a, Tile& work, const float* cover,
                          const float* hidden, const float* over, float over_fill, Coats which,
                          const Tile* beneath) {
    // The kept planes from the rows of `a` on.
    const std::size_t offset = static_cast<std::size_t>(a.top - k.area.top) * static_cast<std::size_t>(a.width());
    const std::size_t si = static_cast<std::size_t>(stage);
    std::vector<float> scaled;
    for (std::size_t ci = 0; ci < k.counts[si]; ++ci) {
        const KeptCoat& kc = k.stages[si][ci];
        if (which != Coats::All && kc.within_shape != (which == Coats::WithinShape)) continue;
        FxCoat coat;
        coat.mode = kc.mode;
        coat.opacity = kc.opacity;
        coat.color = kc.color;
        coat.coverage = kc.coverage.data() + offset;
        coat.used = intersect(kc.used, a);
        coat.within_shape = kc.within_shape;
        if (coat.used.empty()) continue;
        if (coat.within_shape && cover && is_separable(coat.mode) && coat.mode != BlendMode::Dissolve &&
            !kc.has_colors && !(plan_.mode == psd::ColorMode::CMYK && work.color_channels() == 4)) {
            blend_within(coat, cover, a, work);
            continue;
        }
        if (cover && (stage == FxStage::Interior || which == Coats::WithinShape)) {
            // Coverage within the layer's shape, as a share of it.
            scaled.assign(coat.coverage, coat.coverage + a.width() * a.height());
            for (std::size_t i = 0; i < scaled.size(); ++i)
                scaled[i] = cover[i] > 0 ? std::min(1.0f, scaled[i] / cover[i]) : 0.0f;
            coat.coverage = scaled.data();
        } else if (over) {
            // Coverage beside the pixels blended next, as a share of what
            // they leave open.
            scaled.assign(coat.coverage, coat.coverage + a.width() * a.height());
            for (std::size_t i = 0; i < scaled.size(); ++i) {
                const float open = 1 - std::clamp(over[i] * over_fill, 0.0f, 1.0f);
                scaled[i] = open > 0 ? std::min(1.0f, scaled[i] / open) : 0.0f;
            }
            coat.coverage = scaled.data();
        }
        // Opaque and in the normal mode, a coat that takes the layer's place
        // hides it wherever it lies: blended over it, it gives the same.
        if (kc.replaces_layer && beneath && stage == FxStage::Interior &&
            (coat.opacity < 1 || coat.mode != BlendMode::Normal)) {
            // What lies beneath with the coat over it wherever the coat
            // lies at all, then the layer moved towards that by the coat's
            // share of each pixel.
            Lease lease(*this);
            Tile& under = lease.take(coat.used, work.color_channels());
            copy_area(*beneath, under, coat.used);
            const int w = static_cast<int>(a.width()), uw = static_cast<int>(coat.used.width());
            std::vector<float> whole(static_cast<std::size_t>(w) * a.height(), 0.0f);
            std::vector<float> share(static_cast<std::size_t>(uw) * coat.used.height());
            for (int y = coat.used.top; y < coat.used.bottom; ++y)
                for (int x = coat.used.left; x < coat.used.right; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y - a.top) * w + (x - a.left);
                    whole[i] = coat.coverage[i] > 0 ? 1.0f : 0.0f;
                    share[static_cast<std::size_t>(y - coat.used.top) * uw + (x - coat.used.left)] = coat.coverage[i];
                }
            FxCoat full = coat;
            full.coverage = whole.data();
            paint_coat(full, kc, offset, a, under, nullptr);
            fade_in(work, under, coat.used, 1, share.data());
            continue;
        }
        paint_coat(coat, kc, offset, a, work, hidden);
    }
}

void Worker::paint_coat(const FxCoat& coat, const KeptCoat& kc, std::size_t offset, const psd::Rect& a, Tile& work,
                        const float* hidden) {
    const BlendMode mode = coat.mode == BlendMode::Dissolve ? BlendMode::Normal : coat.mode;
    const bool cmyk = plan_.mode == psd::ColorMode::CMYK && work.color_channels() == 4;
    if (!kc.has_colors && !cmyk && !is_nonseparable(mode) && !fill_inside(mode)) {
        blend_solid(coat, mode, a, work, hidden);
        return;
    }
    Lease lease(*this);
    Tile& t = lease.take(coat.used, work.color_channels());
    const std::size_t from_w = static_cast<std::size_t>(a.width()), w = static_cast<std::size_t>(t.width());
    const std::size_t at = static_cast<std::size_t>(coat.used.top - a.top) * from_w +
                           static_cast<std::size_t>(coat.used.left - a.left);
    auto rows = [&](const float* from, float* to) {
        for (int y = 0; y < t.height(); ++y)
            std::copy_n(from + at + static_cast<std::size_t>(y) * from_w, w, to + static_cast<std::size_t>(y) * w);
    };
    for (int c = 0; c < t.color_channels(); ++c) {
        const std::size_t i = static_cast<std::size_t>(c);
        if (kc.has_colors && i < kc.colors.size())
            rows(kc.colors[i].data() + offset, t.plane(c));
        else
            std::fill_n(t.plane(c), t.plane_size(), (*coat.color)[i]);
    }
    rows(coat.coverage, t.alpha());
    BlendSpec spec;
    spec.mode = mode;
    // An effect's opacity acts as a layer's fill does: the modes that
    // take fill inside take it into the blend.
    (fill_inside(spec.mode) ? spec.fill : spec.opacity) = coat.opacity;
    spec.precision = plan_.precision;
    spec.cmyk = cmyk;
    blend(t, work, spec);
}

void Worker::blend_solid(const FxCoat& coat, BlendMode mode, const psd::Rect& a, Tile& work, const float* hidden) {
    // One colour over a coverage: blended straight from the coverage, by
    // the same equations as any layer, without a tile of that colour.
    // Pixels the coat misses keep their values; each run of pixels it
    // covers is blended a channel at a time, over whole vectors.
    const int n = work.color_channels(), w = static_cast<int>(coat.used.width());
    const std::size_t from_w = static_cast<std::size_t>(a.width());
    std::vector<float> ao(static_cast<std::size_t>(w)), inv(ao.size()), qs(ao.size());
    with_separable(mode, plan_.precision, [&](auto op) {
        Rows dst;
        for (int y = coat.used.top; y < coat.used.bottom; ++y) {
            dst.at(work, y, coat.used.left);
            const float* cov = coat.coverage + static_cast<std::size_t>(y - a.top) * from_w + (coat.used.left - a.left);
            float* da = dst.c[n];
            // The coat's share of each pixel (never below 0), none where
            // the layer hides it: where it is exactly opaque (a float
            // document's alpha beyond 1 still mixes with what lies beneath).
            float* q = qs.data();
            for (int i = 0; i < w; ++i) q[i] = cov[i] * coat.opacity;
            if (hidden) {
                const float* h = hidden + static_cast<std::size_t>(y - a.top) * from_w + (coat.used.left - a.left);
                for (int i = 0; i < w; ++i) q[i] = h[i] == 1.0f ? 0.0f : q[i];
            }
            for (int x = first_nonzero(q, 0, w); x < w; x = first_nonzero(q, x, w)) {
                const int x0 = x;
                x = first_zero(q, x, w);
                // Over an opaque backdrop the coat only mixes with it, and
                // the backdrop stays opaque.
                int open = 0;
                for (int i = x0; i < x; ++i) open += da[i] != 1.0f ? 1 : 0;
                if (open == 0) {
                    for (int c = 0; c < n; ++c) {
                        const float cs = (*coat.color)[static_cast<std::size_t>(c)];
                        float* dc = dst.c[c];
                        for (int i = x0; i < x; ++i) dc[i] = q[i] * op(dc[i], cs) + (1 - q[i]) * dc[i];
                    }
                    continue;
                }
                // Each pixel's share divides once, for all its channels.
                for (int i = x0; i < x; ++i) {
                    const float ab = da[i];
                    ao[static_cast<std::size_t>(i)] = q[i] + ab - q[i] * ab;
                    inv[static_cast<std::size_t>(i)] = 1 / ao[static_cast<std::size_t>(i)];
                }
                for (int c = 0; c < n; ++c) {
                    const float cs = (*coat.color)[static_cast<std::size_t>(c)];
                    float* dc = dst.c[c];
                    for (int i = x0; i < x; ++i) {
                        const float qi = q[i], ab = da[i], cb = dc[i];
                        dc[i] = (qi * (1 - ab) * cs + qi * ab * op(cb, cs) + (1 - qi) * ab * cb) *
                                inv[static_cast<std::size_t>(i)];
                    }
                }
                std::copy(ao.begin() + x0, ao.begin() + x, da + x0);
            }
        }
        return 0;
    });
}

void Worker::blend_within(const FxCoat& coat, const float* cover, const psd::Rect& a, Tile& work) {
    // A coat over the layer's own pixels: each takes the coat's colour by
    // the share of the pixel's shape the coat covers, as if the pixel were
    // opaque, and covers as far as it did.
    const int n = work.color_channels(), w = static_cast<int>(coat.used.width());
    const std::size_t from_w = static_cast<std::size_t>(a.width());
    // The modes that take fill inside take the coat, its opacity and its
    // coverage, into the blend, as they take a layer's fill.
    auto each = [&](auto mix) {
        Rows dst;
        for (int y = coat.used.top; y < coat.used.bottom; ++y) {
            dst.at(work, y, coat.used.left);
            const std::size_t row = static_cast<std::size_t>(y - a.top) * from_w + (coat.used.left - a.left);
            const float* cov = coat.coverage + row;
            const float* sh = cover + row;
            for (int x = 0; x < w; ++x) {
                if (!(cov[x] > 0) || !(sh[x] > 0) || !(dst.c[n][x] > 0)) continue;
                const float q = std::min(1.0f, cov[x] / sh[x]) * coat.opacity;
                for (int c = 0; c < n; ++c) {
                    const float cs = (*coat.color)[static_cast<std::size_t>(c)], cb = dst.c[c][x];
                    dst.c[c][x] = mix(cb, cs, q);
                }
            }
        }
        return 0;
    };
    if (fill_inside(coat.mode))
        with_fill_inside(coat.mode, plan_.precision, each);
    else
        with_separable(coat.mode, plan_.precision, [&](auto op) {
            return each([&](float cb, float cs, float q) { return cb + q * (op(cb, cs) - cb); });
        });
}

void Worker::clip_to_group(const Node& n, const psd::Rect& a, Tile& acc, Backdrops backdrops) {
    if (n.clipped.empty() || a.empty()) return;
    // The group's own shape: its children's coverage, as if isolated.
    Lease lease(*this);
    Tile& own = lease.take(a, acc.color_channels());
    own.clear();
    composite_list(n.children, own, {});
    std::vector<float> shape(own.alpha(), own.alpha() + own.plane_size());
    std::vector<float> m;
    if (mask(n, a, m))
        for (std::size_t i = 0; i < shape.size(); ++i) shape[i] *= m[i];
    clip_each(n, shape, a, acc, backdrops, n.opacity);
}

void Worker::clip_within(const Node& n, const std::vector<float>& shape, const float* within, const psd::Rect& a,
                         Tile& region, Backdrops backdrops) {
    std::vector<float> held(shape.size());
    for (std::size_t i = 0; i < held.size(); ++i)
        held[i] = within[i] > 0 ? std::min(1.0f, shape[i] / within[i]) : 0.0f;
    clip_each(n, held, a, region, backdrops, 1.0f);
}

void Worker::clip_each(const Node& n, std::vector<float>& shape, const psd::Rect& a, Tile& acc, Backdrops backdrops,
                       float opacity) {
    const int channels = acc.color_channels();
    for (float& v : shape) v *= opacity;
    // The clipped layers knock out to the clipping group's start, the base
    // as it lies over what is beneath it (deep ones further, as ever).
    Lease outer(*this);
    const bool knocks = std::any_of(n.clipped.begin(), n.clipped.end(),
                                    [](const Node& c) { return c.visible && c.knockout != Knockout::None; });
    Tile* start = nullptr;
    if (knocks) {
        start = &outer.take(a, channels);
        copy_area(acc, *start, a);
    }
    const Backdrops within{knocks ? start : backdrops.shallow, backdrops.deep};
    for (const Node& c : n.clipped) {
        if (!c.visible) continue;
        const psd::Rect ca = intersect(a, c.extent);
        if (ca.empty()) continue;
        Lease inner(*this);
        std::vector<float> cm;
        const bool cmasked = mask(c, ca, cm);
        if (c.kind == Node::Kind::Adjustment) {
            // Adjusts inside the base's shape, weighed by its own mask.
            std::vector<float> weight(ca.width() * ca.height());
            for (int y = 0; y < static_cast<int>(ca.height()); ++y)
                for (int x = 0; x < static_cast<int>(ca.width()); ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * ca.width() + x;
                    weight[i] =
                        shape[static_cast<std::size_t>(ca.top - a.top + y) * a.width() + (ca.left - a.left) + x] *
                        (cmasked ? cm[i] : 1.0f);
                }
            adjust_area(c, ca, weight.data(), acc);
            continue;
        }
        if (c.effects || (c.kind == Node::Kind::Group && !c.isolated)) {
            // The layer with its effects (or a pass-through group, whose
            // layers blend with what lies beneath), drawn over a copy of
            // what lies beneath, then held to the base's shape (and its own
            // masks, which it took already).
            Tile& t = inner.take(ca, channels);
            copy_area(acc, t, ca);
            composite_node(c, t, within, false);
            std::vector<float> held(static_cast<std::size_t>(ca.width()) * ca.height());
            for (int y = 0; y < static_cast<int>(ca.height()); ++y)
                std::copy_n(
                    shape.data() + static_cast<std::size_t>(ca.top - a.top + y) * a.width() + (ca.left - a.left),
                    ca.width(), held.data() + static_cast<std::size_t>(y) * ca.width());
            fade_in(acc, t, ca, 1, held.data());
            quantize(acc, ca, plan_.precision);
            continue;
        }
        Tile& cs = inner.take(ca, channels);
        bool done = false;
        content(c, cs, within, done);
        for (int y = 0; y < cs.height(); ++y) {
            float* al = cs.alpha() + static_cast<std::size_t>(y) * cs.width();
            const float* sh =
                shape.data() + static_cast<std::size_t>(ca.top - a.top + y) * a.width() + (ca.left - a.left);
            for (int x = 0; x < cs.width(); ++x)
                al[x] *= sh[x] * (cmasked ? cm[static_cast<std::size_t>(y) * cs.width() + x] : 1.0f);
        }
        BlendSpec cspec;
        cspec.precision = plan_.precision;
        cspec.cmyk = plan_.mode == psd::ColorMode::CMYK && channels == 4;
        cspec.mode = c.mode;
        cspec.opacity = c.opacity;
        cspec.fill = done ? 1.0f : c.fill;
        cspec.knockout = c.knockout;
        cspec.backdrop = c.knockout == Knockout::Deep ? within.deep : within.shallow;
        cspec.dissolve = c.dissolve;
        cspec.seed = 0;
        cspec.excluded = c.excluded_channels.empty() ? nullptr : &c.excluded_channels;
        blend(cs, acc, cspec);
        quantize(acc, ca, plan_.precision);
    }
}

void Worker::composite_document(Tile& tile) {
    tile.clear();
    used_ = 0;
    if (band_.empty()) kept_used_ = 0;
    if (!plan_.background || plan_.roots.size() < 2) {
        composite_list(plan_.roots, tile, {});
        return;
    }
    // Over the background layer, knockouts outside groups and deep ones
    // knock out to it.
    composite_node(plan_.roots.front(), tile, {}, false);
    Lease lease(*this);
    Tile& ground = lease.take(tile.area(), tile.color_channels());
    copy_area(tile, ground, tile.area());
    composite_list(plan_.roots, tile, {&ground, &ground}, 1);
}

void Worker::composite_solo(const Node& node, Tile& tile) {
    tile.clear();
    used_ = 0;
    if (band_.empty()) kept_used_ = 0;
    composite_node(node, tile, {}, true);
}

}  // namespace vemora::engine::composite::detail
